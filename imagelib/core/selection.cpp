// PxImage: the selection plane (one byte per pixel, non-zero = selected), its
// bounding box, the shapes that fill it and its exports.
//
// A picture that borrows its buffers (an alias) never allocates or frees a
// plane: the owner does. Its members still read and write an existing plane.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "imagelib/core/pximage.h"
#include "imagelib/core/pximage_handover.h"
#include "imagelib/core/pximage_planes.h"

namespace {

[[noreturn]] void StrictFailure() { throw 0; }

RECT EmptyBox(const BITMAPINFOHEADER& h) { return RECT{h.biWidth, 0, 0, h.biHeight}; }

LONG ClampTo(int64_t v, LONG hi) { return static_cast<LONG>(std::clamp<int64_t>(v, 0, hi)); }

// Merges the area [left, right) x [bottom, top) into the box, each value first
// clamped into the picture.
void GrowBox(RECT& box, const BITMAPINFOHEADER& h, int64_t left, int64_t bottom, int64_t right,
             int64_t top) {
  const LONG l = ClampTo(left, h.biWidth), r = ClampTo(right, h.biWidth);
  const LONG b = ClampTo(bottom, h.biHeight), t = ClampTo(top, h.biHeight);
  if (t > box.top) box.top = t;
  if (l < box.left) box.left = l;
  if (r > box.right) box.right = r;
  if (b < box.bottom) box.bottom = b;
}

// Grows the box to take in columns left..right and rows bottom..top, all
// inclusive. With nothing found (left = width, right = 0, bottom = height,
// top = 0) an empty box still gets top 1 and right 1.
void TakeIn(RECT& box, LONG left, LONG bottom, LONG right, LONG top) {
  if (top >= box.top) box.top = top + 1;
  if (left < box.left) box.left = left;
  if (right >= box.right) box.right = right + 1;
  if (bottom < box.bottom) box.bottom = bottom;
}

}  // namespace

bool PxImage::SelectionIsValid() const { return m_Selection != nullptr; }

void PxImage::SelectionGetBox(RECT& r) const { r = m_Info.SelectionBox; }

bool PxImage::SelectionCreate() {
  SelectionDelete();
  if (!EnsurePlane(m_Selection, PlaneBytes(*this), !IsAlias())) return false;
  std::memset(m_Selection, 0, PlaneBytes(*this));
  return true;
}

bool PxImage::SelectionDelete() {
  if (!IsAlias()) std::free(m_Selection);
  m_Selection = nullptr;
  m_Info.SelectionBox = EmptyBox(m_Header);
  return true;
}

bool PxImage::SelectionClear(BYTE level) {
  if (!m_Selection) return false;
  std::memset(m_Selection, level, PlaneBytes(*this));
  m_Info.SelectionBox =
      level ? RECT{0, m_Header.biHeight, m_Header.biWidth, 0} : EmptyBox(m_Header);
  return true;
}

bool PxImage::SelectionIsInside(LONG x, LONG y) const {
  if (!IsInside(x, y)) return false;
  if (!m_Selection) return true;
  return m_Selection[size_t(y) * DWORD(m_Header.biWidth) + x] != 0;
}

bool PxImage::SelectionIsInsideStrict(LONG x, LONG y) const {
  if (!IsInside(x, y)) StrictFailure();
  if (!m_Selection) return true;
  return m_Selection[size_t(y) * DWORD(m_Header.biWidth) + x] != 0;
}

void PxImage::SelectionSetPixel(LONG x, LONG y, BYTE level) {
  if (m_Selection && IsInside(x, y)) m_Selection[size_t(y) * DWORD(m_Header.biWidth) + x] = level;
}

BYTE PxImage::SelectionGetPixel(LONG x, LONG y) const {
  if (!m_Selection || !IsInside(x, y)) return 0;
  return m_Selection[size_t(y) * DWORD(m_Header.biWidth) + x];
}

BYTE PxImage::SelectionGetStrict(LONG x, LONG y) const {
  if (!m_Selection || !IsInside(x, y)) StrictFailure();
  return m_Selection[size_t(y) * DWORD(m_Header.biWidth) + x];
}

BYTE* PxImage::SelectionGetPointer(LONG x, LONG y) const {
  if (!m_Selection || !IsInside(x, y)) return nullptr;
  return m_Selection + size_t(y) * DWORD(m_Header.biWidth) + x;
}

void PxImage::SelectionRebuildBox() {
  RECT box = EmptyBox(m_Header);
  if (m_Selection) {
    const LONG w = m_Header.biWidth, h = m_Header.biHeight;
    for (LONG y = 0; y < h; ++y) {
      const BYTE* row = m_Selection + size_t(y) * DWORD(w);
      const BYTE* first = std::find_if(row, row + w, [](BYTE v) { return v != 0; });
      if (first == row + w) continue;
      const BYTE* last = std::find_if(std::reverse_iterator(row + w), std::reverse_iterator(row),
                                      [](BYTE v) { return v != 0; })
                             .base();
      box.left = std::min<LONG>(box.left, LONG(first - row));
      box.right = std::max<LONG>(box.right, LONG(last - row));
      box.bottom = std::min(box.bottom, y);
      box.top = y + 1;
    }
  }
  m_Info.SelectionBox = box;
}

bool PxImage::SelectionCopy(const PxImage& from) {
  if (&from == this) return m_Selection != nullptr;
  if (!from.m_Selection || !SameSize(from, *this) ||
      !EnsurePlane(m_Selection, PlaneBytes(*this), !IsAlias()))
    return false;
  std::memcpy(m_Selection, from.m_Selection, PlaneBytes(*this));
  m_Info.SelectionBox = from.m_Info.SelectionBox;
  return true;
}

bool PxImage::SelectionSet(const PxImage& from) {
  if (!IsOneByteGrey(from) || !SameSize(from, *this)) {
    SetLastError("PxImage::SelectionSet: wrong width or height, or image is not gray scale");
    return false;
  }
  if (!EnsurePlane(m_Selection, PlaneBytes(*this), !IsAlias())) {
    SetLastError("PxImage::SelectionSet: null pointer");
    return false;
  }
  CopyRowsIntoPlane(m_Selection, from);
  SelectionRebuildBox();
  return true;
}

bool PxImage::SelectionNegate() {
  if (!m_Selection) return false;
  InvertPlane(m_Selection, PlaneBytes(*this));
  SelectionRebuildBox();
  return true;
}

bool PxImage::SelectionFlip() {
  if (!m_Selection) return false;
  FlipPlane(m_Selection, GetWidth(), GetHeight());
  const LONG h = m_Header.biHeight;
  RECT& box = m_Info.SelectionBox;
  const LONG top = box.top;
  box.top = h - box.bottom;
  box.bottom = h - top;
  return true;
}

bool PxImage::SelectionMirror() {
  if (!m_Selection) return false;
  MirrorPlane(m_Selection, GetWidth(), GetHeight());
  RECT& box = m_Info.SelectionBox;
  const LONG left = box.left;
  box.left = m_Header.biWidth - box.right;
  box.right = m_Header.biWidth - left;
  return true;
}

bool PxImage::SelectionFillRect(RECT r, BYTE level) {
  if (!m_Selection && !SelectionCreate()) return false;
  const int64_t x1 = std::min(r.left, r.right), x2 = std::max(r.left, r.right);
  const int64_t y1 = std::min(r.top, r.bottom), y2 = std::max(r.top, r.bottom);
  GrowBox(m_Info.SelectionBox, m_Header, x1, y1, x2 + 1, y2 + 1);

  const LONG w = m_Header.biWidth, h = m_Header.biHeight;
  const int64_t left = std::max<int64_t>(x1, 0), right = std::min<int64_t>(x2, w - 1);
  const int64_t bottom = std::max<int64_t>(y1, 0), top = std::min<int64_t>(y2, h - 1);
  if (left > right) return true;
  for (int64_t y = bottom; y <= top; ++y)
    std::memset(m_Selection + size_t(y) * DWORD(w) + left, level, size_t(right - left + 1));
  return true;
}

bool PxImage::SelectionFillEllipse(RECT r, BYTE level) {
  if (!m_Selection && !SelectionCreate()) return false;
  const int64_t rx = std::abs(int64_t{r.right} - r.left) / 2;
  const int64_t ry = std::abs(int64_t{r.top} - r.bottom) / 2;
  if (rx == 0 || ry == 0) return false;
  const int64_t cx = (int64_t{r.right} + r.left) / 2;
  const int64_t cy = (int64_t{r.top} + r.bottom) / 2;
  GrowBox(m_Info.SelectionBox, m_Header, cx - rx, cy - ry, cx + rx + 1, cy + ry + 1);

  const LONG w = m_Header.biWidth, h = m_Header.biHeight;
  const int64_t left = std::max<int64_t>(cx - rx, 0), right = std::min<int64_t>(cx + rx + 1, w);
  const int64_t bottom = std::max<int64_t>(cy - ry, 0), top = std::min<int64_t>(cy + ry + 1, h);
  for (int64_t x = left; x < right; ++x) {
    const double q = double(x - cx) / double(rx);
    const float s = static_cast<float>(std::sqrt(1.0 - q * q));
    const double low = std::trunc(double(cy) - double(ry) * s);
    const double high = std::trunc(double(cy) + double(ry) * s);
    for (int64_t y = bottom; y < std::min(cy, top); ++y)
      if (low < double(y)) m_Selection[size_t(y) * DWORD(w) + size_t(x)] = level;
    for (int64_t y = std::max<int64_t>(cy, 0); y < top; ++y)
      if (high > double(y)) m_Selection[size_t(y) * DWORD(w) + size_t(x)] = level;
  }
  return true;
}

namespace {

// Steps a from a0 to a1 (inclusive, only lo..hi) and gives mark the other
// coordinate of the line through (a0, b0) and (a1, b1), truncated; nothing
// when a0 = a1. The slope is kept in single precision.
template <class Mark>
void WalkLine(int64_t a0, int64_t b0, int64_t a1, int64_t b1, int64_t lo, int64_t hi, Mark mark) {
  if (a0 == a1) return;
  const float slope = static_cast<float>(double(b1 - b0) / double(a1 - a0));
  const int64_t to = std::min(std::max(a0, a1), hi);
  for (int64_t a = std::max(std::min(a0, a1), lo); a <= to; ++a)
    mark(a, std::trunc(double(b0) + double(slope) * double(a - a0)));
}

// The work area of a polygon fill: a rectangle of the picture, one byte per pixel.
struct PolygonMask {
  int64_t left, bottom, width, height;
  std::unique_ptr<BYTE[]> bytes;

  bool Holds(int64_t x, int64_t y) const {
    return x >= left && x < left + width && y >= bottom && y < bottom + height;
  }
  BYTE& At(int64_t x, int64_t y) { return bytes[size_t((y - bottom) * width + (x - left))]; }

  // Marks the edge P -> Q twice, once stepping along x and once along y, so
  // that steep and flat edges are both closed. Only the mask's part is walked.
  void MarkEdge(POINT p, POINT q) {
    WalkLine(p.x, p.y, q.x, q.y, left, left + width - 1, [&](int64_t x, double y) {
      if (y >= double(bottom) && y < double(bottom + height)) At(x, int64_t(y)) = 255;
    });
    WalkLine(p.y, p.x, q.y, q.x, bottom, bottom + height - 1, [&](int64_t y, double x) {
      if (x >= double(left) && x < double(left + width)) At(int64_t(x), y) = 255;
    });
  }

  // Marks with 1 every unmarked pixel reachable from the border through
  // 4-connected unmarked pixels.
  void FillOutside() {
    std::vector<size_t> stack;
    auto seed = [&](size_t i) {
      if (bytes[i] == 0) {
        bytes[i] = 1;
        stack.push_back(i);
      }
    };
    const size_t w = size_t(width), h = size_t(height);
    for (size_t x = 0; x < w; ++x) seed(x);
    for (size_t y = 0; y < h; ++y) seed(y * w + w - 1);
    for (size_t x = 0; x < w; ++x) seed((h - 1) * w + x);
    for (size_t y = 0; y < h; ++y) seed(y * w);
    while (!stack.empty()) {
      const size_t i = stack.back();
      stack.pop_back();
      const size_t x = i % w, y = i / w;
      if (x > 0) seed(i - 1);
      if (x + 1 < w) seed(i + 1);
      if (y > 0) seed(i - w);
      if (y + 1 < h) seed(i + w);
    }
  }
};

}  // namespace

bool PxImage::SelectionFillPolygon(const POINT* points, LONG npoints, BYTE level) {
  if (!points || npoints < 3) return false;
  if (!m_Selection && !SelectionCreate()) return false;
  const LONG w = m_Header.biWidth, h = m_Header.biHeight;

  // Working rectangle: every entry (separators too), one pixel wider on each side.
  int64_t minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
  for (LONG i = 1; i < npoints; ++i) {
    minX = std::min<int64_t>(minX, points[i].x);
    maxX = std::max<int64_t>(maxX, points[i].x);
    minY = std::min<int64_t>(minY, points[i].y);
    maxY = std::max<int64_t>(maxY, points[i].y);
  }
  const int64_t left = std::clamp<int64_t>(minX - 1, 0, w - 1);
  const int64_t right = std::clamp<int64_t>(maxX + 1, 0, w - 1);
  const int64_t bottom = std::clamp<int64_t>(minY - 1, 0, h - 1);
  const int64_t top = std::clamp<int64_t>(maxY + 1, 0, h - 1);

  PolygonMask mask{left, bottom, right - left + 1, top - bottom + 1, nullptr};
  mask.bytes.reset(new (std::nothrow) BYTE[size_t(mask.width * mask.height)]());
  if (!mask.bytes) return false;

  // Runs of points between separators (x = -1) are closed outlines.
  LONG start = points[0].x == -1 ? 1 : 0;
  while (start < npoints) {
    LONG end = start;
    while (end < npoints && points[end].x != -1) ++end;
    for (LONG i = start; i < end; ++i)
      mask.MarkEdge(points[i], points[i + 1 < end ? i + 1 : start]);
    start = end + 1;
  }

  try {
    mask.FillOutside();
  } catch (const std::bad_alloc&) {
    return false;
  }

  for (int64_t y = bottom; y <= top; ++y)
    for (int64_t x = left; x <= right; ++x)
      if (mask.At(x, y) != 1) m_Selection[size_t(y) * DWORD(w) + size_t(x)] = level;
  GrowBox(m_Info.SelectionBox, m_Header, left, bottom, right + 1, top + 1);
  return true;
}

bool PxImage::SelectionFillColour(RGBQUAD c, BYTE level) {
  if (!m_Dib) return false;
  if (!m_Selection && !SelectionCreate()) return false;
  const LONG w = m_Header.biWidth, h = m_Header.biHeight;
  LONG left = w, top = 0, right = 0, bottom = h;
  for (LONG y = 0; y < h; ++y) {
    for (LONG x = 0; x < w; ++x) {
      const RGBQUAD p = GetPixelColorStrict(x, y, false);
      if (p.rgbRed != c.rgbRed || p.rgbGreen != c.rgbGreen || p.rgbBlue != c.rgbBlue) continue;
      m_Selection[size_t(y) * DWORD(w) + x] = level;
      left = std::min(left, x);
      right = std::max(right, x);
      bottom = std::min(bottom, y);
      top = std::max(top, y);
    }
  }
  TakeIn(m_Info.SelectionBox, left, bottom, right, top);
  return true;
}

bool PxImage::SelectionMarkPixel(LONG x, LONG y, BYTE level) {
  if (!m_Selection) SelectionCreate();
  if (!m_Selection || !IsInside(x, y)) return false;
  m_Selection[size_t(y) * DWORD(m_Header.biWidth) + x] = level;
  TakeIn(m_Info.SelectionBox, x, y, x, y);
  return true;
}

bool PxImage::SelectionToGray(PxImage* dest) {
  if (!m_Selection || !dest) return false;
  return PlaneToGrey(*this, m_Selection, *dest, "PxImage::SelectionToGray");
}

bool PxImage::SelectionToRegion(std::vector<RECT>* region) const {
  if (!m_Selection || !region) return false;
  const LONG w = m_Header.biWidth, h = m_Header.biHeight;
  try {
    for (LONG y = 0; y < h; ++y) {
      const BYTE* row = m_Selection + size_t(y) * DWORD(w);
      for (LONG x = 0; x < w;) {
        if (!row[x]) {
          ++x;
          continue;
        }
        const LONG a = x;
        while (x < w && row[x]) ++x;
        region->push_back(RECT{a, y, x, y + 1});
      }
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}
