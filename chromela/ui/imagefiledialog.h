#pragma once
// The image file dialog of the import and the picture exports: its filters
// come from the format table, rows usable for opening or for saving.

#include <QString>

// Flags a caller adds to the dialog's own (hide read-only, overwrite prompt).
inline constexpr int OFN_OVERWRITEPROMPT = 0x0002;
inline constexpr int OFN_HIDEREADONLY = 0x0004;
inline constexpr int OFN_FILEMUSTEXIST = 0x1000;

// type, when given: in, the type to preselect (0 counts as BMP; -1 is the
// row of all types); out, the chosen type (when opening, that of the first
// usable row). Saving with the row of all types chosen asks again. True
// after OK, with the chosen path.
bool ShowImageFileDialog(QString& path, int flags, bool open, int* type);
