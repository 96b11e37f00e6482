#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "imagelib/core/pximage.h"
#include "pximage_probe.h"

namespace {

// Pixels of a picture that differ from index 0 (palette) or black (24 bits).
std::set<std::pair<LONG, LONG>> PaintedPixels(const PxImage& p) {
  std::set<std::pair<LONG, LONG>> out;
  for (LONG y = 0; y < LONG(p.GetHeight()); ++y)
    for (LONG x = 0; x < LONG(p.GetWidth()); ++x) {
      const RGBQUAD c = p.GetPixelColorStrict(x, y, false);
      if (c.rgbRed || c.rgbGreen || c.rgbBlue) out.insert({x, y});
    }
  return out;
}

}  // namespace

class PixelDepths : public ::testing::TestWithParam<DWORD> {};

TEST_P(PixelDepths, IndexRoundTripInsideAndFallbacksOutside) {
  const DWORD bpp = GetParam();
  const LONG w = 13, h = 5;
  PxImage p(w, h, bpp, 0);
  ASSERT_TRUE(p.IsValid());
  p.SetStandardPalette();
  const BYTE mask = bpp == 1 ? 1 : bpp == 4 ? 15 : 255;
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) p.SetPixelIndex(x, y, BYTE((x * 7 + y * 3 + 1) & mask));
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) {
      const BYTE expected = BYTE((x * 7 + y * 3 + 1) & mask);
      ASSERT_EQ(p.GetPixelIndex(x, y), expected) << x << "," << y;
      ASSERT_EQ(p.GetPixelIndexStrict(x, y), expected);
      ASSERT_TRUE(SameQuad(p.GetPixelColor(x, y, false), p.GetPaletteColor(expected)));
    }
  // Outside: the index of pixel (0, 0) without a transparent index, else that index.
  const BYTE at00 = p.GetPixelIndex(0, 0);
  EXPECT_EQ(p.GetPixelIndex(-1, 0), at00);
  EXPECT_EQ(p.GetPixelIndex(w, h), at00);
  EXPECT_TRUE(SameQuad(p.GetPixelColor(0, -1, true), p.GetPaletteColor(at00)));
  p.SetTransparentIndex(1);
  EXPECT_EQ(p.GetPixelIndex(-1, 0), 1);
  EXPECT_TRUE(SameQuad(p.GetPixelColor(w, 0, true), p.GetPaletteColor(1)));
  // Writes outside are ignored; strict accessors throw the integer 0.
  p.SetPixelIndex(w, 0, 0);
  p.SetPixelColor(-1, 0, Quad(1, 2, 3));
  EXPECT_THROW(p.GetPixelIndexStrict(w, 0), int);
  EXPECT_THROW(p.SetPixelIndexStrict(0, h, 1), int);
  EXPECT_THROW(p.GetPixelColorStrict(-1, 0, false), int);
  EXPECT_THROW(p.SetPixelColorStrict(0, -1, Quad(1, 1, 1)), int);
  EXPECT_THROW(p.GetPixelPointerStrict(w, 0), int);
  EXPECT_EQ(p.GetPixelPointerStrict(0, 0), nullptr);  // palette picture
  try {
    p.GetPixelIndexStrict(-5, -5);
  } catch (int e) {
    EXPECT_EQ(e, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(PxImagePixels, PixelDepths, ::testing::Values(1u, 4u, 8u));

TEST(PxImagePixels, SubBytePacking) {
  PxImage p4(4, 1, 4, 0);
  p4.SetPixelIndex(0, 0, 0x1F);
  EXPECT_EQ(p4.GetBits(0)[0], 0xF0);
  p4.SetPixelIndex(1, 0, 2);
  EXPECT_EQ(p4.GetBits(0)[0], 0xF2);
  p4.SetPixelIndex(0, 0, 1);
  EXPECT_EQ(p4.GetBits(0)[0], 0x12);

  PxImage p1(16, 1, 1, 0);
  p1.SetPixelIndex(9, 0, 1);
  EXPECT_EQ(p1.GetBits(0)[0], 0);
  EXPECT_EQ(p1.GetBits(0)[1], 0x40);
  p1.SetPixelIndex(0, 0, 3);  // only bit 0 of the index counts
  EXPECT_EQ(p1.GetBits(0)[0], 0x80);
  p1.SetPixelIndex(0, 0, 2);
  EXPECT_EQ(p1.GetBits(0)[0], 0x00);
}

TEST(PxImagePixels, TrueColourAccess) {
  PxImageProbe p(4, 3, 24, 0);
  p.SetPixelColor(2, 1, Quad(10, 20, 30, 99));
  const BYTE* px = p.GetPixelPointerStrict(2, 1);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(px, p.GetBits(1) + 6);
  EXPECT_EQ(px[0], 30);
  EXPECT_EQ(px[1], 20);
  EXPECT_EQ(px[2], 10);
  EXPECT_TRUE(SameQuad(p.GetPixelColor(2, 1, true), Quad(10, 20, 30, 0)));
  EXPECT_TRUE(SameQuad(p.GetPixelColorStrict(2, 1, true), Quad(10, 20, 30, 0)));
  EXPECT_EQ(p.GetPixelIndex(2, 1), 0);
  EXPECT_EQ(p.GetPixelIndex(-1, 0), 0);
  p.SetPixelIndex(2, 1, 5);  // no palette: ignored
  EXPECT_TRUE(SameQuad(p.GetPixelColor(2, 1, false), Quad(10, 20, 30)));
  EXPECT_THROW(p.GetPixelIndexStrict(0, 0), int);

  p.SetPixelColor(0, 0, RGB(1, 2, 3));
  EXPECT_TRUE(SameQuad(p.GetPixelColor(0, 0, false), Quad(1, 2, 3)));
  // Outside: pixel (0, 0) without transparent index, the transparent colour with one.
  EXPECT_TRUE(SameQuad(p.GetPixelColor(4, 0, false), Quad(1, 2, 3)));
  p.SetTransparentColor(Quad(7, 8, 9, 200));
  p.SetTransparentIndex(0);
  EXPECT_TRUE(SameQuad(p.GetPixelColor(4, 0, false), Quad(7, 8, 9, 0)));
  EXPECT_EQ(p.GetPixelGray(2, 1), (117 * 30 + 601 * 20 + 306 * 10) >> 10);

  // With an alpha plane the reserved byte reads and writes the plane.
  p.MakeAlpha(255);
  p.SetPixelColor(3, 2, Quad(5, 6, 7, 33), true);
  EXPECT_EQ(p.Alpha()[2 * 4 + 3], 33);
  EXPECT_EQ(p.GetPixelColor(3, 2, true).rgbReserved, 33);
  EXPECT_EQ(p.GetPixelColor(3, 2, false).rgbReserved, 0);
  p.SetPixelColor(3, 2, Quad(5, 6, 7, 44), false);
  EXPECT_EQ(p.Alpha()[2 * 4 + 3], 33);
}

TEST(PxImagePixels, EmptyPictureAccessors) {
  PxImage p;
  EXPECT_EQ(p.GetPixelIndex(0, 0), 0);
  p.SetTransparentColor(Quad(1, 2, 3));
  EXPECT_TRUE(SameQuad(p.GetPixelColor(0, 0, true), Quad(1, 2, 3)));
  p.SetPixelColor(0, 0, Quad(1, 1, 1));
  p.SetPixelIndex(0, 0, 1);
  EXPECT_FALSE(p.IsPixelTransparent(0, 0));
  EXPECT_THROW(p.GetPixelColorStrict(0, 0, true), int);
  EXPECT_THROW(p.SetPixelColorStrict(0, 0, Quad(1, 1, 1)), int);
  EXPECT_THROW(p.GetPixelPointerStrict(0, 0), int);
  p.DrawLine(0, 5, 0, 5, Quad(1, 1, 1));
}

TEST(PxImagePixels, PalettePicturesStoreTheNearestIndex) {
  PxImage p(3, 3, 8, 0);
  p.SetStandardPalette();
  p.SetPixelColor(1, 1, Quad(250, 5, 5));
  EXPECT_TRUE(SameQuad(p.GetPixelColor(1, 1, false), p.GetPaletteColor(p.GetPixelIndex(1, 1))));
  const RGBQUAD got = p.GetPixelColor(1, 1, false);
  // (254, 0, 0) at entry 40 is nearer than (255, 0, 0) at entry 249.
  EXPECT_EQ(got.rgbRed, 254);
  EXPECT_EQ(got.rgbGreen, 0);
  EXPECT_EQ(got.rgbBlue, 0);
  EXPECT_EQ(p.GetPixelIndex(1, 1), 40);
}

TEST(PxImagePixels, NearestIndexSearch) {
  PxImage p(2, 2, 8, 0);
  // All 256 entries white except a few.
  for (int i = 0; i < 256; ++i) p.SetPaletteColor(BYTE(i), Quad(255, 255, 255));
  p.SetPaletteColor(3, Quad(10, 20, 30, 1));
  p.SetPaletteColor(7, Quad(10, 20, 30, 2));
  p.SetPaletteColor(5, Quad(12, 22, 32));
  p.SetPaletteColor(9, Quad(12, 22, 32));
  // Duplicates: the first wins, exact or not; the reserved byte does not count.
  EXPECT_EQ(p.GetNearestIndex(Quad(10, 20, 30, 77)), 3);
  EXPECT_EQ(p.GetNearestIndex(Quad(13, 23, 33)), 5);
  EXPECT_EQ(p.GetNearestIndex(Quad(255, 255, 254)), 0);

  // The important-colour count limits the search.
  p.SetClrImportant(4);
  EXPECT_EQ(p.GetNearestIndex(Quad(12, 22, 32)), 3);
  for (int r = 0; r < 256; r += 15) EXPECT_LT(p.GetNearestIndex(Quad(BYTE(r), 0, 0)), 4);
  p.SetClrImportant(0);
  EXPECT_EQ(p.GetNearestIndex(Quad(12, 22, 32)), 5);

  // Changing the entry found last time drops the cache.
  const RGBQUAD q = Quad(12, 22, 32);
  EXPECT_EQ(p.GetNearestIndex(q), 5);
  p.SetPaletteColor(5, Quad(200, 200, 200));
  EXPECT_EQ(p.GetNearestIndex(q), 9);
  p.SetPalette(std::vector<RGBQUAD>{Quad(12, 22, 32)}.data(), 1);
  EXPECT_EQ(p.GetNearestIndex(q), 0);

  // A palette-less picture answers 0.
  PxImage tc(2, 2, 24, 0);
  EXPECT_EQ(tc.GetNearestIndex(q), 0);
}

TEST(PxImagePixels, NearestIndexTreatsAnOversizedImportantCountAsAllEntries) {
  PxImageProbe p(2, 2, 4, 0);
  for (int i = 0; i < 16; ++i) p.SetPaletteColor(BYTE(i), Quad(0, 0, 0));
  p.SetPaletteColor(15, Quad(255, 255, 255));
  p.MutableInfo().NearestValid = false;
  // A header from a file may carry any count; the search stays inside the palette.
  const_cast<BITMAPINFOHEADER&>(p.Header()).biClrImportant = 200;
  EXPECT_EQ(p.GetNearestIndex(Quad(250, 250, 250)), 15);
}

TEST(PxImagePixels, DrawLineFollowsBresenham) {
  PxImage p(8, 8, 24, 0);
  p.DrawLine(0, 3, 0, 1, Quad(255, 255, 255), false);
  EXPECT_EQ(PaintedPixels(p), (std::set<std::pair<LONG, LONG>>{{0, 0}, {1, 0}, {2, 1}, {3, 1}}));

  PxImage one(8, 8, 24, 0);
  one.DrawLine(2, 2, 5, 5, RGB(1, 1, 1));
  EXPECT_EQ(PaintedPixels(one), (std::set<std::pair<LONG, LONG>>{{2, 5}}));

  // Steep, backwards line: y leads.
  PxImage steep(8, 8, 24, 0);
  steep.DrawLine(3, 2, 6, 0, Quad(9, 9, 9), false);
  const auto s = PaintedPixels(steep);
  EXPECT_EQ(s.size(), 7u);
  EXPECT_TRUE(s.count({3, 6}));
  EXPECT_TRUE(s.count({2, 0}));

  // Points outside are skipped, the rest is drawn.
  PxImage clip(4, 4, 8, 0);
  clip.SetStandardPalette();
  clip.DrawLine(-2, 5, 1, 1, RGB(255, 255, 255));
  for (LONG x = 0; x < 4; ++x) EXPECT_EQ(clip.GetPixelIndex(x, 1), 255);
  EXPECT_EQ(clip.GetPixelIndex(0, 0), 0);
}

TEST(PxImagePixels, TransparencyTests) {
  PxImageProbe pal(3, 1, 8, 0);
  pal.SetPixelIndex(1, 0, 4);
  EXPECT_FALSE(pal.IsPixelTransparent(1, 0));
  pal.SetTransparentIndex(4);
  EXPECT_TRUE(pal.IsPixelTransparent(1, 0));
  EXPECT_FALSE(pal.IsPixelTransparent(0, 0));
  pal.MakeAlpha(255);
  pal.Alpha()[2] = 0;
  EXPECT_TRUE(pal.IsPixelTransparent(2, 0));

  PxImage tc(2, 1, 24, 0);
  tc.SetPixelColor(0, 0, Quad(1, 2, 3));
  tc.SetTransparentColor(Quad(1, 2, 3, 50));
  EXPECT_FALSE(tc.IsPixelTransparent(0, 0));  // no transparent index yet
  tc.SetTransparentIndex(0);
  EXPECT_TRUE(tc.IsPixelTransparent(0, 0));
  EXPECT_FALSE(tc.IsPixelTransparent(1, 0));

  PxImage mask;
  ASSERT_TRUE(pal.MakeTransparencyMask(&mask));
  EXPECT_EQ(mask.GetBpp(), 1u);
  EXPECT_EQ(mask.GetPixelIndex(0, 0), 0);
  EXPECT_EQ(mask.GetPixelIndex(1, 0), 1);
  EXPECT_EQ(mask.GetPixelIndex(2, 0), 1);
  EXPECT_TRUE(SameQuad(mask.GetPaletteColor(1), Quad(255, 255, 255)));
  ASSERT_TRUE(tc.MakeTransparencyMask());  // into the picture itself
  EXPECT_EQ(tc.GetBpp(), 1u);
  EXPECT_EQ(tc.GetPixelIndex(0, 0), 1);
  PxImage empty;
  EXPECT_FALSE(empty.MakeTransparencyMask());
}

TEST(PxImagePixels, BlendPixel) {
  PxImageProbe p(2, 1, 24, 0);
  p.SetPixelColor(0, 0, Quad(100, 0, 200));
  p.BlendPixel(0, 0, Quad(200, 100, 0, 9), 0.5f, false);
  EXPECT_TRUE(SameQuad(p.GetPixelColor(0, 0, false), Quad(150, 50, 100)));
  p.MakeAlpha(255);
  p.BlendPixel(1, 0, Quad(255, 255, 255, 9), 1.0f, true);
  EXPECT_TRUE(SameQuad(p.GetPixelColor(1, 0, true), Quad(255, 255, 255, 9)));
  p.BlendPixel(5, 0, Quad(1, 1, 1), 0.5f);  // outside: ignored
}

TEST(PxImagePixels, SwapIndexKeepsTheLook) {
  PxImage p(5, 2, 4, 0);
  p.SetStandardPalette();
  p.SetPixelIndex(0, 0, 3);
  p.SetPixelIndex(1, 0, 9);
  p.SetPixelIndex(4, 1, 3);
  std::vector<RGBQUAD> before;
  for (LONG y = 0; y < 2; ++y)
    for (LONG x = 0; x < 5; ++x) before.push_back(p.GetPixelColor(x, y, false));
  p.SwapIndex(3, 9);
  EXPECT_EQ(p.GetPixelIndex(0, 0), 9);
  EXPECT_EQ(p.GetPixelIndex(1, 0), 3);
  EXPECT_EQ(p.GetPixelIndex(4, 1), 9);
  size_t i = 0;
  for (LONG y = 0; y < 2; ++y)
    for (LONG x = 0; x < 5; ++x) EXPECT_TRUE(SameQuad(p.GetPixelColor(x, y, false), before[i++]));
}

TEST(PxImagePixels, SwapRedBlue) {
  PxImage tc(3, 2, 24, 0);
  tc.SetPixelColor(2, 1, Quad(1, 2, 3));
  tc.GetBits(1)[9] = 0xAB;  // a fill byte past the pixels stays as it is
  tc.SwapRedBlue();
  EXPECT_TRUE(SameQuad(tc.GetPixelColor(2, 1, false), Quad(3, 2, 1)));
  EXPECT_EQ(tc.GetBits(1)[9], 0xAB);

  PxImage pal(2, 2, 8, 0);
  pal.SetPaletteColor(7, Quad(10, 20, 30));
  pal.SwapRedBlue();
  EXPECT_TRUE(SameQuad(pal.GetPaletteColor(7), Quad(30, 20, 10)));

  BYTE row[7] = {1, 2, 3, 4, 5, 6, 7};
  pal.SwapRedBlueInRow(row, 7);  // palette pictures do nothing
  EXPECT_EQ(row[0], 1);
  PxImage narrow(2, 1, 24, 0);
  narrow.SwapRedBlueInRow(row, 7);  // limited to 3 * width = 6 bytes
  EXPECT_EQ(row[0], 3);
  EXPECT_EQ(row[2], 1);
  EXPECT_EQ(row[3], 6);
  EXPECT_EQ(row[5], 4);
  EXPECT_EQ(row[6], 7);
}

TEST(PxImagePixels, ConversionsAndLuminance) {
  const RGBQUAD q = PxImage::ColorRefToRGBQuad(RGB(0x11, 0x22, 0x33) | 0xFF000000u);
  EXPECT_TRUE(SameQuad(q, Quad(0x11, 0x22, 0x33, 0)));
  EXPECT_EQ(PxImage::RGBQuadToColorRef(Quad(0x11, 0x22, 0x33, 0x44)), RGB(0x11, 0x22, 0x33));
  const BYTE dark[3] = {0, 0, 10}, light[3] = {0, 200, 0};
  EXPECT_LT(PxImage::CompareLuminance(dark, light), 0);
  EXPECT_EQ(PxImage::CompareLuminance(light, light), 0);
  EXPECT_EQ(PxImage::CompareLuminance(light, dark), ((601 * 200) >> 10) - ((306 * 10) >> 10));
}
