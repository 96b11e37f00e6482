// PxImage: turning by any angle, cutting out a turned rectangle, shearing
// and the radial distortions.
//
// Coordinates count rows in storage order (row 0 at the bottom), so a turn
// by -angle here is a clockwise turn by angle as displayed.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "imagelib/core/pximage.h"
#include "imagelib/core/pximage_handover.h"
#include "imagelib/core/pxrectf.h"
#include "imagelib/filters/neighbourhood.h"
#include "imagelib/regions/rowbands.h"

namespace {

// pi / 2 as a float: the angle conversion uses it, not the exact value.
constexpr float kHalfPi = 1.5707964f;

// A whole number of quarter turns (clockwise as displayed), or nothing.
std::optional<int> QuarterTurns(float angle) {
  if (std::fmod(angle, 90.0f) != 0.0f) return std::nullopt;
  const int q = int(std::fmod(double(angle) / 90.0, 4.0));
  return (q + 4) % 4;
}

// A source column or row from a sheared position: truncated toward zero; a
// position no picture holds answers from outside.
LONG ToPixel(float v) {
  if (!(v > -2147483648.0f && v < 2147483520.0f)) return -1;
  return LONG(v);
}

}  // namespace

// Exact right-angle turns go to the members that move whole pixels; a
// formula with a float pi would lose an edge row to rounding.
bool PxImage::RotateByQuarters(int quarters, PxImage* dst) {
  switch (quarters) {
    case 1: return RotateRight(dst);
    case 2: return Rotate180(dst);
    case 3: return RotateLeft(dst);
    default:
      if (dst && dst != this) dst->Copy(*this, true, true, true);
      return true;
  }
}

// The turned picture: this picture's information, depth, type and palette,
// and an alpha plane when this picture has one. False with the reason here.
bool PxImage::CreateTurned(PxImage& n, LONG width, LONG height, const char* who) {
  n.CopyInfo(*this);
  if (width <= 0 || height <= 0 || !n.Create(DWORD(width), DWORD(height), m_Header.biBitCount, m_Info.Type)) {
    if (width <= 0 || height <= 0) n.SetLastError("PxImage::Create : width and height must be greater than zero");
    SetLastError(n.GetLastError());
    return false;
  }
  if (GetPalette()) n.SetPalette(GetPalette(), 256);
  if (m_Alpha && !n.AlphaCreate()) {
    char text[256];
    std::snprintf(text, sizeof text, "%s: can't allocate the alpha plane", who);
    SetLastError(text);
    return false;
  }
  return true;
}

bool PxImage::Rotate(float angle, PxImage* dst) {
  if (!m_Dib) return false;
  if (!std::isfinite(angle)) {
    SetLastError("Rotate: angle out of range");
    return false;
  }
  if (dst == this) dst = nullptr;
  if (const std::optional<int> q = QuarterTurns(angle)) return RotateByQuarters(*q, dst);

  const double t = -double(angle) * double(kHalfPi) / 90.0;
  const double c = std::cos(t), s = std::sin(t);
  const double w = m_Header.biWidth, h = m_Header.biHeight;
  float xs[4], ys[4];
  const double cx[4] = {0, w, 0, w}, cy[4] = {0, 0, h, h};
  for (int i = 0; i < 4; ++i) {
    xs[i] = float(cx[i] * c - cy[i] * s);
    ys[i] = float(cx[i] * s + cy[i] * c);
  }
  const float minX = *std::min_element(xs, xs + 4), maxX = *std::max_element(xs, xs + 4);
  const float minY = *std::min_element(ys, ys + 4), maxY = *std::max_element(ys, ys + 4);
  const LONG nw = LONG(std::floor(float(maxX + 0.5f - minX)));
  const LONG nh = LONG(std::floor(float(maxY + 0.5f - minY)));

  PxImage n;
  if (!CreateTurned(n, nw, nh, "Rotate")) return false;
  if (m_Alpha) n.AlphaClear();

  const bool indexed = m_Header.biClrUsed != 0;
  const LONG x0 = LONG(minX), x1 = LONG(maxX), y0 = LONG(minY), y1 = LONG(maxY);
  for (LONG y = y0, ny = 0; y <= y1; ++y, ++ny) {
    SetProgress(LONG(int64_t{ny} * 100 / nh));
    if (GetEscape()) break;
    for (LONG x = x0, nx = 0; x <= x1; ++x, ++nx) {
      const LONG ox = LONG(x * c + y * s + 0.5), oy = LONG(y * c - x * s + 0.5);
      if (indexed) n.SetPixelIndex(nx, ny, GetPixelIndex(ox, oy));
      else n.SetPixelColor(nx, ny, GetPixelColor(ox, oy, true), false);
      n.AlphaSetPixel(nx, ny, AlphaGetPixel(ox, oy));
    }
  }
  return HandOver(dst ? *dst : *this, n, "Rotate");
}

bool PxImage::Rotate2(float angle, PxImage* dst, SampleMethod method, EdgeRule rule,
                      const RGBQUAD* replacement, bool shortcut, bool keepSize) {
  if (!m_Dib) return false;
  if (!std::isfinite(angle)) {
    SetLastError("Rotate2: angle out of range");
    return false;
  }
  if (dst == this) dst = nullptr;
  if (!keepSize)
    if (const std::optional<int> q = QuarterTurns(angle)) return RotateByQuarters(*q, dst);

  const double t = -double(angle) * double(kHalfPi) / 90.0;
  const float c = float(std::cos(t)), s = float(std::sin(t));
  const LONG W = m_Header.biWidth, H = m_Header.biHeight;
  const PxPointF p[4] = {{-0.5f, -0.5f}, {W - 0.5f, -0.5f}, {-0.5f, H - 0.5f}, {W - 0.5f, H - 0.5f}};
  PxPointF q[4];
  for (int i = 0; i < 4; ++i) {
    q[i] = keepSize ? p[i]
                    : PxPointF{float(p[i].x * c - p[i].y * s), float(p[i].x * s + p[i].y * c)};
  }
  if (!keepSize && shortcut) {
    if (q[3].Distance(H - 0.5f, 0.5f - W) < 0.25f) return RotateRight(dst);
    if (q[3].Distance(0.5f - H, W - 0.5f) < 0.25f) return RotateLeft(dst);
    if (q[3].Distance(0.5f - W, 0.5f - H) < 0.25f) return Rotate180(dst);
    if (q[3].Distance(p[3]) < 0.25f) {
      if (dst) dst->Copy(*this, true, true, true);
      return true;
    }
  }
  float minx = q[0].x, maxx = q[0].x, miny = q[0].y, maxy = q[0].y;
  for (const PxPointF& v : q) {
    minx = std::min(minx, v.x);
    maxx = std::max(maxx, v.x);
    miny = std::min(miny, v.y);
    maxy = std::max(maxy, v.y);
  }
  const LONG nw = LONG(std::floor(float(float(maxx - minx) + 0.5f)));
  const LONG nh = LONG(std::floor(float(float(maxy - miny) + 0.5f)));
  float gx0 = float(float(maxx + minx) - float(nw - 1)) / 2.0f;
  float gy0 = float(float(maxy + miny) - float(nh - 1)) / 2.0f;
  // Kept in size, the picture turns about its middle pixel centre
  // ((W - 1) / 2, (H - 1) / 2); half the size itself would shift it a pixel.
  const float cx = 0.5f * float(nw - 1), cy = 0.5f * float(nh - 1);
  if (keepSize) {
    gx0 -= 0.5f * float(W - 1);
    gy0 -= 0.5f * float(H - 1);
  }

  PxImage n;
  if (!CreateTurned(n, nw, nh, "Rotate2")) return false;
  const RGBQUAD rc = replacement ? *replacement : RGBQUAD{255, 255, 255, 0};

  // Y grows by one float addition per row; each row's start is the same
  // whichever thread computes the row.
  std::vector<float> rowY(static_cast<size_t>(nh));
  float Y = gy0;
  for (LONG y = 0; y < nh; ++y, Y += 1.0f) rowY[size_t(y)] = Y;

  const auto sample = [&](float X, float Yv) {
    float sxp = c * X + s * Yv, syp = c * Yv - s * X;
    if (keepSize) {
      sxp += cx;
      syp += cy;
    }
    return GetInterpolatedPixelColor(sxp, syp, method, rule, &rc);
  };
  const bool alpha = m_Alpha != nullptr;
  if (m_Header.biClrUsed == 0) {
    RunInRowBands(size_t(nh), size_t(nw) * 16, [&](size_t first, size_t last) {
      for (size_t y = first; y < last; ++y) {
        if (first == 0) SetProgress(LONG(int64_t(y) * 100 / nh));
        if (GetEscape()) break;
        BYTE* row = n.GetPixelPointerStrict(0, LONG(y));
        BYTE* alphaRow = alpha ? n.AlphaGetPointer(0, LONG(y)) : nullptr;
        float X = gx0;
        for (LONG x = 0; x < nw; ++x, X += 1.0f, row += 3) {
          const RGBQUAD col = sample(X, rowY[y]);
          row[0] = col.rgbBlue;
          row[1] = col.rgbGreen;
          row[2] = col.rgbRed;
          if (alphaRow) alphaRow[x] = col.rgbReserved;
        }
      }
    });
  } else {
    // Palette pictures match through the picture's nearest-colour cache: one thread.
    for (LONG y = 0; y < nh; ++y) {
      SetProgress(LONG(int64_t{y} * 100 / nh));
      if (GetEscape()) break;
      float X = gx0;
      for (LONG x = 0; x < nw; ++x, X += 1.0f) n.SetPixelColor(x, y, sample(X, rowY[size_t(y)]), alpha);
    }
  }
  return HandOver(dst ? *dst : *this, n, "Rotate2");
}

bool PxImage::CropRotatedRectangle(LONG left, LONG top, LONG width, LONG height, float angle,
                                   PxImage* dst) {
  if (!m_Dib) return false;
  if (dst == this) dst = nullptr;
  const double c = float(std::cos(double(angle))), s = float(std::sin(double(angle)));
  if (std::fabs(angle) < 0.0002f) return Crop(left, top, left + width, top + height, dst);

  const int64_t startx = std::min<int64_t>(left, left - int64_t(height * s));
  const int64_t endx = left + int64_t(width * c);
  const int64_t endy = top + int64_t(height * c + width * s);
  const auto inside = [&](int64_t x, int64_t y) {
    return x >= INT32_MIN && x <= INT32_MAX && y >= INT32_MIN && y <= INT32_MAX && IsInside(LONG(x), LONG(y));
  };
  if (!inside(startx, top) || !inside(endx, endy)) return false;

  PxImage u(*this, true, false, true);
  if (!u.IsValid()) {
    SetLastError(u.GetLastError());
    return false;
  }
  if (!u.Crop(LONG(startx), top, LONG(endx), LONG(endy))) {
    SetLastError(u.GetLastError());
    return false;
  }
  if (!u.Rotate(float(-double(angle) * 57.29577951308232))) return false;
  const LONG w2 = LONG(u.GetWidth()), h2 = LONG(u.GetHeight());
  if (!u.Crop((w2 - width) / 2, (h2 + height) / 2, (w2 + width) / 2, (h2 - height) / 2)) return false;
  return HandOver(dst ? *dst : *this, u, "CropRotatedRectangle");
}

bool PxImage::Skew(float xgain, float ygain, LONG xpivot, LONG ypivot, bool interpolate) {
  if (!m_Dib) return false;
  PxImage u(*this);
  if (!pxfilter::CopyMade(*this, u, "Skew")) return false;
  const bool indexed = m_Header.biClrUsed != 0;
  pxfilter::ForEachProcessed(*this, true, [&](LONG x, LONG y) {
    const float fx = float(x + xgain * float(y - ypivot));
    const float fy = float(y + ygain * float(x - xpivot));
    if (interpolate) {
      u.SetPixelColor(x, y, GetInterpolatedPixelColor(fx, fy, SampleBilinear, EdgeBackground, nullptr), true);
      return;
    }
    const LONG sx = ToPixel(fx), sy = ToPixel(fy);
    if (indexed) u.SetPixelIndex(x, y, GetPixelIndex(sx, sy));
    else u.SetPixelColor(x, y, GetPixelColor(sx, sy, true), false);
    u.AlphaSetPixel(x, y, AlphaGetPixel(sx, sy));
  });
  return HandOver(*this, u, "Skew");
}

bool PxImage::CircleTransform(LONG type, LONG radius, float k) {
  if (!m_Dib) return false;
  PxImage u(*this);
  if (!pxfilter::CopyMade(*this, u, "CircleTransform")) return false;

  const LONG W = m_Header.biWidth, H = m_Header.biHeight;
  LONG xmin = 0, ymin = 0, xmax = W, ymax = H;
  if (m_Selection) {
    RECT box;
    SelectionGetBox(box);
    xmin = std::max<LONG>(box.left, 0);
    ymin = std::max<LONG>(box.bottom, 0);
    xmax = std::min<LONG>(box.right, W);
    ymax = std::min<LONG>(box.top, H);
  }
  const LONG xc = LONG(DWORD(W) / 2), yc = LONG(DWORD(H) / 2);
  if (radius == 0) {
    const int64_t dx = xc - xmin, dy = yc - ymin;
    radius = LONG(std::sqrt(float(dx * dx + dy * dy)));
  }
  if (k == 0.0f) k = 1.0f;
  const float r = float(radius);
  const bool indexed = m_Header.biClrUsed != 0;

  pxfilter::ForEachProcessed(*this, true, [&](LONG x, LONG y) {
    const int64_t dx = int64_t{xc} - x, dy = int64_t{yc} - y;
    const float rho = std::sqrt(float(dx * dx + dy * dy));
    LONG sx = -1, sy = -1;
    if (rho < r) {
      double phi = std::atan2(double(dy), double(dx));
      double rn = 0;
      if (type == 3) {
        sx = LONG(std::fabs(xmax * phi / 6.2831852));
        sy = LONG(std::fabs(ymax * double(rho) / r));
      } else if (type >= 4) {
        sx = x + (x % 32) - 16;
        sy = y;
      } else {
        if (type == 0) rn = double(rho) * rho / r;
        else if (type == 1) rn = std::sqrt(double(r) * rho);
        else if (type == 2) {
          rn = rho;
          phi += double(rho) / k;
        } else rn = 1;
        sx = xc + LONG(std::cos(phi) * rn);
        sy = yc - LONG(std::sin(phi) * rn);
      }
    }
    if (indexed) u.SetPixelIndex(x, y, GetPixelIndex(sx, sy));
    else u.SetPixelColor(x, y, GetPixelColor(sx, sy, true), false);
    u.AlphaSetPixel(x, y, AlphaGetPixel(sx, sy));
  });
  return HandOver(*this, u, "CircleTransform");
}
