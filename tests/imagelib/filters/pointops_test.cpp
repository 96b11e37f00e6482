#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "imagelib/core/pximage.h"
#include "imagelib/core/pximage_probe.h"
#include "pixel_lists.h"

namespace {

// One row of true-colour pixels with the value v in every channel.
PxImage RgbRow(const std::vector<BYTE>& values) {
  PxImage p(DWORD(values.size()), 1, 24, 0);
  for (size_t x = 0; x < values.size(); ++x) p.SetPixelColor(LONG(x), 0, Quad(values[x], values[x], values[x]));
  return p;
}

RGBQUAD Inverted(RGBQUAD c) {
  return RGBQUAD{BYTE(255 - c.rgbBlue), BYTE(255 - c.rgbGreen), BYTE(255 - c.rgbRed), c.rgbReserved};
}

PxImage GreyPicture(DWORD w, DWORD h) {
  PxImage p(w, h, 8, 0);
  p.SetGrayPalette();
  for (DWORD y = 0; y < h; ++y)
    for (DWORD x = 0; x < w; ++x) p.SetPixelIndex(LONG(x), LONG(y), BYTE(10 + 7 * x + 31 * y));
  return p;
}

// Runs `op` on a picture with a selection (the rectangle x 1..2, y 1..2 plus a
// byte set outside the box) and checks that only the selected pixels changed.
template <class Op>
void ExpectOnlySelectedChange(PxImage p, Op op) {
  ASSERT_TRUE(p.SelectionFillRect(RECT{1, 2, 2, 1}, 255));
  p.SelectionSetPixel(3, 3, 255);  // outside the box: skipped until the box grows
  const PxImage before(p);
  ASSERT_TRUE(op(p));
  for (LONG y = 0; y < LONG(p.GetHeight()); ++y)
    for (LONG x = 0; x < LONG(p.GetWidth()); ++x) {
      const bool selected = x >= 1 && x <= 2 && y >= 1 && y <= 2;
      const bool same = SameQuad(p.GetPixelColor(x, y, true), before.GetPixelColor(x, y, true)) &&
                        p.GetPixelIndex(x, y) == before.GetPixelIndex(x, y);
      EXPECT_EQ(same, !selected) << x << "," << y;
    }
}

}  // namespace

TEST(Light, TablesOfTheBrightnessAndContrastCommands) {
  struct Case {
    LONG brightness, contrast;
    std::vector<BYTE> out;
  };
  const std::vector<BYTE> in = {0, 9, 10, 64, 128, 200, 250, 255};
  const Case cases[] = {
      {10, 0, {10, 19, 20, 74, 138, 210, 255, 255}},
      {-10, 0, {0, 0, 0, 54, 118, 190, 240, 245}},
      {0, 10, {0, 0, 0, 58, 128, 207, 255, 255}},
      {0, -10, {13, 21, 22, 70, 128, 193, 238, 242}},
      {0, 0, in},
  };
  for (const Case& c : cases) {
    PxImage p = RgbRow(in);
    ASSERT_TRUE(p.Light(c.brightness, c.contrast));
    EXPECT_EQ(Reds(p), c.out) << c.brightness << " " << c.contrast;
  }
  EXPECT_FALSE(PxImage().Light(10, 0));
}

TEST(Light, ExtremeArgumentsClamp) {
  PxImage p = RgbRow({0, 128, 255});
  ASSERT_TRUE(p.Light(INT_MAX, INT_MAX));
  EXPECT_EQ(Reds(p), (std::vector<BYTE>{0, 255, 255}));
  PxImage q = RgbRow({0, 128, 255});
  ASSERT_TRUE(q.Light(INT_MIN, 0));
  EXPECT_EQ(Reds(q), (std::vector<BYTE>{0, 0, 0}));
}

TEST(Light, PalettePictureChangesOnlyItsPalette) {
  PxImage p(3, 2, 8, 0);
  p.SetPaletteColor(4, 100, 0, 250, 9);
  p.SetPixelIndex(1, 1, 4);
  ASSERT_TRUE(p.SelectionFillRect(RECT{0, 0, 0, 0}, 1));  // ignored by palette changes
  ASSERT_TRUE(p.Light(10, 0));
  EXPECT_TRUE(SameQuad(p.GetPaletteColor(4), Quad(110, 10, 255, 9)));
  EXPECT_EQ(p.GetPixelIndex(1, 1), 4);
}

TEST(Lut, GreyPictureMapsIndicesAndKeepsTheIdentityPalette) {
  PxImage p = GreyPicture(3, 2);
  p.SetTransparentIndex(17);
  std::array<BYTE, 256> t{};
  for (int i = 0; i < 256; ++i) t[size_t(i)] = BYTE(255 - i / 2);
  const std::vector<BYTE> before = Indices(p);
  ASSERT_TRUE(p.Lut(t.data()));
  EXPECT_TRUE(p.IsGrayScale());
  const std::vector<BYTE> after = Indices(p);
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(after[i], t[before[i]]);
  EXPECT_EQ(p.GetTransparentIndex(), t[17]);
  EXPECT_FALSE(p.Lut(nullptr));
}

TEST(Lut, SelectionLimitsGreyAndTrueColourPictures) {
  std::array<BYTE, 256> t{};
  for (int i = 0; i < 256; ++i) t[size_t(i)] = BYTE(i ^ 0x55);
  ExpectOnlySelectedChange(GreyPicture(5, 5), [&](PxImage& p) { return p.Lut(t.data()); });
  ExpectOnlySelectedChange(Colourful(5, 5), [&](PxImage& p) { return p.Lut(t.data()); });
  ExpectOnlySelectedChange(Colourful(5, 5), [](PxImage& p) { return p.Light(30, 20); });
}

TEST(Lut, EmptySelectionBoxFailsOnThePerPixelPaths) {
  std::array<BYTE, 256> t{};
  PxImage grey = GreyPicture(4, 4);
  ASSERT_TRUE(grey.SelectionCreate());
  EXPECT_FALSE(grey.Lut(t.data()));
  PxImage rgb = Colourful(4, 4);
  ASSERT_TRUE(rgb.SelectionCreate());
  EXPECT_FALSE(rgb.Lut(t.data()));
  EXPECT_FALSE(rgb.Lut(t.data(), t.data(), t.data()));
}

TEST(Lut, FourTablesMapChannelsAndAlpha) {
  std::array<BYTE, 256> r{}, g{}, b{}, a{};
  for (int i = 0; i < 256; ++i) {
    r[size_t(i)] = BYTE(i + 1);
    g[size_t(i)] = BYTE(i + 2);
    b[size_t(i)] = BYTE(i + 3);
    a[size_t(i)] = BYTE(255 - i);
  }
  PxImage p(2, 1, 24, 0);
  p.SetPixelColor(0, 0, Quad(10, 20, 30));
  ASSERT_TRUE(p.AlphaCreate());
  p.AlphaSetPixel(0, 0, 5);
  ASSERT_TRUE(p.Lut(r.data(), g.data(), b.data(), a.data()));
  EXPECT_TRUE(SameQuad(p.GetPixelColor(0, 0, false), Quad(11, 22, 33)));
  EXPECT_EQ(p.AlphaGetPixel(0, 0), 250);
  ASSERT_TRUE(p.Lut(r.data(), g.data(), b.data()));  // no alpha table: alpha kept
  EXPECT_EQ(p.AlphaGetPixel(0, 0), 250);
  EXPECT_FALSE(p.Lut(r.data(), nullptr, b.data()));

  PxImage pal(1, 1, 4, 0);
  pal.SetPaletteColor(2, 10, 20, 30, 7);
  pal.SetPixelIndex(0, 0, 2);
  ASSERT_TRUE(pal.Lut(r.data(), g.data(), b.data(), a.data()));
  EXPECT_TRUE(SameQuad(pal.GetPaletteColor(2), Quad(11, 22, 33, 7)));
  EXPECT_EQ(pal.GetPixelIndex(0, 0), 2);
}

TEST(Gamma, TablesAndRefusals) {
  std::vector<BYTE> all(256);
  for (int i = 0; i < 256; ++i) all[size_t(i)] = BYTE(i);
  PxImage identity = RgbRow(all);
  ASSERT_TRUE(identity.Gamma(1.0f));
  EXPECT_EQ(Reds(identity), all);

  PxImage p = RgbRow({0, 64, 255});
  ASSERT_TRUE(p.Gamma(2.0f));
  EXPECT_EQ(Reds(p)[1], 127);  // 255 * sqrt(64 / 255) = 127.7
  EXPECT_EQ(Reds(p)[0], 0);
  EXPECT_GE(Reds(p)[2], 254);

  EXPECT_FALSE(p.Gamma(0.0f));
  EXPECT_FALSE(p.Gamma(-1.0f));
  EXPECT_FALSE(p.Gamma(std::nanf("")));
  EXPECT_FALSE(p.GammaRGB(1.0f, 0.0f, 1.0f));

  PxImage tiny = RgbRow({0, 128, 255});  // 255^(1/gamma) overflows a double
  ASSERT_TRUE(tiny.Gamma(1e-6f));
  EXPECT_EQ(Reds(tiny), (std::vector<BYTE>{0, 0, 255}));

  PxImage rgb(1, 1, 24, 0);
  rgb.SetPixelColor(0, 0, Quad(64, 64, 64));
  ASSERT_TRUE(rgb.GammaRGB(2.0f, 1.0f, 0.5f));
  const RGBQUAD c = rgb.GetPixelColor(0, 0, false);
  EXPECT_EQ(c.rgbRed, 127);
  EXPECT_EQ(c.rgbGreen, 64);
  EXPECT_EQ(c.rgbBlue, 16);  // 255 * (64 / 255)^2 = 16.06
}

TEST(ShiftRGB, ClampsPerChannel) {
  PxImage p(1, 1, 24, 0);
  p.SetPixelColor(0, 0, Quad(100, 100, 100));
  ASSERT_TRUE(p.ShiftRGB(200, -150, 5));
  EXPECT_TRUE(SameQuad(p.GetPixelColor(0, 0, false), Quad(255, 0, 105)));
  ASSERT_TRUE(p.ShiftRGB(INT_MIN, INT_MAX, 0));
  EXPECT_TRUE(SameQuad(p.GetPixelColor(0, 0, false), Quad(0, 255, 105)));

  PxImage pal(1, 1, 1, 0);
  pal.SetPaletteColor(1, 250, 10, 10, 3);
  ASSERT_TRUE(pal.ShiftRGB(10, -20, 0));
  EXPECT_TRUE(SameQuad(pal.GetPaletteColor(1), Quad(255, 0, 10, 3)));

  ExpectOnlySelectedChange(Colourful(5, 5), [](PxImage& q) { return q.ShiftRGB(3, 3, 3); });
}

TEST(GrayScale, LuminanceOfTrueColour) {
  PxImage p(4, 1, 24, 0);
  p.SetPixelColor(0, 0, Quad(255, 0, 0));
  p.SetPixelColor(1, 0, Quad(0, 255, 0));
  p.SetPixelColor(2, 0, Quad(0, 0, 255));
  p.SetPixelColor(3, 0, Quad(255, 255, 255));
  ASSERT_TRUE(p.SelectionFillRect(RECT{1, 0, 1, 0}, 4));
  ASSERT_TRUE(p.AlphaCreate());
  p.AlphaSetPixel(2, 0, 8);
  p.SetXDPI(72);
  ASSERT_TRUE(p.GrayScale());
  ASSERT_EQ(p.GetBpp(), 8u);
  EXPECT_TRUE(p.IsGrayScale());
  EXPECT_EQ(Indices(p), (std::vector<BYTE>{76, 149, 29, 255}));
  EXPECT_EQ(p.SelectionGetPixel(1, 0), 4);
  EXPECT_EQ(p.AlphaGetPixel(2, 0), 8);
  EXPECT_EQ(p.GetXDPI(), 72);
}

TEST(GrayScale, PalettePicturesTakeTheirEntriesLevels) {
  PxImage p(2, 1, 8, 0);
  p.SetPaletteColor(3, 200, 200, 200, 6);
  p.SetPixelIndex(1, 0, 3);
  p.SetTransparentIndex(3);
  ASSERT_TRUE(p.GrayScale());
  EXPECT_TRUE(p.IsGrayScale());
  EXPECT_EQ(Indices(p), (std::vector<BYTE>{0, 200}));
  EXPECT_EQ(p.GetTransparentIndex(), 200);

  for (DWORD bpp : {1u, 4u}) {
    PxImage q(3, 1, bpp, 0);
    q.SetPaletteColor(0, 0, 0, 255);  // blue: 29
    q.SetPaletteColor(1, 255, 0, 0);  // red: 76
    q.SetPixelIndex(0, 0, 1);
    q.SetPixelIndex(2, 0, 1);
    q.SetTransparentIndex(1);
    ASSERT_TRUE(q.GrayScale()) << bpp;
    ASSERT_EQ(q.GetBpp(), 8u);
    EXPECT_TRUE(q.IsGrayScale());
    EXPECT_EQ(Indices(q), (std::vector<BYTE>{76, 29, 76})) << bpp;
    EXPECT_EQ(q.GetTransparentIndex(), 76);
  }
}

TEST(GrayScale, AnAliasIsLeftUntouched) {
  PxImage owner = Colourful(3, 3);
  PxImage alias;
  alias.ShareBuffersOf(&owner);
  EXPECT_FALSE(alias.GrayScale());
  EXPECT_EQ(owner.GetBpp(), 24u);
  EXPECT_NE(std::string(alias.GetLastError()).find("GrayScale"), std::string::npos);
}

TEST(Negative, TwiceRestoresTrueColourAndTransparentColour) {
  PxImage p = Colourful(5, 3);
  p.SetTransparentColor(Quad(1, 2, 3));
  const PxImage before(p);
  ASSERT_TRUE(p.Negative());
  EXPECT_TRUE(SameQuad(p.GetPixelColor(2, 1, false), Inverted(before.GetPixelColor(2, 1, false))));
  EXPECT_TRUE(SameQuad(PxImageProbe::InfoOf(p).TransparentColor, Quad(254, 253, 252)));
  ASSERT_TRUE(p.Negative());
  EXPECT_EQ(std::memcmp(p.GetBits(0), before.GetBits(0), p.GetRowBytes() * p.GetHeight()), 0);
  EXPECT_TRUE(SameQuad(PxImageProbe::InfoOf(p).TransparentColor, Quad(1, 2, 3)));
}

TEST(Negative, SelectionAndPalettes) {
  ExpectOnlySelectedChange(Colourful(5, 5), [](PxImage& p) { return p.Negative(); });
  ExpectOnlySelectedChange(GreyPicture(5, 5), [](PxImage& p) { return p.Negative(); });

  PxImage grey = GreyPicture(2, 1);
  ASSERT_TRUE(grey.Negative());
  EXPECT_EQ(Indices(grey), (std::vector<BYTE>{245, 238}));

  PxImage pal(2, 1, 4, 0);
  pal.SetPaletteColor(1, 10, 20, 30, 5);
  pal.SetPixelIndex(0, 0, 1);
  ASSERT_TRUE(pal.SelectionCreate());  // palette pictures ignore the selection
  ASSERT_TRUE(pal.Negative());
  EXPECT_TRUE(SameQuad(pal.GetPaletteColor(1), Quad(245, 235, 225, 5)));
  EXPECT_EQ(pal.GetPixelIndex(0, 0), 1);
}

TEST(Solarize, ChannelsLuminanceAndPalettes) {
  PxImage p(2, 1, 24, 0);
  p.SetPixelColor(0, 0, Quad(200, 100, 150));
  p.SetPixelColor(1, 0, Quad(200, 100, 150));
  ASSERT_TRUE(p.SelectionFillRect(RECT{0, 0, 0, 0}, 1));
  ASSERT_TRUE(p.Solarize(120, false));
  EXPECT_TRUE(SameQuad(p.GetPixelColor(0, 0, false), Quad(55, 100, 105)));
  EXPECT_TRUE(SameQuad(p.GetPixelColor(1, 0, false), Quad(200, 100, 150)));

  PxImage linked(1, 1, 24, 0);
  linked.SetPixelColor(0, 0, Quad(200, 100, 150));  // luminance 135
  ASSERT_TRUE(linked.Solarize(135, true));
  EXPECT_TRUE(SameQuad(linked.GetPixelColor(0, 0, false), Quad(200, 100, 150)));
  ASSERT_TRUE(linked.Solarize(134, true));
  EXPECT_TRUE(SameQuad(linked.GetPixelColor(0, 0, false), Quad(55, 155, 105)));

  PxImage grey = GreyPicture(2, 1);  // levels 10 and 17
  ASSERT_TRUE(grey.Solarize(12, true));
  EXPECT_EQ(Indices(grey), (std::vector<BYTE>{10, 238}));

  PxImage pal(1, 1, 8, 0);
  pal.SetPaletteColor(0, 250, 0, 0);
  ASSERT_TRUE(pal.Solarize(128, false));
  EXPECT_TRUE(SameQuad(pal.GetPaletteColor(0), Quad(5, 0, 0)));
}

TEST(Solarize, TransparentColourRule) {
  struct Case {
    DWORD bpp;
    bool grey, selection, changes;
  };
  const Case cases[] = {
      {24, false, false, true},  {24, false, true, false}, {8, true, false, true},
      {8, true, true, false},    {8, false, false, true},  {8, false, true, true},
  };
  for (const Case& c : cases) {
    PxImage p(2, 2, c.bpp, 0);
    if (c.grey) p.SetGrayPalette();
    if (c.selection) {
      ASSERT_TRUE(p.SelectionCreate());
    }
    p.SetTransparentColor(Quad(250, 250, 250));
    ASSERT_TRUE(p.Solarize(128, false));
    EXPECT_EQ(PxImageProbe::InfoOf(p).TransparentColor.rgbRed, c.changes ? 5 : 250)
        << c.bpp << c.grey << c.selection;
  }
}

TEST(Threshold, LevelIsStrictlyBelow) {
  PxImage p = GreyPicture(2, 1);
  p.SetPixelIndex(0, 0, 129);
  p.SetPixelIndex(1, 0, 128);
  ASSERT_TRUE(p.SelectionCreate());
  p.SetType(4);
  ASSERT_TRUE(p.Threshold(128));
  ASSERT_EQ(p.GetBpp(), 1u);
  EXPECT_EQ(Indices(p), (std::vector<BYTE>{1, 0}));
  EXPECT_TRUE(SameQuad(p.GetPaletteColor(1), Quad(255, 255, 255)));
  EXPECT_EQ(p.GetType(), 0u);  // a fresh information block
  EXPECT_FALSE(p.SelectionIsValid());
  EXPECT_TRUE(p.Threshold(200));  // 1 bit already

  PxImage rgb(2, 1, 24, 0);
  rgb.SetPixelColor(0, 0, Quad(0, 255, 0));  // 149
  rgb.SetPixelColor(1, 0, Quad(255, 0, 0));  // 76
  ASSERT_TRUE(rgb.Threshold(100));
  EXPECT_EQ(Indices(rgb), (std::vector<BYTE>{1, 0}));
}

TEST(Threshold, MaskGivesALevelPerPixel) {
  PxImage p = GreyPicture(3, 1);  // 10, 17, 24
  PxImage mask = GreyPicture(3, 1);
  mask.SetPixelIndex(0, 0, 9);
  mask.SetPixelIndex(1, 0, 17);
  mask.SetPixelIndex(2, 0, 30);
  EXPECT_FALSE(p.Threshold(nullptr));
  ASSERT_TRUE(p.Threshold(&mask));
  EXPECT_EQ(Indices(p), (std::vector<BYTE>{1, 0, 0}));

  PxImage q = GreyPicture(3, 1);
  PxImage wrong = GreyPicture(3, 2);
  EXPECT_FALSE(q.Threshold(&wrong));
  EXPECT_STREQ(q.GetLastError(), "invalid ThresholdMask");
  PxImage colour(3, 1, 24, 0);
  EXPECT_FALSE(q.Threshold(&colour));
  EXPECT_EQ(q.GetBpp(), 8u);
}

TEST(Threshold, CancelledRunStillHandsOver) {
  PxImage p = GreyPicture(4, 4);
  p.SetEscape(1);
  ASSERT_TRUE(p.Threshold(BYTE{0}));
  EXPECT_EQ(p.GetBpp(), 1u);
}

TEST(Threshold2, PaintsBelowOrFromTheLevel) {
  PxImage below = RgbRow({10, 100, 200});
  ASSERT_TRUE(below.AlphaCreate());
  ASSERT_TRUE(below.Threshold2(100, false, Quad(1, 2, 3, 44), true));
  EXPECT_TRUE(SameQuad(below.GetPixelColor(0, 0, true), Quad(1, 2, 3, 44)));
  EXPECT_TRUE(SameQuad(below.GetPixelColor(1, 0, true), Quad(100, 100, 100, 255)));
  EXPECT_TRUE(SameQuad(below.GetPixelColor(2, 0, true), Quad(200, 200, 200, 255)));

  PxImage from = RgbRow({10, 100, 200});
  ASSERT_TRUE(from.AlphaCreate());
  ASSERT_TRUE(from.Threshold2(100, true, Quad(1, 2, 3, 44), false));
  EXPECT_EQ(Reds(from), (std::vector<BYTE>{10, 1, 1}));
  EXPECT_EQ(from.AlphaGetPixel(1, 0), 255);

  ExpectOnlySelectedChange(Colourful(5, 5),
                           [](PxImage& p) { return p.Threshold2(255, false, Quad(0, 0, 0), false); });
}

TEST(Mean, BoxAverageWithoutThePerPixelTest) {
  PxImage p = RgbRow({10, 20, 30, 40});
  EXPECT_FLOAT_EQ(p.Mean(), 25.0f);
  ASSERT_TRUE(p.SelectionFillRect(RECT{1, 0, 2, 0}, 1));
  p.SelectionSetPixel(2, 0, 0);  // still counted: only the box matters
  EXPECT_FLOAT_EQ(p.Mean(), 25.0f);
  ASSERT_TRUE(p.SelectionClear(0));
  EXPECT_EQ(p.Mean(), 0.0f);
  EXPECT_EQ(PxImage().Mean(), 0.0f);

  PxImage pal(2, 1, 4, 0);
  pal.SetPaletteColor(1, 255, 255, 255);
  pal.SetPixelIndex(1, 0, 1);
  EXPECT_FLOAT_EQ(pal.Mean(), 127.5f);
}
