// Paint-bucket fill of the 4-connected area around a start pixel.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <new>
#include <vector>

#include "imagelib/core/pximage.h"

namespace {

constexpr LONG kOffsets[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};

BYTE BlendChannel(BYTE fill, BYTE old, BYTE opacity) {
  return static_cast<BYTE>((fill * opacity + old * (255 - opacity)) >> 8);
}

RGBQUAD BlendColour(RGBQUAD fill, RGBQUAD old, BYTE opacity) {
  RGBQUAD c = old;
  c.rgbRed = BlendChannel(fill.rgbRed, old.rgbRed, opacity);
  c.rgbGreen = BlendChannel(fill.rgbGreen, old.rgbGreen, opacity);
  c.rgbBlue = BlendChannel(fill.rgbBlue, old.rgbBlue, opacity);
  return c;
}

}  // namespace

bool PxImage::FloodFill(LONG x, LONG y, RGBQUAD fillColor, BYTE tolerance, BYTE opacity,
                        bool selectFilled, BYTE selectLevel) {
  if (!IsValid()) return false;
  if (!IsInside(x, y) || !SelectionIsInside(x, y)) return true;
  const LONG w = static_cast<LONG>(GetWidth());
  const LONG h = static_cast<LONG>(GetHeight());

  // 1 marks a pixel accepted into the area; one byte per pixel, row order.
  std::vector<BYTE> visited;
  try {
    visited.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  } catch (const std::bad_alloc&) {
    SetLastError("FloodFill: out of memory");
    return false;
  }

  // Tolerance and blending work on grey levels or true colours only.
  DWORD savedBpp = 0;
  std::vector<RGBQUAD> savedPalette;
  if ((tolerance != 0 || opacity != 255) && GetBpp() != 24 && !IsGrayScale()) {
    savedBpp = GetBpp();
    savedPalette.assign(GetPalette(), GetPalette() + GetNumColors());
    if (!IncreaseBpp(24)) return false;
  }
  auto restoreDepth = [&]() {
    return savedBpp == 0 || DecreaseBpp(savedBpp, false, savedPalette, 0);
  };

  const size_t rowBytes = GetRowBytes();
  BYTE* bits = GetBits(0);
  const BYTE* sel = m_Selection;
  const size_t start = static_cast<size_t>(y) * w + x;

  // Breadth-first from the start pixel, which goes in unmarked: it is
  // painted when a neighbour reaches it again. Every other pixel is
  // marked as it is accepted, so it enters the queue once.
  auto grow = [&](auto&& accept) {
    std::deque<POINT> queue;
    queue.push_back(POINT{x, y});
    while (!queue.empty()) {
      const POINT p = queue.front();
      queue.pop_front();
      for (const auto& o : kOffsets) {
        const LONG nx = p.x + o[0];
        const LONG ny = p.y + o[1];
        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
        const size_t k = static_cast<size_t>(ny) * w + nx;
        if (sel && !sel[k]) continue;
        if (visited[k] || !accept(nx, ny)) continue;
        queue.push_back(POINT{nx, ny});
        visited[k] = 1;
      }
    }
  };

  try {
    if (IsIndexed()) {
      const bool byteRows = GetBpp() == 8;
      const int ref = GetPixelIndex(x, y);
      const BYTE f = GetNearestIndex(fillColor);
      const int lo = std::max(0, ref - tolerance);
      const int hi = std::min(255, ref + tolerance);
      grow([&](LONG nx, LONG ny) {
        BYTE* p = byteRows ? bits + static_cast<size_t>(ny) * rowBytes + nx : nullptr;
        const BYTE i = p ? *p : GetPixelIndexStrict(nx, ny);
        if (i < lo || i > hi) return false;
        if (opacity > 0) {
          const BYTE v = opacity == 255 ? f : BlendChannel(f, i, opacity);
          if (p)
            *p = v;
          else
            SetPixelIndexStrict(nx, ny, v);
        }
        return true;
      });
    } else {
      const RGBQUAD ref = GetPixelColor(x, y);
      const BYTE refs[3] = {ref.rgbBlue, ref.rgbGreen, ref.rgbRed};
      const BYTE fills[3] = {fillColor.rgbBlue, fillColor.rgbGreen, fillColor.rgbRed};
      int lo[3], hi[3];
      for (int j = 0; j < 3; ++j) {
        lo[j] = std::max(0, refs[j] - tolerance);
        hi[j] = std::min(255, refs[j] + tolerance);
      }
      grow([&](LONG nx, LONG ny) {
        BYTE* p = bits + static_cast<size_t>(ny) * rowBytes + 3 * static_cast<size_t>(nx);
        for (int j = 0; j < 3; ++j)
          if (p[j] < lo[j] || p[j] > hi[j]) return false;
        if (opacity > 0)
          for (int j = 0; j < 3; ++j)
            p[j] = opacity == 255 ? fills[j] : BlendChannel(fills[j], p[j], opacity);
        return true;
      });
    }
  } catch (const std::bad_alloc&) {
    restoreDepth();
    SetLastError("FloodFill: out of memory");
    return false;
  }

  // A start pixel no neighbour reached is painted on its own, by colour.
  if (!visited[start] && opacity > 0) {
    const RGBQUAD old = GetPixelColorStrict(x, y, false);
    SetPixelColorStrict(x, y, opacity == 255 ? fillColor : BlendColour(fillColor, old, opacity),
                        false);
  }
  visited[start] = 1;

  if (!restoreDepth()) return false;

  if (selectFilled) {
    if (!m_Selection) {
      if (!SelectionCreate()) return false;
      SelectionClear(0);
      m_Info.SelectionBox = RECT{0, h, w, 0};
    }
    RECT box;
    SelectionGetBox(box);
    const LONG x0 = std::max<LONG>(0, box.left), x1 = std::min(w, box.right);
    const LONG y0 = std::max<LONG>(0, box.bottom), y1 = std::min(h, box.top);
    for (LONG yy = y0; yy < y1; ++yy)
      for (LONG xx = x0; xx < x1; ++xx)
        if (visited[static_cast<size_t>(yy) * w + xx]) SelectionSetPixel(xx, yy, selectLevel);
    SelectionRebuildBox();
  }
  return true;
}
