#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "imagelib/core/pximage.h"
#include "imagelib/core/pximage_probe.h"
#include "platform/pxrand.h"
#include "support/photolike.h"

namespace {

constexpr LONG kSmooth[9] = {1, 1, 1, 1, 8, 1, 1, 1, 1};
constexpr LONG kSharpen[9] = {-1, -1, -1, -1, 15, -1, -1, -1, -1};
constexpr LONG kZeroSum[9] = {-1, -1, -1, -1, 8, -1, -1, -1, -1};

RGBQUAD Grey(BYTE v) { return RGBQUAD{v, v, v, 0}; }

PxImage Flat24(LONG w, LONG h, RGBQUAD c) {
  PxImage p(DWORD(w), DWORD(h), 24, 0);
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) p.SetPixelColor(x, y, c);
  return p;
}

// A 24-bit picture whose grey level at (x, y) is f(x, y).
PxImage Grey24(LONG w, LONG h, const std::function<BYTE(LONG, LONG)>& f) {
  PxImage p(DWORD(w), DWORD(h), 24, 0);
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) p.SetPixelColor(x, y, Grey(f(x, y)));
  return p;
}

// The same grey levels as an 8-bit picture with the identity palette.
PxImage Grey8(LONG w, LONG h, const std::function<BYTE(LONG, LONG)>& f) {
  PxImage p(DWORD(w), DWORD(h), 8, 0);
  p.SetGrayPalette();
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) p.SetPixelIndex(x, y, f(x, y));
  return p;
}

BYTE Blue(const PxImage& p, LONG x, LONG y) { return p.GetPixelColor(x, y).rgbBlue; }

bool SamePixels(const PxImage& a, const PxImage& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
  for (LONG y = 0; y < LONG(a.GetHeight()); ++y)
    for (LONG x = 0; x < LONG(a.GetWidth()); ++x) {
      const RGBQUAD p = a.GetPixelColor(x, y, false), q = b.GetPixelColor(x, y, false);
      if (p.rgbBlue != q.rgbBlue || p.rgbGreen != q.rgbGreen || p.rgbRed != q.rgbRed) return false;
    }
  return true;
}

BYTE Pattern(LONG x, LONG y) { return BYTE((x * 37 + y * 91 + x * y * 13) % 256); }

}  // namespace

struct FlatCase {
  const LONG* kernel;
  LONG divisor;
  LONG offset;
  BYTE level;
  BYTE inside, edge, corner;
};

class FilterOnFlatPicture : public ::testing::TestWithParam<FlatCase> {};

TEST_P(FilterOnFlatPicture, RenormalisesTheWindowAtTheBorder) {
  const FlatCase& c = GetParam();
  PxImage p = Flat24(5, 4, Grey(c.level));
  ASSERT_TRUE(p.Filter(c.kernel, 3, c.divisor, c.offset));
  EXPECT_EQ(Blue(p, 2, 1), c.inside);
  EXPECT_EQ(Blue(p, 2, 0), c.edge);
  EXPECT_EQ(Blue(p, 0, 2), c.edge);
  for (auto [x, y] : {std::pair{0, 0}, {4, 0}, {0, 3}, {4, 3}}) EXPECT_EQ(Blue(p, x, y), c.corner);
}

INSTANTIATE_TEST_SUITE_P(
    Kernels, FilterOnFlatPicture,
    ::testing::Values(
        // The application's smoothing and sharpening keep a flat area everywhere.
        FlatCase{kSmooth, 16, 0, 100, 100, 100, 100},
        FlatCase{kSharpen, 7, 0, 100, 100, 100, 100},
        // Divisor 0: the raw sum plus the offset (weights 16 inside, 13 on an edge, 11 in a corner).
        FlatCase{kSmooth, 0, 0, 10, 160, 130, 110},
        FlatCase{kSmooth, 0, -100, 10, 60, 30, 10},
        // Zero-sum kernel: inside U is 0 (sum + offset); on the border 0 / U + offset.
        FlatCase{kZeroSum, 1, 128, 77, 128, 128, 128},
        // The offset is added after the division and the result clamped.
        FlatCase{kSmooth, 16, 200, 100, 255, 255, 255}));

TEST(Filter, ZeroSumKernelGivesTheRawSumInsideAndTheOffsetOnTheBorder) {
  PxImage p = Grey24(4, 4, Pattern);
  const PxImage before(p);
  ASSERT_TRUE(p.Filter(kZeroSum, 3, 1, 128));
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 4; ++x) {
      const bool inside = x > 0 && x < 3 && y > 0 && y < 3;
      int expected = 128;
      if (inside) {
        int s = 9 * Blue(before, x, y);
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) s -= Blue(before, x + dx, y + dy);
        expected = std::clamp(s + 128, 0, 255);
      }
      EXPECT_EQ(Blue(p, x, y), expected) << x << "," << y;
    }
}

TEST(Filter, FirstKernelRowWeightsTheRowBelow) {
  // Only entry [0 * 3 + 1]: the neighbour at (0, -1).
  const LONG below[9] = {0, 1, 0, 0, 0, 0, 0, 0, 0};
  const LONG right[9] = {0, 0, 0, 0, 0, 1, 0, 0, 0};
  for (bool grey8 : {false, true}) {
    PxImage p = grey8 ? Grey8(4, 3, Pattern) : Grey24(4, 3, Pattern);
    PxImage q(p);
    ASSERT_TRUE(p.Filter(below, 3, 1, 0));
    ASSERT_TRUE(q.Filter(right, 3, 1, 0));
    for (LONG y = 0; y < 3; ++y)
      for (LONG x = 0; x < 4; ++x) {
        // Without any weight inside the picture the sum is 0.
        EXPECT_EQ(Blue(p, x, y), y > 0 ? Pattern(x, y - 1) : 0) << x << "," << y;
        EXPECT_EQ(Blue(q, x, y), x < 3 ? Pattern(x + 1, y) : 0) << x << "," << y;
      }
  }
}

TEST(Filter, GreyPathMatchesTheColourPath) {
  const LONG skew[25] = {1, 2, 0, -1, 3, 0, 4, 1, 2, 0, 1, -2, 9, 1, 1, 0, 2, 1, 3, 0, 2, 0, 0, 1, 1};
  struct Run {
    const LONG* kernel;
    LONG k, divisor, offset;
  } runs[] = {{kSmooth, 3, 16, 0}, {kSharpen, 3, 7, 0}, {skew, 5, 7, 3}, {kZeroSum, 3, 1, 128}};
  for (const Run& r : runs) {
    PxImage grey = Grey8(9, 7, Pattern);
    PxImage colour = Grey24(9, 7, Pattern);
    ASSERT_TRUE(grey.Filter(r.kernel, r.k, r.divisor, r.offset));
    ASSERT_TRUE(colour.Filter(r.kernel, r.k, r.divisor, r.offset));
    EXPECT_EQ(grey.GetBpp(), 8u);
    EXPECT_TRUE(grey.IsGrayScale());
    EXPECT_TRUE(SamePixels(grey, colour)) << "kernel size " << r.k;
  }
}

TEST(Filter, FourBitPictureTakesTheNearestEntriesOfItsPalette) {
  PxImage p(4, 3, 4, 0);
  p.SetStandardPalette();
  for (LONG y = 0; y < 3; ++y)
    for (LONG x = 0; x < 4; ++x) p.SetPixelColor(x, y, Grey(x < 2 ? 0 : 255));
  ASSERT_TRUE(p.Filter(kSmooth, 3, 16, 0));
  EXPECT_EQ(p.GetBpp(), 4u);
  // x = 1 averages to 47 (black is nearest), x = 2 to 207 (the silver entry).
  EXPECT_TRUE(SameQuad(p.GetPixelColor(1, 1, false), Grey(0)));
  EXPECT_TRUE(SameQuad(p.GetPixelColor(2, 1, false), Grey(192)));
  EXPECT_TRUE(SameQuad(p.GetPixelColor(3, 1, false), Grey(255)));
}

TEST(Filter, SelectionKeepsThePixelsOutsideThePlane) {
  PxImage p = testsupport::PhotoLike(12, 10, 3);
  ASSERT_TRUE(p.SelectionCreate());
  ASSERT_TRUE(p.SelectionFillRect(RECT{2, 8, 7, 3}, 255));
  p.SelectionSetPixel(4, 5, 0);
  const PxImage before(p);
  PxImage whole(p);
  whole.SelectionDelete();
  ASSERT_TRUE(whole.Filter(kSharpen, 3, 7, 0));
  ASSERT_TRUE(p.Filter(kSharpen, 3, 7, 0));
  int changed = 0;
  for (LONG y = 0; y < 10; ++y)
    for (LONG x = 0; x < 12; ++x) {
      const RGBQUAD got = p.GetPixelColor(x, y, false);
      if (before.SelectionIsInside(x, y)) {
        EXPECT_TRUE(SameQuad(got, whole.GetPixelColor(x, y, false))) << x << "," << y;
        changed += !SameQuad(got, before.GetPixelColor(x, y, false));
      } else {
        EXPECT_TRUE(SameQuad(got, before.GetPixelColor(x, y, false))) << x << "," << y;
      }
    }
  EXPECT_GT(changed, 0);
}

TEST(Filter, RefusesWithoutPixelsOrKernel) {
  PxImage empty;
  EXPECT_FALSE(empty.Filter(kSmooth, 3, 16, 0));
  PxImage p = Flat24(2, 2, Grey(9));
  EXPECT_FALSE(p.Filter(nullptr, 3, 16, 0));
  EXPECT_FALSE(p.Filter(kSmooth, 0, 16, 0));
}

TEST(Filter, EscapeStopsTheRowsButHandsBackTheCopy) {
  PxImage p = Grey24(6, 5, Pattern);
  const PxImage before(p);
  p.SetEscape(1);
  ASSERT_TRUE(p.Filter(kSmooth, 3, 16, 0));
  EXPECT_TRUE(SamePixels(p, before));
}

TEST(NeighbourhoodFilters, EdgeOfAVerticalStep) {
  PxImage p = Grey24(6, 4, [](LONG x, LONG) { return BYTE(x < 3 ? 0 : 255); });
  ASSERT_TRUE(p.Edge(2));
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 6; ++x) EXPECT_EQ(Blue(p, x, y), x == 3 ? 0 : 255) << x << "," << y;
}

TEST(NeighbourhoodFilters, ErodeDilateAndMedianOnASpeck) {
  auto speck = [] {
    return Grey24(7, 7, [](LONG x, LONG y) { return BYTE(x == 3 && y == 3 ? 250 : 20); });
  };
  PxImage eroded = speck(), dilated = speck(), median = speck();
  ASSERT_TRUE(eroded.Erode(3));
  ASSERT_TRUE(dilated.Dilate(3));
  ASSERT_TRUE(median.Median(3));
  for (LONG y = 0; y < 7; ++y)
    for (LONG x = 0; x < 7; ++x) {
      const bool near = std::abs(x - 3) <= 1 && std::abs(y - 3) <= 1;
      EXPECT_EQ(Blue(eroded, x, y), 20);
      EXPECT_EQ(Blue(dilated, x, y), near ? 250 : 20) << x << "," << y;
      EXPECT_EQ(Blue(median, x, y), 20);
    }
}

TEST(NeighbourhoodFilters, MedianTakesTheMiddleByLuminance) {
  // A column of three: dark, bright, middle; the window of the middle pixel
  // holds all three and keeps the middle one.
  PxImage p(1, 3, 24, 0);
  p.SetPixelColor(0, 0, RGBQUAD{0, 0, 10, 0});
  p.SetPixelColor(0, 1, RGBQUAD{0, 200, 0, 0});
  p.SetPixelColor(0, 2, RGBQUAD{0, 90, 0, 0});
  ASSERT_TRUE(p.Median(3));
  EXPECT_TRUE(SameQuad(p.GetPixelColor(0, 1, false), RGBQUAD{0, 90, 0, 0}));
  // Two neighbours only at the ends: position 1 of the sorted pair.
  EXPECT_TRUE(SameQuad(p.GetPixelColor(0, 0, false), RGBQUAD{0, 200, 0, 0}));
}

TEST(NeighbourhoodFilters, ContourOfAFlatPictureIsWhite) {
  PxImage p = Flat24(3, 3, Grey(90));
  ASSERT_TRUE(p.Contour());
  EXPECT_EQ(Blue(p, 1, 1), 255);
  // A brighter neighbour lowers the result to 255 minus its level.
  PxImage q = Grey24(3, 3, [](LONG x, LONG) { return BYTE(x == 2 ? 200 : 100); });
  ASSERT_TRUE(q.Contour());
  EXPECT_EQ(Blue(q, 1, 1), 55);
  EXPECT_EQ(Blue(q, 2, 1), 255);
}

TEST(NeighbourhoodFilters, SizeBelowOneIsRefused) {
  PxImage p = Flat24(2, 2, Grey(9));
  EXPECT_FALSE(p.Edge(0));
  EXPECT_FALSE(p.Erode(-1));
  EXPECT_FALSE(p.Median(0));
}

TEST(RandomFilters, NoiseDrawsRedGreenBlueFromThePlatformGenerator) {
  PxImage p = Flat24(1, 1, Grey(100));
  PxSRand(77);
  ASSERT_TRUE(p.Noise(80));
  PxSRand(77);
  auto shift = [] { return int((PxRand() / 32767.0 - 0.5) * 80); };
  const int dr = shift(), dg = shift(), db = shift();
  const RGBQUAD c = p.GetPixelColor(0, 0, false);
  EXPECT_EQ(c.rgbRed, 100 + dr);
  EXPECT_EQ(c.rgbGreen, 100 + dg);
  EXPECT_EQ(c.rgbBlue, 100 + db);

  PxImage q = Flat24(3, 2, Grey(7));
  ASSERT_TRUE(q.Noise(0));
  EXPECT_TRUE(SamePixels(q, Flat24(3, 2, Grey(7))));
}

TEST(RandomFilters, JitterCopiesIndicesOfAPalettePicture) {
  // Entries 0 and 1 hold the same colour: copying colours would give index 0.
  PxImage p(5, 4, 8, 0);
  p.SetPaletteColor(0, 10, 20, 30);
  p.SetPaletteColor(1, 10, 20, 30);
  p.SetPaletteColor(2, 200, 0, 0);
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 5; ++x) p.SetPixelIndex(x, y, BYTE(1 + (x + y) % 2));
  PxSRand(5);
  ASSERT_TRUE(p.Jitter(2));
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 5; ++x) EXPECT_NE(p.GetPixelIndex(x, y), 0) << x << "," << y;

  PxImage q = Grey24(4, 4, Pattern);
  ASSERT_TRUE(q.Jitter(0));
  EXPECT_TRUE(SamePixels(q, Grey24(4, 4, Pattern)));
}

TEST(Mix, OperationsPerChannel) {
  struct Case {
    LONG op;
    BYTE a, b, expected;
  } cases[] = {{0, 200, 100, 255}, {1, 0xF0, 0x3C, 0x30}, {2, 0xF0, 0x3C, 0xCC}, {3, 0xF0, 0x3C, 0xFC},
               {7, 100, 130, 0},   {7, 130, 100, 30},     {10, 101, 50, 75},      {6, 100, 50, 50}};
  for (const Case& c : cases) {
    PxImage a = Flat24(2, 2, Grey(c.a));
    const PxImage b = Flat24(2, 2, Grey(c.b));
    a.Mix(b, c.op);
    EXPECT_EQ(Blue(a, 1, 1), c.expected) << "operation " << c.op;
  }
}

TEST(Mix, OnlyTheOverlapIsProcessed) {
  PxImage a = Flat24(4, 4, Grey(100));
  const PxImage b = Flat24(2, 3, Grey(50));
  a.Mix(b, 10);
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 4; ++x) EXPECT_EQ(Blue(a, x, y), x < 2 && y < 3 ? 75 : 100);
  // With an offset the overlap moves: B's column 1 meets A's column 0.
  PxImage c = Flat24(4, 4, Grey(100));
  c.Mix(b, 10, 1, 0);
  EXPECT_EQ(Blue(c, 0, 0), 75);
  EXPECT_EQ(Blue(c, 1, 0), 100);
}

TEST(Mix, MaskUnknownOperationAndBlend) {
  PxImage a = Flat24(2, 1, Grey(100));
  a.SetTransparentColor(RGBQUAD{5, 6, 7, 0});
  PxImage b(2, 1, 24, 0);
  b.SetPixelColor(1, 0, Grey(1));
  a.Mix(b, 4);
  EXPECT_TRUE(SameQuad(a.GetPixelColor(0, 0, false), RGBQUAD{5, 6, 7, 0}));
  EXPECT_TRUE(SameQuad(a.GetPixelColor(1, 0, false), Grey(100)));

  PxImage c = Flat24(2, 2, Grey(100));
  c.Mix(Flat24(2, 2, Grey(3)), 42);
  EXPECT_TRUE(SamePixels(c, Flat24(2, 2, Grey(100))));

  // Source blend: a pixel 8 levels from the background mixes half of b in.
  PxImage d = Flat24(1, 1, RGBQUAD{8, 8, 8, 0});
  PxImage e = Flat24(1, 1, RGBQUAD{100, 50, 200, 0});
  d.Mix(e, 8);
  EXPECT_TRUE(SameQuad(d.GetPixelColor(0, 0, false), RGBQUAD{54, 29, 104, 0}));
}

TEST(Mix, MixFromSkipsTransparentPixelsAndPositionsOutside) {
  PxImage a = Flat24(3, 3, Grey(0));
  PxImage b(2, 2, 8, 0);
  b.SetPaletteColor(0, 1, 1, 1);
  b.SetPaletteColor(1, 9, 9, 9);
  b.SetPixelIndex(0, 0, 1);
  b.SetPixelIndex(1, 0, 0);
  b.SetPixelIndex(0, 1, 1);
  b.SetPixelIndex(1, 1, 1);
  b.SetTransparentIndex(0);
  a.MixFrom(b, 2, 1);
  EXPECT_EQ(Blue(a, 2, 1), 9);
  EXPECT_EQ(Blue(a, 2, 2), 9);
  for (auto [x, y] : {std::pair{0, 0}, {1, 1}, {1, 2}, {2, 0}}) EXPECT_EQ(Blue(a, x, y), 0);
}
