#include "imagelib/regions/colourcut.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "imagelib/core/pximage.h"
#include "imagelib/core/pximage_probe.h"
#include "imagelib/regions/pxarea.h"
#include "support/photolike.h"

namespace {

std::vector<BYTE> Bytes(const PxImage& p) {
  const BYTE* b = p.GetDIB();
  return b ? std::vector<BYTE>(b, b + p.GetSize()) : std::vector<BYTE>{};
}

// Three flat blocks whose colours differ by far more than the blur's reach.
PxImage ThreeBlocks(LONG w = 12, LONG h = 6) {
  PxImage p(DWORD(w), DWORD(h), 24, 0);
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) {
      const RGBQUAD c = x < w / 3       ? RGBQUAD{200, 30, 30, 0}
                        : x < 2 * w / 3 ? RGBQUAD{30, 200, 30, 0}
                                        : RGBQUAD{30, 30, 200, 0};
      p.SetPixelColor(x, y, c);
    }
  return p;
}

// The surface blur written as plainly as possible: one thread, columns
// outer, the offset table in its order, the weight formula per neighbour.
PxImage ReferenceSurfaceBlur(const PxImage& in, float radius, int threshold) {
  PxImage out(in);
  int r = int(radius);
  if (r < 1) r = 1;
  std::vector<std::pair<int, int>> offsets;
  for (int i = 0; i <= 2 * r; ++i)
    for (int j = 0; j <= 2 * r; ++j) offsets.push_back({i - r, j - r});
  const LONG w = LONG(in.GetWidth()), h = LONG(in.GetHeight());
  for (LONG x = 0; x < w; ++x)
    for (LONG y = 0; y < h; ++y) {
      const RGBQUAD c0 = in.GetPixelColorStrict(x, y, true);
      double s[3] = {0, 0, 0}, t[3] = {0, 0, 0};
      for (auto [dx, dy] : offsets) {
        if (!in.IsInside(x + dx, y + dy)) continue;
        const RGBQUAD c = in.GetPixelColorStrict(x + dx, y + dy, true);
        const BYTE* pc = &c.rgbBlue;
        const BYTE* p0 = &c0.rgbBlue;
        for (int k = 0; k < 3; ++k) {
          double wk = 1 - std::abs(pc[k] - p0[k]) / (2.5 * threshold);
          if (wk < 0) wk = 0;
          s[k] += wk;
          t[k] += wk * pc[k];
        }
      }
      out.SetPixelColorStrict(
          x, y, RGBQUAD{BYTE(t[0] / s[0]), BYTE(t[1] / s[1]), BYTE(t[2] / s[2]), 0}, false);
    }
  return out;
}

const RGBQUAD kFourColours[4] = {
    {0, 0, 0, 0}, {0, 0, 255, 0}, {255, 0, 0, 0}, {255, 255, 255, 0}};

}  // namespace

TEST(SurfaceBlur, ThreadedBlurMatchesThePlainLoopByteForByte) {
  PxImage photo = testsupport::PhotoLike(97, 61, 11);
  PxImage palette(photo);
  ASSERT_TRUE(palette.QuantizeColors(8, 1, false, 200));
  struct Run {
    const PxImage* picture;
    float radius;
    int threshold;
  } runs[] = {{&photo, 3.0f, 20}, {&photo, 2.0f, 20}, {&photo, 3.9f, 7}, {&palette, 3.0f, 20}};
  for (const Run& run : runs) {
    PxImage mine(*run.picture);
    ASSERT_TRUE(mine.SurfaceBlur_Photoshop(run.radius, run.threshold));
    const PxImage expected = ReferenceSurfaceBlur(*run.picture, run.radius, run.threshold);
    EXPECT_EQ(Bytes(mine), Bytes(expected))
        << "radius " << run.radius << ", threshold " << run.threshold << ", "
        << run.picture->GetBpp() << " bits";
  }
}

TEST(SurfaceBlur, SmallRadiusStillUsesAThreeByThreeWindow) {
  // A line 0 0 0 0 40: the 40 reaches x = 3 through a 3x3 window, x = 2 only
  // through a larger one.
  PxImage line(5, 1, 24, 0);
  line.SetPixelColor(4, 0, RGBQUAD{40, 40, 40, 0});
  PxImage small(line), wide(line);
  ASSERT_TRUE(small.SurfaceBlur_Photoshop(0.4f, 20));
  ASSERT_TRUE(wide.SurfaceBlur_Photoshop(2.0f, 20));
  EXPECT_EQ(small.GetPixelColor(2, 0).rgbBlue, 0);
  EXPECT_EQ(small.GetPixelColor(3, 0).rgbBlue, 3);  // 0.2 * 40 / 2.2
  EXPECT_EQ(wide.GetPixelColor(2, 0).rgbBlue, 1);   // 0.2 * 40 / 4.2
}

TEST(SurfaceBlur, EdgesOfFiftyOrMoreAreKept) {
  PxImage p(2, 1, 24, 0);
  p.SetPixelColor(1, 0, RGBQUAD{60, 60, 60, 0});
  const std::vector<BYTE> before = Bytes(p);
  ASSERT_TRUE(p.SurfaceBlur_Photoshop(3.0f, 20));
  EXPECT_EQ(Bytes(p), before);
}

TEST(SurfaceBlur, ThresholdZeroLeavesThePicture) {
  PxImage p = testsupport::PhotoLike(9, 7);
  const std::vector<BYTE> before = Bytes(p);
  ASSERT_TRUE(p.SurfaceBlur_Photoshop(3.0f, 0));
  EXPECT_EQ(Bytes(p), before);
}

TEST(ColourCut, ArgumentsOutsideTheirBoundsChangeNothing) {
  PxImage src = testsupport::PhotoLike(8, 6);
  const std::vector<BYTE> before = Bytes(src);
  PxImage any;
  struct Case {
    int minSize, colours;
  } cases[] = {{10, 0}, {10, 256}, {0, 32}, {1001, 32}, {10, -5}};
  for (const Case& c : cases) {
    EXPECT_FALSE(any.Cutout_Mox(&src, c.minSize, 0, c.colours, nullptr));
    EXPECT_EQ(Bytes(src), before);
  }
  EXPECT_FALSE(any.Cutout_Mox(nullptr, 10, 0, 32, nullptr));
  PxImage empty;
  EXPECT_FALSE(any.Cutout_Mox(&empty, 10, 0, 32, nullptr));
  EXPECT_EQ(empty.GetBits(0), nullptr);
}

TEST(ColourCut, LargestArgumentsAreAccepted) {
  PxImage src = testsupport::PhotoLike(16, 12);
  EXPECT_TRUE(src.Cutout_Mox(&src, 1000, 0, 255, nullptr));
  EXPECT_EQ(src.GetBpp(), 8u);
  EXPECT_EQ(src.GetPaletteUsedClrCount(), 255u);
  PxImage other = testsupport::PhotoLike(16, 12);
  EXPECT_TRUE(PxImage().Cutout_Mox(&other, 1, 0, 1, nullptr));
  EXPECT_EQ(other.GetPaletteUsedClrCount(), 1u);
}

TEST(ColourCut, FewerColoursThanAskedLeaveTheRestBlack) {
  PxImage src = ThreeBlocks();
  src.SetPaletteUsedClrCount(3);
  ASSERT_TRUE(src.Cutout_Mox(&src, 10, 0, 10, nullptr));
  EXPECT_EQ(src.GetBpp(), 8u);
  EXPECT_EQ(src.GetPaletteUsedClrCount(), 10u);
  EXPECT_EQ(src.GetClrImportant(), 10u);
  const RGBQUAD* pal = src.GetPalette();
  // Interleaved order: the red block's colour (high red bit) comes last.
  EXPECT_TRUE(SameQuad(pal[0], RGBQUAD{200, 30, 30, 0}));
  EXPECT_TRUE(SameQuad(pal[1], RGBQUAD{30, 200, 30, 0}));
  EXPECT_TRUE(SameQuad(pal[2], RGBQUAD{30, 30, 200, 0}));
  for (int i = 3; i < 256; ++i) EXPECT_TRUE(SameQuad(pal[i], RGBQUAD{0, 0, 0, 0})) << i;
  EXPECT_EQ(src.GetPixelIndex(0, 0), 0);
  EXPECT_EQ(src.GetPixelIndex(11, 5), 2);
  // The black entries among the first ten are offered to the nearest-colour
  // search: black itself finds one.
  EXPECT_EQ(src.GetNearestIndex(RGBQUAD{0, 0, 0, 0}), 3);
}

TEST(ColourCut, OnePixelKeepsItsColour) {
  PxImage src(1, 1, 24, 0);
  src.SetPixelColor(0, 0, RGBQUAD{12, 34, 56, 0});
  ASSERT_TRUE(src.Cutout_Mox(&src, 10, 0, 32, nullptr));
  EXPECT_TRUE(SameQuad(src.GetPixelColor(0, 0, false), RGBQUAD{12, 34, 56, 0}));
}

TEST(ColourCut, WorksOnSourceNotOnTheObjectItIsCalledOn) {
  PxImage caller = testsupport::PhotoLike(5, 4, 2);
  const std::vector<BYTE> callerBefore = Bytes(caller);
  PxImage src = testsupport::PhotoLike(20, 14, 3);
  ASSERT_TRUE(caller.Cutout_Mox(&src, 10, 99, 8, nullptr));
  EXPECT_EQ(Bytes(caller), callerBefore);
  EXPECT_EQ(src.GetBpp(), 8u);
  for (LONG y = 0; y < 14; ++y)
    for (LONG x = 0; x < 20; ++x) EXPECT_LT(src.GetPixelIndex(x, y), 8) << x << "," << y;
}

TEST(ColourCut, GivenPaletteIsUsedWithItsCount) {
  PxImage src = ThreeBlocks();
  const RGBQUAD palette[4] = {{0, 0, 0, 0}, {200, 30, 30, 0}, {30, 30, 200, 0}, {30, 200, 30, 0}};
  ASSERT_TRUE(src.Cutout_Mox(&src, 10, 0, 4, palette));
  EXPECT_EQ(src.GetPaletteUsedClrCount(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(SameQuad(src.GetPalette()[i], palette[i])) << i;
  EXPECT_EQ(src.GetPixelIndex(0, 0), 1);
  EXPECT_EQ(src.GetPixelIndex(5, 3), 3);
  EXPECT_EQ(src.GetPixelIndex(11, 0), 2);
}

TEST(ColourCut, EightBitSourceWithFewImportantColoursKeepsItsPalette) {
  PxImage src(6, 4, 8, 0);
  src.SetPaletteColor(0, 10, 10, 10);
  src.SetPaletteColor(1, 240, 240, 240);
  for (LONG x = 3; x < 6; ++x)
    for (LONG y = 0; y < 4; ++y) src.SetPixelIndex(x, y, 1);
  src.SetClrImportant(2);
  const std::vector<RGBQUAD> palette(src.GetPalette(), src.GetPalette() + 256);
  ASSERT_TRUE(src.Cutout_Mox(&src, 10, 0, 32, nullptr));
  EXPECT_EQ(src.GetPaletteUsedClrCount(), 32u);
  EXPECT_EQ(src.GetClrImportant(), 2u);
  for (int i = 0; i < 256; ++i) EXPECT_TRUE(SameQuad(src.GetPalette()[i], palette[i])) << i;
  EXPECT_EQ(src.GetPixelIndex(0, 0), 0);
  EXPECT_EQ(src.GetPixelIndex(5, 3), 1);
}

TEST(ColourCut, FourBitSourceComesBackAsEightBits) {
  for (const RGBQUAD* palette : {static_cast<const RGBQUAD*>(nullptr), kFourColours}) {
    PxImage src(10, 6, 4, 0);
    src.SetStandardPalette();
    for (LONG y = 0; y < 6; ++y)
      for (LONG x = 0; x < 10; ++x) src.SetPixelIndex(x, y, BYTE(x < 5 ? 9 : 12));
    ASSERT_TRUE(src.Cutout_Mox(&src, 10, 0, 4, palette));
    EXPECT_EQ(src.GetBpp(), 8u);
    EXPECT_EQ(src.GetPaletteUsedClrCount(), 4u);
    EXPECT_TRUE(SameQuad(src.GetPixelColor(0, 0, false), RGBQUAD{0, 0, 255, 0}));
    EXPECT_TRUE(SameQuad(src.GetPixelColor(9, 5, false), RGBQUAD{255, 0, 0, 0}));
  }
}

TEST(ColourCut, EscapeSetBeforeTheCutChangesNothing) {
  PxImage src = testsupport::PhotoLike(30, 20);
  src.SetEscape(1);
  const std::vector<BYTE> before = Bytes(src);
  EXPECT_FALSE(src.Cutout_Mox(&src, 10, 0, 32, nullptr));
  EXPECT_EQ(Bytes(src), before);
  EXPECT_EQ(src.GetEscape(), 1);
}

TEST(ColourCut, CancelledWhileRunningReturnsPromptlyAndChangesNothing) {
  PxImage src = testsupport::PhotoLike(900, 700, 5);
  const std::vector<BYTE> before = Bytes(src);
  bool result = true;
  std::thread worker([&] { result = src.Cutout_Mox(&src, 10, 0, 32, nullptr); });
  // Cancel once the blur is under way, as the user interface would.
  while (src.GetProgress() < 2) std::this_thread::yield();
  const auto cancelled = std::chrono::steady_clock::now();
  src.SetEscape(1);
  worker.join();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - cancelled).count();
  EXPECT_FALSE(result);
  EXPECT_EQ(Bytes(src), before);
  EXPECT_LT(seconds, 0.5);
}

TEST(ColourCut, ProgressEndsAtOneHundred) {
  PxImage src = testsupport::PhotoLike(40, 30);
  ASSERT_TRUE(src.Cutout_Mox(&src, 10, 0, 16, nullptr));
  EXPECT_EQ(src.GetProgress(), 100);
}

TEST(ColourCut, GimpVariantBounds) {
  PxImage any;
  PxImage src = testsupport::PhotoLike(10, 8);
  const std::vector<BYTE> before = Bytes(src);
  EXPECT_FALSE(any.Cutout_GIMP(&src, 0, 2));
  EXPECT_FALSE(any.Cutout_GIMP(&src, 32, 2));
  EXPECT_FALSE(any.Cutout_GIMP(&src, 8, 0));
  EXPECT_FALSE(any.Cutout_GIMP(&src, 8, 11));
  EXPECT_EQ(Bytes(src), before);
  EXPECT_TRUE(any.Cutout_GIMP(&src, 31, 10));
  EXPECT_EQ(src.GetBpp(), 8u);
}

TEST(QuantizeColors, SixteenColoursUseEightBitsSeventeenSeven) {
  // Two colours one apart in each channel stay apart only at 8 colour bits.
  PxImage p = ThreeBlocks();
  p.SetPixelColor(0, 0, RGBQUAD{201, 31, 31, 0});
  PxImage seventeen(p);
  ASSERT_TRUE(p.QuantizeColors(8, 1, false, 16));
  ASSERT_TRUE(seventeen.QuantizeColors(8, 1, false, 17));
  EXPECT_TRUE(SameQuad(p.GetPalette()[0], RGBQUAD{200, 30, 30, 0}));
  EXPECT_TRUE(SameQuad(p.GetPalette()[1], RGBQUAD{201, 31, 31, 0}));
  EXPECT_TRUE(SameQuad(seventeen.GetPalette()[0], RGBQUAD{200, 30, 30, 0}));
  EXPECT_TRUE(SameQuad(seventeen.GetPalette()[1], RGBQUAD{30, 200, 30, 0}));
}

// Seventeen colours for sixteen: two in each octant of the colour cube but
// the darkest, three there, added last. Folding the darkest octant's node
// leaves fifteen colours; its grey (8, 8, 8) lies nearer black than their
// mean, so an unwritten black entry would take it.
PxImage FoldedDarkOctant() {
  PxImage p(17, 1, 24, 0);
  LONG x = 0;
  for (int octant = 1; octant < 8; ++octant)
    for (int low : {32, 96}) {
      auto channel = [&](int bit) { return BYTE((octant >> bit & 1) * 128 + low); };
      p.SetPixelColor(x++, 0, RGBQUAD{channel(0), channel(1), channel(2), 0});
    }
  p.SetPixelColor(x++, 0, RGBQUAD{8, 8, 8, 0});
  p.SetPixelColor(x++, 0, RGBQUAD{8, 72, 72, 0});
  p.SetPixelColor(x++, 0, RGBQUAD{72, 8, 72, 0});
  return p;
}

TEST(QuantizeColors, FewerColoursMadeThanAskedLeaveBlackEntriesThatDarkPixelsTake) {
  struct Case {
    int nbit, colours;
    bool errorDiffusion;
  } cases[] = {{8, 16, false}, {4, 16, false}, {4, 256, false}, {8, 16, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nbit << " bits, " << c.colours << " colours"
                                    << (c.errorDiffusion ? ", diffused" : ""));
    PxImage p = FoldedDarkOctant();
    ASSERT_TRUE(p.QuantizeColors(c.nbit, 1, c.errorDiffusion, c.colours));
    EXPECT_EQ(p.GetBpp(), DWORD(c.nbit));
    // The count asked, bounded by the depth; the sixteenth entry is black.
    EXPECT_EQ(p.GetClrImportant(), 16u);
    EXPECT_TRUE(SameQuad(p.GetPalette()[15], RGBQUAD{0, 0, 0, 0}));
    // The dark grey lies nearer black than any colour made.
    EXPECT_EQ(p.GetPixelIndex(14, 0), 15);
  }
}

TEST(QuantizeColors, PictureAtItsDepthWithFewerImportantColoursThanAskedIsKept) {
  // Three colours out of interleaved order: the quantizer would make exactly
  // these three, sorted, but the picture already has fewer than asked.
  PxImage p(3, 2, 8, 0);
  const RGBQUAD colours[3] = {{240, 240, 240, 0}, {20, 200, 20, 0}, {10, 10, 10, 0}};
  for (int i = 0; i < 3; ++i) p.SetPaletteColor(BYTE(i), colours[i]);
  for (LONG x = 0; x < 3; ++x)
    for (LONG y = 0; y < 2; ++y) p.SetPixelIndex(x, y, BYTE(x));
  p.SetClrImportant(3);
  const std::vector<BYTE> before = Bytes(p);
  ASSERT_TRUE(p.QuantizeColors(8, 1, false, 16));
  EXPECT_EQ(Bytes(p), before);
}

TEST(QuantizeColors, FourBitRequestForMoreColoursIsBoundedToSixteen) {
  PxImage p = testsupport::PhotoLike(40, 30);
  ASSERT_TRUE(p.QuantizeColors(4, 1, true, 256));
  EXPECT_EQ(p.GetBpp(), 4u);
  EXPECT_EQ(p.GetNumColors(), 16u);
}

TEST(QuantizeColors, FailuresAreReported) {
  PxImage empty;
  EXPECT_FALSE(empty.QuantizeColors(8, 1, false, 32));
  PxImage p = testsupport::PhotoLike(6, 4);
  EXPECT_FALSE(p.QuantizeColors(8, 1, false, 0));
  EXPECT_EQ(p.GetBpp(), 24u);
  PxImage eight(4, 4, 8, 0);
  EXPECT_FALSE(eight.QuantizeColors(24, 0, false, 0));
  EXPECT_STREQ(eight.GetLastError(), "DecreaseBpp: target BPP greater than source BPP");
}

TEST(QuantizeColors, OtherMethodsUseTheStandardPalette) {
  PxImage p = ThreeBlocks();
  ASSERT_TRUE(p.QuantizeColors(4, 0, false, 7));
  PxImage standard(1, 1, 4, 0);
  standard.SetStandardPalette();
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(SameQuad(p.GetPalette()[i], standard.GetPalette()[i]));
}

TEST(QuantizeColors, TransparentIndexFollowsTheRememberedColour) {
  PxImage p = ThreeBlocks();
  p.SetTransparentIndex(0);
  p.SetTransparentColor(RGBQUAD{30, 200, 30, 0});
  ASSERT_TRUE(p.QuantizeColors(8, 1, false, 8));
  EXPECT_EQ(p.GetTransparentIndex(), 1);
}

TEST(OtherSurfaceBlurs, FlatPicturesKeepTheirLevels) {
  for (int variant = 0; variant < 2; ++variant) {
    PxImage p(7, 5, 24, 0);
    for (LONG y = 0; y < 5; ++y)
      for (LONG x = 0; x < 7; ++x) p.SetPixelColor(x, y, RGBQUAD{99, 150, 7, 0});
    const std::vector<BYTE> before = Bytes(p);
    ASSERT_TRUE(variant == 0 ? p.GaussianSurfaceBlur(2.0f, 20) : p.Surface_Blur(2, 3.0f, 25.0f));
    EXPECT_EQ(Bytes(p), before) << variant;
  }
  PxImage p(3, 3, 24, 0);
  EXPECT_FALSE(p.Surface_Blur(2, 0.0f, 3.0f));
  EXPECT_FALSE(p.Surface_Blur(2, 3.0f, 0.0f));
}

TEST(OtherSurfaceBlurs, GaussianVariantKeepsStrongEdges) {
  // Neighbours that differ by the limit (256 / 20 = 12) or more bring the centre's colour.
  PxImage p(6, 1, 24, 0);
  for (LONG x = 0; x < 6; ++x)
    p.SetPixelColor(x, 0, x < 3 ? RGBQUAD{100, 100, 100, 0} : RGBQUAD{112, 112, 112, 0});
  const std::vector<BYTE> before = Bytes(p);
  ASSERT_TRUE(p.GaussianSurfaceBlur(2.0f, 20));
  EXPECT_EQ(Bytes(p), before);
  PxImage q(p);
  q.SetPixelColor(5, 0, RGBQUAD{111, 111, 111, 0});
  q.SetPixelColor(4, 0, RGBQUAD{111, 111, 111, 0});
  q.SetPixelColor(3, 0, RGBQUAD{111, 111, 111, 0});
  ASSERT_TRUE(q.GaussianSurfaceBlur(2.0f, 20));
  EXPECT_GT(q.GetPixelColor(2, 0).rgbBlue, 100);
}

TEST(ByteHelpers, StatisticsMeanAndLevelBrackets) {
  const BYTE data[5] = {7, 200, 3, 90, 100};
  BYTE hi = 1, lo = 1;
  EXPECT_EQ(GetByteStatistics(data, 5, &hi, &lo), 400);
  EXPECT_EQ(hi, 200);
  EXPECT_EQ(lo, 3);
  EXPECT_EQ(GetByteStatistics(data, 0, &hi, &lo), 0);
  EXPECT_EQ(hi, 0);
  EXPECT_EQ(lo, 255);
  EXPECT_EQ(GetByteMean(data, 5, 123, 3), 133);
  EXPECT_EQ(GetByteMean(data, 5, 0, 0), 0);

  struct Case {
    std::vector<BYTE> levels;
    BYTE value, low, high;
  } cases[] = {{{50, 100, 200}, 0, 0, 0},       {{50, 100, 200}, 10, 0, 50},
               {{50, 100, 200}, 50, 50, 100},   {{50, 100, 200}, 150, 100, 200},
               {{50, 100, 200}, 250, 200, 200}, {{}, 9, 0, 0}};
  for (const Case& c : cases) {
    BYTE low = 77, high = 77;
    FindLevelBracket(c.levels, c.value, &low, &high);
    EXPECT_EQ(low, c.low) << int(c.value);
    EXPECT_EQ(high, c.high) << int(c.value);
  }
}

TEST(AreaBorder, CountsTheFourNeighboursOfTheSameRegion) {
  PxImage p(3, 3, 8, 0);
  PxArea area;
  const UINT index = area.GetAreaIndex();
  std::vector<UINT> labels(9, index + 1);
  EXPECT_FALSE(p.IsAreaBorderPixel(1, 1, &area, labels.data()));
  labels[2 * 3 + 1] = index + 2;  // the other value of the same region
  EXPECT_FALSE(p.IsAreaBorderPixel(1, 1, &area, labels.data()));
  labels[1 * 3 + 0] = index + 4;
  EXPECT_TRUE(p.IsAreaBorderPixel(1, 1, &area, labels.data()));
  // A pixel on the picture's edge has fewer than four neighbours.
  std::vector<UINT> all(9, index + 1);
  EXPECT_TRUE(p.IsAreaBorderPixel(0, 1, &area, all.data()));
}
