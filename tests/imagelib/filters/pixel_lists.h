#pragma once
// A picture's pixels as flat lists, rows from 0 and columns from 0, for
// comparing whole small pictures in one expectation.

#include <vector>

#include "imagelib/core/pximage.h"

template <class Value>
std::vector<BYTE> PixelList(const PxImage& p, Value value) {
  std::vector<BYTE> out;
  for (LONG y = 0; y < LONG(p.GetHeight()); ++y)
    for (LONG x = 0; x < LONG(p.GetWidth()); ++x) out.push_back(value(x, y));
  return out;
}

inline std::vector<BYTE> Indices(const PxImage& p) {
  return PixelList(p, [&](LONG x, LONG y) { return p.GetPixelIndex(x, y); });
}

inline std::vector<BYTE> Reds(const PxImage& p) {
  return PixelList(p, [&](LONG x, LONG y) { return p.GetPixelColor(x, y).rgbRed; });
}
