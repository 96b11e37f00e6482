#pragma once
// Pictures and small helpers shared by the region splitting and outline path
// tests.

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "imagelib/core/pximage.h"
#include "imagelib/regions/pxarea.h"

namespace regiontest {

// Points as pairs, which gtest compares and prints.
using Pts = std::vector<std::pair<LONG, LONG>>;
inline Pts ToPairs(const std::vector<POINT>& points) {
  Pts out;
  for (const POINT& p : points) out.emplace_back(p.x, p.y);
  return out;
}

// Palette entry c of the test pictures: distinct colours for c = 0..255.
inline RGBQUAD TestColour(int c) {
  return RGBQUAD{BYTE(c * 37 + 11), BYTE(c * 91 + 3), BYTE(c), 0};
}

// An 8-bit picture; colour(x, y) picks the palette entry of every pixel.
template <class ColourOf>
PxImage MakePicture(LONG w, LONG h, ColourOf colour) {
  PxImage pic(DWORD(w), DWORD(h), 8, 0);
  for (int c = 0; c < 256; ++c) pic.SetPaletteColor(BYTE(c), TestColour(c));
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) pic.SetPixelIndex(x, y, BYTE(colour(x, y)));
  return pic;
}

// Rows written as displayed, top row first; each character is a palette
// entry ('0' to '9', then letters).
inline PxImage FromRows(const std::vector<std::string>& rows) {
  const LONG h = LONG(rows.size());
  const LONG w = LONG(rows.front().size());
  return MakePicture(w, h, [&](LONG x, LONG y) {
    const char c = rows[size_t(h - 1 - y)][size_t(x)];
    return c <= '9' ? c - '0' : c - 'a' + 10;
  });
}

// Smooth colour areas: Voronoi cells of random seeds, each with one of
// `colours` colours, their borders roughened by a little noise.
inline PxImage BlobPicture(LONG w, LONG h, int cells, int colours, uint32_t seed,
                           double roughness = 1.5) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> ux(0, w), uy(0, h), jitter(-roughness, roughness);
  std::uniform_int_distribution<int> pick(0, colours - 1);
  struct Cell {
    double x, y;
    int colour;
  };
  std::vector<Cell> seeds;
  for (int i = 0; i < cells; ++i) seeds.push_back({ux(rng), uy(rng), pick(rng)});
  std::vector<int> colour(size_t(w) * size_t(h));
  for (LONG y = 0; y < h; ++y) {
    for (LONG x = 0; x < w; ++x) {
      const double px = x + jitter(rng), py = y + jitter(rng);
      double best = 1e300;
      int c = 0;
      for (const Cell& s : seeds) {
        const double d = (s.x - px) * (s.x - px) + (s.y - py) * (s.y - py);
        if (d < best) {
          best = d;
          c = s.colour;
        }
      }
      colour[size_t(x) + size_t(y) * size_t(w)] = c;
    }
  }
  return MakePicture(w, h, [&](LONG x, LONG y) { return colour[size_t(x) + size_t(y) * size_t(w)]; });
}

// The regions of a picture's area list.
inline std::vector<PxArea*> Areas(const PxImage& pic) {
  PxArea** list = nullptr;
  const int n = pic.GetAreaList(list);
  return std::vector<PxArea*>(list, list + n);
}

}  // namespace regiontest
