#pragma once
// PxLuv: CIE L*u*v* conversion of packed blue-green-red pixel buffers, as the
// region segmentation measures colour differences.
//
// The forward direction goes through integer tables and a 256-entry cube-root
// table, so L* takes 256 steps; the backward direction applies no gamma.
// Buffers hold W x H pixels, rows back to back, row 0 first; the L*u*v*
// buffer holds three floats (L, u, v) per pixel in the same order.

#include <cstddef>

#include "platform/pxtypes.h"

class PxLuv {
 public:
  // Fills luv from the 3-byte pixels. Rows are converted on several threads;
  // every pixel is a function of its own colour only.
  static bool RgbToLuv(const BYTE* pixels, size_t width, size_t height, float* luv);

  // One colour; out[0..2] = L, u, v.
  static void BgrToLuv(BYTE blue, BYTE green, BYTE red, float* out);

  // One L*u*v* colour back to 8-bit red, green, blue (each 0..255).
  static bool LuvToRgb(float L, float u, float v, int* red, int* green, int* blue);

  // Converts every entry back into the 3-byte pixels; false without a target.
  static bool LuvBufferToRgb(const float* luv, size_t width, size_t height, BYTE* pixels);
};
