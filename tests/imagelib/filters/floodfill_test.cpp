#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "imagelib/core/pximage.h"
#include "support/samergb.h"

namespace {

RGBQUAD Rgb(BYTE r, BYTE g, BYTE b) { return RGBQUAD{b, g, r, 0}; }

using testsupport::SameRgb;

// A 24-bit picture drawn from rows of letters (first string = top row as
// displayed); each letter names a colour.
PxImage Draw(const std::vector<std::string>& rows, const std::vector<std::pair<char, RGBQUAD>>& key) {
  const LONG h = LONG(rows.size());
  const LONG w = LONG(rows[0].size());
  PxImage img(w, h, 24, 0);
  for (LONG r = 0; r < h; ++r)
    for (LONG x = 0; x < w; ++x)
      for (const auto& [ch, c] : key)
        if (rows[r][x] == ch) img.SetPixelColor(x, h - 1 - r, c);
  return img;
}

// Letters of the picture after a fill, by exact colour.
std::vector<std::string> Read(const PxImage& img, const std::vector<std::pair<char, RGBQUAD>>& key) {
  std::vector<std::string> rows;
  for (LONG y = LONG(img.GetHeight()) - 1; y >= 0; --y) {
    std::string row;
    for (LONG x = 0; x < LONG(img.GetWidth()); ++x) {
      char ch = '?';
      for (const auto& [k, c] : key)
        if (SameRgb(img.GetPixelColor(x, y), c)) ch = k;
      row += ch;
    }
    rows.push_back(row);
  }
  return rows;
}

const RGBQUAD kBlack = Rgb(0, 0, 0);
const RGBQUAD kWhite = Rgb(255, 255, 255);
const RGBQUAD kRed = Rgb(255, 0, 0);
const std::vector<std::pair<char, RGBQUAD>> kKey = {{'.', kBlack}, {'#', kWhite}, {'r', kRed}};

}  // namespace

TEST(FloodFill, TrueColourAreasTable) {
  struct Case {
    const char* name;
    std::vector<std::string> before;
    LONG x, y;  // start, storage rows (0 = bottom line)
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {"lone pixel painted alone", {"...", ".#.", "..."}, 1, 1, {"...", ".r.", "..."}},
      {"diagonal neighbours stay",
       {"#..", ".#.", "..#"}, 1, 1, {"#..", ".r.", "..#"}},
      {"4-connected area only",
       {"##.#", ".#.#", ".###", "#..."}, 1, 3, {"rr.r", ".r.r", ".rrr", "#..."}},
      {"start at a corner", {"..", ".#"}, 0, 0, {"rr", "r#"}},
  };
  for (const Case& c : cases) {
    PxImage img = Draw(c.before, kKey);
    ASSERT_TRUE(img.FloodFill(c.x, c.y, kRed)) << c.name;
    EXPECT_EQ(Read(img, kKey), c.after) << c.name;
  }
}

TEST(FloodFill, ToleranceIsMeasuredFromTheStartPixel) {
  // Reference (100, 50, 5) with tolerance 10: blue's range is 0..15.
  PxImage img(4, 1, 24, 0);
  img.SetPixelColor(0, 0, Rgb(100, 50, 5));
  img.SetPixelColor(1, 0, Rgb(110, 60, 0));
  img.SetPixelColor(2, 0, Rgb(111, 50, 5));
  img.SetPixelColor(3, 0, Rgb(100, 50, 5));
  ASSERT_TRUE(img.FloodFill(0, 0, Rgb(1, 2, 3), 10));
  EXPECT_TRUE(SameRgb(img.GetPixelColor(0, 0), Rgb(1, 2, 3)));
  EXPECT_TRUE(SameRgb(img.GetPixelColor(1, 0), Rgb(1, 2, 3)));
  EXPECT_TRUE(SameRgb(img.GetPixelColor(2, 0), Rgb(111, 50, 5)));
  EXPECT_TRUE(SameRgb(img.GetPixelColor(3, 0), Rgb(100, 50, 5))) << "cut off behind (2, 0)";

  // A fill colour inside the range does not make the area grow.
  PxImage row(5, 1, 24, 0);
  for (LONG x = 0; x < 5; ++x) row.SetPixelColor(x, 0, Rgb(BYTE(100 + 3 * x), 0, 0));
  ASSERT_TRUE(row.FloodFill(0, 0, Rgb(104, 0, 0), 4));
  EXPECT_EQ(row.GetPixelColor(0, 0).rgbRed, 104);
  EXPECT_EQ(row.GetPixelColor(1, 0).rgbRed, 104);
  EXPECT_EQ(row.GetPixelColor(2, 0).rgbRed, 106);
}

TEST(FloodFill, OpacityBlendsEachPixelOnce) {
  // Accepting everything (tolerance 255) reaches pixels from several
  // neighbours; each is still blended exactly once, the start pixel too.
  PxImage img(4, 3, 24, 0);
  img.Clear(0);
  for (LONG y = 0; y < 3; ++y)
    for (LONG x = 0; x < 4; ++x) img.SetPixelColor(x, y, Rgb(0, 0, 255));
  ASSERT_TRUE(img.FloodFill(1, 1, kRed, 255, 128));
  for (LONG y = 0; y < 3; ++y)
    for (LONG x = 0; x < 4; ++x)
      EXPECT_TRUE(SameRgb(img.GetPixelColor(x, y), Rgb(127, 0, 126))) << x << "," << y;

  // A lone start pixel is blended through the colour path.
  PxImage lone = Draw({"...", ".#.", "..."}, kKey);
  ASSERT_TRUE(lone.FloodFill(1, 1, kRed, 0, 128));
  EXPECT_TRUE(SameRgb(lone.GetPixelColor(1, 1), Rgb(254, 126, 126)));
  EXPECT_TRUE(SameRgb(lone.GetPixelColor(0, 1), kBlack));
}

TEST(FloodFill, OpacityZeroSelectsWithoutPainting) {
  PxImage img = Draw({"##..", "#...", "...."}, kKey);
  ASSERT_TRUE(img.FloodFill(0, 2, kRed, 0, 0, true, 77));
  EXPECT_EQ(Read(img, kKey), (std::vector<std::string>{"##..", "#...", "...."}));
  ASSERT_TRUE(img.SelectionIsValid());
  for (LONG y = 0; y < 3; ++y)
    for (LONG x = 0; x < 4; ++x) {
      const bool filled = (y == 2 && x < 2) || (y == 1 && x == 0);
      EXPECT_EQ(img.SelectionGetPixel(x, y), filled ? 77 : 0) << x << "," << y;
    }
  RECT box;
  img.SelectionGetBox(box);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.right, 2);
  EXPECT_EQ(box.bottom, 1);
  EXPECT_EQ(box.top, 3);
}

TEST(FloodFill, SelectionIsABarrier) {
  PxImage img(5, 2, 24, 0);
  img.Clear(0);
  ASSERT_TRUE(img.SelectionCreate());
  img.SelectionClear(255);
  img.SelectionSetPixel(2, 0, 0);
  img.SelectionSetPixel(2, 1, 0);
  ASSERT_TRUE(img.FloodFill(0, 0, kRed));
  for (LONG y = 0; y < 2; ++y)
    for (LONG x = 0; x < 5; ++x)
      EXPECT_TRUE(SameRgb(img.GetPixelColor(x, y), x < 2 ? kRed : kBlack)) << x << "," << y;

  // A start outside the picture or the selection changes nothing.
  EXPECT_TRUE(img.FloodFill(2, 0, kWhite));
  EXPECT_TRUE(img.FloodFill(-1, 0, kWhite));
  EXPECT_TRUE(img.FloodFill(0, 2, kWhite));
  EXPECT_TRUE(SameRgb(img.GetPixelColor(3, 0), kBlack));
  EXPECT_TRUE(SameRgb(img.GetPixelColor(2, 0), kBlack));

  PxImage empty;
  EXPECT_FALSE(empty.FloodFill(0, 0, kRed));
}

TEST(FloodFill, PaletteRaisedAndReturned) {
  // An 8-bit colour palette: tolerance makes the fill work in true colour,
  // then the picture returns to 8 bits and its own palette.
  PxImage img(4, 1, 8, 0);
  for (int i = 0; i < 256; ++i) img.SetPaletteColor(BYTE(i), BYTE(i / 2), BYTE(255 - i), 100, 0);
  img.SetPaletteColor(9, 250, 0, 10, 0);  // nearest entry to the fill colour
  std::vector<RGBQUAD> before(img.GetPalette(), img.GetPalette() + 256);
  img.SetPixelIndex(0, 0, 100);
  img.SetPixelIndex(1, 0, 103);
  img.SetPixelIndex(2, 0, 120);
  img.SetPixelIndex(3, 0, 100);
  ASSERT_TRUE(img.FloodFill(0, 0, kRed, 5));
  EXPECT_EQ(img.GetBpp(), 8u);
  EXPECT_EQ(std::memcmp(img.GetPalette(), before.data(), 256 * sizeof(RGBQUAD)), 0);
  EXPECT_EQ(img.GetPixelIndex(0, 0), 9);
  EXPECT_EQ(img.GetPixelIndex(1, 0), 9);
  EXPECT_EQ(img.GetPixelIndex(2, 0), 120);
  EXPECT_EQ(img.GetPixelIndex(3, 0), 100);

  // Tolerance 0 and full opacity fill by exact index, at any depth.
  for (DWORD bpp : {1u, 4u, 8u}) {
    PxImage pal(3, 2, bpp, 0);
    pal.SetStandardPalette();
    pal.Clear(0);
    pal.SetPixelIndex(1, 0, 1);
    pal.SetPixelIndex(1, 1, 1);
    ASSERT_TRUE(pal.FloodFill(0, 0, RGBQUAD{255, 255, 255, 0}));
    EXPECT_EQ(pal.GetBpp(), bpp);
    const BYTE white = pal.GetNearestIndex(RGBQUAD{255, 255, 255, 0});
    EXPECT_EQ(pal.GetPixelIndex(0, 0), white) << bpp;
    EXPECT_EQ(pal.GetPixelIndex(0, 1), white) << bpp;
    EXPECT_EQ(pal.GetPixelIndex(2, 0), 0) << bpp;
  }
}

TEST(FloodFill, GreyPictureWorksOnLevels) {
  PxImage img(4, 1, 8, 0);
  img.SetGrayPalette();
  ASSERT_TRUE(img.IsGrayScale());
  img.SetPixelIndex(0, 0, 100);
  img.SetPixelIndex(1, 0, 103);
  img.SetPixelIndex(2, 0, 106);
  img.SetPixelIndex(3, 0, 100);
  ASSERT_TRUE(img.FloodFill(0, 0, RGBQUAD{200, 200, 200, 0}, 5, 128));
  EXPECT_EQ(img.GetBpp(), 8u);
  EXPECT_TRUE(img.IsGrayScale());
  EXPECT_EQ(img.GetPixelIndex(0, 0), (200 * 128 + 100 * 127) >> 8);
  EXPECT_EQ(img.GetPixelIndex(1, 0), (200 * 128 + 103 * 127) >> 8);
  EXPECT_EQ(img.GetPixelIndex(2, 0), 106);
}

TEST(FloodFill, LargeAreaNeedsNoRecursion) {
  PxImage img(3000, 3000, 24, 0);
  img.Clear(40);
  // A wall with one gap makes the area wind around it.
  for (LONG y = 1; y < 3000; ++y) img.SetPixelColor(1500, y, kWhite);
  ASSERT_TRUE(img.FloodFill(0, 2999, kRed));
  EXPECT_TRUE(SameRgb(img.GetPixelColor(2999, 2999), kRed));
  EXPECT_TRUE(SameRgb(img.GetPixelColor(1500, 0), kRed));
  EXPECT_TRUE(SameRgb(img.GetPixelColor(1500, 5), kWhite));
  EXPECT_TRUE(SameRgb(img.GetPixelColor(1234, 1234), kRed));
}
