#pragma once
// Command ids of the menus, toolbars and accelerators, and the ids of the
// status bar panes. The values are part of the program's vocabulary: the
// document stores the id of the running operation or active tool.

// Framework commands.
inline constexpr int ID_FILE_NEW = 57600;
inline constexpr int ID_FILE_OPEN = 57601;
inline constexpr int ID_FILE_SAVE = 57603;
inline constexpr int ID_FILE_SAVE_AS = 57604;
inline constexpr int ID_FILE_PRINT_SETUP = 57606;
inline constexpr int ID_FILE_PRINT = 57607;
inline constexpr int ID_FILE_PRINT_DIRECT = 57608;
inline constexpr int ID_FILE_PRINT_PREVIEW = 57609;
inline constexpr int ID_EDIT_UNDO = 57643;
inline constexpr int ID_EDIT_REDO = 57644;
inline constexpr int ID_APP_ABOUT = 57664;
inline constexpr int ID_APP_EXIT = 57665;
inline constexpr int ID_VIEW_TOOLBAR = 59392;
inline constexpr int ID_VIEW_STATUS_BAR = 59393;

// The program's own commands.
inline constexpr int ID_VIEW_ORIGINAL = 32777;
inline constexpr int ID_EDGE_DETECT = 32780;
inline constexpr int ID_COLOUR_SEPARATE = 32781;
inline constexpr int ID_VIEW_EFFECT = 32785;
inline constexpr int ID_VIEW_DRAWING = 32786;
inline constexpr int ID_OUTPUT_SETTINGS = 32789;
inline constexpr int ID_IMPORT_IMAGE = 32792;
inline constexpr int ID_EXPORT_EFFECT = 32793;
inline constexpr int ID_EXPORT_DRAWING = 32795;
inline constexpr int ID_DECREASE_BPP = 32798;
inline constexpr int ID_SMOOTH = 32814;
inline constexpr int ID_SHARPEN = 32815;
inline constexpr int ID_BLUR = 32816;
inline constexpr int ID_CUSTOM_COLOURS = 32817;
inline constexpr int ID_GENERATE_DRAWING = 32819;
inline constexpr int ID_ZOOM_IN = 32820;
inline constexpr int ID_ZOOM_OUT = 32821;
inline constexpr int ID_TOOL_BRUSH = 32824;
inline constexpr int ID_TOOL_BUCKET = 32825;
inline constexpr int ID_TOOL_PICKER = 32826;
inline constexpr int ID_ZOOM_ACTUAL = 32827;
inline constexpr int ID_PALETTE_WINDOW = 32829;
inline constexpr int ID_TOOL_POLYGON = 32831;
inline constexpr int ID_ROTATE_LEFT = 32837;
inline constexpr int ID_RESIZE_IMAGE = 32844;
inline constexpr int ID_CANVAS_SIZE = 32847;
inline constexpr int ID_CONTRAST_UP = 32853;
inline constexpr int ID_BRIGHTNESS_UP = 32854;
inline constexpr int ID_BRIGHTNESS_DOWN = 32856;
inline constexpr int ID_CONTRAST_DOWN = 32859;
inline constexpr int ID_ROTATE_RIGHT = 32860;
inline constexpr int ID_VIEW_IMAGE_EDIT_BAR = 32863;
inline constexpr int ID_EXPORT_COLOUR_REPORT = 32865;
inline constexpr int ID_TOOL_LABEL = 32869;
inline constexpr int ID_OPTIONS = 32872;
inline constexpr int ID_VISIT_FORUM = 32875;

// Status bar indicators, in pane order after the message pane.
inline constexpr int ID_INDICATOR_PANE1 = 59394;
inline constexpr int ID_INDICATOR_PANE2 = 59395;
inline constexpr int ID_INDICATOR_PANE3 = 59396;
inline constexpr int ID_INDICATOR_PANE4 = 59397;
inline constexpr int ID_INDICATOR_CAPS = 59137;
inline constexpr int ID_INDICATOR_NUM = 59138;
inline constexpr int ID_INDICATOR_SCRL = 59139;

// Window ids of the bars.
inline constexpr int IDW_TOOL_PROPERTY_BAR = 130;
inline constexpr int IDD_TOOL_BRUSH = 131;
inline constexpr int IDD_TOOL_BUCKET = 132;
inline constexpr int IDD_TOOL_POLYGON = 133;
