#pragma once
// Numeric steps of the sampling members, shared with the smooth drawing
// path, which must answer exactly what they answer.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/pxtypes.h"

namespace pxsample {

constexpr float kPositionLimit = 1073741824.0f;  // 2^30: keeps every cell index in range

// Positions far beyond any picture answer the same as +-2^30; NaN counts as
// far outside on the low side.
inline float ClampPosition(float v) {
  if (std::isnan(v)) return -kPositionLimit;
  return std::clamp(v, -kPositionLimit, kPositionLimit);
}

// Truncated toward zero, one less for negative positions (-1.0 gives -2).
inline LONG BaseCell(float v) {
  LONG i = static_cast<LONG>(v);
  if (v < 0) --i;
  return i;
}

// Clamped to 0..255 and truncated toward zero.
inline BYTE ClampToByte(double v) {
  if (!(v > 0)) return 0;  // also NaN
  if (v > 255) return 255;
  return static_cast<BYTE>(v);
}

// Adds byte * weight to a single-precision sum, the product and the sum
// taken in double and rounded once on the store.
inline void AddWeighted(float& sum, BYTE v, float w) {
  sum = static_cast<float>(sum + static_cast<double>(v) * w);
}

// Fraction of a position past its base cell, in 1/256.
inline unsigned FractionQ(float v, LONG base) {
  return static_cast<uint16_t>(static_cast<LONG>((static_cast<double>(v) - base) * 256));
}

// Bilinear mix of a 24-bit 2 x 2 window with fixed-point weights (their sum
// is exactly 256): r0 and r1 point at the window's left pixel in its two
// rows, a0 and a1 likewise into the alpha plane (null without one).
inline RGBQUAD MixBilinearFixed(unsigned fxq, unsigned fyq, const BYTE* r0, const BYTE* r1,
                                const BYTE* a0, const BYTE* a1) {
  const unsigned w11 = (fxq * fyq) >> 8;
  const unsigned w10 = fxq - w11;
  const unsigned w01 = fyq - w11;
  const unsigned w00 = 256 - fxq - w01;
  RGBQUAD out{0, 0, 0, 0};
  BYTE* dst = &out.rgbBlue;
  for (int k = 0; k < 3; ++k)
    dst[k] =
        static_cast<BYTE>((w00 * r0[k] + w10 * r0[k + 3] + w01 * r1[k] + w11 * r1[k + 3]) >> 8);
  if (a0)
    out.rgbReserved =
        static_cast<BYTE>((w00 * a0[0] + w10 * a0[1] + w01 * a1[0] + w11 * a1[1]) >> 8);
  return out;
}

// Bilinear mix of four colours with float weights from the fractions fx,
// fy; alpha is mixed only when asked, else 0.
inline RGBQUAD MixBilinear(float fx, float fy, RGBQUAD c00, RGBQUAD c10, RGBQUAD c01, RGBQUAD c11,
                           bool alpha) {
  const float d = static_cast<float>(static_cast<double>(fx) * fy);
  const float b = static_cast<float>(static_cast<double>(fx) - d);
  const float c = static_cast<float>(static_cast<double>(fy) - d);
  const float a = static_cast<float>((1.0 - fx) - c);
  auto mix = [&](BYTE p00, BYTE p10, BYTE p01, BYTE p11) {
    // The weights are non-negative and sum to 1; the clamp only guards rounding.
    return ClampToByte(static_cast<double>(p00) * a + static_cast<double>(p10) * b +
                       static_cast<double>(p01) * c + static_cast<double>(p11) * d);
  };
  RGBQUAD out{0, 0, 0, 0};
  out.rgbRed = mix(c00.rgbRed, c10.rgbRed, c01.rgbRed, c11.rgbRed);
  out.rgbGreen = mix(c00.rgbGreen, c10.rgbGreen, c01.rgbGreen, c11.rgbGreen);
  out.rgbBlue = mix(c00.rgbBlue, c10.rgbBlue, c01.rgbBlue, c11.rgbBlue);
  if (alpha)
    out.rgbReserved = mix(c00.rgbReserved, c10.rgbReserved, c01.rgbReserved, c11.rgbReserved);
  return out;
}

}  // namespace pxsample
