#include "chromela/doc/docexport.h"

#include <cstdio>

std::string ExportFailureMessage(const std::string& path, const std::string& reason) {
  std::string text = "输出错误!\n" + path;
  if (!reason.empty()) text += "\n" + reason;
  return text;
}

std::string HexColourCode(BYTE red, BYTE green, BYTE blue) {
  char text[16];
  std::snprintf(text, sizeof text, "#%.6x", unsigned(red) * 65536u + unsigned(green) * 256u + blue);
  return text;
}

std::string HexColourCode(COLORREF colour) {
  return HexColourCode(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

std::string HexColourCode(RGBQUAD colour) {
  return HexColourCode(colour.rgbRed, colour.rgbGreen, colour.rgbBlue);
}
