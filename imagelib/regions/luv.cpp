#include "imagelib/regions/luv.h"

#include <cmath>
#include <cstdint>

#include "imagelib/regions/rowbands.h"

namespace {

// Linear RGB to X, Y, Z, coefficients x 10000.
constexpr int32_t kXr = 4125, kXg = 3576, kXb = 1804;
constexpr int32_t kYr = 2125, kYg = 7154, kYb = 721;
constexpr int32_t kZr = 193, kZg = 1192, kZb = 9502;
// Y of full white in table units (255 x 10000).
constexpr double kWhiteY = 2.55e6;
constexpr float kLinearLimit = 0.008856f;
constexpr double kLinearSlope = 903.3;
constexpr float kWhiteU = 0.1978f;
constexpr float kWhiteV = 0.4683f;

// The products k * coefficient for every byte k, and the cube-root table
// 116 * (k / 255)^0.3333333 - 16 (the exponent as written, not an exact third).
struct ForwardTables {
  int32_t xr[256], xg[256], xb[256];
  int32_t yr[256], yg[256], yb[256];
  int32_t zr[256], zg[256], zb[256];
  float cubeRoot[256];

  ForwardTables() {
    for (int32_t k = 0; k < 256; ++k) {
      xr[k] = k * kXr;
      xg[k] = k * kXg;
      xb[k] = k * kXb;
      yr[k] = k * kYr;
      yg[k] = k * kYg;
      yb[k] = k * kYb;
      zr[k] = k * kZr;
      zg[k] = k * kZg;
      zb[k] = k * kZb;
      cubeRoot[k] = static_cast<float>(116.0 * std::pow(k / 255.0, 0.3333333) - 16.0);
    }
  }
};

const ForwardTables& Tables() {
  static const ForwardTables tables;
  return tables;
}

inline void Forward(const ForwardTables& t, BYTE b, BYTE g, BYTE r, float* out) {
  const int32_t X = t.xr[r] + t.xg[g] + t.xb[b];
  const int32_t Y = t.yr[r] + t.yg[g] + t.yb[b];
  const int32_t Z = t.zr[r] + t.zg[g] + t.zb[b];
  const float y = static_cast<float>(Y / kWhiteY);
  const float L = y > kLinearLimit ? t.cubeRoot[static_cast<int>(double{y} * 255 + 0.5)]
                                   : static_cast<float>(y * kLinearSlope);
  const int32_t D = X + 15 * Y + 3 * Z;
  float up = 4.0f, vp = 0.6f;  // black
  if (D != 0) {
    up = static_cast<float>(4.0 * X / D);
    vp = static_cast<float>(9.0 * Y / D);
  }
  const float tl = static_cast<float>(13.0 * L);
  out[0] = L;
  out[1] = static_cast<float>((double{up} - double{kWhiteU}) * tl);
  out[2] = static_cast<float>((double{vp} - double{kWhiteV}) * tl);
}

// Truncated toward zero, then limited to 0..255; NaN (a degenerate colour)
// gives 0.
int ToByte(double value) {
  if (!(value > 0)) return 0;
  if (value >= 255) return 255;
  return static_cast<int>(value);
}

}  // namespace

bool PxLuv::RgbToLuv(const BYTE* pixels, size_t width, size_t height, float* luv) {
  const ForwardTables& t = Tables();
  RunInRowBands(height, width, [&](size_t first, size_t last) {
    for (size_t m = first * width, end = last * width; m < end; ++m) {
      const BYTE* p = pixels + 3 * m;
      Forward(t, p[0], p[1], p[2], luv + 3 * m);
    }
  });
  return true;
}

void PxLuv::BgrToLuv(BYTE blue, BYTE green, BYTE red, float* out) {
  Forward(Tables(), blue, green, red, out);
}

bool PxLuv::LuvToRgb(float L, float u, float v, int* red, int* green, int* blue) {
  if (L < 0.1) {
    *red = *green = *blue = 0;
    return true;
  }
  float Y;
  if (L < 8) {
    Y = static_cast<float>(L / kLinearSlope);
  } else {
    const double c = (L + 16.0) / 116.0;
    Y = static_cast<float>(c * c * c);
  }
  const float up = static_cast<float>(u / (13.0 * L) + double{kWhiteU});
  const float vp = static_cast<float>(v / (13.0 * L) + double{kWhiteV});
  const float X = static_cast<float>(9.0 * up * Y / (4.0 * vp));
  const float Z = static_cast<float>(Y * (12.0 - 3.0 * up - 20.0 * vp) / (4.0 * vp));
  *red = ToByte((double{3.2405f} * X - double{1.5371f} * Y - double{0.4985f} * Z) * 255);
  *green = ToByte((double{-0.9693f} * X + double{1.8760f} * Y + double{0.0416f} * Z) * 255);
  *blue = ToByte((double{0.0556f} * X - double{0.2040f} * Y + double{1.0573f} * Z) * 255);
  return true;
}

bool PxLuv::LuvBufferToRgb(const float* luv, size_t width, size_t height, BYTE* pixels) {
  if (!pixels) return false;
  RunInRowBands(height, width * 4, [&](size_t first, size_t last) {
    for (size_t m = first * width, end = last * width; m < end; ++m) {
      int r, g, b;
      LuvToRgb(luv[3 * m], luv[3 * m + 1], luv[3 * m + 2], &r, &g, &b);
      pixels[3 * m] = static_cast<BYTE>(b);
      pixels[3 * m + 1] = static_cast<BYTE>(g);
      pixels[3 * m + 2] = static_cast<BYTE>(r);
    }
  });
  return true;
}
