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
// The zoom after a zoom in, "%4.0f %%" of zoom x 100, and after a zoom out,
// "%4.1f %%".
std::string StatusZoomInText(float zoom);
std::string StatusZoomOutText(float zoom);
