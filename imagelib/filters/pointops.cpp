// PxImage: point operations, whose output pixel depends on the input pixel
// alone: look-up tables (brightness and contrast, gamma), channel offsets,
// grey conversion, inversion, solarisation, thresholds and the mean level.
//
// A palette picture changes through its palette; a grey picture (8 bits with
// the identity palette) through its indices; a true-colour picture through
// its bytes. Without a selection plane the whole picture is worked on;
// with one, the selected pixels of the selection box.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "imagelib/core/pximage.h"
#include "imagelib/core/pximage_handover.h"
#include "imagelib/filters/bytevalues.h"
#include "imagelib/filters/greylevels.h"

namespace {

// The pixels a point operation visits: the selection box clamped to the
// picture, or the whole picture without a selection plane, and the test of
// each pixel inside it.
class WorkArea {
 public:
  explicit WorkArea(const PxImage& p)
      : m_Width(LONG(p.GetWidth())), m_Plane(p.SelectionGetPointer(0, 0)) {
    const LONG h = LONG(p.GetHeight());
    if (!p.SelectionIsValid()) {
      m_Box = RECT{0, h, m_Width, 0};
      return;
    }
    RECT box;
    p.SelectionGetBox(box);
    m_Box = RECT{std::clamp<LONG>(box.left, 0, m_Width), std::clamp<LONG>(box.top, 0, h),
                 std::clamp<LONG>(box.right, 0, m_Width), std::clamp<LONG>(box.bottom, 0, h)};
  }

  bool Empty() const { return m_Box.left >= m_Box.right || m_Box.bottom >= m_Box.top; }
  LONG Left() const { return m_Box.left; }
  LONG Right() const { return m_Box.right; }
  LONG Bottom() const { return m_Box.bottom; }
  LONG Top() const { return m_Box.top; }
  LONG Rows() const { return m_Box.top - m_Box.bottom; }
  bool Selected(LONG x, LONG y) const {
    return !m_Plane || m_Plane[size_t(y) * size_t(m_Width) + size_t(x)] != 0;
  }

  // Visits every selected pixel, rows from the bottom, with a row callback first.
  template <class RowStart, class Pixel>
  void ForEach(RowStart rowStart, Pixel pixel) const {
    for (LONG y = Bottom(); y < Top(); ++y) {
      if (!rowStart(y)) return;
      for (LONG x = Left(); x < Right(); ++x)
        if (Selected(x, y)) pixel(x, y);
    }
  }

 private:
  LONG m_Width;
  const BYTE* m_Plane;
  RECT m_Box{};
};

BYTE ClampByte(int64_t v) { return static_cast<BYTE>(std::clamp<int64_t>(v, 0, 255)); }

using Table = std::array<BYTE, 256>;

// 255 * (i / 255)^(1 / gamma), computed as i^p / (255^p / 255).
Table GammaTable(float gamma) {
  const double p = 1.0 / gamma;
  const double m = std::pow(255.0, p) / 255.0;
  Table t{};
  for (int i = 0; i < 256; ++i) {
    // A tiny gamma overflows 255^p; the same curve in another order stays finite.
    const double v = std::isfinite(m) && m > 0.0 ? std::pow(double(i), p) / m
                                                 : 255.0 * std::pow(i / 255.0, p);
    t[size_t(i)] = TruncClamp(v);
  }
  return t;
}

RGBQUAD Inverted(RGBQUAD c) {
  return RGBQUAD{BYTE(255 - c.rgbBlue), BYTE(255 - c.rgbGreen), BYTE(255 - c.rgbRed),
                 c.rgbReserved};
}

void InvertBytes(BYTE* p, size_t n) {
  for (BYTE* end = p + n; p != end; ++p) *p = static_cast<BYTE>(255 - *p);
}

// Solarisation of one colour: channels above the level, or all three when
// linked and the luminance is above it, become 255 - value.
RGBQUAD Solarized(RGBQUAD c, BYTE level, bool link) {
  if (link) return Luminance(c) > level ? Inverted(c) : c;
  auto one = [level](BYTE v) { return v > level ? BYTE(255 - v) : v; };
  return RGBQUAD{one(c.rgbBlue), one(c.rgbGreen), one(c.rgbRed), c.rgbReserved};
}

LONG RowProgress(LONG done, LONG rows) { return static_cast<LONG>(int64_t{done} * 100 / rows); }

}  // namespace

bool PxImage::Light(LONG brightness, LONG contrast) {
  if (!m_Dib) return false;
  const float f = static_cast<float>(int64_t{100} + contrast) / 100.0f;
  Table t{};
  for (int i = 0; i < 256; ++i) {
    t[size_t(i)] = TruncClamp(double(i - 128) * f + (double(brightness) + 128.0) + 0.5);
  }
  return Lut(t.data());
}

bool PxImage::Lut(const BYTE* lut) {
  if (!m_Dib || !lut) return false;
  const bool grey = IsGrayScale();

  if (m_Header.biClrUsed && !(grey && m_Selection)) {
    // The whole picture changes through its palette, whatever the selection.
    for (DWORD i = 0; i < m_Header.biClrUsed; ++i) {
      const RGBQUAD c = GetPaletteColor(BYTE(i));
      SetPaletteColor(BYTE(i), RGBQUAD{lut[c.rgbBlue], lut[c.rgbGreen], lut[c.rgbRed], c.rgbReserved});
    }
    // A grey picture maps its indices and gets the identity palette back.
    return grey ? GrayScale() : true;
  }

  if (!m_Selection) {
    BYTE* p = m_Info.Bits;
    for (BYTE* end = p + m_Header.biSizeImage; p != end; ++p) *p = lut[*p];
    return true;
  }

  const WorkArea area(*this);
  if (area.Empty()) return false;
  const double step = 100.0 / area.Rows();
  auto rowStart = [&](LONG y) {
    SetProgress(static_cast<LONG>((y - area.Bottom()) * step));
    return true;
  };
  const size_t rowBytes = m_Info.RowBytes;
  if (grey) {
    area.ForEach(rowStart, [&](LONG x, LONG y) {
      BYTE& i = m_Info.Bits[size_t(y) * rowBytes + size_t(x)];
      i = lut[i];
    });
  } else {
    area.ForEach(rowStart, [&](LONG x, LONG y) {
      BYTE* p = m_Info.Bits + size_t(y) * rowBytes + 3 * size_t(x);
      p[0] = lut[p[0]];
      p[1] = lut[p[1]];
      p[2] = lut[p[2]];
    });
  }
  return true;
}

bool PxImage::Lut(const BYTE* lutR, const BYTE* lutG, const BYTE* lutB, const BYTE* lutAlpha) {
  if (!m_Dib || !lutR || !lutG || !lutB) return false;
  if (m_Header.biClrUsed) {
    const bool grey = IsGrayScale();
    for (DWORD i = 0; i < m_Header.biClrUsed; ++i) {
      const RGBQUAD c = GetPaletteColor(BYTE(i));
      SetPaletteColor(BYTE(i), RGBQUAD{lutB[c.rgbBlue], lutG[c.rgbGreen], lutR[c.rgbRed], c.rgbReserved});
    }
    return grey ? GrayScale() : true;
  }

  const WorkArea area(*this);
  if (area.Empty()) return false;
  const double step = 100.0 / area.Rows();
  const size_t rowBytes = m_Info.RowBytes;
  const size_t width = DWORD(m_Header.biWidth);
  area.ForEach(
      [&](LONG y) {
        SetProgress(static_cast<LONG>((y - area.Bottom()) * step));
        return true;
      },
      [&](LONG x, LONG y) {
        BYTE* p = m_Info.Bits + size_t(y) * rowBytes + 3 * size_t(x);
        p[0] = lutB[p[0]];
        p[1] = lutG[p[1]];
        p[2] = lutR[p[2]];
        if (m_Alpha && lutAlpha) {
          BYTE& a = m_Alpha[size_t(y) * width + size_t(x)];
          a = lutAlpha[a];
        }
      });
  return true;
}

bool PxImage::Gamma(float gamma) {
  if (!m_Dib || !(gamma > 0.0f)) return false;
  const Table t = GammaTable(gamma);
  return Lut(t.data());
}

bool PxImage::GammaRGB(float gammaR, float gammaG, float gammaB) {
  if (!m_Dib || !(gammaR > 0.0f) || !(gammaG > 0.0f) || !(gammaB > 0.0f)) return false;
  const Table r = GammaTable(gammaR), g = GammaTable(gammaG), b = GammaTable(gammaB);
  return Lut(r.data(), g.data(), b.data(), nullptr);
}

bool PxImage::ShiftRGB(LONG r, LONG g, LONG b) {
  if (!m_Dib) return false;
  auto shifted = [&](RGBQUAD c) {
    return RGBQUAD{ClampByte(int64_t{c.rgbBlue} + b), ClampByte(int64_t{c.rgbGreen} + g),
                   ClampByte(int64_t{c.rgbRed} + r), c.rgbReserved};
  };
  if (m_Header.biClrUsed) {
    for (DWORD i = 0; i < m_Header.biClrUsed; ++i)
      SetPaletteColor(BYTE(i), shifted(GetPaletteColor(BYTE(i))));
    return true;
  }
  const size_t rowBytes = m_Info.RowBytes;
  WorkArea(*this).ForEach([](LONG) { return true; },
                          [&](LONG x, LONG y) {
                            BYTE* p = m_Info.Bits + size_t(y) * rowBytes + 3 * size_t(x);
                            const RGBQUAD c = shifted(RGBQUAD{p[0], p[1], p[2], 0});
                            std::memcpy(p, &c, 3);
                          });
  return true;
}

bool PxImage::GrayScale() {
  if (!m_Dib) return false;
  const LONG w = m_Header.biWidth, h = m_Header.biHeight;
  const GreyLevels levels(*this);

  if (m_Header.biClrUsed && m_Header.biBitCount == 8) {
    // In place: every byte, row fill included, becomes its entry's level.
    BYTE* p = m_Info.Bits;
    for (BYTE* end = p + m_Header.biSizeImage; p != end; ++p) *p = levels.Entry(*p);
    if (m_Info.TransparentIndex >= 0)
      m_Info.TransparentIndex = levels.Entry(static_cast<BYTE>(m_Info.TransparentIndex));
    SetGrayPalette();
    return true;
  }

  // A creation failure leaves the picture as it was, without a message.
  PxImage grey;
  if (!CreateBeside(grey, GetWidth(), GetHeight(), 8, "GrayScale")) return false;
  if (m_Header.biClrUsed && m_Info.TransparentIndex >= 0)
    grey.m_Info.TransparentIndex = levels.Entry(static_cast<BYTE>(m_Info.TransparentIndex));
  grey.SetGrayPalette();
  grey.SelectionCopy(*this);
  grey.AlphaCopy(*this);
  for (LONG y = 0; y < h; ++y) {
    BYTE* row = grey.GetBits(DWORD(y));
    for (LONG x = 0; x < w; ++x) row[x] = levels.At(x, y);
  }
  return HandOver(*this, grey, "GrayScale");
}

bool PxImage::Negative() {
  if (!m_Dib) return false;
  if (!m_Header.biClrUsed || IsGrayScale()) {
    const bool trueColour = !m_Header.biClrUsed;
    if (!m_Selection) {
      InvertBytes(m_Info.Bits, m_Header.biSizeImage);
    } else {
      const size_t rowBytes = m_Info.RowBytes;
      const size_t pixelBytes = trueColour ? 3 : 1;
      WorkArea(*this).ForEach([](LONG) { return true; }, [&](LONG x, LONG y) {
        InvertBytes(m_Info.Bits + size_t(y) * rowBytes + pixelBytes * size_t(x), pixelBytes);
      });
    }
    if (trueColour) m_Info.TransparentColor = Inverted(m_Info.TransparentColor);
    return true;
  }
  for (DWORD i = 0; i < m_Header.biClrUsed; ++i)
    SetPaletteColor(BYTE(i), Inverted(GetPaletteColor(BYTE(i))));
  return true;
}

bool PxImage::Solarize(BYTE level, bool link) {
  if (!m_Dib) return false;
  const bool grey = IsGrayScale();
  const size_t rowBytes = m_Info.RowBytes;
  if (!m_Header.biClrUsed) {
    WorkArea(*this).ForEach([](LONG) { return true; }, [&](LONG x, LONG y) {
      BYTE* p = m_Info.Bits + size_t(y) * rowBytes + 3 * size_t(x);
      const RGBQUAD c = Solarized(RGBQUAD{p[0], p[1], p[2], 0}, level, link);
      std::memcpy(p, &c, 3);
    });
  } else if (grey) {
    const RGBQUAD* pal = GetPalette();
    WorkArea(*this).ForEach([](LONG) { return true; }, [&](LONG x, LONG y) {
      BYTE& i = m_Info.Bits[size_t(y) * rowBytes + size_t(x)];
      if (Luminance(pal[i]) > level) i = static_cast<BYTE>(255 - i);
    });
  } else {
    for (DWORD i = 0; i < m_Header.biClrUsed; ++i)
      SetPaletteColor(BYTE(i), Solarized(GetPaletteColor(BYTE(i)), level, link));
  }
  if (!(m_Selection && (grey || !m_Header.biClrUsed)))
    m_Info.TransparentColor = Solarized(m_Info.TransparentColor, level, link);
  return true;
}

namespace {

// Makes a black-and-white picture of the same size with a fresh information
// block, index 1 where `white` holds, and hands it to the picture. Progress
// and the escape test open every row; a cancelled run keeps the rows done.
template <class White>
bool Binarize(PxImage& self, White white) {
  const LONG w = LONG(self.GetWidth()), h = LONG(self.GetHeight());
  PxImage result(DWORD(w), DWORD(h), 1, 0);
  if (!result.IsValid()) {
    self.SetLastError(result.GetLastError());
    return false;
  }
  for (LONG y = 0; y < h; ++y) {
    self.SetProgress(RowProgress(y, h));
    if (self.GetEscape()) break;
    for (LONG x = 0; x < w; ++x) result.SetPixelIndexStrict(x, y, white(x, y) ? 1 : 0);
  }
  result.SetPaletteColor(0, RGBQUAD{0, 0, 0, 0});
  result.SetPaletteColor(1, RGBQUAD{255, 255, 255, 0});
  return HandOver(self, result, "Threshold");
}

}  // namespace

bool PxImage::Threshold(BYTE level) {
  if (!m_Dib) return false;
  if (m_Header.biBitCount == 1) return true;
  const GreyLevels levels(*this);
  return Binarize(*this, [&](LONG x, LONG y) { return level < levels.At(x, y); });
}

bool PxImage::Threshold(PxImage* mask) {
  if (!m_Dib) return false;
  if (m_Header.biBitCount == 1) return true;
  if (!mask) return false;
  if (!mask->IsValid() || !mask->IsGrayScale() || mask->GetWidth() != GetWidth() ||
      mask->GetHeight() != GetHeight()) {
    SetLastError("invalid ThresholdMask");
    return false;
  }
  const GreyLevels levels(*this);
  return Binarize(*this, [&](LONG x, LONG y) { return mask->GetPixelIndexStrict(x, y) < levels.At(x, y); });
}

bool PxImage::Threshold2(BYTE level, bool direction, RGBQUAD color, bool setAlpha) {
  if (!m_Dib) return false;
  if (m_Header.biBitCount == 1) return true;
  // Every pixel's level is read before that pixel is painted, and painting
  // touches no other pixel: the levels can come from the picture itself.
  const GreyLevels levels(*this);
  const LONG h = m_Header.biHeight;
  WorkArea(*this).ForEach(
      [&](LONG y) {
        SetProgress(RowProgress(y, h));
        return GetEscape() == 0;
      },
      [&](LONG x, LONG y) {
        const BYTE g = levels.At(x, y);
        if (direction ? g >= level : g < level) SetPixelColorStrict(x, y, color, setAlpha);
      });
  return true;
}

float PxImage::Mean() {
  if (!m_Dib) return 0.0f;
  const WorkArea area(*this);
  if (area.Empty()) return 0.0f;
  const GreyLevels levels(*this);
  uint64_t sum = 0;
  for (LONG y = area.Bottom(); y < area.Top(); ++y) {
    SetProgress(RowProgress(y - area.Bottom(), area.Rows()));
    for (LONG x = area.Left(); x < area.Right(); ++x) sum += levels.At(x, y);
  }
  return static_cast<float>(double(sum) / (area.Right() - area.Left()) / area.Rows());
}
