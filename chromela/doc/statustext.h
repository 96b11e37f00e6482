#pragma once
// Texts of the status bar panes that show the source picture and the work.

#include <string>

#include "platform/pxtypes.h"

// "(%dx%dx%d)": width, height and bits per pixel.
std::string StatusSizeText(DWORD width, DWORD height, DWORD bpp);
// The first three letters of the format's description ("JPG" for "JPG
// files"); empty for a type the format table does not hold.
std::string StatusFormatText(DWORD type);
// "Time (s): %.3f".
std::string StatusTimeText(float seconds);
// "%d %%".
std::string StatusProgressText(int percent);
// "%4.0f %%" and "%4.1f %%" of zoom x 100: after zooming in, after zooming out.
std::string StatusZoomInText(float zoom);
std::string StatusZoomOutText(float zoom);
