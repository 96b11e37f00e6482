#include <gtest/gtest.h>

#include <vector>

#include "imagelib/core/pximage.h"
#include "imagelib/core/pximage_probe.h"
#include "pixel_lists.h"

namespace {

// An 8-bit grey picture whose pixels take the given values in turn.
PxImage Grey(DWORD w, DWORD h, const std::vector<BYTE>& values) {
  PxImage p(w, h, 8, 0);
  p.SetGrayPalette();
  size_t i = 0;
  for (LONG y = 0; y < LONG(h); ++y)
    for (LONG x = 0; x < LONG(w); ++x) p.SetPixelIndex(x, y, values[i++ % values.size()]);
  return p;
}

TEST(ThresholdTest, OneValueGivesTheLevelBelowIt) {
  EXPECT_EQ(Grey(4, 4, {0}).OptimalThreshold(1), 0);
  EXPECT_EQ(Grey(4, 4, {90}).OptimalThreshold(1), 89);
  EXPECT_EQ(Grey(4, 4, {255}).OptimalThreshold(0), 254);
}

TEST(ThresholdTest, TwoExtremesGiveEachCriterionsLevel) {
  PxImage p = Grey(4, 4, {0, 255});
  // Otsu and entropy find level 0, Kittler none: each alone becomes the
  // middle; the potential difference finds 127; their mean is 42.
  const LONG expected[] = {42, 127, 127, 127, 127};
  for (LONG method = 0; method <= 4; ++method)
    EXPECT_EQ(p.OptimalThreshold(method), expected[method]) << method;
}

TEST(ThresholdTest, BimodalHistogramsSplitBetweenTheModes) {
  // Two peaked modes, around 50 and 200.
  std::vector<BYTE> values;
  for (int d = -9; d <= 9; ++d)
    for (int n = 0; n < 10 - (d < 0 ? -d : d); ++n) {
      values.push_back(BYTE(50 + d));
      values.push_back(BYTE(200 + d));
    }
  PxImage p = Grey(20, 10, values);
  for (LONG method = 0; method <= 4; ++method) {
    const LONG level = p.OptimalThreshold(method);
    EXPECT_GE(level, 59) << method;
    EXPECT_LT(level, 191) << method;
  }
}

TEST(ThresholdTest, BoxesAreClippedAndMasksChooseThePixels) {
  PxImage p = Grey(8, 8, {10});
  for (LONG y = 0; y < 8; ++y)
    for (LONG x = 4; x < 8; ++x) p.SetPixelIndex(x, y, 200);
  const RECT left{-5, 20, 4, -3};
  EXPECT_EQ(p.OptimalThreshold(1, &left), 9);
  const RECT outside{10, 20, 12, 9};
  EXPECT_EQ(p.OptimalThreshold(1, &outside), -1);

  PxImage mask = Grey(8, 8, {0});
  for (LONG y = 0; y < 8; ++y) mask.SetPixelIndex(6, y, 255);
  EXPECT_EQ(p.OptimalThreshold(1, nullptr, &mask), 199);
  EXPECT_EQ(Grey(8, 8, {10}).OptimalThreshold(1, nullptr, &mask), 9);
  PxImage empty = Grey(8, 8, {0});
  EXPECT_EQ(p.OptimalThreshold(1, nullptr, &empty), -1);  // nothing counted
}

TEST(ThresholdTest, RefusalsSayWhy) {
  PxImage colour(4, 4, 24, 0);
  EXPECT_EQ(colour.OptimalThreshold(1), -1);
  EXPECT_STREQ(colour.GetLastError(), "OptimalThreshold works only on 8 bit images");
  PxImage p = Grey(4, 4, {1, 2});
  PxImage small = Grey(3, 4, {0});
  PxImage notGrey(4, 4, 8, 0);
  notGrey.SetPaletteColor(1, Quad(255, 0, 0));
  for (const PxImage* mask : {&small, &notGrey, &colour}) {
    EXPECT_EQ(p.OptimalThreshold(1, nullptr, mask), -1);
    EXPECT_STREQ(p.GetLastError(), "OptimalThreshold invalid ContrastMask");
    EXPECT_FALSE(p.AdaptiveThreshold(1, 8, mask, 0, 0.5f));
    EXPECT_STREQ(p.GetLastError(), "AdaptiveThreshold invalid ContrastMask");
  }
  EXPECT_EQ(PxImage().OptimalThreshold(1), 0);
  EXPECT_FALSE(PxImage().AdaptiveThreshold(1, 8, nullptr, 0, 0.5f));
}

TEST(ThresholdTest, AdaptiveThresholdUsesEachBoxsOwnLevel) {
  // Twelve rows: the bottom box (rows 0-7) holds 10 and 60, the top box
  // (rows 8-11) 150 and 250. A global level would put 60 and 150 on the
  // same side; box by box, 60 is light in its box and 150 dark in its own.
  PxImage p(8, 12, 8, 0);
  p.SetGrayPalette();
  for (LONG y = 0; y < 12; ++y)
    for (LONG x = 0; x < 8; ++x)
      p.SetPixelIndex(x, y, y < 8 ? (x % 2 ? 60 : 10) : (x % 2 ? 250 : 150));
  ASSERT_TRUE(p.AdaptiveThreshold(1, 8, nullptr, 0, 0.0f));
  EXPECT_EQ(p.GetBpp(), 1u);
  for (LONG x = 0; x < 8; ++x) {
    EXPECT_EQ(p.GetPixelColor(x, 0).rgbRed, x % 2 ? 255 : 0) << x;
    EXPECT_EQ(p.GetPixelColor(x, 11).rgbRed, x % 2 ? 255 : 0) << x;
  }
}

TEST(ThresholdTest, AdaptiveThresholdTakesBoxesOfAtLeastEight) {
  PxImage p = Grey(20, 13, {30, 220, 90});
  PxImage q(p);
  ASSERT_TRUE(p.AdaptiveThreshold(0, 1, nullptr, 5, 0.3f));
  ASSERT_TRUE(q.AdaptiveThreshold(0, 8, nullptr, 5, 0.3f));
  EXPECT_EQ(Reds(p), Reds(q));
  PxImage colour(9, 9, 24, 0);  // turned grey first
  colour.SetPixelColor(2, 2, Quad(255, 255, 255));
  EXPECT_TRUE(colour.AdaptiveThreshold(3, 8, nullptr, 0, 1.0f));
}

}  // namespace
