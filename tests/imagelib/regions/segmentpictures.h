#pragma once
// Pictures for the segmentation tests: palette pictures drawn from an index
// function, a stand-in for what the colour cut leaves of a picture, and
// what the tests look at in a result.

#include <cstdint>
#include <functional>
#include <queue>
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

// Everything a caller can see of a picture's content: the pixel block
// (header, palette, rows) and the palette-used count.
inline std::vector<BYTE> Snapshot(const PxImage& p) {
  std::vector<BYTE> bytes(p.GetDIB(), p.GetDIB() + p.GetSize());
  const unsigned used = p.GetPaletteUsedClrCount();
  bytes.insert(bytes.end(), reinterpret_cast<const BYTE*>(&used),
               reinterpret_cast<const BYTE*>(&used) + sizeof used);
  return bytes;
}

// A 4-connected set of pixels of one palette index.
struct Component {
  size_t size;
};

inline std::vector<Component> Components(const PxImage& p) {
  const LONG w = LONG(p.GetWidth()), h = LONG(p.GetHeight());
  std::vector<bool> seen(size_t(w) * size_t(h), false);
  std::vector<Component> out;
  for (LONG sy = 0; sy < h; ++sy)
    for (LONG sx = 0; sx < w; ++sx) {
      if (seen[size_t(sy) * w + sx]) continue;
      const BYTE index = p.GetPixelIndex(sx, sy);
      Component c{0};
      std::queue<POINT> q;
      q.push({sx, sy});
      seen[size_t(sy) * w + sx] = true;
      while (!q.empty()) {
        const POINT at = q.front();
        q.pop();
        ++c.size;
        for (const POINT d : {POINT{-1, 0}, POINT{1, 0}, POINT{0, -1}, POINT{0, 1}}) {
          const LONG x = at.x + d.x, y = at.y + d.y;
          if (x < 0 || y < 0 || x >= w || y >= h || seen[size_t(y) * w + x]) continue;
          if (p.GetPixelIndex(x, y) != index) continue;
          seen[size_t(y) * w + x] = true;
          q.push({x, y});
        }
      }
      out.push_back(c);
    }
  return out;
}

}  // namespace segtest
