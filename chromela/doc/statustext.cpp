#include "chromela/doc/statustext.h"

#include <cstdio>

#include "chromela/doc/formattable.h"

namespace {

template <typename... Args>
std::string Format(const char* fmt, Args... args) {
  char text[64];
  std::snprintf(text, sizeof text, fmt, args...);
  return text;
}

}  // namespace

std::string StatusSizeText(DWORD width, DWORD height, DWORD bpp) {
  return Format("(%dx%dx%d)", int(width), int(height), int(bpp));
}

std::string StatusFormatText(DWORD type) {
  return GetImageTypeDescription(int(type)).substr(0, 3);
}

std::string StatusTimeText(float seconds) { return Format("Time (s): %.3f", double(seconds)); }

std::string StatusProgressText(int percent) { return Format("%d %%", percent); }

std::string StatusZoomInText(float zoom) { return Format("%4.0f %%", zoom * 100.0); }

std::string StatusZoomOutText(float zoom) { return Format("%4.1f %%", zoom * 100.0); }
