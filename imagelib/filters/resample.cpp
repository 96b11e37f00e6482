// New width and height: nearest pixel, cubic B-spline, bilinear, a
// fixed-point box average for 24-bit shrinks, and the sampling-based
// Resample2.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "imagelib/core/pximage.h"

namespace {

// Scale old / new, in double, kept as float.
float Scale(LONG oldSize, LONG newSize) {
  return static_cast<float>(static_cast<double>(oldSize) / newSize);
}

// Integer times scale, rounded to float.
float ScaledPosition(LONG i, float scale) {
  return static_cast<float>(static_cast<double>(i) * scale);
}

LONG ClampIndex(int64_t v, LONG size) {
  return static_cast<LONG>(std::clamp<int64_t>(v, 0, size - 1));
}

// Source index of every destination index for the nearest-pixel grid,
// anchored at 0. The clamp only matters where float rounding reaches the
// size itself on giant enlargements.
std::vector<LONG> NearestMap(LONG newSize, float scale, LONG oldSize) {
  std::vector<LONG> map(static_cast<size_t>(newSize));
  for (LONG i = 0; i < newSize; ++i)
    map[i] = ClampIndex(static_cast<int64_t>(ScaledPosition(i, scale)), oldSize);
  return map;
}

// Percent of rows done; 64-bit so that tall pictures do not overflow.
LONG Percent(LONG row, LONG rows) {
  return static_cast<LONG>(static_cast<int64_t>(row) * 100 / rows);
}

BYTE ClampToByte(int64_t v) { return static_cast<BYTE>(std::clamp<int64_t>(v, 0, 255)); }

// Bilinear taps along one axis.
struct LinearTap {
  LONG i0, i1;
  float frac;
};

std::vector<LinearTap> LinearTaps(LONG newSize, float scale, LONG oldSize) {
  std::vector<LinearTap> taps(static_cast<size_t>(newSize));
  for (LONG i = 0; i < newSize; ++i) {
    const float f = ScaledPosition(i, scale);
    const LONG i0 = ClampIndex(static_cast<int64_t>(f), oldSize);
    taps[i] = {i0, std::min(oldSize - 1, i0 + 1), static_cast<float>(static_cast<double>(f) - i0)};
  }
  return taps;
}

// B-spline taps along one axis: four clamped indices and their weights.
struct SplineTap {
  LONG idx[4];
  float w[4];
};

std::vector<SplineTap> SplineTaps(LONG newSize, float scale, LONG oldSize, bool rowSide) {
  std::vector<SplineTap> taps(static_cast<size_t>(newSize));
  for (LONG i = 0; i < newSize; ++i) {
    const float g = static_cast<float>(static_cast<double>(i) * scale - 0.5);
    const double fl = std::floor(g);
    const float frac = static_cast<float>(g - fl);
    SplineTap& t = taps[i];
    for (int k = -1; k <= 2; ++k) {
      t.idx[k + 1] = ClampIndex(static_cast<int64_t>(fl) + k, oldSize);
      // Rows weigh j - a, columns b - k; the B-spline is symmetric in
      // exact arithmetic but not after rounding, so keep the forms.
      const double dist = rowSide ? k - static_cast<double>(frac) : frac - static_cast<double>(k);
      t.w[k + 1] = PxImage::KernelBSpline(static_cast<float>(dist));
    }
  }
  return taps;
}

// Adds byte * weight to a single-precision sum, rounding once on the store.
inline void AddWeighted(float& sum, BYTE v, float w) {
  sum = static_cast<float>(sum + static_cast<double>(v) * w);
}

}  // namespace

bool PxImage::ResampleSameSize(PxImage* dst) {
  if (dst) {
    if (dst->IsAlias()) return false;
    dst->Copy(*this, true, true, true);
  }
  return true;
}

bool PxImage::CreateResampled(PxImage& n, LONG width, LONG height, const char* who) {
  if (!CreateBeside(n, width, height, GetBpp(), who)) {
    SetLastError(n.GetLastError());
    return false;
  }
  n.SetPalette(GetPalette(), 256);
  return true;
}

bool PxImage::Resample(LONG newWidth, LONG newHeight, LONG mode, PxImage* dst) {
  if (newWidth <= 0 || newHeight <= 0) return false;
  if (!IsValid()) return false;
  if (dst == this) dst = nullptr;
  const LONG w = static_cast<LONG>(GetWidth());
  const LONG h = static_cast<LONG>(GetHeight());
  if (newWidth == w && newHeight == h) return ResampleSameSize(dst);

  const float sx = Scale(w, newWidth);
  const float sy = Scale(h, newHeight);
  PxImage n;
  if (!CreateResampled(n, newWidth, newHeight, "Resample")) return false;

  const bool indexed = IsIndexed();
  const std::vector<LONG> nearX = NearestMap(newWidth, sx, w);
  const std::vector<LONG> nearY = NearestMap(newHeight, sy, h);

  if (mode == 1) {
    // Each source index has one nearest entry in the copied palette.
    BYTE indexMap[256] = {};
    for (DWORD i = 0; i < GetNumColors() && i < 256; ++i)
      indexMap[i] = n.GetNearestIndex(GetPaletteColor(static_cast<BYTE>(i)));
    for (LONG y = 0; y < newHeight; ++y) {
      SetProgress(Percent(y, newHeight));
      if (GetEscape()) break;
      const LONG srcY = nearY[y];
      if (y > 0 && nearY[y - 1] == srcY) {
        // An enlargement repeats the row just made.
        std::memcpy(n.GetBits(y), n.GetBits(y - 1), n.GetRowBytes());
      } else if (!indexed) {
        const BYTE* s = GetBits(srcY);
        BYTE* d = n.GetBits(y);
        for (LONG x = 0; x < newWidth; ++x) std::memcpy(d + 3 * static_cast<size_t>(x), s + 3 * static_cast<size_t>(nearX[x]), 3);
      } else {
        for (LONG x = 0; x < newWidth; ++x)
          n.SetPixelIndexStrict(x, y, indexMap[GetPixelIndexStrict(nearX[x], srcY)]);
      }
    }
  } else if (mode == 2) {
    const std::vector<SplineTap> tx = SplineTaps(newWidth, sx, w, false);
    const std::vector<SplineTap> ty = SplineTaps(newHeight, sy, h, true);
    for (LONG y = 0; y < newHeight; ++y) {
      SetProgress(Percent(y, newHeight));
      if (GetEscape()) break;
      const SplineTap& ry = ty[y];
      BYTE* d = n.GetBits(y);
      for (LONG x = 0; x < newWidth; ++x) {
        const SplineTap& cx = tx[x];
        float r = 0, g = 0, b = 0;
        for (int j = 0; j < 4; ++j) {
          const BYTE* row = indexed ? nullptr : GetBits(ry.idx[j]);
          for (int k = 0; k < 4; ++k) {
            const float r2 = static_cast<float>(static_cast<double>(ry.w[j]) * cx.w[k]);
            RGBQUAD c;
            if (indexed) {
              c = GetPixelColor(cx.idx[k], ry.idx[j]);
            } else {
              const BYTE* p = row + 3 * static_cast<size_t>(cx.idx[k]);
              c = RGBQUAD{p[0], p[1], p[2], 0};
            }
            AddWeighted(r, c.rgbRed, r2);
            AddWeighted(g, c.rgbGreen, r2);
            AddWeighted(b, c.rgbBlue, r2);
          }
        }
        const BYTE rb = static_cast<BYTE>(static_cast<LONG>(r));
        const BYTE gb = static_cast<BYTE>(static_cast<LONG>(g));
        const BYTE bb = static_cast<BYTE>(static_cast<LONG>(b));
        if (indexed) {
          n.SetPixelColor(x, y, RGBQUAD{bb, gb, rb, 0}, false);
        } else {
          d[3 * x] = bb;
          d[3 * x + 1] = gb;
          d[3 * x + 2] = rb;
        }
      }
    }
  } else if (!indexed && newWidth < w && newHeight < h) {
    // Box average in thousandths of a pixel: each source pixel is shared
    // among the destination pixels it overlaps. A holds the current
    // destination row, C what the straddling source row carries into the
    // next one. 64-bit sums: large shrink factors overflow 32 bits.
    const size_t accSize = 3 * static_cast<size_t>(newWidth) + 3;
    std::vector<int64_t> A(accSize, 0);
    std::vector<int64_t> C(accSize, 0);
    const int64_t s = std::max<int64_t>(1, static_cast<int64_t>(static_cast<double>(sx) * 1000 * sy));
    float ey = static_cast<float>(sy - 1.0);
    LONG v = 0;
    auto put = [&](LONG u, int j, int64_t value) {
      if (u < newWidth && v < newHeight) n.GetBits(v)[3 * static_cast<size_t>(u) + j] = ClampToByte(value / s);
    };
    for (LONG y = 0; y < h; ++y) {
      SetProgress(Percent(y, h));
      if (GetEscape()) break;
      const BYTE* row = GetBits(y);
      size_t i = 0;
      LONG u = 0;
      float ex = static_cast<float>(sx - 1.0);
      if (y < static_cast<double>(ey)) {
        for (LONG x = 0; x < w; ++x) {
          const BYTE* p = row + 3 * static_cast<size_t>(x);
          if (x < static_cast<double>(ex)) {
            if (u < newWidth)
              for (int j = 0; j < 3; ++j) A[i + j] += p[j] * 1000;
          } else {
            const int64_t wx = static_cast<int64_t>((x - static_cast<double>(ex)) * 1000);
            if (u < newWidth) {
              for (int j = 0; j < 3; ++j) {
                A[i + j] += (1000 - wx) * p[j];
                A[i + j + 3] += wx * p[j];
              }
            }
            i += 3;
            ex = static_cast<float>(static_cast<double>(ex) + sx);
            ++u;
          }
        }
      } else {
        const int64_t wy = static_cast<int64_t>((y - static_cast<double>(ey)) * 1000);
        for (LONG x = 0; x < w; ++x) {
          const BYTE* p = row + 3 * static_cast<size_t>(x);
          if (x < static_cast<double>(ex)) {
            if (u < newWidth) {
              for (int j = 0; j < 3; ++j) {
                A[i + j] += (1000 - wy) * p[j];
                C[i + j] += wy * p[j];
              }
            }
          } else {
            const int64_t wx = static_cast<int64_t>((x - static_cast<double>(ex)) * 1000);
            if (u < newWidth) {
              for (int j = 0; j < 3; ++j) {
                A[i + j] += ((1000 - wy) * (1000 - wx) * p[j]) / 1000;
                put(u, j, A[i + j]);
                C[i + j] += ((1000 - wx) * wy * p[j]) / 1000;
                A[i + j + 3] += ((1000 - wy) * wx * p[j]) / 1000;
                C[i + j + 3] = (wy * wx * p[j]) / 1000;
              }
            }
            i += 3;
            ex = static_cast<float>(static_cast<double>(ex) + sx);
            ++u;
          }
        }
        // The row ended before the last pixel's boundary.
        if (u < newWidth)
          for (int j = 0; j < 3; ++j) put(u, j, A[i + j]);
        std::swap(A, C);
        std::fill(C.begin(), C.end(), 0);
        ++v;
        ey = static_cast<float>(static_cast<double>(ey) + sy);
      }
    }
    if (v < newHeight)
      for (LONG u = 0; u < newWidth; ++u)
        for (int j = 0; j < 3; ++j) put(u, j, A[3 * static_cast<size_t>(u) + j]);
  } else {
    const std::vector<LinearTap> tx = LinearTaps(newWidth, sx, w);
    const std::vector<LinearTap> ty = LinearTaps(newHeight, sy, h);
    for (LONG y = 0; y < newHeight; ++y) {
      SetProgress(Percent(y, newHeight));
      if (GetEscape()) break;
      const LinearTap& ry = ty[y];
      const BYTE* row0 = indexed ? nullptr : GetBits(ry.i0);
      const BYTE* row1 = indexed ? nullptr : GetBits(ry.i1);
      BYTE* d = n.GetBits(y);
      for (LONG x = 0; x < newWidth; ++x) {
        const LinearTap& cx = tx[x];
        RGBQUAD c[4];
        if (indexed) {
          c[0] = GetPaletteColor(GetPixelIndex(cx.i0, ry.i0));
          c[1] = GetPaletteColor(GetPixelIndex(cx.i1, ry.i0));
          c[2] = GetPaletteColor(GetPixelIndex(cx.i0, ry.i1));
          c[3] = GetPaletteColor(GetPixelIndex(cx.i1, ry.i1));
        } else {
          const BYTE* p;
          p = row0 + 3 * static_cast<size_t>(cx.i0);
          c[0] = {p[0], p[1], p[2], 0};
          p = row0 + 3 * static_cast<size_t>(cx.i1);
          c[1] = {p[0], p[1], p[2], 0};
          p = row1 + 3 * static_cast<size_t>(cx.i0);
          c[2] = {p[0], p[1], p[2], 0};
          p = row1 + 3 * static_cast<size_t>(cx.i1);
          c[3] = {p[0], p[1], p[2], 0};
        }
        // Between the two rows first, then between the two columns.
        auto blend = [&](BYTE c1, BYTE c2, BYTE c3, BYTE c4) {
          const float p = static_cast<float>(c1 + (static_cast<double>(c3) - c1) * ry.frac);
          const float q = static_cast<float>(c2 + (static_cast<double>(c4) - c2) * ry.frac);
          return static_cast<BYTE>(static_cast<LONG>(p + (static_cast<double>(q) - p) * cx.frac));
        };
        const BYTE r = blend(c[0].rgbRed, c[1].rgbRed, c[2].rgbRed, c[3].rgbRed);
        const BYTE g = blend(c[0].rgbGreen, c[1].rgbGreen, c[2].rgbGreen, c[3].rgbGreen);
        const BYTE b = blend(c[0].rgbBlue, c[1].rgbBlue, c[2].rgbBlue, c[3].rgbBlue);
        if (indexed) {
          n.SetPixelColor(x, y, RGBQUAD{b, g, r, 0}, false);
        } else {
          d[3 * x] = b;
          d[3 * x + 1] = g;
          d[3 * x + 2] = r;
        }
      }
    }
  }

  // Alpha is nearest-pixel whatever the mode, over every row.
  if (m_Alpha) {
    if (!n.AlphaCreate()) return false;
    for (LONG y = 0; y < newHeight; ++y) {
      const BYTE* s = m_Alpha + static_cast<size_t>(nearY[y]) * w;
      BYTE* d = n.m_Alpha + static_cast<size_t>(y) * newWidth;
      for (LONG x = 0; x < newWidth; ++x) d[x] = s[nearX[x]];
    }
  }
  return (dst ? *dst : *this).Transfer(n, true);
}

bool PxImage::Resample2(LONG newWidth, LONG newHeight, SampleMethod method, EdgeRule rule,
                        PxImage* dst, bool noAveraging) {
  if (newWidth <= 0 || newHeight <= 0 || !IsValid()) return false;
  if (dst == this) dst = nullptr;
  const LONG w = static_cast<LONG>(GetWidth());
  const LONG h = static_cast<LONG>(GetHeight());
  if (newWidth == w && newHeight == h) return ResampleSameSize(dst);

  const float sx = Scale(w, newWidth);
  const float sy = Scale(h, newHeight);
  PxImage n;
  if (!CreateResampled(n, newWidth, newHeight, "Resample2")) return false;
  if (m_Alpha && !n.AlphaCreate()) return false;

  const bool interpolate = (sx <= 1 && sy <= 1) || noAveraging;
  const bool direct = interpolate && !IsIndexed();
  // Pixel centres map onto pixel centres.
  std::vector<float> centreX(static_cast<size_t>(newWidth));
  for (LONG x = 0; x < newWidth; ++x)
    centreX[x] = static_cast<float>((x + 0.5) * sx - 0.5);
  bool alphaWritten = false;
  for (LONG y = 0; y < newHeight; ++y) {
    SetProgress(Percent(y, newHeight));
    if (GetEscape()) break;
    const float syp = static_cast<float>((y + 0.5) * sy - 0.5);
    if (direct) {
      BYTE* d = n.GetPixelPointerStrict(0, y);
      BYTE* a = n.m_Alpha ? n.m_Alpha + static_cast<size_t>(y) * newWidth : nullptr;
      for (LONG x = 0; x < newWidth; ++x) {
        const RGBQUAD c = GetInterpolatedPixelColor(centreX[x], syp, method, rule, nullptr);
        d[3 * x] = c.rgbBlue;
        d[3 * x + 1] = c.rgbGreen;
        d[3 * x + 2] = c.rgbRed;
        if (a) a[x] = c.rgbReserved;
      }
      alphaWritten = true;
    } else {
      for (LONG x = 0; x < newWidth; ++x) {
        const RGBQUAD c = interpolate
                              ? GetInterpolatedPixelColor(centreX[x], syp, method, rule, nullptr)
                              : GetAreaAverageColor(centreX[x], syp, sx, sy, method, rule, nullptr);
        n.SetPixelColor(x, y, c, true);
      }
    }
  }
  if (m_Alpha && !alphaWritten) {
    for (LONG y = 0; y < newHeight; ++y) {
      const LONG srcY = ClampIndex(static_cast<int64_t>(static_cast<double>(y) * sy), h);
      for (LONG x = 0; x < newWidth; ++x) {
        const LONG srcX = ClampIndex(static_cast<int64_t>(static_cast<double>(x) * sx), w);
        n.m_Alpha[static_cast<size_t>(y) * newWidth + x] = m_Alpha[static_cast<size_t>(srcY) * w + srcX];
      }
    }
  }
  return (dst ? *dst : *this).Transfer(n, true);
}
