#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "imagelib/core/pximage.h"
#include "imagelib/core/pximage_probe.h"
#include "pixel_lists.h"
#include "imagelib/regions/pxarea.h"

namespace {

// A true-colour picture with the grey level levels[y][x] in every channel.
PxImage GreyRgb(const std::vector<std::vector<BYTE>>& levels) {
  const DWORD h = DWORD(levels.size()), w = DWORD(levels[0].size());
  PxImage p(w, h, 24, 0);
  for (DWORD y = 0; y < h; ++y)
    for (DWORD x = 0; x < w; ++x)
      p.SetPixelColor(LONG(x), LONG(y), Quad(levels[y][x], levels[y][x], levels[y][x]));
  return p;
}

// A grey ramp palette (g, g, g) whose entries lo..hi are all `to`.
std::array<RGBQUAD, 256> RampWithHole(int lo, int hi, BYTE to) {
  std::array<RGBQUAD, 256> pal{};
  for (int g = 0; g < 256; ++g) {
    const BYTE v = g >= lo && g <= hi ? to : BYTE(g);
    pal[size_t(g)] = Quad(v, v, v);
  }
  return pal;
}

// A smooth colour picture, for runs that only check overall behaviour.
PxImage Gradient(DWORD w, DWORD h) {
  PxImage p(w, h, 24, 0);
  for (DWORD y = 0; y < h; ++y)
    for (DWORD x = 0; x < w; ++x)
      p.SetPixelColor(LONG(x), LONG(y),
                      Quad(BYTE(x * 255 / w), BYTE(y * 255 / h), BYTE((x + y) * 127 / (w + h))));
  return p;
}

double WhiteShare(const PxImage& p) {
  size_t white = 0;
  for (BYTE i : Indices(p)) white += i;
  return double(white) / (double(p.GetWidth()) * p.GetHeight());
}

}  // namespace

TEST(DecreaseBpp, EarlyReturnsLeaveThePicture) {
  PxImage p(4, 2, 8, 0);
  p.SetStandardPalette();
  p.SetPixelIndex(1, 1, 200);
  const std::array<RGBQUAD, 256> other = RampWithHole(0, -1, 0);

  EXPECT_FALSE(PxImage().DecreaseBpp(8, true));
  EXPECT_TRUE(p.DecreaseBpp(8, true, other, 0));  // same depth, no count: nothing applied
  PxImage standard(1, 1, 8, 0);
  standard.SetStandardPalette();
  EXPECT_TRUE(SameQuad(p.GetPaletteColor(200), standard.GetPaletteColor(200)));
  EXPECT_EQ(p.GetPixelIndex(1, 1), 200);
  EXPECT_FALSE(p.IsGrayScale());

  p.SetClrImportant(3);
  EXPECT_TRUE(p.DecreaseBpp(8, true, other, 4));  // important 3 < 4: nothing
  EXPECT_FALSE(p.IsGrayScale());
  EXPECT_EQ(p.GetClrImportant(), 3u);

  EXPECT_FALSE(p.DecreaseBpp(24, false));
  EXPECT_STREQ(p.GetLastError(), "DecreaseBpp: target BPP greater than source BPP");
}

TEST(DecreaseBpp, SameDepthWithACountRemapsOntoTheFirstEntries) {
  for (DWORD important : {0u, 10u}) {
    PxImage p(3, 1, 8, 0);
    p.SetPaletteColor(0, 250, 250, 250);
    p.SetPaletteColor(1, 120, 120, 120);
    p.SetPaletteColor(2, 5, 5, 5);
    p.SetPixelIndex(0, 0, 0);
    p.SetPixelIndex(1, 0, 1);
    p.SetPixelIndex(2, 0, 2);
    p.SetClrImportant(important);
    // Entries 0..3 of a grey ramp with an exact match at 200 beyond the count.
    std::array<RGBQUAD, 256> pal{};
    pal[0] = Quad(0, 0, 0);
    pal[1] = Quad(100, 100, 100);
    pal[2] = Quad(200, 200, 200);
    pal[3] = Quad(255, 255, 255);
    pal[4] = Quad(120, 120, 120);
    ASSERT_TRUE(p.DecreaseBpp(8, false, pal, 4)) << important;
    EXPECT_EQ(Indices(p), (std::vector<BYTE>{3, 1, 0})) << important;
    EXPECT_EQ(p.GetClrImportant(), 4u);
    EXPECT_TRUE(SameQuad(p.GetPaletteColor(4), Quad(0, 0, 0)));  // later entries stay black
  }
}

TEST(DecreaseBpp, ExactColoursAreNotDithered) {
  std::array<RGBQUAD, 256> pal{};
  pal[0] = Quad(10, 20, 30);
  pal[1] = Quad(200, 100, 0);
  pal[2] = Quad(10, 20, 30);  // equal to entry 0: the first wins
  pal[3] = Quad(0, 0, 255);
  PxImage p(5, 3, 24, 0);
  const RGBQUAD colours[] = {pal[0], pal[1], pal[3]};
  for (LONG y = 0; y < 3; ++y)
    for (LONG x = 0; x < 5; ++x) p.SetPixelColor(x, y, colours[(x + y) % 3]);
  ASSERT_TRUE(p.DecreaseBpp(8, true, pal, 4));
  const BYTE expected[] = {0, 1, 3};
  for (LONG y = 0; y < 3; ++y)
    for (LONG x = 0; x < 5; ++x) EXPECT_EQ(p.GetPixelIndex(x, y), expected[(x + y) % 3]);
}

TEST(DecreaseBpp, DiffusionSharesAreSevenTwoFourOne) {
  // The pixel at (1, 0) falls into a hole of the grey ramp and maps onto the
  // grey `to`; every other pixel is exact, so the neighbours show the shares
  // they received.
  struct Case {
    BYTE level;
    int holeFrom, holeTo;        // palette entries that hold the grey `to`
    BYTE to;
    std::vector<BYTE> expected;  // indices, rows from 0, columns from 0
  };
  const Case cases[] = {
      // +4*7/16 = 1, +4*2/16 = 0, +4*4/16 = 1, +4/16 = 0
      {100, 97, 104, 96, {50, 96, 51, 50, 51, 50}},
      // -1, 0, -1, 0: truncation toward zero; the first (96, 96, 96) is entry 88
      {92, 88, 95, 96, {50, 88, 49, 50, 49, 50}},
      // +32: 14, 4, 8, 2 (not the 14, 6, 10, 2 of Floyd-Steinberg)
      {200, 169, 232, 168, {50, 168, 64, 54, 58, 52}},
  };
  for (const Case& c : cases) {
    PxImage p = GreyRgb({{50, c.level, 50}, {50, 50, 50}});
    const std::array<RGBQUAD, 256> pal = RampWithHole(c.holeFrom, c.holeTo, c.to);
    ASSERT_TRUE(p.DecreaseBpp(8, true, pal, 256));
    EXPECT_EQ(Indices(p), c.expected) << int(c.level);
  }
}

TEST(DecreaseBpp, WithoutDiffusionEveryPixelIsItsNearestEntry) {
  PxImage p = GreyRgb({{50, 100, 50}, {50, 50, 50}});
  const std::array<RGBQUAD, 256> pal = RampWithHole(97, 104, 96);
  ASSERT_TRUE(p.DecreaseBpp(8, false, pal, 0));
  EXPECT_EQ(Indices(p), (std::vector<BYTE>{50, 96, 50, 50, 50, 50}));
}

TEST(DecreaseBpp, NearestEntriesAgreeWithTheNearestIndexSearch) {
  // Random palettes with repeated colours and greens, random counts and colours:
  // the mapping must pick what GetNearestIndex picks, ties included.
  std::mt19937 rng(20240611);
  auto byte = [&](int levels) { return BYTE(std::uniform_int_distribution<int>(0, levels - 1)(rng) * (255 / (levels - 1))); };
  for (int round = 0; round < 40; ++round) {
    const int levels = round % 2 ? 4 : 256;  // coarse levels give many equal distances
    std::array<RGBQUAD, 256> pal{};
    for (RGBQUAD& e : pal) e = Quad(byte(levels), byte(levels), byte(levels));
    const DWORD n = DWORD(std::uniform_int_distribution<int>(1, 256)(rng));
    PxImage reference(1, 1, 8, 0);
    reference.SetPalette(pal.data(), 256);
    reference.SetClrImportant(n);
    PxImage p(64, 8, 24, 0);
    for (LONG y = 0; y < 8; ++y)
      for (LONG x = 0; x < 64; ++x) p.SetPixelColor(x, y, Quad(byte(levels + 1), byte(levels + 1), byte(levels + 1)));
    const PxImage source(p);
    ASSERT_TRUE(p.DecreaseBpp(8, false, pal, n));
    for (LONG y = 0; y < 8; ++y)
      for (LONG x = 0; x < 64; ++x)
        ASSERT_EQ(p.GetPixelIndex(x, y), reference.GetNearestIndex(source.GetPixelColor(x, y)))
            << round << " " << x << "," << y;
  }
}

TEST(DecreaseBpp, LargePicturesMapEveryRowAsOnePassWould) {
  // Pictures large enough to be cut into bands of rows: true colour and
  // palette sources, 8- and 4-bit targets.
  std::mt19937 rng(77);
  auto byte = [&] { return BYTE(std::uniform_int_distribution<int>(0, 255)(rng)); };
  std::array<RGBQUAD, 256> pal{};
  for (RGBQUAD& e : pal) e = Quad(byte(), byte(), byte());
  struct Case {
    DWORD sourceBpp, targetBpp, important;
  } cases[] = {{24, 8, 40}, {24, 4, 0}, {8, 4, 0}, {8, 8, 9}};
  for (const Case& c : cases) {
    PxImage p(640, 210, c.sourceBpp, 0);
    if (c.sourceBpp == 8) {
      std::array<RGBQUAD, 256> own{};
      for (RGBQUAD& e : own) e = Quad(byte(), byte(), byte());
      p.SetPalette(own.data(), 256);
      for (LONG y = 0; y < 210; ++y)
        for (LONG x = 0; x < 640; ++x) p.SetPixelIndex(x, y, byte());
    } else {
      for (LONG y = 0; y < 210; ++y)
        for (LONG x = 0; x < 640; ++x) p.SetPixelColor(x, y, Quad(byte(), byte(), byte()));
    }
    const PxImage source(p);
    ASSERT_TRUE(p.DecreaseBpp(c.targetBpp, false, pal, c.important)) << c.sourceBpp;
    ASSERT_EQ(p.GetBpp(), c.targetBpp);
    PxImage reference(1, 1, 8, 0);
    reference.SetPalette(p.GetPalette(), p.GetNumColors());
    reference.SetClrImportant(c.important ? c.important : p.GetNumColors());
    for (LONG y = 0; y < 210; ++y)
      for (LONG x = 0; x < 640; ++x)
        ASSERT_EQ(p.GetPixelIndex(x, y), reference.GetNearestIndex(source.GetPixelColor(x, y)))
            << c.sourceBpp << " to " << c.targetBpp << " at " << x << "," << y;
  }
}

TEST(DecreaseBpp, StandardPalettes) {
  PxImage p = Gradient(9, 5);
  ASSERT_TRUE(p.DecreaseBpp(4, false));
  ASSERT_EQ(p.GetBpp(), 4u);
  PxImage standard(1, 1, 4, 0);
  standard.SetStandardPalette();
  for (BYTE i = 0; i < 16; ++i) EXPECT_TRUE(SameQuad(p.GetPaletteColor(i), standard.GetPaletteColor(i)));

  PxImage q = Gradient(9, 5);
  ASSERT_TRUE(q.DecreaseBpp(1, true));
  EXPECT_EQ(q.GetBpp(), 1u);
  EXPECT_TRUE(SameQuad(q.GetPaletteColor(1), Quad(255, 255, 255)));
}

TEST(DecreaseBpp, PaletteShorterThanTheDepthIsNeverReadPast) {
  // Three entries for an 8-bit picture: the rest of the palette stays black.
  const std::vector<RGBQUAD> pal = {Quad(255, 0, 0), Quad(0, 255, 0), Quad(0, 0, 255)};
  PxImage p(2, 1, 24, 0);
  p.SetPixelColor(0, 0, Quad(250, 10, 10));
  p.SetPixelColor(1, 0, Quad(5, 5, 5));
  ASSERT_TRUE(p.DecreaseBpp(8, false, pal, 0));
  EXPECT_EQ(p.GetPixelIndex(0, 0), 0);
  EXPECT_EQ(p.GetPixelIndex(1, 0), 3);  // black, the first entry past the given ones
  EXPECT_TRUE(SameQuad(p.GetPaletteColor(2), Quad(0, 0, 255)));
}

TEST(DecreaseBpp, CarriesPlanesAndInfoButNotTheUsedCountOrRegions) {
  PxImage p = Gradient(6, 4);
  ASSERT_TRUE(p.SelectionFillRect(RECT{1, 1, 2, 2}, 5));
  ASSERT_TRUE(p.AlphaCreate());
  p.AlphaSetPixel(3, 3, 9);
  p.SetXDPI(300);
  p.SetTransparentColor(Quad(1, 2, 3));
  p.SetPaletteUsedClrCount(7);
  PxArea** areas = new PxArea*[1]{new PxArea};
  p.SetAreaList(areas, 1);

  ASSERT_TRUE(p.DecreaseBpp(8, true, {}, 0));
  EXPECT_EQ(p.GetBpp(), 8u);
  EXPECT_EQ(p.SelectionGetPixel(2, 2), 5);
  EXPECT_EQ(p.AlphaGetPixel(3, 3), 9);
  EXPECT_EQ(p.GetXDPI(), 300);
  EXPECT_EQ(PxImageProbe::InfoOf(p).TransparentColor.rgbGreen, 2);
  BITMAPINFOHEADER h;
  std::memcpy(&h, p.GetDIB(), sizeof h);
  EXPECT_EQ(h.biXPelsPerMeter, 11811);  // the resolution survives in the block's header
  EXPECT_EQ(p.GetPaletteUsedClrCount(), 7u);
  PxArea** list = nullptr;
  EXPECT_EQ(p.GetAreaList(list), 0);
}

TEST(DecreaseBpp, EscapeStopsAtARowAndStillHandsOver) {
  PxImage p = Gradient(8, 8);
  p.SetEscape(1);
  ASSERT_TRUE(p.DecreaseBpp(8, true, {}, 0));
  EXPECT_EQ(p.GetBpp(), 8u);
}

TEST(DecreaseBpp, RoundTripThroughTrueColourIsExact) {
  PxImage p(7, 5, 8, 0);
  for (int i = 0; i < 256; ++i)  // distinct colours
    p.SetPaletteColor(BYTE(i), BYTE(i), BYTE(255 - i), BYTE(i * 7));
  for (LONG y = 0; y < 5; ++y)
    for (LONG x = 0; x < 7; ++x) p.SetPixelIndex(x, y, BYTE(x * 37 + y * 11));
  const std::vector<BYTE> before = Indices(p);
  std::array<RGBQUAD, 256> pal;
  std::memcpy(pal.data(), p.GetPalette(), sizeof pal);

  ASSERT_TRUE(p.IncreaseBpp(24));
  ASSERT_EQ(p.GetBpp(), 24u);
  ASSERT_TRUE(p.DecreaseBpp(8, true, pal, 256));
  EXPECT_EQ(Indices(p), before);
}

TEST(DecreaseBpp, PalettePictureSnapsPassedOnColoursToItsOwnPalette) {
  // An 8-bit source with only black and white: a diffused share must snap the
  // neighbour to one of them before it is mapped.
  PxImage p(3, 1, 8, 0);
  p.SetPaletteColor(0, 0, 0, 0);
  p.SetPaletteColor(1, 255, 255, 255);
  p.SetClrImportant(2);
  p.SetPixelIndex(0, 0, 1);
  p.SetPixelIndex(1, 0, 0);
  p.SetPixelIndex(2, 0, 0);
  std::array<RGBQUAD, 256> target{};
  target[0] = Quad(0, 0, 0);
  target[1] = Quad(100, 100, 100);
  // 255 -> 100: error 155 passes 67 to (1, 0), which snaps back to black (0).
  ASSERT_TRUE(p.DecreaseBpp(8, true, target, 2));
  EXPECT_EQ(Indices(p), (std::vector<BYTE>{1, 0, 0}));
}

TEST(DecreaseBpp, AnAliasIsRefusedWithAText) {
  PxImage owner = Gradient(4, 4);
  PxImage alias;
  alias.ShareBuffersOf(&owner);
  EXPECT_FALSE(alias.DecreaseBpp(8, true, {}, 0));
  EXPECT_NE(std::string(alias.GetLastError()).find("shares the buffers"), std::string::npos);
  EXPECT_EQ(owner.GetBpp(), 24u);
}

TEST(IncreaseBpp, RefusalsAndSameDepth) {
  PxImage rgb(2, 2, 24, 0);
  rgb.SetLastError("before");
  EXPECT_FALSE(rgb.IncreaseBpp(8));
  EXPECT_STREQ(rgb.GetLastError(), "before");
  EXPECT_TRUE(rgb.IncreaseBpp(24));
  PxImage p(2, 2, 4, 0);
  EXPECT_FALSE(p.IncreaseBpp(16));
  EXPECT_FALSE(p.IncreaseBpp(1));
  EXPECT_FALSE(PxImage().IncreaseBpp(24));
}

TEST(IncreaseBpp, KeepsIndicesAndPalette) {
  for (DWORD from : {1u, 4u}) {
    PxImage p(5, 3, from, 0);
    p.SetStandardPalette();
    for (LONG y = 0; y < 3; ++y)
      for (LONG x = 0; x < 5; ++x) p.SetPixelIndex(x, y, BYTE((x + 2 * y) % (from == 1 ? 2 : 16)));
    const std::vector<BYTE> before = Indices(p);
    const RGBQUAD last = p.GetPaletteColor(BYTE(p.GetNumColors() - 1));
    ASSERT_TRUE(p.IncreaseBpp(8)) << from;
    EXPECT_EQ(p.GetBpp(), 8u);
    EXPECT_EQ(Indices(p), before);
    EXPECT_TRUE(SameQuad(p.GetPaletteColor(BYTE(from == 1 ? 1 : 15)), last));
    EXPECT_TRUE(SameQuad(p.GetPaletteColor(200), Quad(0, 0, 0)));
  }
}

TEST(IncreaseBpp, TrueColourKeepsTransparencyAndTurnsPaletteAlphaIntoAPlane) {
  PxImage p(3, 1, 8, 0);
  p.SetPaletteColor(5, 1, 2, 3, 40);
  p.SetPaletteColor(6, 9, 8, 7, 200);
  p.SetPixelIndex(0, 0, 5);
  p.SetPixelIndex(1, 0, 6);
  p.SetTransparentIndex(5);
  ASSERT_TRUE(p.IncreaseBpp(24));
  ASSERT_EQ(p.GetBpp(), 24u);
  EXPECT_EQ(p.GetTransparentIndex(), 5);
  const RGBQUAD t = PxImageProbe::InfoOf(p).TransparentColor;
  EXPECT_EQ(t.rgbRed, 1);
  EXPECT_EQ(t.rgbGreen, 2);
  EXPECT_EQ(t.rgbBlue, 3);
  ASSERT_TRUE(p.AlphaIsValid());
  EXPECT_EQ(p.AlphaGetPixel(0, 0), 40);
  EXPECT_EQ(p.AlphaGetPixel(1, 0), 200);
  EXPECT_EQ(p.AlphaGetPixel(2, 0), 0);
  EXPECT_EQ(p.GetPixelColor(1, 0, false).rgbRed, 9);
}

// Every pixel of the true-colour result is the colour the palette picture
// gave at that place, and the alpha plane it gets holds the alpha it gave.
TEST(IncreaseBpp, TrueColourFromEightBitsIsThePixelColourEverywhere) {
  struct Case {
    const char* what;
    bool plane;
    bool paletteAlpha;
  } cases[] = {{"opaque", false, false},
               {"alpha plane", true, false},
               {"palette alpha", false, true},
               {"the plane wins over palette alpha", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LONG w = 13, h = 7;  // rows padded to four bytes
    PxImage p(DWORD(w), DWORD(h), 8, 0);
    for (int i = 0; i < 256; ++i)
      p.SetPaletteColor(BYTE(i), BYTE(i * 3), BYTE(255 - i), BYTE(i * 7), BYTE(c.paletteAlpha ? i : 0));
    if (c.plane) {
      ASSERT_TRUE(p.AlphaCreate());
    }
    for (LONG y = 0; y < h; ++y)
      for (LONG x = 0; x < w; ++x) {
        p.SetPixelIndex(x, y, BYTE(x * 29 + y * 53));
        p.AlphaSetPixel(x, y, BYTE(x * y * 5 + 1));
      }
    std::vector<RGBQUAD> want;
    for (LONG y = 0; y < h; ++y)
      for (LONG x = 0; x < w; ++x) want.push_back(p.GetPixelColor(x, y, true));

    ASSERT_TRUE(p.IncreaseBpp(24));
    ASSERT_EQ(p.GetBpp(), 24u);
    ASSERT_EQ(p.AlphaIsValid(), c.plane || c.paletteAlpha);
    for (LONG y = 0; y < h; ++y) {
      for (LONG x = 0; x < w; ++x) {
        const RGBQUAD got = p.GetPixelColor(x, y, false);
        const RGBQUAD& e = want[size_t(y * w + x)];
        ASSERT_TRUE(got.rgbBlue == e.rgbBlue && got.rgbGreen == e.rgbGreen && got.rgbRed == e.rgbRed) << x << "," << y;
        if (p.AlphaIsValid()) {
          ASSERT_EQ(p.AlphaGetPixel(x, y), e.rgbReserved) << x << "," << y;
        }
      }
      const BYTE* row = p.GetBits(DWORD(y));
      for (DWORD pad = 3 * DWORD(w); pad < p.GetRowBytes(); ++pad) ASSERT_EQ(row[pad], 0) << "row " << y;
    }
  }
}

TEST(Dither, FloydSteinbergOnUniformGrey) {
  PxImage p = GreyRgb({{128, 128, 128}});
  ASSERT_TRUE(p.Dither(0));
  ASSERT_EQ(p.GetBpp(), 1u);
  // 128 is not above 128: black, passing 128 * 7 / 16 = 56 to the right.
  EXPECT_EQ(Indices(p), (std::vector<BYTE>{0, 1, 0}));
  EXPECT_TRUE(SameQuad(p.GetPaletteColor(0), Quad(0, 0, 0)));
  EXPECT_TRUE(SameQuad(p.GetPaletteColor(1), Quad(255, 255, 255)));
  EXPECT_TRUE(p.Dither(0));  // already 1 bit
}

TEST(Dither, OrderedMatrix) {
  PxImage full = GreyRgb({{255, 255, 255, 255}, {255, 255, 255, 255}});
  ASSERT_TRUE(full.Dither(1));
  EXPECT_EQ(Indices(full), std::vector<BYTE>(8, 1));
  PxImage dark = GreyRgb({{0, 0, 0, 0}});
  ASSERT_TRUE(dark.Dither(1));
  EXPECT_EQ(Indices(dark), std::vector<BYTE>(4, 0));
  // 128: t = 8, white where the matrix entry is below 8.
  PxImage mid = GreyRgb(std::vector<std::vector<BYTE>>(4, std::vector<BYTE>(4, 128)));
  ASSERT_TRUE(mid.Dither(1));
  EXPECT_EQ(Indices(mid), (std::vector<BYTE>{1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 1, 0, 1}));
}

TEST(Dither, BayerThresholds) {
  const BYTE rows[4][4] = {
      {0, 192, 48, 240}, {128, 64, 176, 112}, {32, 224, 16, 208}, {160, 96, 144, 80}};
  std::vector<std::vector<BYTE>> at(4, std::vector<BYTE>(4)), above(4, std::vector<BYTE>(4));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      at[size_t(y)][size_t(x)] = rows[y][x];
      above[size_t(y)][size_t(x)] = BYTE(rows[y][x] + 1);
    }
  PxImage equal = GreyRgb(at), greater = GreyRgb(above);
  ASSERT_TRUE(equal.Dither(7));
  ASSERT_TRUE(greater.Dither(7));
  EXPECT_EQ(Indices(equal), std::vector<BYTE>(16, 0));
  EXPECT_EQ(Indices(greater), std::vector<BYTE>(16, 1));
}

TEST(Dither, EveryDiffusionMethodKeepsTheMeanLevel) {
  for (LONG method : {0, 2, 3, 4, 5, 6, 9}) {
    for (BYTE level : {BYTE(64), BYTE(192)}) {
      PxImage p = GreyRgb(std::vector<std::vector<BYTE>>(40, std::vector<BYTE>(40, level)));
      ASSERT_TRUE(p.Dither(method));
      ASSERT_EQ(p.GetBpp(), 1u);
      EXPECT_NEAR(WhiteShare(p), level / 255.0, 0.06) << method << " " << int(level);
    }
  }
}

TEST(Dither, PalettePictureIsGreyedFirst) {
  PxImage p(2, 1, 8, 0);
  p.SetPaletteColor(3, 255, 255, 255);  // white: luminance 255
  p.SetPixelIndex(0, 0, 3);
  p.SetTransparentIndex(3);
  ASSERT_TRUE(p.SelectionFillRect(RECT{1, 0, 1, 0}, 1));
  ASSERT_TRUE(p.Dither(1));
  EXPECT_EQ(Indices(p), (std::vector<BYTE>{1, 0}));
  EXPECT_EQ(p.GetTransparentIndex(), 255);  // the grey level of entry 3
  EXPECT_EQ(p.SelectionGetPixel(1, 0), 1);
}
