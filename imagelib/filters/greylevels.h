#pragma once
// The grey level of a pixel as the grey conversion computes it: the luminance
// of its colour, (117 blue + 601 green + 306 red) >> 10. A palette picture's
// levels are resolved once per entry.

#include <array>

#include "imagelib/core/pximage.h"

constexpr BYTE Luminance(BYTE blue, BYTE green, BYTE red) {
  return static_cast<BYTE>((117 * blue + 601 * green + 306 * red) >> 10);
}

inline BYTE Luminance(RGBQUAD c) { return Luminance(c.rgbBlue, c.rgbGreen, c.rgbRed); }

// Reads grey levels of a picture with a pixel block, at positions inside it.
class GreyLevels {
 public:
  explicit GreyLevels(const PxImage& picture)
      : m_Picture(picture), m_Bits(picture.GetBits(0)), m_RowBytes(picture.GetRowBytes()) {
    if (const RGBQUAD* pal = picture.GetPalette())
      for (DWORD i = 0; i < picture.GetNumColors(); ++i) m_Entry[i] = Luminance(pal[i]);
  }

  BYTE At(LONG x, LONG y) const {
    if (m_Picture.IsIndexed()) return m_Entry[m_Picture.GetPixelIndexStrict(x, y)];
    const BYTE* p = m_Bits + size_t(y) * m_RowBytes + 3 * size_t(x);
    return Luminance(p[0], p[1], p[2]);
  }

  // The level of palette entry i (0 for a true-colour picture).
  BYTE Entry(BYTE i) const { return m_Entry[i]; }

 private:
  const PxImage& m_Picture;
  const BYTE* m_Bits;
  DWORD m_RowBytes;
  std::array<BYTE, 256> m_Entry{};
};
