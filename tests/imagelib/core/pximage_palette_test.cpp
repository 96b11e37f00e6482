#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include "imagelib/core/fixedcolours.h"
#include "imagelib/core/pximage.h"
#include "pximage_probe.h"

namespace {

RGBQUAD Entry(const PxImage& p, int i) { return p.GetPaletteColor(BYTE(i)); }

::testing::AssertionResult IsRgb(RGBQUAD c, BYTE r, BYTE g, BYTE b) {
  if (c.rgbRed == r && c.rgbGreen == g && c.rgbBlue == b && c.rgbReserved == 0)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << int(c.rgbRed) << ", " << int(c.rgbGreen) << ", "
                                       << int(c.rgbBlue) << ", " << int(c.rgbReserved) << ")";
}

}  // namespace

TEST(PxImagePalette, StandardPalettes) {
  PxImage p1(2, 2, 1, 0);
  p1.SetPaletteUsedClrCount(1);
  p1.SetStandardPalette();
  EXPECT_TRUE(IsRgb(Entry(p1, 0), 0, 0, 0));
  EXPECT_TRUE(IsRgb(Entry(p1, 1), 255, 255, 255));
  EXPECT_EQ(p1.GetPaletteUsedClrCount(), 1u);  // only SetPalette(RGBQUAD*) sets it

  PxImage p4(2, 2, 4, 0);
  p4.SetStandardPalette();
  EXPECT_TRUE(IsRgb(Entry(p4, 1), 128, 0, 0));
  EXPECT_TRUE(IsRgb(Entry(p4, 7), 192, 192, 192));
  EXPECT_TRUE(IsRgb(Entry(p4, 8), 128, 128, 128));
  EXPECT_TRUE(IsRgb(Entry(p4, 12), 0, 0, 255));
  EXPECT_TRUE(IsRgb(Entry(p4, 15), 255, 255, 255));

  PxImage p8(2, 2, 8, 0);
  p8.SetStandardPalette();
  struct Known {
    int i;
    BYTE r, g, b;
  } known[] = {
      {0, 0, 0, 0},         {8, 192, 220, 192},   {9, 166, 202, 240},   {10, 255, 240, 212},
      {15, 255, 170, 37},   {16, 255, 170, 0},    {17, 220, 146, 0},    {21, 80, 50, 0},
      {22, 255, 227, 212},  {34, 255, 212, 212},  {39, 255, 37, 37},    {40, 254, 0, 0},
      {41, 220, 0, 0},      {45, 80, 0, 0},       {76, 254, 0, 254},    {112, 0, 0, 254},
      {148, 0, 254, 254},   {184, 0, 254, 0},     {220, 254, 254, 0},   {221, 220, 220, 0},
      {124, 0, 85, 255},    {125, 0, 73, 220},    {225, 80, 80, 0},     {226, 242, 242, 242},
      {245, 14, 14, 14},    {246, 255, 251, 240}, {247, 160, 160, 164}, {248, 128, 128, 128},
      {249, 255, 0, 0},     {252, 0, 0, 255},     {255, 255, 255, 255},
  };
  for (const Known& k : known) EXPECT_TRUE(IsRgb(Entry(p8, k.i), k.r, k.g, k.b)) << k.i;
  // Shade 0 of every other family keeps 255.
  EXPECT_TRUE(IsRgb(Entry(p8, 28), 255, 85, 0));
  EXPECT_TRUE(IsRgb(Entry(p8, 52), 255, 0, 85));
  int with254 = 0;
  for (int i = 0; i < 256; ++i) {
    const RGBQUAD c = Entry(p8, i);
    if (c.rgbRed == 254 || c.rgbGreen == 254 || c.rgbBlue == 254) ++with254;
  }
  EXPECT_EQ(with254, 6);

  PxImage tc(2, 2, 24, 0);
  tc.SetStandardPalette();  // nothing to do
  EXPECT_EQ(tc.GetPalette(), nullptr);
}

TEST(PxImagePalette, FixedColourPaletteFallsBackToTheStandardOneBelow8Bits) {
  PxImage p4(2, 2, 4, 0);
  p4.SetFixedColourPalette();
  EXPECT_TRUE(IsRgb(Entry(p4, 9), 255, 0, 0));
  PxImage p8(2, 2, 8, 0);
  p8.SetPaletteColor(3, Quad(1, 2, 3));
  p8.SetFixedColourPalette();
  PxImage empty;
  empty.SetFixedColourPalette();
}

TEST(PxImagePalette, FixedColourListIsDistinctAndOrderedByItsThirdByte) {
  EXPECT_TRUE(std::is_sorted(kFixedColours.begin(), kFixedColours.end(),
                             [](const auto& a, const auto& b) { return a[2] < b[2]; }));
  const std::set<std::array<BYTE, 3>> distinct(kFixedColours.begin(), kFixedColours.end());
  EXPECT_EQ(distinct.size(), kFixedColours.size());
}

TEST(PxImagePalette, FixedColourPaletteSpreadsTheListOver256Entries) {
  PxImage p(2, 2, 8, 0);
  p.SetStandardPalette();
  p.SetPaletteColor(3, Quad(1, 2, 3, 77));
  // A colour of the new palette that the standard one holds elsewhere: the
  // lookup fills the nearest-index cache, which the new palette must drop.
  const int probe = 100;
  const auto& want = kFixedColours[probe * 939 / 255];
  const RGBQUAD probeColour = Quad(want[0], want[1], want[2]);
  ASSERT_NE(p.GetNearestIndex(probeColour), probe);

  p.SetFixedColourPalette();
  std::set<std::array<BYTE, 3>> seen;
  for (int i = 0; i < 256; ++i) {
    const auto& c = kFixedColours[size_t(i) * 939 / 255];
    EXPECT_TRUE(IsRgb(Entry(p, i), c[0], c[1], c[2])) << i;
    const RGBQUAD e = Entry(p, i);
    seen.insert({e.rgbRed, e.rgbGreen, e.rgbBlue});
  }
  EXPECT_EQ(seen.size(), 256u);
  // Both ends of the list are kept.
  const auto& first = kFixedColours.front();
  const auto& last = kFixedColours.back();
  EXPECT_TRUE(IsRgb(Entry(p, 0), first[0], first[1], first[2]));
  EXPECT_TRUE(IsRgb(Entry(p, 255), last[0], last[1], last[2]));
  EXPECT_EQ(p.GetNearestIndex(probeColour), probe);
}

TEST(PxImagePalette, EntryAccessAndRange) {
  PxImage p(2, 2, 4, 0);
  p.SetPaletteColor(3, 10, 20, 30, 40);
  EXPECT_TRUE(SameQuad(Entry(p, 3), Quad(10, 20, 30, 40)));
  p.SetPaletteColor(4, Quad(1, 2, 3, 4));
  EXPECT_TRUE(SameQuad(Entry(p, 4), Quad(1, 2, 3, 4)));
  p.SetPaletteColor(5, RGB(7, 8, 9));
  EXPECT_TRUE(SameQuad(Entry(p, 5), Quad(7, 8, 9, 0)));
  p.SetPaletteColor(16, Quad(9, 9, 9));  // past the 16 entries: ignored
  EXPECT_TRUE(SameQuad(Entry(p, 16), Quad(0, 0, 0)));
  BYTE r = 0, g = 0, b = 0;
  EXPECT_TRUE(p.GetPaletteColor(3, &r, &g, &b));
  EXPECT_EQ(r, 10);
  EXPECT_EQ(g, 20);
  EXPECT_EQ(b, 30);
  EXPECT_FALSE(p.GetPaletteColor(16, &r, &g, &b));
  EXPECT_EQ(p.GetPaletteSize(), 64u);

  PxImage tc(2, 2, 24, 0);
  EXPECT_FALSE(tc.GetPaletteColor(0, &r, &g, &b));
  EXPECT_TRUE(SameQuad(tc.GetPaletteColor(0), Quad(0, 0, 0)));
  EXPECT_EQ(tc.GetPaletteSize(), 0u);
  tc.SetPaletteColor(0, Quad(1, 1, 1));
}

TEST(PxImagePalette, SetPaletteForms) {
  PxImage p(2, 2, 8, 0);
  std::vector<RGBQUAD> big(300, Quad(1, 2, 3, 4));
  p.SetPalette(big.data(), 300);
  EXPECT_EQ(p.GetPaletteUsedClrCount(), 256u);
  EXPECT_TRUE(SameQuad(Entry(p, 255), Quad(1, 2, 3, 4)));
  p.SetPalette(big.data(), 10);
  EXPECT_EQ(p.GetPaletteUsedClrCount(), 10u);
  p.SetPalette(static_cast<const RGBQUAD*>(nullptr), 5);
  EXPECT_EQ(p.GetPaletteUsedClrCount(), 10u);

  const BYTE reds[3] = {10, 11, 12}, greens[3] = {20, 21, 22};
  p.SetPalette(3, reds, greens);  // blue = green
  EXPECT_TRUE(SameQuad(Entry(p, 2), Quad(12, 22, 22, 4)));  // reserved kept
  p.SetPalette(2, reds);  // green = blue = red
  EXPECT_TRUE(SameQuad(Entry(p, 1), Quad(11, 11, 11, 4)));

  const BYTE rgb[6] = {1, 2, 3, 4, 5, 6};
  p.SetPalette(rgb, 2);
  EXPECT_TRUE(SameQuad(Entry(p, 1), Quad(4, 5, 6, 4)));
  EXPECT_EQ(p.GetPaletteUsedClrCount(), 10u);

  PxImage small(2, 2, 1, 0);
  small.SetPalette(rgb, 200);  // limited to the two entries
  EXPECT_TRUE(SameQuad(Entry(small, 1), Quad(4, 5, 6)));
}

TEST(PxImagePalette, GreyPalettes) {
  PxImage p1(2, 2, 1, 0);
  p1.SetGrayPalette();
  EXPECT_TRUE(IsRgb(Entry(p1, 0), 0, 0, 0));
  EXPECT_TRUE(IsRgb(Entry(p1, 1), 255, 255, 255));
  EXPECT_FALSE(p1.IsGrayScale());
  PxImage p4(2, 2, 4, 0);
  p4.SetGrayPalette();
  EXPECT_TRUE(IsRgb(Entry(p4, 1), 17, 17, 17));
  EXPECT_TRUE(IsRgb(Entry(p4, 15), 255, 255, 255));
  EXPECT_FALSE(p4.IsGrayScale());
  PxImage p8(2, 2, 8, 0);
  EXPECT_FALSE(p8.IsGrayScale());
  p8.SetGrayPalette();
  EXPECT_TRUE(p8.IsGrayScale());
  p8.SetPaletteColor(100, Quad(100, 100, 101));
  EXPECT_FALSE(p8.IsGrayScale());
  PxImage tc(2, 2, 24, 0);
  EXPECT_FALSE(tc.IsGrayScale());
}

TEST(PxImagePalette, ImportantColourCount) {
  struct Case {
    DWORD bpp, n, expected;
  } cases[] = {{8, 300, 0}, {8, 0, 0}, {8, 20, 20}, {8, 256, 256}, {4, 20, 16},
               {4, 3, 3},   {1, 5, 2}, {1, 1, 1},   {4, 257, 0}};
  for (const Case& c : cases) {
    PxImage p(2, 2, c.bpp, 0);
    p.SetClrImportant(c.n);
    EXPECT_EQ(p.GetClrImportant(), c.expected) << c.bpp << " " << c.n;
  }
  PxImage tc(2, 2, 24, 0);
  tc.SetClrImportant(7);
  EXPECT_EQ(tc.GetClrImportant(), 0u);
}

TEST(PxImagePalette, TintAndComparePalettes) {
  PxImage a(2, 2, 4, 0), b(2, 2, 4, 0);
  EXPECT_TRUE(a.HasSamePalette(b));
  b.SetPaletteColor(3, Quad(0, 0, 0, 9));
  EXPECT_FALSE(a.HasSamePalette(b, true));
  EXPECT_TRUE(a.HasSamePalette(b, false));
  b.SetPaletteColor(3, Quad(0, 1, 0));
  EXPECT_FALSE(a.HasSamePalette(b, false));
  PxImage c(2, 2, 8, 0), tc1(2, 2, 24, 0), tc2(2, 2, 24, 0);
  EXPECT_FALSE(a.HasSamePalette(c));
  EXPECT_FALSE(tc1.HasSamePalette(tc2));

  a.SetPaletteColor(0, Quad(100, 0, 200));
  a.TintPalette(RGB(200, 100, 0), 50);
  EXPECT_TRUE(IsRgb(Entry(a, 0), 150, 50, 100));
  a.TintPalette(RGB(10, 20, 30), 250);  // capped at 100 %
  EXPECT_TRUE(IsRgb(Entry(a, 0), 10, 20, 30));
  a.TintPalette(RGB(200, 200, 200), -20);  // nothing below 0 %
  EXPECT_TRUE(IsRgb(Entry(a, 0), 10, 20, 30));
}
