// PxImage: painting a filled polygon or a wide line into the picture in one
// colour. The shape is rasterised into a scratch mask of its bounding box in
// device space (rows downwards), as the drawing library would paint it into
// a bitmap, and every covered mask pixel sets its picture pixel. Only the
// part of the box that lands inside the picture is rasterised.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "imagelib/core/pximage.h"
#include "imagelib/regions/rasterise.h"

namespace {

// The scratch box (bw x bh device pixels): device pixel (gx, gy) is picture
// pixel (minX + gx, minY + bh - 1 - gy), the box's rows running downwards.
struct ScratchBox {
  int64_t minX, minY, width, height;

  // The device pixels that land inside a picture of w x h.
  RasterWindow InsidePicture(int64_t w, int64_t h) const {
    return RasterWindow{std::max<int64_t>(0, -minX), std::max<int64_t>(0, minY + height - h),
                        std::min(width, w - minX), std::min(height, minY + height)};
  }
  int64_t PictureX(int64_t gx) const { return minX + gx; }
  int64_t PictureY(int64_t gy) const { return minY + height - 1 - gy; }
};

ScratchBox MakeBox(int64_t minX, int64_t minY, int64_t maxX, int64_t maxY) {
  return ScratchBox{minX, minY, std::max<int64_t>(maxX - minX + 1, 1),
                    std::max<int64_t>(maxY - minY + 1, 1)};
}

// Calls paint(x, y) for every covered mask pixel, in picture coordinates.
template <class Paint>
void ForCovered(const PxRasterMask& mask, const ScratchBox& box, Paint paint) {
  const RasterWindow& w = mask.Window();
  for (int64_t gy = w.top; gy < w.bottom; ++gy)
    for (int64_t gx = w.left; gx < w.right; ++gx)
      if (mask.Get(gx, gy))
        paint(static_cast<LONG>(box.PictureX(gx)), static_cast<LONG>(box.PictureY(gy)));
}

}  // namespace

LONG PxImage::DrawPolygon(std::span<const POINT> points, RGBQUAD colour, bool flip,
                          std::span<DWORD> mask) {
  if (!m_Dib) return 0;
  // The drawing library paints no polygon of fewer than two points.
  if (points.size() < 2) return 1;
  const int64_t w = m_Header.biWidth;
  const int64_t h = m_Header.biHeight;

  // The box starts from the picture's far corner and 0, as the points then
  // widen it; it always holds every point.
  int64_t minX = w, minY = h, maxX = 0, maxY = 0;
  for (const POINT& p : points) {
    minX = std::min<int64_t>(minX, p.x);
    maxX = std::max<int64_t>(maxX, p.x);
    minY = std::min<int64_t>(minY, p.y);
    maxY = std::max<int64_t>(maxY, p.y);
  }
  const ScratchBox box = MakeBox(minX, minY, maxX, maxY);
  std::vector<RasterPoint> local;
  local.reserve(points.size());
  for (const POINT& p : points)
    local.push_back(RasterPoint{p.x - minX, flip ? maxY - p.y : p.y - minY});

  // The interior in the colour, then the outline with a black pen: a black
  // polygon keeps its outline, a coloured one loses it.
  const bool black = colour.rgbBlue == 0 && colour.rgbGreen == 0 && colour.rgbRed == 0;
  PxRasterMask scratch(box.InsidePicture(w, h));
  scratch.FillPolygon(local, 1);
  scratch.OutlinePolygon(local, black ? 1 : 0);

  ForCovered(scratch, box, [&](LONG x, LONG y) {
    SetPixelColor(x, y, colour, false);
    const size_t entry = size_t(x) + size_t(y) * size_t(w);
    if (entry < mask.size()) mask[entry] = 1;
  });
  return 1;
}

void PxImage::DrawLine2(LONG x1, LONG x2, LONG y1, LONG y2, LONG width, COLORREF colour) {
  if (!m_Dib) return;
  if (width <= 1) {
    DrawLine(x1, x2, y1, y2, colour);
    return;
  }
  const int64_t minX = int64_t{std::min(x1, x2)} - width;
  const int64_t maxX = int64_t{std::max(x1, x2)} + width;
  const int64_t minY = int64_t{std::min(y1, y2)} - width;
  const int64_t maxY = int64_t{std::max(y1, y2)} + width;
  const ScratchBox box = MakeBox(minX, minY, maxX, maxY);
  PxRasterMask scratch(box.InsidePicture(m_Header.biWidth, m_Header.biHeight));
  scratch.WideLine(RasterPoint{x1 - minX, maxY - y1}, RasterPoint{x2 - minX, maxY - y2}, width,
                   PxRasterMask::CapRound, 1);
  const RGBQUAD c = ColorRefToRGBQuad(colour);
  ForCovered(scratch, box, [&](LONG x, LONG y) { SetPixelColor(x, y, c, false); });
}
