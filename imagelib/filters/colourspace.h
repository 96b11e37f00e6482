#pragma once
// Colour-space ids shared by the conversion, split and combine members:
// 0 RGB, 1 HSL, 2 YUV, 3 YIQ, 4 XYZ.

#include "imagelib/core/pximage.h"

namespace PxColourSpace {

// A colour of the given space to RGB; any other id is taken as RGB.
RGBQUAD ToRGB(RGBQUAD c, LONG space);
// An RGB colour to the given space; any other id leaves it as RGB.
RGBQUAD FromRGB(RGBQUAD c, LONG space);

}  // namespace PxColourSpace
