#pragma once
// A photo-like 24-bit picture made in memory: smooth gradients, a few soft
// shapes and grain, the same for the same seed. Header-only so that the
// benchmarks can use it too.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "imagelib/core/pximage.h"

namespace testsupport {

inline PxImage PhotoLike(DWORD width, DWORD height, uint32_t seed = 1) {
  PxImage p(width, height, 24, 0);
  if (!p.GetBits(0)) return p;
  uint32_t state = seed * 2654435761u + 12345u;
  auto grain = [&state]() {
    state = state * 1664525u + 1013904223u;
    return int((state >> 24) % 13) - 6;
  };
  const double w = width, h = height;
  struct Disc {
    double cx, cy, r;
    int b, g, red;
  };
  const Disc discs[] = {{0.30, 0.40, 0.22, 40, 90, 200},
                        {0.72, 0.62, 0.16, 180, 160, 30},
                        {0.55, 0.20, 0.10, 60, 200, 90},
                        {0.15, 0.80, 0.12, 210, 80, 120}};
  for (DWORD y = 0; y < height; ++y) {
    BYTE* row = p.GetBits(y);
    const double fy = y / h;
    for (DWORD x = 0; x < width; ++x) {
      const double fx = x / w;
      // Sky-like background: two slow gradients and a gentle wave.
      double b = 120 + 100 * fy + 10 * std::sin(fx * 9.0);
      double g = 70 + 80 * fx + 40 * fy;
      double r = 50 + 120 * (1 - fy) * fx;
      for (const Disc& d : discs) {
        const double dx = fx - d.cx, dy = (fy - d.cy) * h / w;
        const double dist = std::sqrt(dx * dx + dy * dy) / d.r;
        // Soft edge over the last tenth of the radius, shaded inside.
        double a = std::clamp((1.0 - dist) * 10.0, 0.0, 1.0);
        const double shade = 1.0 - 0.35 * dist;
        b = b * (1 - a) + d.b * shade * a;
        g = g * (1 - a) + d.g * shade * a;
        r = r * (1 - a) + d.red * shade * a;
      }
      // A hard-edged bar, as a building or a pole would give.
      if (fx > 0.82 && fx < 0.86 && fy > 0.1) b = 35, g = 30, r = 28;
      row[3 * x] = BYTE(std::clamp(int(b) + grain(), 0, 255));
      row[3 * x + 1] = BYTE(std::clamp(int(g) + grain(), 0, 255));
      row[3 * x + 2] = BYTE(std::clamp(int(r) + grain(), 0, 255));
    }
  }
  return p;
}

}  // namespace testsupport
