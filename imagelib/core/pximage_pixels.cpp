// PxImage: single pixels (tolerant and strict accessors), transparency tests,
// blending and straight lines.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "imagelib/core/pximage.h"
#include "imagelib/core/pixelindex.h"

namespace {

// Strict accessors signal a coordinate outside the picture this way; callers
// keep their loops inside, so nothing catches it.
[[noreturn]] void StrictFailure() { throw 0; }

bool SameColor(const RGBQUAD& a, const RGBQUAD& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

BYTE PxImage::GetPixelIndex(LONG x, LONG y) const {
  if (!m_Dib || m_Header.biClrUsed == 0) return 0;
  if (!IsInside(x, y)) {
    if (m_Info.TransparentIndex >= 0) return static_cast<BYTE>(m_Info.TransparentIndex);
    return GetPixelIndex(0, 0);
  }
  return ReadIndex(m_Info.Bits + size_t(y) * m_Info.RowBytes, m_Header.biBitCount, x);
}

BYTE PxImage::GetPixelIndexStrict(LONG x, LONG y) const {
  if (!m_Dib || m_Header.biClrUsed == 0 || !IsInside(x, y)) StrictFailure();
  return ReadIndex(m_Info.Bits + size_t(y) * m_Info.RowBytes, m_Header.biBitCount, x);
}

RGBQUAD PxImage::GetPixelColor(LONG x, LONG y, bool alpha) const {
  if (!m_Dib || !IsInside(x, y)) {
    if (m_Info.TransparentIndex >= 0) {
      if (m_Header.biBitCount < 24)
        return GetPaletteColor(static_cast<BYTE>(m_Info.TransparentIndex));
      return m_Info.TransparentColor;
    }
    if (m_Dib) return GetPixelColor(0, 0, true);
    return m_Info.TransparentColor;
  }
  RGBQUAD c;
  if (m_Header.biClrUsed) {
    c = GetPaletteColor(GetPixelIndexStrict(x, y));
  } else {
    const BYTE* p = m_Info.Bits + size_t(y) * m_Info.RowBytes + 3 * size_t(x);
    c = RGBQUAD{p[0], p[1], p[2], m_Info.TransparentColor.rgbReserved};
  }
  if (alpha && m_Alpha) c.rgbReserved = m_Alpha[size_t(y) * DWORD(m_Header.biWidth) + x];
  return c;
}

RGBQUAD PxImage::GetPixelColorStrict(LONG x, LONG y, bool alpha) const {
  if (!m_Dib || !IsInside(x, y)) StrictFailure();
  RGBQUAD c;
  if (m_Header.biClrUsed) {
    c = GetPaletteColor(GetPixelIndexStrict(x, y));
  } else {
    const BYTE* p = m_Info.Bits + size_t(y) * m_Info.RowBytes + 3 * size_t(x);
    c = RGBQUAD{p[0], p[1], p[2], 0};
  }
  if (alpha && m_Alpha) c.rgbReserved = m_Alpha[size_t(y) * DWORD(m_Header.biWidth) + x];
  return c;
}

BYTE PxImage::GetPixelGray(LONG x, LONG y) const {
  const RGBQUAD c = GetPixelColor(x, y, true);
  return static_cast<BYTE>((117 * c.rgbBlue + 601 * c.rgbGreen + 306 * c.rgbRed) >> 10);
}

void PxImage::SetPixelIndex(LONG x, LONG y, BYTE i) {
  if (!m_Dib || m_Header.biClrUsed == 0 || !IsInside(x, y)) return;
  WriteIndex(m_Info.Bits + size_t(y) * m_Info.RowBytes, m_Header.biBitCount, x, i);
}

void PxImage::SetPixelIndexStrict(LONG x, LONG y, BYTE i) {
  if (!m_Dib || m_Header.biClrUsed == 0 || !IsInside(x, y)) StrictFailure();
  WriteIndex(m_Info.Bits + size_t(y) * m_Info.RowBytes, m_Header.biBitCount, x, i);
}

void PxImage::SetPixelColor(LONG x, LONG y, RGBQUAD c, bool alpha) {
  if (!m_Dib || !IsInside(x, y)) return;
  SetPixelColorStrict(x, y, c, alpha);
}

void PxImage::SetPixelColor(LONG x, LONG y, COLORREF c) {
  SetPixelColor(x, y, ColorRefToRGBQuad(c), false);
}

void PxImage::SetPixelColorStrict(LONG x, LONG y, RGBQUAD c, bool alpha) {
  if (!m_Dib || !IsInside(x, y)) StrictFailure();
  if (m_Header.biClrUsed) {
    SetPixelIndexStrict(x, y, GetNearestIndex(c));
  } else {
    BYTE* p = m_Info.Bits + size_t(y) * m_Info.RowBytes + 3 * size_t(x);
    p[0] = c.rgbBlue;
    p[1] = c.rgbGreen;
    p[2] = c.rgbRed;
  }
  if (alpha && m_Alpha) m_Alpha[size_t(y) * DWORD(m_Header.biWidth) + x] = c.rgbReserved;
}

BYTE* PxImage::GetPixelPointerStrict(LONG x, LONG y) const {
  if (!m_Dib || !IsInside(x, y)) StrictFailure();
  if (m_Header.biClrUsed) return nullptr;
  return m_Info.Bits + size_t(y) * m_Info.RowBytes + 3 * size_t(x);
}

bool PxImage::IsPixelTransparent(LONG x, LONG y) const {
  if (!m_Dib) return false;
  if (m_Info.TransparentIndex >= 0) {
    if (m_Header.biClrUsed) {
      if (GetPixelIndex(x, y) == static_cast<BYTE>(m_Info.TransparentIndex)) return true;
    } else if (SameColor(GetPixelColor(x, y, false), m_Info.TransparentColor)) {
      return true;
    }
  }
  if (m_Alpha && IsInside(x, y))
    return m_Alpha[size_t(y) * DWORD(m_Header.biWidth) + x] == 0;
  return false;
}

void PxImage::BlendPixel(LONG x, LONG y, RGBQUAD c, float blend, bool alpha) {
  if (!m_Dib || !IsInside(x, y)) return;
  if (!(blend >= 0.0f)) blend = 0.0f;
  if (blend > 1.0f) blend = 1.0f;
  const int a = static_cast<int>(blend * 256);
  const int b = 256 - a;
  const RGBQUAD old = GetPixelColorStrict(x, y, true);
  const RGBQUAD mixed{static_cast<BYTE>((c.rgbBlue * a + old.rgbBlue * b) >> 8),
                      static_cast<BYTE>((c.rgbGreen * a + old.rgbGreen * b) >> 8),
                      static_cast<BYTE>((c.rgbRed * a + old.rgbRed * b) >> 8), 0};
  if (m_Header.biClrUsed) {
    SetPixelIndexStrict(x, y, GetNearestIndex(mixed));
    return;
  }
  BYTE* p = m_Info.Bits + size_t(y) * m_Info.RowBytes + 3 * size_t(x);
  p[0] = mixed.rgbBlue;
  p[1] = mixed.rgbGreen;
  p[2] = mixed.rgbRed;
  if (alpha && m_Alpha) m_Alpha[size_t(y) * DWORD(m_Header.biWidth) + x] = c.rgbReserved;
}

bool PxImage::MakeTransparencyMask(PxImage* target) {
  if (!m_Dib) return false;
  const LONG width = m_Header.biWidth;
  const LONG height = m_Header.biHeight;
  PxImage mask;
  if (!mask.Create(DWORD(width), DWORD(height), 1, m_Info.Type)) {
    SetLastError(mask.GetLastError());
    return false;
  }
  mask.SetStandardPalette();
  mask.Clear(0);
  for (LONG y = 0; y < height; ++y)
    for (LONG x = 0; x < width; ++x)
      if (IsPixelTransparent(x, y)) mask.SetPixelIndexStrict(x, y, 1);
  return (target ? target : this)->Transfer(mask, true);
}

RGBQUAD PxImage::ColorRefToRGBQuad(COLORREF c) {
  return RGBQUAD{static_cast<BYTE>((c >> 16) & 255), static_cast<BYTE>((c >> 8) & 255),
                 static_cast<BYTE>(c & 255), 0};
}

COLORREF PxImage::RGBQuadToColorRef(RGBQUAD c) {
  return COLORREF(c.rgbRed) | (COLORREF(c.rgbGreen) << 8) | (COLORREF(c.rgbBlue) << 16);
}

int PxImage::CompareLuminance(const void* a, const void* b) {
  const BYTE* p = static_cast<const BYTE*>(a);
  const BYTE* q = static_cast<const BYTE*>(b);
  const int la = (117 * p[0] + 601 * p[1] + 306 * p[2]) >> 10;
  const int lb = (117 * q[0] + 601 * q[1] + 306 * q[2]) >> 10;
  return la - lb;
}

void PxImage::DrawLine(LONG startX, LONG endX, LONG startY, LONG endY, RGBQUAD c, bool alpha) {
  if (!m_Dib) return;
  const int64_t dx = std::llabs(int64_t{endX} - startX);
  const int64_t dy = std::llabs(int64_t{endY} - startY);
  const int sx = endX >= startX ? 1 : -1;
  const int sy = endY >= startY ? 1 : -1;
  int64_t x = startX, y = startY;
  // The leading coordinate moves every step, the following one on overflow.
  const bool xLeads = dx >= dy;
  int64_t& lead = xLeads ? x : y;
  int64_t& follow = xLeads ? y : x;
  const int leadStep = xLeads ? sx : sy;
  const int followStep = xLeads ? sy : sx;
  const int64_t count = xLeads ? dx : dy;
  const int64_t addend = xLeads ? dy : dx;
  const int64_t limit = count;
  int64_t acc = count / 2;
  for (int64_t step = 0; step <= count; ++step) {
    SetPixelColor(static_cast<LONG>(x), static_cast<LONG>(y), c, alpha);
    acc += addend;
    if (acc >= limit) {
      acc -= limit;
      follow += followStep;
    }
    lead += leadStep;
  }
}

void PxImage::DrawLine(LONG startX, LONG endX, LONG startY, LONG endY, COLORREF c) {
  DrawLine(startX, endX, startY, endY, ColorRefToRGBQuad(c), false);
}
