// PxImage: colours between RGB and HSL, YUV, YIQ and XYZ, one colour at a
// time or over a whole picture, and the members that change saturation or
// tint through those spaces.
//
// A colour of another space travels in an RGBQUAD: its first component in
// the red byte, the second in the green byte, the third in the blue byte.
// The constants are single-precision values; sums are formed in double.

#include <algorithm>
#include <array>
#include <cstdint>

#include "imagelib/core/pximage.h"
#include "imagelib/filters/bytevalues.h"
#include "imagelib/filters/colourspace.h"
#include "imagelib/filters/greylevels.h"
#include "imagelib/filters/neighbourhood.h"

namespace {

// Truncation toward zero, keeping the low byte of the integer.
BYTE TruncLowByte(double v) {
  if (!(v > -2147483648.0 && v < 2147483648.0)) return 0;
  return static_cast<BYTE>(static_cast<uint32_t>(static_cast<int32_t>(v)));
}

RGBQUAD Triple(BYTE first, BYTE second, BYTE third) { return RGBQUAD{third, second, first, 0}; }

double F(float constant) { return double(constant); }

}  // namespace

RGBQUAD PxImage::RGBtoHSL(RGBQUAD c) {
  const int r = c.rgbRed, g = c.rgbGreen, b = c.rgbBlue;
  const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
  const int l = ((mx + mn) * 255 + 255) / 510;
  if (mx == mn) return Triple(170, 0, BYTE(l));

  const int d = mx - mn, sum = mx + mn;
  const int s = l <= 127 ? (d * 255 + sum / 2) / sum : (d * 255 + (510 - sum) / 2) / (510 - sum);
  const auto share = [&](int x) { return int16_t(((mx - x) * 42 + d / 2) / d); };
  const int rd = share(r), gd = share(g), bd = share(b);
  int h;
  if (r == mx) h = bd - gd;
  else if (g == mx) h = 85 + rd - bd;
  else h = 170 + gd - rd;
  return Triple(BYTE(h & 0xFF), BYTE(s), BYTE(l));
}

float PxImage::HueToRGB(float m1, float m2, float hue) {
  if (hue > 360.0f) hue -= 360.0f;
  else if (hue < 0.0f) hue += 360.0f;
  if (hue < 60.0f) return m1 + (m2 - m1) * hue / 60.0f;
  if (hue < 180.0f) return m2;
  if (hue < 240.0f) return m1 + (m2 - m1) * (240.0f - hue) / 60.0f;
  return m1;
}

RGBQUAD PxImage::HSLtoRGB(RGBQUAD c) {
  const float h = float(c.rgbRed) * 360.0f / 255.0f;
  const float s = float(c.rgbGreen) / 255.0f;
  const float l = float(c.rgbBlue) / 255.0f;
  const float m2 = l <= 0.5f ? l * (1.0f + s) : l + s - l * s;
  const float m1 = 2.0f * l - m2;
  if (s == 0.0f) {
    const BYTE v = TruncLowByte(l * 255.0f);
    return RGBQUAD{v, v, v, 0};
  }
  return RGBQUAD{TruncLowByte(255.0f * HueToRGB(m1, m2, h - 120.0f)),
                 TruncLowByte(255.0f * HueToRGB(m1, m2, h)),
                 TruncLowByte(255.0f * HueToRGB(m1, m2, h + 120.0f)), 0};
}

RGBQUAD PxImage::HSLtoRGB(COLORREF c) { return HSLtoRGB(ColorRefToRGBQuad(c)); }

RGBQUAD PxImage::RGBtoYUV(RGBQUAD c) {
  const double r = c.rgbRed, g = c.rgbGreen, b = c.rgbBlue;
  const int y = TruncClamp(F(0.299f) * r + F(0.587f) * g + F(0.114f) * b);
  const BYTE u = TruncClamp((b - y) * F(0.565f) + 128.0);
  const BYTE v = TruncClamp((r - y) * F(0.713f) + 128.0);
  return Triple(BYTE(y), u, v);
}

RGBQUAD PxImage::YUVtoRGB(RGBQUAD c) {
  const double y = c.rgbRed, u = int(c.rgbGreen) - 128, v = int(c.rgbBlue) - 128;
  return Triple(TruncClamp(y + F(1.403f) * v), TruncClamp(y - F(0.344f) * u - F(0.714f) * v),
                TruncClamp(y + F(1.77f) * u));
}

RGBQUAD PxImage::RGBtoYIQ(RGBQUAD c) {
  const double r = c.rgbRed, g = c.rgbGreen, b = c.rgbBlue;
  return Triple(TruncClamp(F(0.2992f) * r + F(0.5868f) * g + F(0.114f) * b),
                TruncClamp(F(0.596f) * r - F(0.2742f) * g - F(0.3219f) * b + 128.0),
                TruncClamp(F(0.2109f) * r - F(0.5229f) * g + F(0.312f) * b + 128.0));
}

RGBQUAD PxImage::YIQtoRGB(RGBQUAD c) {
  const double y = c.rgbRed, i = int(c.rgbGreen) - 128, q = int(c.rgbBlue) - 128;
  return Triple(TruncClamp(y + F(0.956f) * i + F(0.621f) * q),
                TruncClamp(y - F(0.273f) * i - F(0.647f) * q),
                TruncClamp(y - F(1.104f) * i + F(1.701f) * q));
}

RGBQUAD PxImage::RGBtoXYZ(RGBQUAD c) {
  const double r = c.rgbRed, g = c.rgbGreen, b = c.rgbBlue;
  // The weights keep every component within 0..255.
  return Triple(TruncLowByte(F(0.412453f) * r + F(0.35758f) * g + F(0.180423f) * b),
                TruncLowByte(F(0.212671f) * r + F(0.71516f) * g + F(0.072169f) * b),
                TruncLowByte((F(0.019334f) * r + F(0.119193f) * g + F(0.950227f) * b) *
                             F(0.9184837f)));
}

RGBQUAD PxImage::XYZtoRGB(RGBQUAD c) {
  const double k = 1.088751;
  const double x = c.rgbRed, y = c.rgbGreen, z = c.rgbBlue * k;
  return Triple(TruncClamp(F(3.240479f) * x - F(1.53715f) * y - F(0.498535f) * z),
                TruncClamp(F(-0.969256f) * x + F(1.875992f) * y + F(0.041556f) * z),
                TruncClamp(F(0.055648f) * x - F(0.204043f) * y + F(1.057311f) * z));
}

RGBQUAD PxColourSpace::ToRGB(RGBQUAD c, LONG space) {
  switch (space) {
    case 1: return PxImage::HSLtoRGB(c);
    case 2: return PxImage::YUVtoRGB(c);
    case 3: return PxImage::YIQtoRGB(c);
    case 4: return PxImage::XYZtoRGB(c);
    default: return c;
  }
}

RGBQUAD PxColourSpace::FromRGB(RGBQUAD c, LONG space) {
  switch (space) {
    case 1: return PxImage::RGBtoHSL(c);
    case 2: return PxImage::RGBtoYUV(c);
    case 3: return PxImage::RGBtoYIQ(c);
    case 4: return PxImage::RGBtoXYZ(c);
    default: return c;
  }
}

bool PxImage::ConvertColorSpace(LONG dstSpace, LONG srcSpace) {
  if (!m_Dib) return false;
  if (dstSpace == srcSpace) return true;
  if (srcSpace < 0 || srcSpace > 4) {
    SetLastError("ConvertColorSpace: unknown source colorspace");
    return false;
  }
  if (dstSpace < 0 || dstSpace > 4) {
    SetLastError("ConvertColorSpace: unknown destination colorspace");
    return false;
  }
  const LONG w = m_Header.biWidth, h = m_Header.biHeight;
  for (LONG y = 0; y < h; ++y) {
    SetProgress(LONG(int64_t{y} * 100 / h));
    if (GetEscape()) break;
    for (LONG x = 0; x < w; ++x) {
      const RGBQUAD c = GetPixelColorStrict(x, y, true);
      SetPixelColorStrict(x, y, PxColourSpace::FromRGB(PxColourSpace::ToRGB(c, srcSpace), dstSpace));
    }
  }
  return true;
}

bool PxImage::Saturate(LONG change, LONG space) {
  if (!m_Dib) return false;
  if (space != 1 && space != 2) {
    SetLastError("Saturate: wrong colorspace");
    return false;
  }
  RECT box{0, LONG(m_Header.biHeight), LONG(m_Header.biWidth), 0};
  if (m_Selection) SelectionGetBox(box);
  if (box.left >= box.right || box.bottom >= box.top) return false;

  std::array<BYTE, 256> table{};
  for (int i = 0; i < 256; ++i) {
    table[size_t(i)] =
        space == 1 ? TruncClamp(double(int64_t{i} + change))
                   : TruncClamp(double((int64_t{i} - 128) * (int64_t{change} + 100)) / 100.0 + 128.5);
  }
  pxfilter::ForEachProcessed(*this, true, [&](LONG x, LONG y) {
    RGBQUAD c = GetPixelColorStrict(x, y, true);
    if (space == 1) {
      c = RGBtoHSL(c);
      c.rgbGreen = table[c.rgbGreen];
      c = HSLtoRGB(c);
    } else {
      c = RGBtoYUV(c);
      c.rgbGreen = table[c.rgbGreen];
      c.rgbBlue = table[c.rgbBlue];
      c = YUVtoRGB(c);
    }
    SetPixelColorStrict(x, y, c);
  });
  return true;
}

bool PxImage::Colorize(BYTE hue, BYTE saturation, float blend) {
  if (!m_Dib) return false;
  blend = std::clamp(blend, 0.0f, 1.0f);
  const int a0 = int(256.0f * blend), a1 = 256 - a0;
  const bool replace = blend > 0.999f;

  const auto tinted = [&](RGBQUAD c, bool integerBlend) {
    if (replace) {
      RGBQUAD h = RGBtoHSL(c);
      h.rgbRed = hue;
      h.rgbGreen = saturation;
      return HSLtoRGB(h);
    }
    const RGBQUAD t = HSLtoRGB(Triple(hue, saturation, Luminance(c)));
    const auto mix = [&](BYTE tv, BYTE cv) {
      return integerBlend ? BYTE((tv * a0 + cv * a1) >> 8)
                          : TruncClamp(tv * double(blend) + cv * (1.0 - double(blend)));
    };
    return RGBQUAD{mix(t.rgbBlue, c.rgbBlue), mix(t.rgbGreen, c.rgbGreen), mix(t.rgbRed, c.rgbRed),
                   c.rgbReserved};
  };

  if (m_Header.biClrUsed) {
    for (DWORD j = 0; j < m_Header.biClrUsed; ++j)
      SetPaletteColor(BYTE(j), tinted(GetPaletteColor(BYTE(j)), false));
    return true;
  }
  pxfilter::ForEachProcessed(*this, true, [&](LONG x, LONG y) {
    SetPixelColorStrict(x, y, tinted(GetPixelColorStrict(x, y, true), true));
  });
  return true;
}

void PxImage::HuePalette(float correction) {
  const DWORD n = m_Dib ? m_Header.biClrUsed : 0;
  if (n < 2) return;
  const DWORD step = 255 / (n - 1);
  for (DWORD j = 0; j < n; ++j) {
    const BYTE h = TruncLowByte(double(float(j) * correction * float(step)));
    SetPaletteColor(BYTE(j), HSLtoRGB(Triple(h, 240, 120)));
  }
}
