#pragma once
// Colour comparisons of pictures by red, green and blue only: the fourth
// byte of a colour holds alpha or nothing, depending on the picture.

#include <gtest/gtest.h>

#include "imagelib/core/pximage.h"

namespace testsupport {

inline bool SameRgb(RGBQUAD a, RGBQUAD b) {
  return a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue;
}

// Every pixel of the width x height corner has the same colour in both
// pictures; the failure names the first one that differs as "x,y".
inline ::testing::AssertionResult SameRgbPixels(const PxImage& a, const PxImage& b, LONG width, LONG height) {
  for (LONG y = 0; y < height; ++y)
    for (LONG x = 0; x < width; ++x)
      if (!SameRgb(a.GetPixelColor(x, y), b.GetPixelColor(x, y)))
        return ::testing::AssertionFailure() << x << "," << y;
  return ::testing::AssertionSuccess();
}

}  // namespace testsupport
