#pragma once
// The image formats the file dialogs offer, with what each can open and save.
// A row is usable in an open dialog when it can open, in a save dialog when
// it can save; filter positions count usable rows only, in table order.

#include <span>
#include <string>
#include <vector>

struct ImageFormatRow {
  int type;                // image type id; -1 for the row of all types
  bool canOpen;
  bool canSave;
  const char* description;
  const char* extensions;  // patterns separated by ';'
};

// Type id of the row of all types, which is no concrete type.
inline constexpr int kAllImageTypes = -1;

// The 20 rows in dialog order.
std::span<const ImageFormatRow> ImageFormatTable();

// The rows an open (or save) dialog lists, in order.
std::vector<ImageFormatRow> UsableImageFormats(bool open);
// Position of the first usable row with this type id, -1 when there is none.
int GetFilterIndexOfType(int type, bool open);
// Type id of the usable row at this position, -1 past the last one.
int GetTypeOfFilterIndex(int index, bool open);

// Description and extension list of the first row with this type id; ""
// when there is none.
std::string GetImageTypeDescription(int type);
std::string GetImageTypeExtensions(int type);
// The save flag of that row; false for a type the table does not hold.
bool CanSaveImageType(int type);
// The suffix a file dialog preselecting this type appends to a name typed
// without one: the three characters after "*." of its extension list ("bmp"
// for the row of all types, "jpg" for JPEG, "wbm" for WBMP); "" when the
// table does not hold the type.
std::string GetImageTypeDefaultExtension(int type);
