#pragma once
// Command ids of the menus, toolbars and accelerators, and the ids of the
// status bar panes. The values are part of the program's vocabulary: the
// document stores the id of the running operation or active tool.

// The commands the document handles or runs on its worker.
#include "chromela/doc/commandids.h"

// The other commands of the program and the framework.
enum : int {
  ID_FILE_NEW = 57600,
  ID_FILE_OPEN = 57601,
  ID_FILE_SAVE = 57603,
  ID_FILE_SAVE_AS = 57604,
  ID_FILE_PRINT_SETUP = 57606,
  ID_FILE_PRINT = 57607,
  ID_FILE_PRINT_DIRECT = 57608,
  ID_FILE_PRINT_PREVIEW = 57609,
  ID_APP_ABOUT = 57664,
  ID_APP_EXIT = 57665,
  ID_VIEW_TOOLBAR = 59392,
  ID_VIEW_STATUS_BAR = 59393,

  ID_VIEW_ORIGINAL = 32777,
  ID_VIEW_EFFECT = 32785,
  ID_VIEW_DRAWING = 32786,
  ID_OUTPUT_SETTINGS = 32789,
  ID_IMPORT_IMAGE = 32792,
  ID_EXPORT_EFFECT = 32793,
  ID_EXPORT_DRAWING = 32795,
  ID_ZOOM_IN = 32820,
  ID_ZOOM_OUT = 32821,
  ID_ZOOM_ACTUAL = 32827,
  ID_PALETTE_WINDOW = 32829,
  ID_CANVAS_SIZE = 32847,
  ID_VIEW_IMAGE_EDIT_BAR = 32863,
  ID_EXPORT_COLOUR_REPORT = 32865,
  ID_OPTIONS = 32872,
  ID_VISIT_FORUM = 32875,
};

// Status bar indicators, in pane order after the message pane.
enum : int {
  ID_INDICATOR_PANE1 = 59394,
  ID_INDICATOR_PANE2 = 59395,
  ID_INDICATOR_PANE3 = 59396,
  ID_INDICATOR_PANE4 = 59397,
  ID_INDICATOR_CAPS = 59137,
  ID_INDICATOR_NUM = 59138,
  ID_INDICATOR_SCRL = 59139,
};

// Window ids of the tool property bar and its templates.
enum : int {
  IDW_TOOL_PROPERTY_BAR = 130,
  IDD_TOOL_BRUSH = 131,
  IDD_TOOL_BUCKET = 132,
  IDD_TOOL_POLYGON = 133,
};
