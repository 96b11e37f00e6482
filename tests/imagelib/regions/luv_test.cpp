#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "imagelib/regions/luv.h"

namespace {

struct Luv {
  float L, u, v;
};

Luv Forward(BYTE r, BYTE g, BYTE b) {
  float out[3];
  PxLuv::BgrToLuv(b, g, r, out);
  return {out[0], out[1], out[2]};
}

float CubeRootEntry(int k) { return float(116.0 * std::pow(k / 255.0, 0.3333333) - 16.0); }

}  // namespace

TEST(Luv, ReferenceColours) {
  const Luv black = Forward(0, 0, 0);
  EXPECT_EQ(black.L, 0.0f);
  EXPECT_EQ(black.u, 0.0f);
  EXPECT_EQ(black.v, 0.0f);

  const Luv white = Forward(255, 255, 255);
  EXPECT_EQ(white.L, CubeRootEntry(255));
  EXPECT_NEAR(white.L, 100.0f, 1e-4);
  EXPECT_NEAR(white.u, 0.0f, 0.2f);
  EXPECT_NEAR(white.v, 0.0f, 0.2f);

  // Y of pure red is 0.2125: cube-root entry (int)(0.2125 * 255 + 0.5) = 54.
  const Luv red = Forward(255, 0, 0);
  EXPECT_EQ(red.L, CubeRootEntry(54));
  EXPECT_NEAR(red.L, 53.14f, 0.02f);
  EXPECT_NEAR(red.u, 174.98f, 0.05f);
  EXPECT_NEAR(red.v, 37.68f, 0.05f);
  int r, g, b;
  ASSERT_TRUE(PxLuv::LuvToRgb(red.L, red.u, red.v, &r, &g, &b));
  EXPECT_EQ(r, 254);
  EXPECT_EQ(g, 0);
  EXPECT_EQ(b, 0);
}

TEST(Luv, DarkColoursTakeTheLinearBranch) {
  // Grey 2 has y = 2/255 = 0.00784, below the limit: L = y * 903.3.
  EXPECT_NEAR(Forward(2, 2, 2).L, float(2.0 / 255 * 903.3), 1e-4);
  // Grey 3 (y = 0.0118) takes the table.
  EXPECT_EQ(Forward(3, 3, 3).L, CubeRootEntry(3));
}

TEST(Luv, BackConversionEdges) {
  int r = -1, g = -1, b = -1;
  // Below L 0.1 everything is black, whatever u and v.
  PxLuv::LuvToRgb(0.05f, 80.0f, -90.0f, &r, &g, &b);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(g, 0);
  EXPECT_EQ(b, 0);
  // A dark neutral through the linear branch.
  PxLuv::LuvToRgb(7.9f, 0.0f, 0.0f, &r, &g, &b);
  EXPECT_EQ(r, 2);
  EXPECT_EQ(g, 2);
  EXPECT_EQ(b, 2);
  // Colours far outside the gamut (and a v' of zero) are limited, never wrapped.
  const float extremes[][3] = {{100, 500, 500}, {100, -500, -500}, {50, 0, -13 * 50 * 0.4683f},
                               {100, 1e30f, 1e30f}};
  for (const auto& e : extremes) {
    ASSERT_TRUE(PxLuv::LuvToRgb(e[0], e[1], e[2], &r, &g, &b));
    for (int c : {r, g, b}) {
      EXPECT_GE(c, 0);
      EXPECT_LE(c, 255);
    }
  }
}

TEST(Luv, RoundTripsStayClose) {
  int worst = 0;
  for (int r = 0; r < 256; r += 15)
    for (int g = 0; g < 256; g += 15)
      for (int b = 0; b < 256; b += 15) {
        const Luv c = Forward(BYTE(r), BYTE(g), BYTE(b));
        int r2, g2, b2;
        PxLuv::LuvToRgb(c.L, c.u, c.v, &r2, &g2, &b2);
        worst = std::max({worst, std::abs(r - r2), std::abs(g - g2), std::abs(b - b2)});
      }
  // L* in 256 steps and truncation cost a few levels; most in dark blues,
  // whose luminance is smallest (7 at most over the whole cube).
  EXPECT_LE(worst, 7);
  for (int k = 0; k < 256; ++k) {
    const Luv c = Forward(BYTE(k), BYTE(k), BYTE(k));
    int r2, g2, b2;
    PxLuv::LuvToRgb(c.L, c.u, c.v, &r2, &g2, &b2);
    EXPECT_LE(std::abs(r2 - k), 2) << k;
    EXPECT_LE(std::abs(g2 - k), 2) << k;
    EXPECT_LE(std::abs(b2 - k), 2) << k;
  }
}

TEST(Luv, BufferConversionMatchesSinglePixels) {
  // Large enough to run on several threads.
  const size_t w = 640, h = 300;
  std::vector<BYTE> pixels(w * h * 3);
  uint32_t s = 7;
  for (BYTE& p : pixels) p = BYTE((s = s * 1103515245u + 12345u) >> 23);
  std::vector<float> luv(w * h * 3);
  ASSERT_TRUE(PxLuv::RgbToLuv(pixels.data(), w, h, luv.data()));
  for (size_t m = 0; m < w * h; m += 37) {
    float one[3];
    PxLuv::BgrToLuv(pixels[3 * m], pixels[3 * m + 1], pixels[3 * m + 2], one);
    ASSERT_EQ(luv[3 * m], one[0]) << m;
    ASSERT_EQ(luv[3 * m + 1], one[1]) << m;
    ASSERT_EQ(luv[3 * m + 2], one[2]) << m;
  }

  std::vector<BYTE> back(w * h * 3);
  ASSERT_TRUE(PxLuv::LuvBufferToRgb(luv.data(), w, h, back.data()));
  for (size_t m = 0; m < w * h; m += 41) {
    int r, g, b;
    PxLuv::LuvToRgb(luv[3 * m], luv[3 * m + 1], luv[3 * m + 2], &r, &g, &b);
    ASSERT_EQ(back[3 * m], b);
    ASSERT_EQ(back[3 * m + 1], g);
    ASSERT_EQ(back[3 * m + 2], r);
  }
  EXPECT_FALSE(PxLuv::LuvBufferToRgb(luv.data(), w, h, nullptr));
}
