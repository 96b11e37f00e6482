// PxCanvas: owned or wrapped 32-bit pixels with an origin and a clip box.

#include "imagelib/core/pxcanvas.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "imagelib/core/pximage.h"

namespace {

// Logical to device along one axis, kept inside 32 bits.
LONG ToDevice(LONG v, LONG origin) {
  return static_cast<LONG>(std::clamp<int64_t>(int64_t{v} - origin, INT32_MIN, INT32_MAX));
}

LONG ToLogical(LONG v, LONG origin) {
  return static_cast<LONG>(std::clamp<int64_t>(int64_t{v} + origin, INT32_MIN, INT32_MAX));
}

}  // namespace

PxCanvas::PxCanvas(LONG width, LONG height) {
  if (width <= 0 || height <= 0) return;
  const uint64_t bytes = uint64_t(width) * uint64_t(height) * 4;
  if (bytes > PXIMAGE_MAX_MEMORY) return;
  try {
    m_Owned.assign(static_cast<size_t>(bytes), 0);
  } catch (const std::bad_alloc&) {
    return;
  }
  m_Bits = m_Owned.data();
  m_Width = width;
  m_Height = height;
  m_Stride = width * 4;
  ResetClip();
}

PxCanvas::PxCanvas(BYTE* bits, LONG width, LONG height, LONG stride) {
  if (!bits || width <= 0 || height <= 0 || int64_t{stride} < int64_t{width} * 4) return;
  m_Bits = bits;
  m_Width = width;
  m_Height = height;
  m_Stride = stride;
  ResetClip();
}

BYTE* PxCanvas::GetRow(LONG y) const {
  if (!m_Bits || y < 0 || y >= m_Height) return nullptr;
  return m_Bits + size_t(y) * size_t(m_Stride);
}

void PxCanvas::SetOrigin(LONG x, LONG y) { m_Origin = POINT{x, y}; }

void PxCanvas::SetClipRect(const RECT& r) {
  m_Clip = RECT{ToDevice(r.left, m_Origin.x), ToDevice(r.top, m_Origin.y),
                ToDevice(r.right, m_Origin.x), ToDevice(r.bottom, m_Origin.y)};
  m_Clip.left = std::clamp<LONG>(m_Clip.left, 0, m_Width);
  m_Clip.right = std::clamp<LONG>(m_Clip.right, m_Clip.left, m_Width);
  m_Clip.top = std::clamp<LONG>(m_Clip.top, 0, m_Height);
  m_Clip.bottom = std::clamp<LONG>(m_Clip.bottom, m_Clip.top, m_Height);
}

void PxCanvas::IntersectClipRect(const RECT& r) {
  const RECT old = GetClipBox();
  SetClipRect(RECT{std::max(old.left, r.left), std::max(old.top, r.top),
                   std::min(old.right, r.right), std::min(old.bottom, r.bottom)});
}

void PxCanvas::ResetClip() { m_Clip = RECT{0, 0, m_Width, m_Height}; }

RECT PxCanvas::GetClipBox() const {
  return RECT{ToLogical(m_Clip.left, m_Origin.x), ToLogical(m_Clip.top, m_Origin.y),
              ToLogical(m_Clip.right, m_Origin.x), ToLogical(m_Clip.bottom, m_Origin.y)};
}

void PxCanvas::Fill(RGBQUAD c) {
  for (LONG y = m_Clip.top; y < m_Clip.bottom; ++y) {
    BYTE* p = GetRow(y) + size_t(m_Clip.left) * 4;
    for (LONG x = m_Clip.left; x < m_Clip.right; ++x, p += 4) {
      p[0] = c.rgbBlue;
      p[1] = c.rgbGreen;
      p[2] = c.rgbRed;
      p[3] = 255;
    }
  }
}

RGBQUAD PxCanvas::GetPixel(LONG x, LONG y) const {
  const int64_t dx = int64_t{x} - m_Origin.x;
  const int64_t dy = int64_t{y} - m_Origin.y;
  if (!m_Bits || dx < 0 || dy < 0 || dx >= m_Width || dy >= m_Height) return RGBQUAD{0, 0, 0, 0};
  const BYTE* p = GetRow(static_cast<LONG>(dy)) + size_t(dx) * 4;
  return RGBQUAD{p[0], p[1], p[2], p[3]};
}
