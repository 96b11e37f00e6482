#include <gtest/gtest.h>

#include <vector>

#include "imagelib/core/pximage.h"
#include "imagelib/core/pximage_probe.h"
#include "pixel_lists.h"

namespace {

PxImage Noisy(DWORD w, DWORD h, unsigned seed) {
  PxImage p(w, h, 24, 0);
  unsigned v = seed;
  for (DWORD y = 0; y < h; ++y)
    for (DWORD x = 0; x < w; ++x) {
      v = v * 1103515245u + 12345u;
      p.SetPixelColor(LONG(x), LONG(y), Quad(BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)));
    }
  return p;
}

TEST(UnsharpMaskTest, AmountZeroGivesEveryProcessedByteBack) {
  PxImage p = Noisy(12, 9, 1);
  const std::vector<BYTE> before = Colours(p);
  ASSERT_TRUE(p.UnsharpMask(2.0f, 0.0f, 0));
  EXPECT_EQ(Colours(p), before);
  PxImage sharp = Noisy(12, 9, 1);
  ASSERT_TRUE(sharp.UnsharpMask(2.0f, 1.0f, 0));
  EXPECT_NE(Colours(sharp), before);
}

TEST(UnsharpMaskTest, EmptySelectionBoxIsRefusedAndPalettesStay) {
  PxImageProbe p(6, 6, 24, 0);
  p.MakeSelection(0);
  p.SelectionRebuildBox();
  EXPECT_FALSE(p.UnsharpMask(1.0f, 1.0f, 0));

  PxImage pal(8, 8, 8, 0);
  pal.SetPaletteColor(1, Quad(200, 10, 10));
  for (LONG x = 0; x < 4; ++x) pal.SetPixelIndex(x, 3, 1);
  ASSERT_TRUE(pal.UnsharpMask(1.0f, 1.0f, 0));
  EXPECT_EQ(pal.GetBpp(), 8u);
}

TEST(SelectiveBlurTest, LeavesNoMaskBehindAndKeepsUnselectedPixels) {
  PxImage p = Noisy(10, 10, 2);
  for (LONG y = 0; y < 10; ++y)
    for (LONG x = 0; x < 5; ++x) p.SetPixelColor(x, y, Quad(90, 90, 90));
  PxImage out;
  ASSERT_TRUE(p.SelectiveBlur(1.0f, 10, &out));
  EXPECT_FALSE(out.SelectionIsValid());
  EXPECT_FALSE(p.SelectionIsValid());
  EXPECT_EQ(out.GetPixelColor(1, 5).rgbRed, 90);  // a flat area stays flat

  PxImage sel = Noisy(10, 10, 3);
  ASSERT_TRUE(sel.SelectionFillRect(RECT{2, 7, 7, 2}, 255));  // edges included
  const PxImage before(sel);
  ASSERT_TRUE(sel.SelectiveBlur(2.0f, 255));
  EXPECT_TRUE(sel.SelectionIsValid());
  for (LONG y = 0; y < 10; ++y)
    for (LONG x = 0; x < 10; ++x)
      if (!(x >= 2 && x <= 7 && y >= 2 && y <= 7)) {
        EXPECT_EQ(sel.GetPixelColor(x, y).rgbRed, before.GetPixelColor(x, y).rgbRed) << x << "," << y;
      }
}

TEST(TextBlurTest, NoPassesGiveAnUnchangedCopy) {
  PxImage p = Noisy(9, 7, 4);
  PxImage out;
  ASSERT_TRUE(p.TextBlur(100, 2, 5, false, false, &out));
  EXPECT_EQ(Colours(out), Colours(p));
}

TEST(TextBlurTest, RampsStayInsideTheirRows) {
  // Many narrow pictures with steps everywhere: the scans reach every edge.
  for (unsigned seed = 0; seed < 40; ++seed) {
    PxImage p = Noisy(8, 6, seed);
    for (BYTE t : {BYTE{0}, BYTE{20}, BYTE{100}})
      for (BYTE d : {BYTE{0}, BYTE{1}, BYTE{3}}) {
        PxImage q(p);
        ASSERT_TRUE(q.TextBlur(t, d, 6, true, true));
      }
  }
  PxImage grey(8, 5, 8, 0);
  grey.SetGrayPalette();
  for (LONG y = 0; y < 5; ++y) grey.SetPixelIndex(y % 2 ? 7 : 0, y, 250);
  EXPECT_TRUE(grey.TextBlur(10, 1, 4, true, true));
}

TEST(TextBlurTest, AStepNextToACornerGetsARamp) {
  // Row 1 is dark up to column 3 and bright after; the row above is dark
  // past the step, the row below bright: a corner at (3, 1).
  PxImage p(8, 3, 8, 0);
  p.SetGrayPalette();
  for (LONG x = 0; x < 8; ++x) {
    p.SetPixelIndex(x, 1, x <= 3 ? 0 : 200);
    p.SetPixelIndex(x, 2, 0);
    p.SetPixelIndex(x, 0, 200);
  }
  PxImage q(p);
  ASSERT_TRUE(q.TextBlur(50, 0, 5, true, false));
  EXPECT_NE(Indices(q), Indices(p));
}

TEST(RedEyeRemoveTest, TheCentreLosesItsRedAndTheEdgesKeepIt) {
  PxImage p(9, 9, 24, 0);
  for (LONG y = 0; y < 9; ++y)
    for (LONG x = 0; x < 9; ++x) p.SetPixelColor(x, y, Quad(220, 40, 60));
  ASSERT_TRUE(p.SelectionFillRect(RECT{2, 6, 6, 2}, 255));  // edges included: centre (4.5, 4.5)
  PxImage q(p);
  ASSERT_TRUE(q.RedEyeRemove(1.0f));
  EXPECT_LT(q.GetPixelColor(4, 4).rgbRed, 60);   // near the centre: almost min(green, blue)
  EXPECT_EQ(q.GetPixelColor(2, 2).rgbRed, 220);  // 5 d beyond the box area: unchanged
  EXPECT_EQ(q.GetPixelColor(0, 0).rgbRed, 220);  // outside the selection
  PxImage none(p);
  ASSERT_TRUE(none.RedEyeRemove(0.0f));
  EXPECT_EQ(none.GetPixelColor(4, 4).rgbRed, 220);

  PxImage even(4, 4, 24, 0);
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 4; ++x) even.SetPixelColor(x, y, Quad(200, 30, 80));
  ASSERT_TRUE(even.RedEyeRemove(1.0f));
  // Centre (2, 2): pixel (1, 1) is at d = 2, a = 1 - 5 * 2 / 16.
  const float a = float(1.0 - 5.0 * 2.0 / 16.0);
  EXPECT_EQ(even.GetPixelColor(1, 1).rgbRed, BYTE(a * 30.0 + (1.0 - a) * 200.0));
  EXPECT_EQ(even.GetPixelColor(2, 2).rgbRed, 30);  // the centre: min(green, blue)
}

TEST(DerivedBlursTest, ACancelLeavesThePictureAsItWas) {
  PxImage p = Noisy(16, 12, 5);
  const std::vector<BYTE> before = Colours(p);
  p.SetEscape(1);
  EXPECT_TRUE(p.UnsharpMask(2.0f, 1.0f, 0));
  EXPECT_TRUE(p.SelectiveBlur(2.0f, 40));
  EXPECT_TRUE(p.TextBlur(10, 1, 4, true, true));
  EXPECT_EQ(Colours(p), before);
}

}  // namespace
