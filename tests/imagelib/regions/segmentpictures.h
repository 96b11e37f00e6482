#pragma once
// Pictures for the segmentation tests: palette pictures drawn from an index
// function, and a stand-in for what the colour cut leaves of a picture.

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
