#pragma once
// Pictures for the segmentation tests: palette pictures drawn from an index
// function, a photo-like true-colour picture, and the palette picture the
// colour cut would leave of it.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "imagelib/core/pximage.h"

namespace segtest {

// An 8-bit picture whose pixel (x, y) has palette index index(x, y); the
// first palette.size() entries take the given colours, the rest stay black.
inline void MakePalettePicture(PxImage& p, DWORD w, DWORD h, const std::vector<RGBQUAD>& palette,
                               const std::function<BYTE(LONG, LONG)>& index) {
  p.Create(w, h, 8, 0);
  for (size_t i = 0; i < palette.size() && i < 256; ++i) p.SetPaletteColor(BYTE(i), palette[i]);
  for (LONG y = 0; y < LONG(h); ++y)
    for (LONG x = 0; x < LONG(w); ++x) p.SetPixelIndex(x, y, index(x, y));
}

// Smooth colour ramps, a few discs and bars and a little noise.
inline void MakePhotoLike(PxImage& p, DWORD w, DWORD h, uint32_t seed = 1) {
  p.Create(w, h, 24, 0);
  uint32_t state = seed;
  auto noise = [&state] {
    state = state * 1664525u + 1013904223u;
    return int((state >> 24) % 9) - 4;
  };
  const double cx[3] = {0.3 * w, 0.7 * w, 0.5 * w}, cy[3] = {0.3 * h, 0.6 * h, 0.8 * h};
  const double rad[3] = {0.15 * w, 0.1 * w, 0.08 * w};
  for (LONG y = 0; y < LONG(h); ++y) {
    BYTE* row = p.GetBits(DWORD(y));
    for (LONG x = 0; x < LONG(w); ++x) {
      int r = 40 + 160 * x / int(w), g = 60 + 150 * y / int(h), b = 200 - 120 * (x + y) / int(w + h);
      for (int k = 0; k < 3; ++k) {
        const double dx = x - cx[k], dy = y - cy[k];
        if (dx * dx + dy * dy < rad[k] * rad[k]) {
          r = (r + 255 * (k == 0)) / 2;
          g = (g + 255 * (k == 1)) / 2;
          b = (b + 255 * (k == 2)) / 2;
        }
      }
      if ((x / 7) % 11 == 0 && y > LONG(h) / 2) g = g / 3;
      row[3 * x] = BYTE(std::clamp(b + noise(), 0, 255));
      row[3 * x + 1] = BYTE(std::clamp(g + noise(), 0, 255));
      row[3 * x + 2] = BYTE(std::clamp(r + noise(), 0, 255));
    }
  }
}

// A palette of n distinct colours spread over the colour cube.
inline std::vector<RGBQUAD> SpreadPalette(int n) {
  std::vector<RGBQUAD> pal;
  for (int i = 0; i < n; ++i)
    pal.push_back(RGBQUAD{BYTE((i * 97) % 256), BYTE((i * 53 + 20) % 256), BYTE((i * 151 + 7) % 256), 0});
  return pal;
}

// What the colour cut leaves: an 8-bit picture of n colours whose important
// and palette-used counts are n.
inline void CutLike(PxImage& p, int n) {
  const std::vector<RGBQUAD> pal = SpreadPalette(n);
  p.DecreaseBpp(8, true, pal, DWORD(n));
  p.SetPaletteUsedClrCount(unsigned(n));
}

}  // namespace segtest
