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

// Red, green and blue of every pixel, rows from 0.
inline std::vector<BYTE> Colours(const PxImage& p) {
  std::vector<BYTE> out;
  for (LONG y = 0; y < LONG(p.GetHeight()); ++y)
    for (LONG x = 0; x < LONG(p.GetWidth()); ++x) {
      const RGBQUAD c = p.GetPixelColor(x, y);
      out.insert(out.end(), {c.rgbRed, c.rgbGreen, c.rgbBlue});
    }
  return out;
}

// A colourful 24-bit picture with distinct, mid-range channel values.
inline PxImage Colourful(DWORD w, DWORD h) {
  PxImage p(w, h, 24, 0);
  for (DWORD y = 0; y < h; ++y)
    for (DWORD x = 0; x < w; ++x)
      p.SetPixelColor(LONG(x), LONG(y), RGBQUAD{BYTE(60 + 5 * (x + y)), BYTE(40 + 17 * y), BYTE(20 + 13 * x), 0});
  return p;
}
