#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "imagelib/core/pximage.h"
#include "imagelib/core/pximage_probe.h"
#include "pixel_lists.h"

namespace {

struct Triple {
  int first, second, third;
};

Triple Of(RGBQUAD c) { return Triple{c.rgbRed, c.rgbGreen, c.rgbBlue}; }
bool operator==(Triple a, Triple b) {
  return a.first == b.first && a.second == b.second && a.third == b.third;
}
std::ostream& operator<<(std::ostream& o, Triple t) {
  return o << "(" << t.first << ", " << t.second << ", " << t.third << ")";
}

std::vector<BYTE> AllBytes(const PxImage& p) {
  return PixelList(p, [&](LONG x, LONG y) {
    const RGBQUAD c = p.GetPixelColor(x, y);
    return BYTE(c.rgbRed ^ (c.rgbGreen << 1) ^ (c.rgbBlue << 2));
  });
}

TEST(ColourSpaceTest, ReferenceColoursConvertAsGiven) {
  struct Case {
    const char* name;
    RGBQUAD (*convert)(RGBQUAD);
    RGBQUAD in;
    Triple out;
  } cases[] = {
      {"HSL white", PxImage::RGBtoHSL, Quad(255, 255, 255), {170, 0, 255}},
      {"HSL black", PxImage::RGBtoHSL, Quad(0, 0, 0), {170, 0, 0}},
      {"HSL red", PxImage::RGBtoHSL, Quad(255, 0, 0), {0, 255, 128}},
      {"HSL green", PxImage::RGBtoHSL, Quad(0, 255, 0), {85, 255, 128}},
      {"HSL blue", PxImage::RGBtoHSL, Quad(0, 0, 255), {170, 255, 128}},
      {"HSL orange", PxImage::RGBtoHSL, Quad(200, 100, 50), {14, 153, 125}},
      {"YUV black", PxImage::RGBtoYUV, Quad(0, 0, 0), {0, 128, 128}},
      {"YUV white", PxImage::RGBtoYUV, Quad(255, 255, 255), {255, 128, 128}},
      {"YUV red", PxImage::RGBtoYUV, Quad(255, 0, 0), {76, 85, 255}},
      {"YUV back to white", PxImage::YUVtoRGB, Quad(255, 128, 128), {255, 255, 255}},
      {"YIQ black", PxImage::RGBtoYIQ, Quad(0, 0, 0), {0, 128, 128}},
      {"XYZ white", PxImage::RGBtoXYZ, Quad(255, 255, 255), {242, 255, 255}},
      {"HSL grey back", PxImage::HSLtoRGB, Quad(170, 0, 128), {128, 128, 128}},
      // Single precision: m2 = l + s - l * s falls just short of 1.
      {"HSL red back", PxImage::HSLtoRGB, Quad(0, 255, 128), {254, 1, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(Of(c.convert(c.in)), c.out) << c.name;
  EXPECT_EQ(Of(PxImage::HSLtoRGB(COLORREF(0x00800000 | 255 << 8))), Of(PxImage::HSLtoRGB(Quad(0, 255, 128))));
}

// The formulas truncate both ways, so a round trip loses a few levels; the
// bounds are what they lose at most over the mid-range colours.
TEST(ColourSpaceTest, RoundTripsStayCloseOnMidRangeColours) {
  struct Space {
    const char* name;
    RGBQUAD (*to)(RGBQUAD);
    RGBQUAD (*back)(RGBQUAD);
    int bound;
  } spaces[] = {{"HSL", PxImage::RGBtoHSL, PxImage::HSLtoRGB, 6},
                {"YUV", PxImage::RGBtoYUV, PxImage::YUVtoRGB, 2},
                {"YIQ", PxImage::RGBtoYIQ, PxImage::YIQtoRGB, 3},
                {"XYZ", PxImage::RGBtoXYZ, PxImage::XYZtoRGB, 4}};
  for (const Space& s : spaces) {
    int worst = 0;
    for (int r = 64; r < 192; r += 3)
      for (int g = 64; g < 192; g += 3)
        for (int b = 64; b < 192; b += 3) {
          const RGBQUAD back = s.back(s.to(Quad(BYTE(r), BYTE(g), BYTE(b))));
          worst = std::max({worst, std::abs(back.rgbRed - r), std::abs(back.rgbGreen - g),
                            std::abs(back.rgbBlue - b)});
        }
    EXPECT_LE(worst, s.bound) << s.name;
  }
  // Greys go through HSL and YUV exactly.
  for (int v = 0; v < 256; ++v) {
    EXPECT_EQ(Of(PxImage::HSLtoRGB(PxImage::RGBtoHSL(Quad(BYTE(v), BYTE(v), BYTE(v))))), (Triple{v, v, v}));
    EXPECT_EQ(Of(PxImage::YUVtoRGB(PxImage::RGBtoYUV(Quad(BYTE(v), BYTE(v), BYTE(v))))), (Triple{v, v, v}));
  }
}

TEST(ColourSpaceTest, HueToRgbFollowsItsFourPieces) {
  EXPECT_FLOAT_EQ(PxImage::HueToRGB(0.2f, 0.8f, 30.0f), 0.5f);
  EXPECT_FLOAT_EQ(PxImage::HueToRGB(0.2f, 0.8f, 120.0f), 0.8f);
  EXPECT_FLOAT_EQ(PxImage::HueToRGB(0.2f, 0.8f, 210.0f), 0.5f);
  EXPECT_FLOAT_EQ(PxImage::HueToRGB(0.2f, 0.8f, 300.0f), 0.2f);
  EXPECT_FLOAT_EQ(PxImage::HueToRGB(0.2f, 0.8f, 390.0f), 0.5f);  // one turn too far
  EXPECT_FLOAT_EQ(PxImage::HueToRGB(0.2f, 0.8f, -330.0f), 0.5f);
}

TEST(ColourSpaceTest, ConvertColorSpaceConvertsEveryPixelAndRefusesUnknownSpaces) {
  PxImage p = Colourful(5, 4);
  PxImage yuv(p);
  ASSERT_TRUE(yuv.ConvertColorSpace(2, 0));
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 5; ++x)
      EXPECT_EQ(Of(yuv.GetPixelColor(x, y)), Of(PxImage::RGBtoYUV(p.GetPixelColor(x, y))));
  // From one space to another goes through RGB.
  PxImage hsl(yuv);
  ASSERT_TRUE(hsl.ConvertColorSpace(1, 2));
  EXPECT_EQ(Of(hsl.GetPixelColor(2, 3)),
            Of(PxImage::RGBtoHSL(PxImage::YUVtoRGB(yuv.GetPixelColor(2, 3)))));

  const std::vector<BYTE> before = AllBytes(p);
  EXPECT_TRUE(p.ConvertColorSpace(3, 3));
  EXPECT_FALSE(p.ConvertColorSpace(1, 5));
  EXPECT_STREQ(p.GetLastError(), "ConvertColorSpace: unknown source colorspace");
  EXPECT_FALSE(p.ConvertColorSpace(-1, 0));
  EXPECT_STREQ(p.GetLastError(), "ConvertColorSpace: unknown destination colorspace");
  EXPECT_EQ(AllBytes(p), before);
  EXPECT_FALSE(PxImage().ConvertColorSpace(1, 0));
}

TEST(ColourSpaceTest, ACancelledConversionLeavesThePictureAsItWas) {
  PxImage p = Colourful(6, 6);
  const std::vector<BYTE> before = AllBytes(p);
  p.SetEscape(1);
  EXPECT_TRUE(p.ConvertColorSpace(4, 0));
  EXPECT_TRUE(p.Saturate(50, 1));
  EXPECT_TRUE(p.Colorize(30, 200, 0.5f));
  EXPECT_EQ(AllBytes(p), before);
}

TEST(ColourSpaceTest, SaturateMovesTheChromaThroughItsTable) {
  PxImage p = Colourful(5, 4);
  PxImage grey(p);
  ASSERT_TRUE(grey.Saturate(-100, 2));  // every U and V becomes 128
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 5; ++x) {
      const BYTE luma = PxImage::RGBtoYUV(p.GetPixelColor(x, y)).rgbRed;
      EXPECT_EQ(Of(grey.GetPixelColor(x, y)), (Triple{luma, luma, luma}));
    }
  PxImage same(p);
  ASSERT_TRUE(same.Saturate(0, 2));  // the identity table: only the conversion's own loss
  EXPECT_EQ(Of(same.GetPixelColor(1, 1)),
            Of(PxImage::YUVtoRGB(PxImage::RGBtoYUV(p.GetPixelColor(1, 1)))));
  PxImage hsl(p);
  ASSERT_TRUE(hsl.Saturate(-255, 1));  // saturation 0: grey at the HSL lightness
  const RGBQUAD c = hsl.GetPixelColor(3, 2);
  EXPECT_TRUE(c.rgbRed == c.rgbGreen && c.rgbGreen == c.rgbBlue);

  EXPECT_FALSE(p.Saturate(10, 3));
  EXPECT_STREQ(p.GetLastError(), "Saturate: wrong colorspace");
  PxImageProbe empty(4, 4, 24, 0);
  empty.MakeSelection(0);  // a plane with nothing selected: an empty box
  empty.SelectionRebuildBox();
  EXPECT_FALSE(empty.Saturate(10, 1));
}

TEST(ColourSpaceTest, ColorizeBlendsOrReplacesHueAndSaturation) {
  PxImage p = Colourful(5, 4);
  PxImage none(p);
  ASSERT_TRUE(none.Colorize(40, 200, 0.0f));
  EXPECT_EQ(AllBytes(none), AllBytes(p));

  PxImage full(p);
  ASSERT_TRUE(full.Colorize(40, 200, 1.0f));
  RGBQUAD h = PxImage::RGBtoHSL(p.GetPixelColor(2, 1));
  h.rgbRed = 40;
  h.rgbGreen = 200;
  EXPECT_EQ(Of(full.GetPixelColor(2, 1)), Of(PxImage::HSLtoRGB(h)));

  // A palette picture changes through its palette, blended in floating point.
  PxImage pal(4, 1, 8, 0);
  pal.SetPaletteColor(0, Quad(10, 20, 30));
  pal.SetPaletteColor(1, Quad(200, 150, 100));
  PxImage palNone(pal);
  ASSERT_TRUE(palNone.Colorize(90, 120, 0.0f));
  EXPECT_EQ(Of(palNone.GetPaletteColor(1)), (Triple{200, 150, 100}));
  ASSERT_TRUE(pal.Colorize(90, 120, 0.5f));
  const BYTE lum = BYTE((117 * 100 + 601 * 150 + 306 * 200) >> 10);
  const RGBQUAD t = PxImage::HSLtoRGB(Quad(90, 120, lum));
  EXPECT_EQ(Of(pal.GetPaletteColor(1)),
            (Triple{int(t.rgbRed * 0.5 + 200 * 0.5), int(t.rgbGreen * 0.5 + 150 * 0.5),
                    int(t.rgbBlue * 0.5 + 100 * 0.5)}));
}

TEST(ColourSpaceTest, SaturateAndColorizeKeepPixelsOutsideTheSelection) {
  for (int member = 0; member < 2; ++member) {
    PxImage p = Colourful(5, 5);
    ASSERT_TRUE(p.SelectionFillRect(RECT{1, 2, 2, 1}, 255));
    const PxImage before(p);
    ASSERT_TRUE(member == 0 ? p.Saturate(80, 1) : p.Colorize(10, 250, 0.7f));
    for (LONG y = 0; y < 5; ++y)
      for (LONG x = 0; x < 5; ++x) {
        const bool selected = x >= 1 && x <= 2 && y >= 1 && y <= 2;
        if (!selected) {
          EXPECT_EQ(Of(p.GetPixelColor(x, y)), Of(before.GetPixelColor(x, y))) << member << " " << x << "," << y;
        }
      }
    EXPECT_FALSE(Of(p.GetPixelColor(2, 2)) == Of(before.GetPixelColor(2, 2))) << member;
  }
}

TEST(ColourSpaceTest, HuePaletteSpreadsHuesOverTheEntries) {
  PxImage p(2, 2, 4, 0);
  p.HuePalette(1.0f);
  for (BYTE j = 0; j < 16; ++j)
    EXPECT_EQ(Of(p.GetPaletteColor(j)), Of(PxImage::HSLtoRGB(Quad(BYTE(j * 17), 240, 120)))) << int(j);
  PxImage rgb(2, 2, 24, 0);
  rgb.HuePalette(1.0f);  // nothing to do, nothing to break
  PxImage().HuePalette(2.0f);
}

}  // namespace
