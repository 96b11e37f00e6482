#include <gtest/gtest.h>

#include <vector>

#include "imagelib/core/pximage.h"
#include "imagelib/core/pximage_probe.h"
#include "pixel_lists.h"

namespace {

// Distinct colours: red from x, green from y.
PxImage Grid(DWORD w, DWORD h, DWORD bpp = 24) {
  PxImage p(w, h, 24, 0);
  for (DWORD y = 0; y < h; ++y)
    for (DWORD x = 0; x < w; ++x) p.SetPixelColor(LONG(x), LONG(y), Quad(BYTE(10 * x + 1), BYTE(10 * y + 2), 7));
  if (bpp != 24) p.DecreaseBpp(bpp, false);
  return p;
}

std::vector<BYTE> Greens(const PxImage& p) {
  return PixelList(p, [&](LONG x, LONG y) { return p.GetPixelColor(x, y).rgbGreen; });
}

TEST(CropTest, KeepsTheRectangleCountedFromTheTop) {
  const PxImage p = Grid(5, 4);
  PxImage whole;
  ASSERT_TRUE(PxImage(p).Crop(0, 0, 5, 4, &whole));
  EXPECT_EQ(Reds(whole), Reds(p));
  EXPECT_EQ(Greens(whole), Greens(p));

  PxImage top;
  ASSERT_TRUE(PxImage(p).Crop(0, 0, 5, 1, &top));  // the top row as displayed: stored row 3
  EXPECT_EQ(top.GetHeight(), 1u);
  EXPECT_EQ(top.GetPixelColor(2, 0).rgbGreen, 32);

  PxImage a, b, clamped;
  ASSERT_TRUE(PxImage(p).Crop(2, 5, 1, 3, &a));
  ASSERT_TRUE(PxImage(p).Crop(1, 3, 2, 5, &b));
  EXPECT_EQ(Reds(a), Reds(b));
  EXPECT_EQ(Greens(a), Greens(b));
  ASSERT_TRUE(PxImage(p).Crop(-10, -10, 15, 14, &clamped));
  EXPECT_EQ(Greens(clamped), Greens(p));
  PxImage q(p);
  EXPECT_FALSE(q.Crop(3, 0, 3, 4));
  EXPECT_EQ(q.GetWidth(), 5u);
}

TEST(CropTest, EveryDepthAndAlphaAndAFreshInformationBlock) {
  for (DWORD bpp : {1u, 4u, 8u, 24u}) {
    PxImageProbe p(7, 5, bpp, 0);
    for (LONG y = 0; y < 5; ++y)
      for (LONG x = 0; x < 7; ++x) p.SetPixelIndex(x, y, BYTE((x + 2 * y) % (bpp == 1 ? 2 : 16)));
    if (bpp == 24) p.Clear(9);
    p.MakeAlpha(0);
    p.AlphaSetPixel(3, 1, 99);
    p.SetXDPI(300);
    p.SetTransparentIndex(1);
    PxImage c;
    ASSERT_TRUE(p.Crop(2, 4, 6, 1, &c)) << bpp;  // columns 2..5, stored rows 1..3
    EXPECT_EQ(c.GetWidth(), 4u);
    EXPECT_EQ(c.GetHeight(), 3u);
    EXPECT_EQ(c.GetBpp(), bpp);
    for (LONG y = 0; y < 3; ++y)
      for (LONG x = 0; x < 4; ++x) EXPECT_EQ(c.GetPixelIndex(x, y), p.GetPixelIndex(x + 2, y + 1)) << bpp;
    EXPECT_EQ(c.AlphaGetPixel(1, 0), 99);
    EXPECT_EQ(c.GetXDPI(), 96);
    EXPECT_EQ(c.GetTransparentIndex(), p.GetTransparentIndex());
  }
}

TEST(ExpandTest, BordersAroundThePictureInEveryDepth) {
  const PxImage p = Grid(3, 3);
  PxImage e;
  ASSERT_TRUE(PxImage(p).Expand(6, 6, Quad(1, 2, 3), &e));
  EXPECT_EQ(e.GetWidth(), 6u);
  // Left 1, right 2, top 1, bottom 2: stored row 0 lands on stored row 2.
  EXPECT_EQ(e.GetPixelColor(1, 2).rgbGreen, p.GetPixelColor(0, 0).rgbGreen);
  EXPECT_EQ(e.GetPixelColor(3, 4).rgbRed, p.GetPixelColor(2, 2).rgbRed);
  for (POINT b : {POINT{0, 0}, POINT{4, 3}, POINT{2, 5}, POINT{0, 4}}) {
    EXPECT_EQ(e.GetPixelColor(b.x, b.y).rgbRed, 1) << b.x << "," << b.y;
    EXPECT_EQ(e.GetPixelColor(b.x, b.y).rgbBlue, 3);
  }
  EXPECT_FALSE(PxImage(p).Expand(2, 6, Quad(0, 0, 0)));
  EXPECT_FALSE(PxImage(p).Expand(-1, 0, 0, 0, Quad(0, 0, 0)));

  PxImage four(3, 2, 4, 0);
  four.SetPaletteColor(5, Quad(250, 0, 0));
  four.Clear(0);
  ASSERT_TRUE(four.Expand(1, 0, 0, 0, Quad(240, 10, 10)));
  EXPECT_EQ(four.GetPixelIndex(0, 0), 5);
  EXPECT_EQ(four.GetPixelIndex(1, 0), 0);

  PxImage eight(2, 2, 8, 0);
  eight.SetPaletteColor(7, Quad(0, 0, 250));
  ASSERT_TRUE(eight.Expand(0, 1, 1, 0, Quad(0, 0, 255)));
  EXPECT_EQ(eight.GetPixelIndex(2, 0), 7);
  EXPECT_EQ(eight.GetPixelIndex(0, 2), 7);
  EXPECT_EQ(eight.GetPixelIndex(1, 1), 0);
}

TEST(ExpandTest, PlanesWidenAndBordersTakeTheCanvasAlpha) {
  PxImageProbe p(3, 2, 24, 0);
  p.MakeAlpha(200);
  ASSERT_TRUE(p.SelectionFillRect(RECT{0, 2, 2, 0}, 255));
  ASSERT_TRUE(p.Expand(2, 1, 1, 3, Quad(0, 0, 0, 0)));
  EXPECT_EQ(p.AlphaGetPixel(0, 0), 0);
  EXPECT_EQ(p.AlphaGetPixel(2, 3), 200);
  EXPECT_EQ(p.SelectionGetPixel(2, 3), 255);
  EXPECT_EQ(p.SelectionGetPixel(0, 0), 0);
  RECT box;
  p.SelectionGetBox(box);
  EXPECT_EQ(box.left, 2);
  EXPECT_EQ(box.bottom, 3);
}

TEST(ExpandCropTest, ExpandThenCropGivesThePictureBack) {
  for (DWORD bpp : {1u, 4u, 8u, 24u}) {
    const PxImage p = Grid(5, 3, bpp);
    PxImage e(p);
    ASSERT_TRUE(e.Expand(2, 3, 4, 1, Quad(9, 9, 9)));
    ASSERT_TRUE(e.Crop(2, 3, 7, 6));
    EXPECT_EQ(Indices(e), Indices(p)) << bpp;
    EXPECT_EQ(Reds(e), Reds(p)) << bpp;
  }
}

TEST(ThumbnailTest, ShrinksToFitAndCentresOnTheCanvas) {
  PxImage wide = Grid(100, 50);
  PxImage t;
  ASSERT_TRUE(wide.Thumbnail(40, 40, Quad(0, 0, 255), &t));
  EXPECT_EQ(t.GetWidth(), 40u);
  EXPECT_EQ(t.GetHeight(), 40u);
  EXPECT_EQ(wide.GetWidth(), 100u);  // unchanged with a destination
  // Resampled to 40 x 20, ten rows of canvas above and below.
  EXPECT_EQ(t.GetPixelColor(5, 5).rgbBlue, 255);
  EXPECT_EQ(t.GetPixelColor(5, 34).rgbBlue, 255);
  EXPECT_NE(t.GetPixelColor(5, 20).rgbBlue, 255);
  PxImage same(wide);
  ASSERT_TRUE(same.Thumbnail(40, 40, Quad(0, 0, 255)));
  EXPECT_EQ(Reds(same), Reds(t));

  PxImage small = Grid(30, 20);
  ASSERT_TRUE(small.Thumbnail(40, 40, Quad(0, 0, 255)));
  EXPECT_EQ(small.GetPixelColor(4, 10).rgbBlue, 255);   // left border of 5
  EXPECT_EQ(small.GetPixelColor(5, 10).rgbRed, 1);      // the picture's first column
  EXPECT_EQ(small.GetPixelColor(10, 9).rgbBlue, 255);   // bottom border of 10
  EXPECT_EQ(small.GetPixelColor(10, 10).rgbGreen, 2);
  EXPECT_FALSE(small.Thumbnail(0, 10, Quad(0, 0, 0)));
}

TEST(QIShrinkTest, AveragesWholeSourcePixels) {
  PxImage p(4, 4, 24, 0);
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 4; ++x) p.SetPixelColor(x, y, Quad(BYTE(10 * x + y), BYTE(x), BYTE(y)));
  PxImage s;
  ASSERT_TRUE(p.QIShrink(2, 2, &s));
  // Columns {0, 1, 2} and {3}; rows {0, 1} and {2, 3}.
  EXPECT_EQ(s.GetPixelColor(0, 0).rgbRed, (0 + 10 + 20 + 1 + 11 + 21) / 6);
  EXPECT_EQ(s.GetPixelColor(1, 0).rgbRed, (30 + 31) / 2);
  EXPECT_EQ(s.GetPixelColor(1, 1).rgbBlue, (2 + 3) / 2);

  // With the width kept each column stays its own.
  PxImage tall;
  ASSERT_TRUE(p.QIShrink(4, 2, &tall));
  for (LONG x = 0; x < 4; ++x) EXPECT_EQ(tall.GetPixelColor(x, 0).rgbGreen, x);

  EXPECT_FALSE(p.QIShrink(5, 2));
  EXPECT_STREQ(p.GetLastError(), "QIShrink can't enlarge image");
  PxImage copy;
  ASSERT_TRUE(p.QIShrink(4, 4, &copy));
  EXPECT_EQ(Reds(copy), Reds(p));
}

TEST(QIShrinkTest, PalettePicturesMatchOrAverageInTrueColour) {
  PxImage p(2, 1, 8, 0);
  p.SetPaletteColor(0, Quad(0, 0, 0));
  p.SetPaletteColor(1, Quad(200, 100, 50));
  p.SetPaletteColor(2, Quad(100, 50, 25));
  p.SetPixelIndex(1, 0, 1);
  PxImage rgb, pal;
  ASSERT_TRUE(p.QIShrink(1, 1, &rgb, true));
  EXPECT_EQ(rgb.GetBpp(), 24u);
  EXPECT_EQ(rgb.GetPixelColor(0, 0).rgbRed, 100);
  ASSERT_TRUE(p.QIShrink(1, 1, &pal, false));
  EXPECT_EQ(pal.GetBpp(), 8u);
  EXPECT_EQ(pal.GetPixelIndex(0, 0), 2);
}

}  // namespace
