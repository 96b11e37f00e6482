// PxImage: the alpha plane (one byte of opacity per pixel), palette alpha (the
// reserved byte of each palette entry) and flattening both into the pixels.
//
// A picture that borrows its buffers (an alias) never allocates or frees a
// plane: the owner does. Its members still read and write an existing plane.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "imagelib/core/pximage.h"
#include "imagelib/core/pximage_handover.h"
#include "imagelib/core/pximage_planes.h"

namespace {

[[noreturn]] void StrictFailure() { throw 0; }

// c * a + bg * (256 - a), scaled back by 256: a = 255 is not exactly c.
BYTE Blend(BYTE c, BYTE bg, int a) { return static_cast<BYTE>((c * a + bg * (256 - a)) >> 8); }

}  // namespace

bool PxImage::AlphaIsValid() const { return m_Alpha != nullptr; }

bool PxImage::AlphaCreate() {
  if (m_Alpha) return true;
  if (!EnsurePlane(m_Alpha, PlaneBytes(*this), !IsAlias())) return false;
  std::memset(m_Alpha, 255, PlaneBytes(*this));
  return true;
}

bool PxImage::AlphaCreateClear() {
  if (m_Alpha) {
    AlphaClear();
    return true;
  }
  if (IsAlias() || PlaneBytes(*this) == 0) return false;
  m_Alpha = static_cast<BYTE*>(std::calloc(PlaneBytes(*this), 1));
  return m_Alpha != nullptr;
}

void PxImage::AlphaDelete() {
  if (!IsAlias()) std::free(m_Alpha);
  m_Alpha = nullptr;
}

void PxImage::AlphaClear() { AlphaFill(0); }

void PxImage::AlphaFill(BYTE level) {
  if (m_Alpha) std::memset(m_Alpha, level, PlaneBytes(*this));
}

void PxImage::AlphaInvert() {
  if (m_Alpha) InvertPlane(m_Alpha, PlaneBytes(*this));
}

BYTE PxImage::AlphaGetMax() const { return m_Info.AlphaMax; }

void PxImage::AlphaSetMax(BYTE level) { m_Info.AlphaMax = level; }

void PxImage::AlphaPaletteEnable(bool enable) { m_Info.PaletteAlpha = enable; }

bool PxImage::AlphaPaletteIsEnabled() const { return m_Info.PaletteAlpha; }

void PxImage::AlphaSetPixel(LONG x, LONG y, BYTE level) {
  if (m_Alpha && IsInside(x, y)) m_Alpha[size_t(y) * DWORD(m_Header.biWidth) + x] = level;
}

BYTE PxImage::AlphaGetPixel(LONG x, LONG y) const {
  if (!m_Alpha || !IsInside(x, y)) return 0;
  return m_Alpha[size_t(y) * DWORD(m_Header.biWidth) + x];
}

BYTE* PxImage::AlphaGetPointer(LONG x, LONG y) const {
  if (!m_Alpha || !IsInside(x, y)) return nullptr;
  return m_Alpha + size_t(y) * DWORD(m_Header.biWidth) + x;
}

BYTE PxImage::AlphaGetStrict(LONG x, LONG y) const {
  if (!m_Alpha || !IsInside(x, y)) StrictFailure();
  return m_Alpha[size_t(y) * DWORD(m_Header.biWidth) + x];
}

bool PxImage::AlphaCopy(const PxImage& from) {
  if (&from == this) return m_Alpha != nullptr;
  if (!from.m_Alpha || !SameSize(from, *this) ||
      !EnsurePlane(m_Alpha, PlaneBytes(*this), !IsAlias()))
    return false;
  std::memcpy(m_Alpha, from.m_Alpha, PlaneBytes(*this));
  m_Info.AlphaMax = from.m_Info.AlphaMax;
  return true;
}

bool PxImage::AlphaSetFromGray(const PxImage& from) {
  if (!IsOneByteGrey(from) || !SameSize(from, *this)) return false;
  if (!EnsurePlane(m_Alpha, PlaneBytes(*this), !IsAlias())) return false;
  CopyRowsIntoPlane(m_Alpha, from);
  return true;
}

bool PxImage::AlphaFlip() {
  if (!m_Alpha) return false;
  FlipPlane(m_Alpha, GetWidth(), GetHeight());
  return true;
}

bool PxImage::AlphaMirror() {
  if (!m_Alpha) return false;
  MirrorPlane(m_Alpha, GetWidth(), GetHeight());
  return true;
}

bool PxImage::AlphaSplit(PxImage* dest) {
  if (!m_Alpha || !dest) return false;
  return PlaneToGrey(*this, m_Alpha, *dest, "PxImage::AlphaSplit");
}

bool PxImage::PaletteAlphaToGray(PxImage* dest) {
  if (!AlphaPaletteIsValid() || !dest) return false;
  const LONG w = m_Header.biWidth, h = m_Header.biHeight;
  PxImage gray(DWORD(w), DWORD(h), 8, 0);
  if (!gray.IsValid()) {
    SetLastError(gray.GetLastError());
    return false;
  }
  for (LONG y = 0; y < h; ++y) {
    BYTE* row = gray.GetBits(DWORD(y));
    for (LONG x = 0; x < w; ++x) row[x] = GetPixelColorStrict(x, y, true).rgbReserved;
  }
  gray.SetGrayPalette();
  return HandOver(*dest, gray, "PxImage::PaletteAlphaToGray");
}

bool PxImage::AlphaCutTransparent() {
  if (!m_Dib || !IsTransparent()) return false;
  AlphaCreate();
  const LONG w = m_Header.biWidth, h = m_Header.biHeight;
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x)
      if (IsPixelTransparent(x, y)) AlphaSetPixel(x, y, 0);
  return true;
}

void PxImage::AlphaPaletteClear() {
  for (WORD i = 0; i < m_Header.biClrUsed; ++i) {
    RGBQUAD c = GetPaletteColor(static_cast<BYTE>(i));
    c.rgbReserved = 0;
    SetPaletteColor(static_cast<BYTE>(i), c);
  }
}

bool PxImage::AlphaPaletteIsValid() const {
  const RGBQUAD* pal = GetPalette();
  if (!pal) return false;
  return std::any_of(pal, pal + m_Header.biClrUsed, [](RGBQUAD c) { return c.rgbReserved != 0; });
}

void PxImage::AlphaFlatten() {
  if (!m_Dib) return;
  const bool paletteAlpha = AlphaPaletteIsValid();
  if (!paletteAlpha && !m_Alpha) return;
  if (IsAlias()) {
    RefuseSharedPicture(*this, "PxImage::AlphaFlatten");
    return;
  }

  const RGBQUAD bg = m_Info.TransparentColor;
  const int alphaMax = m_Info.AlphaMax;
  const LONG w = m_Header.biWidth, h = m_Header.biHeight;
  auto opacity = [&](LONG x, LONG y) {
    return m_Alpha ? m_Alpha[size_t(y) * DWORD(w) + x] * alphaMax / 255 : alphaMax;
  };

  if (!m_Header.biClrUsed) {
    // True colour: no palette alpha, so the plane exists.
    for (LONG y = 0; y < h; ++y) {
      BYTE* p = m_Info.Bits + size_t(y) * m_Info.RowBytes;
      for (LONG x = 0; x < w; ++x, p += 3) {
        const int a = opacity(x, y);
        p[0] = Blend(p[0], bg.rgbBlue, a);
        p[1] = Blend(p[1], bg.rgbGreen, a);
        p[2] = Blend(p[2], bg.rgbRed, a);
      }
    }
    AlphaDelete();
    return;
  }

  PxImage flat(DWORD(w), DWORD(h), 24, 0);
  if (!flat.IsValid()) {
    SetLastError(flat.GetLastError());
    return;
  }
  const RGBQUAD* pal = GetPalette();
  for (LONG y = 0; y < h; ++y) {
    BYTE* q = flat.GetBits(DWORD(y));
    for (LONG x = 0; x < w; ++x, q += 3) {
      const RGBQUAD c = pal[GetPixelIndexStrict(x, y)];
      int a = opacity(x, y);
      // The entry's own reserved byte weighs in, whether or not there is a plane.
      if (paletteAlpha) a = c.rgbReserved * a / 255;
      q[0] = Blend(c.rgbBlue, bg.rgbBlue, a);
      q[1] = Blend(c.rgbGreen, bg.rgbGreen, a);
      q[2] = Blend(c.rgbRed, bg.rgbRed, a);
    }
  }
  HandOver(*this, flat, "PxImage::AlphaFlatten");
}
