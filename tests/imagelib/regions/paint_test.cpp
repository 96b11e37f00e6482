#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <vector>

#include "imagelib/core/pximage.h"
#include "support/samergb.h"

namespace {

constexpr RGBQUAD kWhite{255, 255, 255, 0};
constexpr RGBQUAD kRed{0, 0, 200, 0};
constexpr RGBQUAD kBlack{0, 0, 0, 0};

using testsupport::SameRgb;

PxImage Blank(LONG w, LONG h, RGBQUAD c) {
  PxImage img(DWORD(w), DWORD(h), 24, 0);
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) img.SetPixelColor(x, y, c);
  return img;
}

// Every pixel is `colour` where want(x, y) holds and the background elsewhere.
::testing::AssertionResult Painted(const PxImage& img, RGBQUAD colour, RGBQUAD background,
                                   const std::function<bool(LONG, LONG)>& want) {
  for (LONG y = 0; y < LONG(img.GetHeight()); ++y) {
    for (LONG x = 0; x < LONG(img.GetWidth()); ++x) {
      const bool covered = want(x, y);
      if (!SameRgb(img.GetPixelColor(x, y), covered ? colour : background))
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") should "
                                             << (covered ? "" : "not ") << "be painted";
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST(PxImageDrawPolygon, TriangleInsideOrWithItsOutline) {
  // Legs on x = 2 and y = 2, hypotenuse x + y = 14, in picture coordinates.
  const std::vector<POINT> triangle = {{2, 2}, {12, 2}, {2, 12}};

  PxImage coloured = Blank(16, 16, kWhite);
  EXPECT_EQ(coloured.DrawPolygon(triangle, kRed, true), 1);
  EXPECT_TRUE(Painted(coloured, kRed, kWhite,
                      [](LONG x, LONG y) { return x >= 3 && y >= 3 && x + y <= 13; }));

  // Black covers the outline too: the whole closed triangle.
  PxImage black = Blank(16, 16, kWhite);
  black.DrawPolygon(triangle, kBlack, true);
  EXPECT_TRUE(Painted(black, kBlack, kWhite,
                      [](LONG x, LONG y) { return x >= 2 && y >= 2 && x + y <= 14; }));

  // Without flip the shape is mirrored top to bottom within its box (rows 2..12).
  PxImage mirrored = Blank(16, 16, kWhite);
  mirrored.DrawPolygon(triangle, kRed, false);
  EXPECT_TRUE(Painted(mirrored, kRed, kWhite,
                      [](LONG x, LONG y) { return x >= 3 && y <= 11 && y >= x + 1; }));
}

TEST(PxImageDrawPolygon, OnlyPixelsInsideThePictureAndTheMask) {
  // A square reaching past the bottom-left corner: its inside is -2..3.
  const std::vector<POINT> square = {{-3, -3}, {4, -3}, {4, 4}, {-3, 4}};
  auto inside = [](LONG x, LONG y) { return x <= 3 && y <= 3; };
  PxImage img = Blank(8, 8, kWhite);
  std::vector<DWORD> mask(64, 0);
  img.DrawPolygon(square, kRed, true, mask);
  EXPECT_TRUE(Painted(img, kRed, kWhite, inside));
  for (LONG y = 0; y < 8; ++y)
    for (LONG x = 0; x < 8; ++x) EXPECT_EQ(mask[size_t(x + 8 * y)], inside(x, y) ? 1u : 0u);

  // A short mask gets only the entries it has.
  PxImage again = Blank(8, 8, kWhite);
  std::vector<DWORD> shortMask(10, 0);
  again.DrawPolygon(square, kRed, true, shortMask);
  EXPECT_EQ(shortMask[9], 1u);  // (1, 1)
  EXPECT_EQ(shortMask[5], 0u);  // (5, 0)
  EXPECT_TRUE(Painted(again, kRed, kWhite, inside));

  // Points far away in every direction: the picture is wholly inside.
  PxImage all = Blank(8, 8, kWhite);
  const std::vector<POINT> huge = {{INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {0, INT_MAX}};
  all.DrawPolygon(huge, kRed, true);
  EXPECT_TRUE(Painted(all, kRed, kWhite, [](LONG, LONG) { return true; }));
  all.DrawPolygon(huge, kBlack, false);
  EXPECT_TRUE(Painted(all, kBlack, kWhite, [](LONG, LONG) { return true; }));
}

TEST(PxImageDrawPolygon, PalettePicturesAndDegenerateCalls) {
  PxImage pal(6, 6, 8, 0);
  pal.SetPaletteColor(0, kWhite);
  pal.SetPaletteColor(1, RGBQUAD{0, 0, 190, 0});
  pal.SetPaletteColor(2, RGBQUAD{200, 0, 0, 0});
  const std::vector<POINT> square = {{0, 0}, {5, 0}, {5, 5}, {0, 5}};
  pal.DrawPolygon(square, kRed, true);
  EXPECT_EQ(pal.GetPixelIndex(2, 2), 1);  // the nearest entry
  EXPECT_EQ(pal.GetPixelIndex(0, 0), 0);

  PxImage empty;
  EXPECT_EQ(empty.DrawPolygon(square, kRed, true), 0);
  PxImage img = Blank(4, 4, kWhite);
  const std::vector<POINT> one = {{1, 1}};
  img.DrawPolygon(one, kBlack, true);
  img.DrawPolygon({}, kBlack, true);
  EXPECT_TRUE(Painted(img, kBlack, kWhite, [](LONG, LONG) { return false; }));
  // Two points enclose nothing; in black the pen still draws the line.
  const std::vector<POINT> two = {{0, 1}, {3, 1}};
  img.DrawPolygon(two, kRed, true);
  EXPECT_TRUE(Painted(img, kRed, kWhite, [](LONG, LONG) { return false; }));
  img.DrawPolygon(two, kBlack, true);
  EXPECT_TRUE(Painted(img, kBlack, kWhite, [](LONG, LONG y) { return y == 1; }));
}

TEST(PxImageDrawLine2, WidthOneIsAPlainLine) {
  for (LONG width : {1, 0, -4}) {
    PxImage wide = Blank(20, 12, kWhite);
    PxImage plain = Blank(20, 12, kWhite);
    wide.DrawLine2(1, 17, 2, 9, width, RGB(200, 0, 0));
    plain.DrawLine(1, 17, 2, 9, RGB(200, 0, 0));
    for (LONG y = 0; y < 12; ++y)
      for (LONG x = 0; x < 20; ++x)
        ASSERT_TRUE(SameRgb(wide.GetPixelColor(x, y), plain.GetPixelColor(x, y))) << x << "," << y;
  }
}

TEST(PxImageDrawLine2, WidthFiveBandWithRoundEnds) {
  PxImage img = Blank(40, 20, kWhite);
  img.DrawLine2(10, 30, 10, 10, 5, RGB(200, 0, 0));
  EXPECT_TRUE(Painted(img, kRed, kWhite, [](LONG x, LONG y) {
    if (y == 8 || y == 12) return x >= 9 && x <= 31;
    if (y >= 9 && y <= 11) return x >= 8 && x <= 32;
    return false;
  }));
  // Black lines cover the same pixels.
  PxImage black = Blank(40, 20, kWhite);
  black.DrawLine2(30, 10, 10, 10, 5, RGB(0, 0, 0));
  for (LONG y = 0; y < 20; ++y)
    for (LONG x = 0; x < 40; ++x)
      ASSERT_EQ(SameRgb(black.GetPixelColor(x, y), kBlack), SameRgb(img.GetPixelColor(x, y), kRed));
}

TEST(PxImageDrawLine2, HorizontalAndVerticalLinesAreWidthPixelsThick) {
  for (LONG width = 1; width <= 5; ++width) {
    SCOPED_TRACE(width);
    PxImage h = Blank(30, 30, kWhite);
    h.DrawLine2(5, 25, 15, 15, width, RGB(200, 0, 0));
    PxImage v = Blank(30, 30, kWhite);
    v.DrawLine2(15, 15, 5, 25, width, RGB(200, 0, 0));
    int rows = 0, cols = 0;
    for (LONG k = 0; k < 30; ++k) {
      rows += SameRgb(h.GetPixelColor(15, k), kRed);
      cols += SameRgb(v.GetPixelColor(k, 15), kRed);
    }
    EXPECT_EQ(rows, width);
    EXPECT_EQ(cols, width);
    // Always through the line's own row and column.
    EXPECT_TRUE(SameRgb(h.GetPixelColor(15, 15), kRed));
    EXPECT_TRUE(SameRgb(v.GetPixelColor(15, 15), kRed));
  }
}

TEST(PxImageDrawLine2, PartlyOutsideOrWithoutPixels) {
  PxImage img = Blank(8, 8, kWhite);
  img.DrawLine2(-5, 5, 3, 3, 3, RGB(200, 0, 0));
  EXPECT_TRUE(
      Painted(img, kRed, kWhite, [](LONG x, LONG y) { return x <= 6 && y >= 2 && y <= 4; }));
  PxImage far = Blank(8, 8, kWhite);
  far.DrawLine2(INT_MIN, INT_MAX, 4, 4, 1000, RGB(200, 0, 0));
  EXPECT_TRUE(Painted(far, kRed, kWhite, [](LONG, LONG) { return true; }));
  PxImage empty;
  empty.DrawLine2(0, 5, 0, 5, 3, RGB(200, 0, 0));
  EXPECT_FALSE(empty.IsValid());
}
