#pragma once
// Which pixels a filled polygon, a one-pixel pen line or a wide pen line
// covers, by the rules the painting members promise (those of the platform
// drawing library they replace):
//
//  - device space: x to the right, y downwards; pixel (x, y) is sampled at
//    the point (x, y);
//  - filling: the even-odd (alternate) rule over all rings together; a
//    sample on the boundary belongs to the shape on a left or top edge and
//    not on a right or bottom one, so a square from (0, 0) to (10, 10) fills
//    the 10 x 10 pixels 0..9;
//  - one-pixel lines: the pixel nearest the ideal line in every column of an
//    x-major line (every row of a y-major one), a half-way point going to the
//    larger coordinate; the end point is not drawn, so a closed outline draws
//    every vertex once; the pixels do not depend on the direction;
//  - wide lines: all points within half the pen width of the segment (round
//    ends) or the rectangle of the segment's length and the pen's width
//    (flat ends), filled by the same boundary rule, so a horizontal line of
//    width w covers exactly w rows.
//
// Coordinates are 64-bit so that points far outside a picture cannot wrap.
// A mask covers one window of pixels; nothing outside it is computed.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/pxtypes.h"

struct RasterPoint {
  int64_t x;
  int64_t y;
};

// Pixels left <= x < right, top <= y < bottom.
struct RasterWindow {
  int64_t left;
  int64_t top;
  int64_t right;
  int64_t bottom;
};

class PxRasterMask {
 public:
  enum EndCap { CapRound, CapFlat };

  // All bytes 0. An inverted window is empty.
  explicit PxRasterMask(const RasterWindow& window);

  const RasterWindow& Window() const { return m_Window; }
  // The byte of a pixel; 0 outside the window.
  BYTE Get(int64_t x, int64_t y) const;

  // Sets the covered pixels to `value`. The rings are consecutive runs of
  // `points`, `counts[i]` points each (runs past the end are cut short);
  // every ring closes by itself.
  void FillPolygons(std::span<const RasterPoint> points, std::span<const int64_t> counts,
                    BYTE value);
  void FillPolygon(std::span<const RasterPoint> points, BYTE value);
  // The closed outlines of the rings with a one-pixel pen.
  void OutlinePolygons(std::span<const RasterPoint> points, std::span<const int64_t> counts,
                       BYTE value);
  void OutlinePolygon(std::span<const RasterPoint> points, BYTE value);
  // A one-pixel pen from a to b, b itself excluded.
  void Line(RasterPoint a, RasterPoint b, BYTE value);
  // A pen `width` pixels wide from a to b. A zero-length line with round
  // ends is a dot of that diameter; with flat ends it covers nothing.
  void WideLine(RasterPoint a, RasterPoint b, int64_t width, EndCap cap, BYTE value);

 private:
  void SetSpan(int64_t y, int64_t x0, int64_t x1, BYTE value);  // x0 <= x < x1
  void SetPixel(int64_t x, int64_t y, BYTE value);
  // Rings of at least one point, cut to what `points` holds.
  static std::vector<std::span<const RasterPoint>> Rings(std::span<const RasterPoint> points,
                                                         std::span<const int64_t> counts);

  RasterWindow m_Window;
  int64_t m_Width = 0;
  int64_t m_Height = 0;
  std::vector<BYTE> m_Bytes;
};
