#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imagelib/core/pximage.h"
#include "support/samergb.h"

namespace {

RGBQUAD Rgb(BYTE r, BYTE g, BYTE b, BYTE a = 0) { return RGBQUAD{b, g, r, a}; }

using testsupport::SameRgb;

// 24-bit picture where pixel (x, y) has red x, green y, blue x ^ y.
PxImage Coordinates(LONG w, LONG h) {
  PxImage img(w, h, 24, 0);
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) img.SetPixelColor(x, y, Rgb(BYTE(x), BYTE(y), BYTE(x ^ y)));
  return img;
}

PxImage Random24(LONG w, LONG h, unsigned seed) {
  PxImage img(w, h, 24, 0);
  for (LONG y = 0; y < h; ++y) {
    BYTE* row = img.GetBits(y);
    for (LONG i = 0; i < 3 * w; ++i) {
      seed = seed * 1103515245u + 12345u;
      row[i] = BYTE(seed >> 16);
    }
  }
  return img;
}

// Mean of the source over the exact box of destination pixel (u, v).
double ExactBoxMean(const PxImage& src, LONG nw, LONG nh, LONG u, LONG v, int channel) {
  const double sx = double(src.GetWidth()) / nw, sy = double(src.GetHeight()) / nh;
  const double x0 = u * sx, y0 = v * sy;
  const double x1 = std::min<double>((u + 1) * sx, src.GetWidth());
  const double y1 = std::min<double>((v + 1) * sy, src.GetHeight());
  double sum = 0;
  for (LONG y = LONG(y0); y < LONG(std::ceil(y1)); ++y) {
    const double wy = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
    for (LONG x = LONG(x0); x < LONG(std::ceil(x1)); ++x) {
      const double wx = std::min<double>(x + 1, x1) - std::max<double>(x, x0);
      sum += wx * wy * src.GetPixelPointerStrict(x, y)[channel];
    }
  }
  return sum / (sx * sy);
}

}  // namespace

TEST(Resample, NearestModeTable) {
  struct Case {
    LONG w, h, nw, nh;
    std::vector<std::pair<POINT, POINT>> picks;  // destination pixel, source pixel
  };
  const Case cases[] = {
      {4, 4, 2, 2, {{{0, 0}, {0, 0}}, {{1, 0}, {2, 0}}, {{0, 1}, {0, 2}}, {{1, 1}, {2, 2}}}},
      {2, 2, 4, 4, {{{0, 0}, {0, 0}}, {{1, 1}, {0, 0}}, {{2, 1}, {1, 0}}, {{3, 3}, {1, 1}}}},
      {3, 1, 2, 1, {{{0, 0}, {0, 0}}, {{1, 0}, {1, 0}}}},
      // 41 * (2 / 82) rounds to 0.99999994 in single precision.
      {2, 1, 82, 1, {{{40, 0}, {0, 0}}, {{41, 0}, {0, 0}}, {{42, 0}, {1, 0}}, {{81, 0}, {1, 0}}}},
  };
  for (const Case& c : cases) {
    const PxImage src = Coordinates(c.w, c.h);
    PxImage img(src);
    ASSERT_TRUE(img.Resample(c.nw, c.nh, 1));
    ASSERT_EQ(img.GetWidth(), DWORD(c.nw));
    ASSERT_EQ(img.GetHeight(), DWORD(c.nh));
    for (const auto& [d, s] : c.picks)
      EXPECT_TRUE(SameRgb(img.GetPixelColor(d.x, d.y), src.GetPixelColor(s.x, s.y)))
          << c.w << "x" << c.h << " -> " << c.nw << "x" << c.nh << " at " << d.x << "," << d.y;
  }
}

TEST(Resample, NearestModeOnPalettesTakesTheFirstEqualEntry) {
  PxImage img(4, 2, 8, 0);
  for (int i = 0; i < 256; ++i) img.SetPaletteColor(BYTE(i), BYTE(i), 0, 0, 0);
  img.SetPaletteColor(7, 3, 0, 0, 0);  // same colour as entry 3
  for (LONG x = 0; x < 4; ++x) {
    img.SetPixelIndex(x, 0, BYTE(x == 1 ? 7 : 20 + x));
    img.SetPixelIndex(x, 1, 7);
  }
  ASSERT_TRUE(img.Resample(8, 4, 1));
  EXPECT_EQ(img.GetBpp(), 8u);
  EXPECT_EQ(img.GetPixelIndex(0, 0), 20);
  EXPECT_EQ(img.GetPixelIndex(2, 0), 3);
  EXPECT_EQ(img.GetPixelIndex(3, 1), 3);
  EXPECT_EQ(img.GetPixelIndex(7, 0), 23);
  EXPECT_EQ(img.GetPixelIndex(5, 3), 3);
}

TEST(Resample, BoxShrinkAndBilinearChoice) {
  // 4 x 4 to 2 x 2 by mode 0: the truncated mean of each 2 x 2 block.
  PxImage img(4, 4, 24, 0);
  const BYTE reds[4][4] = {{0, 1, 10, 20}, {2, 4, 30, 41}, {100, 100, 7, 8}, {100, 101, 9, 9}};
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 4; ++x) img.SetPixelColor(x, y, Rgb(reds[y][x], 0, 255));
  PxImage box(img);
  ASSERT_TRUE(box.Resample(2, 2, 0));
  EXPECT_EQ(box.GetPixelColor(0, 0).rgbRed, 1);    // 7 / 4
  EXPECT_EQ(box.GetPixelColor(1, 0).rgbRed, 25);   // 101 / 4
  EXPECT_EQ(box.GetPixelColor(0, 1).rgbRed, 100);  // 401 / 4
  EXPECT_EQ(box.GetPixelColor(1, 1).rgbRed, 8);    // 33 / 4
  EXPECT_EQ(box.GetPixelColor(1, 1).rgbBlue, 255);

  // Narrower only: bilinear, which at whole source positions picks pixels.
  PxImage narrow(img);
  ASSERT_TRUE(narrow.Resample(2, 4, 0));
  EXPECT_EQ(narrow.GetPixelColor(1, 1).rgbRed, 30);
  EXPECT_EQ(narrow.GetPixelColor(0, 3).rgbRed, 100);

  // 8 bits: bilinear whatever the size.
  PxImage grey(4, 4, 8, 0);
  grey.SetGrayPalette();
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 4; ++x) grey.SetPixelIndex(x, y, reds[y][x]);
  ASSERT_TRUE(grey.Resample(2, 2, 0));
  EXPECT_EQ(grey.GetBpp(), 8u);
  EXPECT_EQ(grey.GetPixelIndex(1, 0), 10);
  EXPECT_EQ(grey.GetPixelIndex(0, 1), 100);

  // Enlarging blends between rows, then between columns.
  PxImage two(2, 1, 24, 0);
  two.SetPixelColor(0, 0, Rgb(0, 0, 0));
  two.SetPixelColor(1, 0, Rgb(100, 0, 0));
  ASSERT_TRUE(two.Resample(4, 1, 0));
  const BYTE want[] = {0, 50, 100, 100};
  for (LONG x = 0; x < 4; ++x) EXPECT_EQ(two.GetPixelColor(x, 0).rgbRed, want[x]) << x;
}

TEST(Resample, BoxShrinkSweepStaysInsideAndNearTheExactMean) {
  for (LONG w = 2; w <= 23; ++w) {
    for (LONG h = 2; h <= 11; ++h) {
      const PxImage src = Random24(w, h, unsigned(w * 100 + h));
      for (LONG nw = 1; nw < w; ++nw) {
        for (LONG nh = 1; nh < h; ++nh) {
          PxImage img(src);
          ASSERT_TRUE(img.Resample(nw, nh, 0));
          ASSERT_EQ(img.GetWidth(), DWORD(nw));
          for (LONG v = 0; v < nh; ++v)
            for (LONG u = 0; u < nw; ++u)
              for (int ch = 0; ch < 3; ++ch) {
                const double exact = ExactBoxMean(src, nw, nh, u, v, ch);
                const int got = img.GetPixelPointerStrict(u, v)[ch];
                ASSERT_NEAR(got, exact, 2.0) << w << "x" << h << " -> " << nw << "x" << nh
                                             << " at " << u << "," << v << " channel " << ch;
              }
        }
      }
    }
  }
}

TEST(Resample, BoxShrinkOfLargeFactorsDoesNotOverflow) {
  for (auto [w, h] : {std::pair<LONG, LONG>{100, 100}, {3000, 2}, {2, 3000}}) {
    PxImage img(w, h, 24, 0);
    img.Clear(255);
    ASSERT_TRUE(img.Resample(1, 1, 0));
    const BYTE* p = img.GetPixelPointerStrict(0, 0);
    for (int ch = 0; ch < 3; ++ch) EXPECT_GE(p[ch], 254) << w << "x" << h;
  }
}

TEST(Resample, SplineModeKeepsFlatAndOrder) {
  PxImage flat(5, 4, 24, 0);
  flat.Clear(180);
  ASSERT_TRUE(flat.Resample(13, 7, 2));
  for (LONG y = 0; y < 7; ++y)
    for (LONG x = 0; x < 13; ++x) EXPECT_NEAR(flat.GetPixelColor(x, y).rgbGreen, 180, 1);

  PxImage ramp = Coordinates(8, 1);
  for (LONG x = 0; x < 8; ++x) ramp.SetPixelColor(x, 0, Rgb(BYTE(30 * x), 0, 0));
  ASSERT_TRUE(ramp.Resample(16, 2, 2));
  for (LONG x = 1; x < 16; ++x)
    EXPECT_GE(ramp.GetPixelColor(x, 0).rgbRed, ramp.GetPixelColor(x - 1, 0).rgbRed);

  PxImage pal(4, 4, 8, 0);
  pal.SetStandardPalette();
  pal.Clear(9);
  ASSERT_TRUE(pal.Resample(6, 6, 2));
  EXPECT_EQ(pal.GetBpp(), 8u);
  EXPECT_EQ(pal.GetPixelIndex(3, 3), 9);
}

TEST(Resample, AlphaIsNearestAndSelectionIsDropped) {
  for (LONG mode : {0, 1, 2}) {
    PxImage img = Coordinates(4, 4);
    ASSERT_TRUE(img.AlphaCreate());
    ASSERT_TRUE(img.SelectionCreate());
    for (LONG y = 0; y < 4; ++y)
      for (LONG x = 0; x < 4; ++x) img.AlphaSetPixel(x, y, BYTE(16 * x + y));
    ASSERT_TRUE(img.Resample(2, 8, mode));
    ASSERT_TRUE(img.AlphaIsValid());
    EXPECT_FALSE(img.SelectionIsValid());
    for (LONG y = 0; y < 8; ++y)
      for (LONG x = 0; x < 2; ++x) EXPECT_EQ(img.AlphaGetPixel(x, y), 16 * (2 * x) + y / 2) << mode;
  }
}

TEST(Resample, SameSizeZeroSizeAndDestinations) {
  PxImage img = Coordinates(5, 3);
  ASSERT_TRUE(img.AlphaCreate());
  ASSERT_TRUE(img.SelectionCreate());
  img.SetLastError("before");

  PxImage copy;
  ASSERT_TRUE(img.Resample(5, 3, 1, &copy));
  EXPECT_EQ(copy.GetWidth(), 5u);
  EXPECT_TRUE(copy.AlphaIsValid());
  EXPECT_TRUE(copy.SelectionIsValid());
  ASSERT_TRUE(img.Resample(5, 3, 1));
  EXPECT_TRUE(img.SelectionIsValid());

  for (auto [nw, nh] : {std::pair<LONG, LONG>{0, 3}, {5, 0}, {-1, 2}}) {
    EXPECT_FALSE(img.Resample(nw, nh, 1));
    EXPECT_FALSE(img.Resample2(nw, nh, PxImage::SampleBilinear, PxImage::EdgeRepeat));
  }
  EXPECT_STREQ(img.GetLastError(), "before");
  EXPECT_EQ(img.GetWidth(), 5u);

  PxImage dst;
  ASSERT_TRUE(img.Resample(10, 6, 1, &dst));
  EXPECT_EQ(dst.GetWidth(), 10u);
  EXPECT_EQ(img.GetWidth(), 5u);
  EXPECT_TRUE(SameRgb(dst.GetPixelColor(9, 5), img.GetPixelColor(4, 2)));

  // A size above the memory limit leaves the picture and says why.
  EXPECT_FALSE(img.Resample(100000, 100000, 1));
  EXPECT_STREQ(img.GetLastError(), "PXIMAGE_MAX_MEMORY exceeded");
  EXPECT_EQ(img.GetWidth(), 5u);

  PxImage empty;
  EXPECT_FALSE(empty.Resample(3, 3, 1));
  EXPECT_FALSE(empty.Resample2(3, 3, PxImage::SampleBilinear, PxImage::EdgeRepeat));

  // An alias refuses the transfer.
  PxImage owner = Coordinates(2, 2);
  PxImage alias;
  alias.ShareBuffersOf(&owner);
  EXPECT_FALSE(img.Resample(3, 3, 1, &alias));
  EXPECT_EQ(owner.GetWidth(), 2u);
}

TEST(Resample, EscapeStillHandsOverTheNewSize) {
  PxImage img = Coordinates(6, 6);
  ASSERT_TRUE(img.AlphaCreate());
  img.AlphaSetPixel(0, 0, 9);
  img.SetEscape(1);
  for (LONG mode : {0, 1, 2}) {
    PxImage out;
    ASSERT_TRUE(img.Resample(3, 4, mode, &out));
    EXPECT_EQ(out.GetWidth(), 3u);
    EXPECT_EQ(out.GetHeight(), 4u);
    EXPECT_EQ(out.AlphaGetPixel(0, 0), 9);
    EXPECT_EQ(out.AlphaGetPixel(2, 3), 255);
  }
  PxImage out;
  ASSERT_TRUE(img.Resample2(12, 12, PxImage::SampleBilinear, PxImage::EdgeRepeat, &out));
  EXPECT_EQ(out.AlphaGetPixel(1, 1), 9);
}

TEST(Resample2, SamplesAtPixelCentres) {
  const PxImage src = Coordinates(2, 3);
  PxImage img(src);
  ASSERT_TRUE(img.Resample2(4, 3, PxImage::SampleBilinear, PxImage::EdgeRepeat));
  const float xs[] = {-0.25f, 0.25f, 0.75f, 1.25f};
  for (LONG y = 0; y < 3; ++y)
    for (LONG x = 0; x < 4; ++x)
      EXPECT_TRUE(SameRgb(img.GetPixelColor(x, y),
                          src.GetInterpolatedPixelColor(xs[x], float(y), PxImage::SampleBilinear,
                                                        PxImage::EdgeRepeat)))
          << x << "," << y;

  // Shrinking averages boxes of the scale's size around the centres.
  const PxImage wide = Random24(4, 2, 7);
  PxImage half(wide);
  ASSERT_TRUE(half.Resample2(2, 2, PxImage::SampleBilinear, PxImage::EdgeRepeat));
  for (LONG y = 0; y < 2; ++y)
    for (LONG x = 0; x < 2; ++x)
      EXPECT_TRUE(SameRgb(half.GetPixelColor(x, y),
                          wide.GetAreaAverageColor(0.5f + 2 * x, float(y), 2, 1,
                                                   PxImage::SampleBilinear, PxImage::EdgeRepeat)));
  // The averaging-off flag interpolates instead.
  PxImage sharp(wide);
  ASSERT_TRUE(sharp.Resample2(2, 2, PxImage::SampleNearest, PxImage::EdgeRepeat, nullptr, true));
  EXPECT_TRUE(SameRgb(sharp.GetPixelColor(1, 1), wide.GetPixelColor(3, 1)));
}

TEST(Resample2, AlphaFollowsTheBranch) {
  // 24-bit enlargement: alpha comes from the interpolated colour.
  PxImage img = Coordinates(2, 1);
  ASSERT_TRUE(img.AlphaCreate());
  img.AlphaSetPixel(0, 0, 0);
  img.AlphaSetPixel(1, 0, 200);
  ASSERT_TRUE(img.Resample2(4, 1, PxImage::SampleBilinear, PxImage::EdgeRepeat));
  const BYTE want[] = {0, 50, 150, 200};
  for (LONG x = 0; x < 4; ++x) EXPECT_EQ(img.AlphaGetPixel(x, 0), want[x]) << x;

  // A palette picture takes alpha nearest-pixel.
  PxImage pal(2, 1, 8, 0);
  pal.SetGrayPalette();
  ASSERT_TRUE(pal.AlphaCreate());
  pal.AlphaSetPixel(0, 0, 0);
  pal.AlphaSetPixel(1, 0, 200);
  ASSERT_TRUE(pal.Resample2(4, 1, PxImage::SampleBilinear, PxImage::EdgeRepeat));
  const BYTE nearest[] = {0, 0, 200, 200};
  for (LONG x = 0; x < 4; ++x) EXPECT_EQ(pal.AlphaGetPixel(x, 0), nearest[x]) << x;
}
