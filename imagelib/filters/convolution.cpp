// PxImage: convolution and the other filters that compute a pixel from a
// window of its neighbours, the random filters, and mixing in a second picture.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "imagelib/core/pximage.h"
#include "imagelib/core/pximage_handover.h"
#include "imagelib/filters/greylevels.h"
#include "imagelib/filters/neighbourhood.h"
#include "platform/pxrand.h"

using namespace pxfilter;

namespace {

// Wide enough for any kernel sum and the renormalising product.
using Wide = __int128;

BYTE ClampByte(Wide v) { return static_cast<BYTE>(v < 0 ? 0 : v > 255 ? 255 : v); }
BYTE ClampByte(int64_t v) { return static_cast<BYTE>(v < 0 ? 0 : v > 255 ? 255 : v); }

BYTE& Channel(RGBQUAD& c, int k) { return k == 0 ? c.rgbBlue : k == 1 ? c.rgbGreen : c.rgbRed; }
BYTE Channel(const RGBQUAD& c, int k) {
  return k == 0 ? c.rgbBlue : k == 1 ? c.rgbGreen : c.rgbRed;
}

// Minimum, maximum or edge strength of every channel over the window.
enum class Extremum { Edge, Erode, Dilate };

bool ExtremumFilter(PxImage& img, LONG ksize, Extremum kind, const char* who) {
  if (!img.GetBits(0)) return false;
  if (ksize < 1) return false;
  PxImage copy(img);
  if (!CopyMade(img, copy, who)) return false;
  const PixelReader read(img);
  const LONG width = LONG(img.GetWidth()), height = LONG(img.GetHeight());
  ForEachProcessed(img, true, [&](LONG x, LONG y) {
    const Window w = ClipWindow(x, y, ksize, width, height);
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    for (LONG ny = w.y0; ny <= w.y1; ++ny)
      for (LONG nx = w.x0; nx <= w.x1; ++nx) {
        const RGBQUAD c = read(nx, ny);
        for (int k = 0; k < 3; ++k) {
          lo[k] = std::min<int>(lo[k], Channel(c, k));
          hi[k] = std::max<int>(hi[k], Channel(c, k));
        }
      }
    RGBQUAD out{};
    for (int k = 0; k < 3; ++k) {
      const int v = kind == Extremum::Edge    ? 255 - (hi[k] - lo[k])
                    : kind == Extremum::Erode ? lo[k]
                                              : hi[k];
      Channel(out, k) = static_cast<BYTE>(v);
    }
    copy.SetPixelColorStrict(x, y, out, false);
  });
  return HandOver(img, copy, who);
}

}  // namespace

bool PxImage::Filter(const LONG* kernel, LONG ksize, LONG divisor, LONG offset) {
  if (!m_Dib) return false;
  if (!kernel || ksize < 1) return false;
  PxImage copy(*this);
  if (!CopyMade(*this, copy, "Filter")) return false;

  const size_t entries = size_t(ksize) * size_t(ksize);
  Wide total = 0;
  for (size_t i = 0; i < entries; ++i) total += kernel[i];
  const LONG half = ksize / 2;
  const LONG width = m_Header.biWidth, height = m_Header.biHeight;

  auto finish = [&](Wide s, Wide used) -> BYTE {
    if (divisor == 0 || used == 0) return ClampByte(s + offset);
    if (used == total) return ClampByte(s / divisor + offset);
    return ClampByte((s * total) / (used * divisor) + offset);
  };
  // Entry of the kernel that weights the neighbour (nx, ny) of (x, y).
  auto weight = [&](LONG x, LONG y, LONG nx, LONG ny) {
    return kernel[size_t(ny - y + half) * size_t(ksize) + size_t(nx - x + half)];
  };

  if (m_Header.biBitCount == 8 && IsGrayScale()) {
    // The indices are the grey levels: filter the bytes themselves.
    const BYTE* bits = m_Info.Bits;
    const size_t stride = m_Info.RowBytes;
    ForEachProcessed(*this, true, [&](LONG x, LONG y) {
      const Window w = ClipWindow(x, y, ksize, width, height);
      Wide s = 0, used = 0;
      for (LONG ny = w.y0; ny <= w.y1; ++ny) {
        const BYTE* row = bits + size_t(ny) * stride;
        for (LONG nx = w.x0; nx <= w.x1; ++nx) {
          const LONG k = weight(x, y, nx, ny);
          s += Wide(k) * row[nx];
          used += k;
        }
      }
      copy.GetBits(0)[size_t(y) * stride + size_t(x)] = finish(s, used);
    });
    return HandOver(*this, copy, "Filter");
  }

  const PixelReader read(*this);
  ForEachProcessed(*this, true, [&](LONG x, LONG y) {
    const Window w = ClipWindow(x, y, ksize, width, height);
    Wide s[3] = {0, 0, 0}, used = 0;
    for (LONG ny = w.y0; ny <= w.y1; ++ny)
      for (LONG nx = w.x0; nx <= w.x1; ++nx) {
        const LONG k = weight(x, y, nx, ny);
        const RGBQUAD c = read(nx, ny);
        s[0] += Wide(k) * c.rgbBlue;
        s[1] += Wide(k) * c.rgbGreen;
        s[2] += Wide(k) * c.rgbRed;
        used += k;
      }
    const RGBQUAD out{finish(s[0], used), finish(s[1], used), finish(s[2], used), 0};
    copy.SetPixelColorStrict(x, y, out, false);
  });
  return HandOver(*this, copy, "Filter");
}

bool PxImage::Edge(LONG ksize) { return ExtremumFilter(*this, ksize, Extremum::Edge, "Edge"); }

bool PxImage::Erode(LONG ksize) { return ExtremumFilter(*this, ksize, Extremum::Erode, "Erode"); }

bool PxImage::Dilate(LONG ksize) {
  return ExtremumFilter(*this, ksize, Extremum::Dilate, "Dilate");
}

bool PxImage::Median(LONG ksize) {
  if (!m_Dib) return false;
  if (ksize < 1) return false;
  PxImage copy(*this);
  if (!CopyMade(*this, copy, "Median")) return false;
  const LONG width = m_Header.biWidth, height = m_Header.biHeight;
  // The window never holds more than the part of it inside the picture.
  std::vector<RGBQUAD> work;
  try {
    work.resize(size_t(std::min(ksize, width)) * size_t(std::min(ksize, height)));
  } catch (const std::bad_alloc&) {
    SetLastError("Median: not enough memory");
    return false;
  }
  const PixelReader read(*this);
  ForEachProcessed(*this, true, [&](LONG x, LONG y) {
    const Window w = ClipWindow(x, y, ksize, width, height);
    size_t count = 0;
    for (LONG nx = w.x0; nx <= w.x1; ++nx)
      for (LONG ny = w.y0; ny <= w.y1; ++ny) work[count++] = read(nx, ny);
    std::sort(work.begin(), work.begin() + ptrdiff_t(count),
              [](const RGBQUAD& a, const RGBQUAD& b) { return Luminance(a) < Luminance(b); });
    copy.SetPixelColor(x, y, work[count / 2], false);
  });
  return HandOver(*this, copy, "Median");
}

bool PxImage::Contour() {
  if (!m_Dib) return false;
  PxImage copy(*this);
  if (!CopyMade(*this, copy, "Contour")) return false;
  const LONG width = m_Header.biWidth, height = m_Header.biHeight;
  const PixelReader read(*this);
  ForEachProcessed(*this, true, [&](LONG x, LONG y) {
    const Window w = ClipWindow(x, y, 3, width, height);
    const RGBQUAD p = read(x, y);
    int m[3] = {0, 0, 0};
    for (LONG ny = w.y0; ny <= w.y1; ++ny)
      for (LONG nx = w.x0; nx <= w.x1; ++nx) {
        const RGBQUAD n = read(nx, ny);
        for (int k = 0; k < 3; ++k) {
          // A brighter neighbour raises the measure to its own value.
          const int v = Channel(n, k);
          if (v - Channel(p, k) > m[k]) m[k] = v;
        }
      }
    const RGBQUAD out{BYTE(255 - m[0]), BYTE(255 - m[1]), BYTE(255 - m[2]), 0};
    copy.SetPixelColorStrict(x, y, out, false);
  });
  return HandOver(*this, copy, "Contour");
}

bool PxImage::Noise(LONG level) {
  if (!m_Dib) return false;
  ForEachProcessed(*this, false, [&](LONG x, LONG y) {
    RGBQUAD c = GetPixelColorStrict(x, y, true);
    for (int k : {2, 1, 0}) {  // red, green, blue
      const double r = PxRand() / double(PX_RAND_MAX);
      const int64_t n = static_cast<int64_t>((r - 0.5) * level);
      Channel(c, k) = ClampByte(int64_t{Channel(c, k)} + n);
    }
    SetPixelColorStrict(x, y, c, false);
  });
  return true;
}

bool PxImage::Jitter(LONG radius) {
  if (!m_Dib) return false;
  PxImage copy(*this);
  if (!CopyMade(*this, copy, "Jitter")) return false;
  const bool indexed = m_Header.biClrUsed != 0;
  const double span = 2.0 * radius;
  ForEachProcessed(*this, true, [&](LONG x, LONG y) {
    const int64_t nx = x + static_cast<int64_t>((PxRand() / double(PX_RAND_MAX) - 0.5) * span);
    const int64_t ny = y + static_cast<int64_t>((PxRand() / double(PX_RAND_MAX) - 0.5) * span);
    LONG sx = x, sy = y;
    if (nx >= 0 && nx < m_Header.biWidth && ny >= 0 && ny < m_Header.biHeight) {
      sx = LONG(nx);
      sy = LONG(ny);
    }
    if (indexed)
      copy.SetPixelIndexStrict(x, y, GetPixelIndexStrict(sx, sy));
    else
      copy.SetPixelColorStrict(x, y, GetPixelColorStrict(sx, sy, false), false);
    copy.AlphaSetPixel(x, y, AlphaGetPixel(sx, sy));
  });
  return HandOver(*this, copy, "Jitter");
}

void PxImage::Mix(const PxImage& other, LONG op, LONG dx, LONG dy, bool mixAlpha) {
  if (!m_Dib || !other.GetBits(0)) return;
  const int64_t width = std::min<int64_t>(m_Header.biWidth, int64_t(other.GetWidth()) - dx);
  const int64_t height = std::min<int64_t>(m_Header.biHeight, int64_t(other.GetHeight()) - dy);
  const bool editAlpha = other.AlphaIsValid() && mixAlpha;
  if (editAlpha && !AlphaIsValid()) AlphaCreate();
  const RGBQUAD g = GetTransparentColor();
  const int channels = editAlpha ? 4 : 3;
  auto perChannel = [&](RGBQUAD a, const RGBQUAD& b, auto f) {
    BYTE* pa = &a.rgbBlue;
    const BYTE* pb = &b.rgbBlue;
    for (int k = 0; k < channels; ++k) pa[k] = static_cast<BYTE>(f(int(pa[k]), int(pb[k])));
    return a;
  };

  for (int64_t y = 0; y < height; ++y) {
    SetProgress(LONG(y * 100 / m_Header.biHeight));
    if (GetEscape()) return;
    for (int64_t x = 0; x < width; ++x) {
      const int64_t bx = x + dx, by = y + dy;
      const LONG ax = LONG(x), ay = LONG(y), ox = LONG(bx), oy = LONG(by);
      if (!SelectionIsInside(ax, ay) || !other.SelectionIsInside(ox, oy)) continue;
      const RGBQUAD a = GetPixelColor(ax, ay, true);
      const RGBQUAD b = other.GetPixelColor(ox, oy, true);
      RGBQUAD c;
      switch (op) {
        case 0:
          c = perChannel(a, b, [](int p, int q) { return std::min(255, p + q); });
          break;
        case 1:
          c = perChannel(a, b, [](int p, int q) { return p & q; });
          break;
        case 2:
          c = perChannel(a, b, [](int p, int q) { return p ^ q; });
          break;
        case 3:
          c = perChannel(a, b, [](int p, int q) { return p | q; });
          break;
        case 4:
          c = (b.rgbBlue == 0 && b.rgbGreen == 0 && b.rgbRed == 0) ? g : a;
          break;
        case 5:
          c = IsPixelTransparent(ax, ay) ? b : a;
          break;
        case 6:
          c = other.IsPixelTransparent(ox, oy) ? a : b;
          break;
        case 7:
          c = perChannel(a, b, [](int p, int q) { return std::clamp(p - q, 0, 255); });
          break;
        case 8: {
          if (IsPixelTransparent(ax, ay)) {
            c = b;
            break;
          }
          const int v = (std::abs(a.rgbBlue - g.rgbBlue) + std::abs(a.rgbGreen - g.rgbGreen) +
                         std::abs(a.rgbRed - g.rgbRed)) /
                        3;
          c = a;
          if (v < 17) {
            // Near the background colour: blend towards b, channel by channel.
            for (int k = 0; k < 3; ++k) {
              const double mixed = v / 16.0 * Channel(a, k) + (16 - v) / 16.0 * Channel(b, k);
              Channel(c, k) = ClampByte(static_cast<int64_t>(mixed));
            }
          }
          break;
        }
        case 9: {
          int s = 255;
          if (other.IsPixelTransparent(ox, oy))
            s = 0;
          else if (other.AlphaIsValid())
            s = other.AlphaGetPixel(ox, oy) * other.AlphaGetMax() / 255;
          if (s == 0) {
            c = a;
          } else if (s == 255) {
            c = b;
          } else {
            c = a;
            for (int k = 0; k < 3; ++k)
              Channel(c, k) =
                  static_cast<BYTE>((Channel(a, k) * (255 - s) + Channel(b, k) * s) / 255);
            if (editAlpha) c.rgbReserved = static_cast<BYTE>(a.rgbReserved * s / 255);
          }
          break;
        }
        case 10:
          c = perChannel(a, b, [](int p, int q) { return (p + q) / 2; });
          break;
        default:
          return;
      }
      SetPixelColor(ax, ay, c, editAlpha);
    }
  }
}

void PxImage::MixFrom(const PxImage& other, LONG dx, LONG dy) {
  if (!m_Dib || !other.GetBits(0)) return;
  const LONG width = LONG(other.GetWidth()), height = LONG(other.GetHeight());
  const bool transparent = other.IsTransparent();
  for (LONG x = 0; x < width; ++x)
    for (LONG y = 0; y < height; ++y) {
      if (transparent && other.IsPixelTransparent(x, y)) continue;
      const int64_t tx = int64_t{x} + dx, ty = int64_t{y} + dy;
      if (tx < 0 || ty < 0 || tx >= m_Header.biWidth || ty >= m_Header.biHeight) continue;
      SetPixelColor(LONG(tx), LONG(ty), other.GetPixelColor(x, y, true), false);
    }
}
