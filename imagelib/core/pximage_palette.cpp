// PxImage: palette entries, standard palettes and the nearest-colour search.

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "imagelib/core/fixedcolours.h"
#include "imagelib/core/pximage.h"

namespace {

constexpr RGBQUAD Rgb(BYTE r, BYTE g, BYTE b) { return RGBQUAD{b, g, r, 0}; }

constexpr std::array<RGBQUAD, 2> kPalette1 = {Rgb(0, 0, 0), Rgb(255, 255, 255)};

constexpr std::array<RGBQUAD, 16> kPalette4 = {
    Rgb(0, 0, 0),       Rgb(128, 0, 0),   Rgb(0, 128, 0),   Rgb(128, 128, 0),
    Rgb(0, 0, 128),     Rgb(128, 0, 128), Rgb(0, 128, 128), Rgb(192, 192, 192),
    Rgb(128, 128, 128), Rgb(255, 0, 0),   Rgb(0, 255, 0),   Rgb(255, 255, 0),
    Rgb(0, 0, 255),     Rgb(255, 0, 255), Rgb(0, 255, 255), Rgb(255, 255, 255)};

// One channel of a tint or shade entry, from the channel's value in the hue.
constexpr BYTE HueChannel(BYTE hue, int k, bool shade) {
  constexpr BYTE tint255[6] = {255, 255, 255, 255, 255, 255};
  constexpr BYTE shade255[6] = {255, 220, 185, 150, 115, 80};
  constexpr BYTE tint170[6] = {240, 226, 212, 198, 184, 170};
  constexpr BYTE shade170[6] = {170, 146, 122, 98, 74, 50};
  constexpr BYTE tint85[6] = {227, 199, 171, 143, 115, 87};
  constexpr BYTE shade85[6] = {85, 73, 61, 49, 37, 25};
  constexpr BYTE tint0[6] = {212, 177, 142, 107, 72, 37};
  switch (hue) {
    case 255: return shade ? shade255[k] : tint255[k];
    case 170: return shade ? shade170[k] : tint170[k];
    case 85: return shade ? shade85[k] : tint85[k];
    default: return shade ? 0 : tint0[k];
  }
}

constexpr std::array<RGBQUAD, 256> MakePalette8() {
  std::array<RGBQUAD, 256> pal{};
  const RGBQUAD first[10] = {Rgb(0, 0, 0),       Rgb(128, 0, 0),     Rgb(0, 128, 0),
                             Rgb(128, 128, 0),   Rgb(0, 0, 128),     Rgb(128, 0, 128),
                             Rgb(0, 128, 128),   Rgb(192, 192, 192), Rgb(192, 220, 192),
                             Rgb(166, 202, 240)};
  for (int i = 0; i < 10; ++i) pal[i] = first[i];

  const BYTE hues[18][3] = {{255, 170, 0}, {255, 85, 0},  {255, 0, 0},   {255, 0, 85},
                            {255, 0, 170}, {255, 0, 255}, {170, 0, 255}, {85, 0, 255},
                            {0, 0, 255},   {0, 85, 255},  {0, 170, 255}, {0, 255, 255},
                            {0, 255, 170}, {0, 255, 85},  {0, 255, 0},   {85, 255, 0},
                            {170, 255, 0}, {255, 255, 0}};
  for (int f = 0; f < 18; ++f) {
    const BYTE* h = hues[f];
    // Pure hues (only 0 and 255) darken their full channels to 254 in shade 0.
    const bool pure = f % 3 == 2;
    for (int e = 0; e < 12; ++e) {
      const bool shade = e >= 6;
      const int k = e % 6;
      BYTE c[3];
      for (int ch = 0; ch < 3; ++ch) {
        c[ch] = HueChannel(h[ch], k, shade);
        if (pure && shade && k == 0 && h[ch] == 255) c[ch] = 254;
      }
      pal[10 + 12 * f + e] = Rgb(c[0], c[1], c[2]);
    }
  }

  for (int k = 0; k < 20; ++k) {
    const BYTE g = static_cast<BYTE>(242 - 12 * k);
    pal[226 + k] = Rgb(g, g, g);
  }

  const RGBQUAD last[10] = {Rgb(255, 251, 240), Rgb(160, 160, 164), Rgb(128, 128, 128),
                            Rgb(255, 0, 0),     Rgb(0, 255, 0),     Rgb(255, 255, 0),
                            Rgb(0, 0, 255),     Rgb(255, 0, 255),   Rgb(0, 255, 255),
                            Rgb(255, 255, 255)};
  for (int i = 0; i < 10; ++i) pal[246 + i] = last[i];
  return pal;
}

constexpr std::array<RGBQUAD, 256> kPalette8 = MakePalette8();

// Copies a built-in palette; unlike SetPalette it leaves the palette-used count.
void CopyPalette(RGBQUAD* pal, DWORD entries, std::span<const RGBQUAD> src) {
  std::memcpy(pal, src.data(), std::min<size_t>(entries, src.size()) * sizeof(RGBQUAD));
}

}  // namespace

DWORD PxImage::GetPaletteSize() const { return m_Header.biClrUsed * sizeof(RGBQUAD); }

RGBQUAD* PxImage::GetPalette() const {
  if (!m_Dib || m_Header.biClrUsed == 0) return nullptr;
  return reinterpret_cast<RGBQUAD*>(m_Dib + sizeof(BITMAPINFOHEADER));
}

RGBQUAD PxImage::GetPaletteColor(BYTE i) const {
  const RGBQUAD* pal = GetPalette();
  if (!pal || i >= m_Header.biClrUsed) return RGBQUAD{0, 0, 0, 0};
  return pal[i];
}

bool PxImage::GetPaletteColor(BYTE i, BYTE* r, BYTE* g, BYTE* b) const {
  const RGBQUAD* pal = GetPalette();
  if (!pal || i >= m_Header.biClrUsed) return false;
  if (r) *r = pal[i].rgbRed;
  if (g) *g = pal[i].rgbGreen;
  if (b) *b = pal[i].rgbBlue;
  return true;
}

void PxImage::SetPaletteColor(BYTE index, BYTE r, BYTE g, BYTE b, BYTE alpha) {
  SetPaletteColor(index, RGBQUAD{b, g, r, alpha});
}

void PxImage::SetPaletteColor(BYTE index, RGBQUAD c) {
  RGBQUAD* pal = GetPalette();
  if (!pal || index >= m_Header.biClrUsed) return;
  pal[index] = c;
  m_Info.NearestValid = false;
}

void PxImage::SetPaletteColor(BYTE index, COLORREF c) {
  SetPaletteColor(index, ColorRefToRGBQuad(c));
}

void PxImage::SetPalette(const RGBQUAD* src, DWORD n) {
  RGBQUAD* pal = GetPalette();
  if (!src || !pal) return;
  n = std::min(n, m_Header.biClrUsed);
  std::memmove(pal, src, n * sizeof(RGBQUAD));
  m_PaletteUsedCount = n;
  m_Info.NearestValid = false;
}

void PxImage::SetPalette(DWORD n, const BYTE* r, const BYTE* g, const BYTE* b) {
  RGBQUAD* pal = GetPalette();
  if (!r || !pal) return;
  if (!g) g = r;
  if (!b) b = g;
  n = std::min(n, m_Header.biClrUsed);
  for (DWORD i = 0; i < n; ++i) {
    pal[i].rgbRed = r[i];
    pal[i].rgbGreen = g[i];
    pal[i].rgbBlue = b[i];
  }
  m_Info.NearestValid = false;
}

void PxImage::SetPalette(const BYTE* rgb, DWORD n) {
  RGBQUAD* pal = GetPalette();
  if (!rgb || !pal) return;
  n = std::min(n, m_Header.biClrUsed);
  for (DWORD i = 0; i < n; ++i) {
    pal[i].rgbRed = rgb[3 * i];
    pal[i].rgbGreen = rgb[3 * i + 1];
    pal[i].rgbBlue = rgb[3 * i + 2];
  }
  m_Info.NearestValid = false;
}

void PxImage::SetGrayPalette() {
  RGBQUAD* pal = GetPalette();
  if (!pal) return;
  m_Info.NearestValid = false;
  const DWORD n = m_Header.biClrUsed;
  const DWORD step = n > 1 ? 255 / (n - 1) : 0;
  for (DWORD i = 0; i < n; ++i) {
    const BYTE v = static_cast<BYTE>(i * step);
    pal[i].rgbBlue = pal[i].rgbGreen = pal[i].rgbRed = v;
  }
}

bool PxImage::IsGrayScale() const {
  const RGBQUAD* pal = GetPalette();
  if (!pal) return false;
  for (DWORD i = 0; i < m_Header.biClrUsed; ++i) {
    if (pal[i].rgbBlue != i || pal[i].rgbGreen != i || pal[i].rgbRed != i) return false;
  }
  return true;
}

void PxImage::SetStandardPalette() {
  RGBQUAD* pal = GetPalette();
  if (!pal) return;
  switch (m_Header.biBitCount) {
    case 1: CopyPalette(pal, m_Header.biClrUsed, kPalette1); break;
    case 4: CopyPalette(pal, m_Header.biClrUsed, kPalette4); break;
    case 8: CopyPalette(pal, m_Header.biClrUsed, kPalette8); break;
    default: break;
  }
  m_Info.NearestValid = false;
}

void PxImage::SetFixedColourPalette() {
  if (!m_Dib) return;
  if (m_Header.biBitCount != 8) {
    SetStandardPalette();
    return;
  }
  RGBQUAD* pal = GetPalette();
  if (!pal) return;
  // Entry i takes list entry i * 939 / 255: evenly spaced, in the list's
  // order, with both ends (black and white) kept.
  constexpr size_t last = kFixedColours.size() - 1;
  const DWORD entries = std::min<DWORD>(m_Header.biClrUsed, 256);
  for (DWORD i = 0; i < entries; ++i) {
    const auto& c = kFixedColours[i * last / 255];
    pal[i] = Rgb(c[0], c[1], c[2]);
  }
  m_Info.NearestValid = false;
}

void PxImage::SwapIndex(BYTE a, BYTE b) {
  RGBQUAD* pal = GetPalette();
  if (!pal) return;
  const RGBQUAD ca = GetPaletteColor(a);
  SetPaletteColor(a, GetPaletteColor(b));
  SetPaletteColor(b, ca);
  const LONG width = m_Header.biWidth;
  const LONG height = m_Header.biHeight;
  for (LONG y = 0; y < height; ++y) {
    for (LONG x = 0; x < width; ++x) {
      const BYTE i = GetPixelIndexStrict(x, y);
      if (i == a) SetPixelIndexStrict(x, y, b);
      else if (i == b) SetPixelIndexStrict(x, y, a);
    }
  }
}

void PxImage::SwapRedBlue() {
  if (!m_Dib) return;
  if (RGBQUAD* pal = GetPalette()) {
    for (DWORD i = 0; i < m_Header.biClrUsed; ++i) std::swap(pal[i].rgbBlue, pal[i].rgbRed);
    m_Info.NearestValid = false;
    return;
  }
  const int length = 3 * m_Header.biWidth;
  for (DWORD y = 0; y < DWORD(m_Header.biHeight); ++y) SwapRedBlueInRow(GetBits(y), length);
}

void PxImage::SwapRedBlueInRow(BYTE* buffer, int length) const {
  if (!buffer || m_Header.biClrUsed != 0 || length <= 0) return;
  const size_t limit = std::min<size_t>({size_t(length), size_t(m_Info.RowBytes),
                                         3 * size_t(DWORD(m_Header.biWidth))});
  // Only whole pixels: i + 2 must stay inside the limit.
  for (size_t i = 0; i + 2 < limit; i += 3) std::swap(buffer[i], buffer[i + 2]);
}

DWORD PxImage::GetClrImportant() const { return m_Header.biClrImportant; }

void PxImage::SetClrImportant(DWORD n) {
  if (n == 0 || n > 256) {
    m_Header.biClrImportant = 0;
  } else {
    switch (m_Header.biBitCount) {
      case 1: m_Header.biClrImportant = std::min<DWORD>(n, 2); break;
      case 4: m_Header.biClrImportant = std::min<DWORD>(n, 16); break;
      case 8: m_Header.biClrImportant = n; break;
      default: break;
    }
  }
  m_Info.NearestValid = false;
}

BYTE PxImage::GetNearestIndex(RGBQUAD c) {
  const RGBQUAD* pal = GetPalette();
  if (!pal) return 0;
  if (m_Info.NearestValid && std::memcmp(&m_Info.NearestColor, &c, sizeof c) == 0)
    return m_Info.NearestIndex;
  m_Info.NearestColor = c;
  m_Info.NearestValid = true;

  DWORD m = m_Header.biClrUsed;
  if (m_Header.biClrImportant != 0) m = std::min(m, m_Header.biClrImportant);
  long best = 200000;
  DWORD bestIndex = 0;
  for (DWORD i = 0; i < m; ++i) {
    const long db = long(pal[i].rgbBlue) - c.rgbBlue;
    const long dg = long(pal[i].rgbGreen) - c.rgbGreen;
    const long dr = long(pal[i].rgbRed) - c.rgbRed;
    const long d = db * db + dg * dg + dr * dr;
    if (d == 0) {
      bestIndex = i;
      break;
    }
    if (d < best) {
      best = d;
      bestIndex = i;
    }
  }
  m_Info.NearestIndex = static_cast<BYTE>(bestIndex);
  return m_Info.NearestIndex;
}

void PxImage::TintPalette(COLORREF c, LONG percent) {
  RGBQUAD* pal = GetPalette();
  if (!pal) return;
  const DWORD p = DWORD(std::clamp<LONG>(percent, 0, 100));
  const DWORD r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
  for (DWORD i = 0; i < m_Header.biClrUsed; ++i) {
    pal[i].rgbBlue = static_cast<BYTE>((pal[i].rgbBlue * (100 - p) + b * p) / 100);
    pal[i].rgbGreen = static_cast<BYTE>((pal[i].rgbGreen * (100 - p) + g * p) / 100);
    pal[i].rgbRed = static_cast<BYTE>((pal[i].rgbRed * (100 - p) + r * p) / 100);
  }
  m_Info.NearestValid = false;
}

bool PxImage::HasSamePalette(const PxImage& other, bool alpha) const {
  const DWORD n = m_Header.biClrUsed;
  if (n != other.m_Header.biClrUsed || n == 0) return false;
  const RGBQUAD* a = GetPalette();
  const RGBQUAD* b = other.GetPalette();
  if (!a || !b) return false;
  for (DWORD i = 0; i < n; ++i) {
    if (a[i].rgbRed != b[i].rgbRed || a[i].rgbBlue != b[i].rgbBlue ||
        a[i].rgbGreen != b[i].rgbGreen)
      return false;
    if (alpha && a[i].rgbReserved != b[i].rgbReserved) return false;
  }
  return true;
}
