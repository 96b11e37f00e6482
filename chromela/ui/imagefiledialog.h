#pragma once
// The open and save dialogs for picture files, with their filters built from
// the format table (chromela/doc/formattable.h).

#include <QString>
#include <utility>
#include <vector>

#include "platform/pxtypes.h"

// File-dialog flags the callers add to the dialog's own.
inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x2;
inline constexpr DWORD OFN_HIDEREADONLY = 0x4;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x1000;

// Description and ';'-separated patterns of every row usable for opening
// (or saving), in table order: 19 for opening, 18 for saving.
std::vector<std::pair<QString, QString>> BuildImageFilter(bool open);

// Shows the image file dialog through Ui(). `type`, when given, holds on
// entry the type to preselect (nullptr or 0: BMP), whose extension is also
// the suffix appended to a name typed without one, and after OK the chosen
// type: the row of all types (-1) when opening, whose filter does not decide
// the decoder, the chosen row's type when saving. Saving with the row of all
// types chosen asks for a type and shows the dialog again. `path` gets the
// chosen path; titleId is not used. True after OK.
bool ShowImageFileDialog(QString& path, int titleId, DWORD flags, bool open, int* type);
