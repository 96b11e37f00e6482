#pragma once
// What the SVG outline sheet and the colour-usage report share: the outcome
// of an export and the colour code both write.

#include <string>

#include "platform/pxtypes.h"

enum class ExportResult {
  Written,          // the file was saved
  NothingToExport,  // no valid source picture: nothing written, nothing to say
  Failed,           // the user is told "输出错误!"; an existing file stays as it was
};

// What the user is told when an export fails: "输出错误!", then the file
// and the reason (the system's, where a file could not be written), each on
// a line of its own; an empty reason is left out.
std::string ExportFailureMessage(const std::string& path, const std::string& reason);

// "#" and six lower-case hexadecimal digits, red first ("#%.6x" of
// red * 65536 + green * 256 + blue).
std::string HexColourCode(BYTE red, BYTE green, BYTE blue);
std::string HexColourCode(COLORREF colour);
std::string HexColourCode(RGBQUAD colour);
