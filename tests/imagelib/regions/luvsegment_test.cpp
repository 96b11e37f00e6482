#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "imagelib/core/pximage.h"
#include "imagelib/regions/luvsegment.h"
#include "imagelib/regions/mymath.h"
#include "segmentpictures.h"
#include "support/photolike.h"

namespace {

using segtest::MakePalettePicture;

bool SameColour(RGBQUAD a, RGBQUAD b) {
  return a.rgbBlue == b.rgbBlue && a.rgbGreen == b.rgbGreen && a.rgbRed == b.rgbRed;
}

bool Segment(PxImage& p, int minSize) {
  const MyMath math;
  PxLuvSegmenter s(math);
  return s.SegmentRegions(p, minSize);
}

using segtest::Snapshot;

}  // namespace

TEST(LuvSegment, PaletteCompaction) {
  struct Case {
    std::vector<int32_t> usage;
    int32_t n;
    std::vector<int> order;  // original entry at each position afterwards
  } cases[] = {
      {{5, 0, 7, 0}, 2, {0, 2, 1, 3}},
      {{0, 0, 0}, 0, {0, 1, 2}},
      {{1, 2, 3}, 3, {0, 1, 2}},
      {{0, 0, 0, 0, 0, 9, 0, 0}, 1, {5, 1, 2, 3, 4, 0, 6, 7}},
      {{0, 4, 0, 6, 0, 8}, 3, {5, 1, 3, 2, 4, 0}},
  };
  for (const Case& c : cases) {
    std::vector<RGBQUAD> pal;
    for (size_t i = 0; i < c.usage.size(); ++i) pal.push_back(RGBQUAD{BYTE(i), 0, 0, 0});
    std::vector<int32_t> usage = c.usage;
    EXPECT_EQ(PxLuvSegmenter::CompactPalette(pal.data(), usage.data(), int32_t(usage.size())), c.n);
    for (size_t i = 0; i < pal.size(); ++i) {
      EXPECT_EQ(pal[i].rgbBlue, c.order[i]) << "position " << i;
      EXPECT_EQ(usage[i], c.usage[size_t(c.order[i])]) << "position " << i;
    }
  }
}

TEST(LuvSegment, GreenGradient) {
  // Green 0 everywhere but 10 at (2, 2) of a 5 x 5 picture. Differences are
  // divided by 3 truncating toward zero: -10/3 is -3, so (1, 1) has
  // sqrt(3*3 + 3*3), level 4; borders repeat their inner neighbours.
  const size_t w = 5, h = 5;
  std::vector<BYTE> pixels(w * h * 3, 77);  // blue and red do not count
  for (size_t i = 0; i < w * h; ++i) pixels[3 * i + 1] = 0;
  pixels[3 * (2 * w + 2) + 1] = 10;
  std::vector<BYTE> levels(w * h);
  PxLuvSegmenter::GradientLevels(pixels.data(), w, h, levels.data());
  const std::vector<BYTE> expected = {4, 4, 3, 4, 4,  //
                                      4, 4, 3, 4, 4,  //
                                      3, 3, 0, 3, 3,  //
                                      4, 4, 3, 4, 4,  //
                                      4, 4, 3, 4, 4};
  EXPECT_EQ(levels, expected);

  std::vector<float> magnitude(w * h);
  PxLuvSegmenter::GradientMap(pixels.data(), w, h, magnitude.data());
  EXPECT_FLOAT_EQ(magnitude[w + 1], std::sqrt(18.0f));
  EXPECT_FLOAT_EQ(magnitude[0], std::sqrt(18.0f));
  EXPECT_FLOAT_EQ(magnitude[w + 2], 3.0f);

  // Steep edges pass 255 and are limited there.
  std::vector<BYTE> edge(w * h * 3, 0);
  for (size_t y = 0; y < h; ++y)
    for (size_t x = 3; x < w; ++x) edge[3 * (y * w + x) + 1] = 255;
  PxLuvSegmenter::GradientMap(edge.data(), w, h, magnitude.data());
  PxLuvSegmenter::GradientLevels(edge.data(), w, h, levels.data());
  EXPECT_FLOAT_EQ(magnitude[w + 2], 255.0f);
  EXPECT_EQ(levels[w + 2], 255);

  // Under 3 x 3 there is no inside: a flat relief.
  std::vector<BYTE> small(2 * 7 * 3, 200);
  small[4] = 0;
  std::vector<BYTE> flat(14, 9);
  PxLuvSegmenter::GradientLevels(small.data(), 2, 7, flat.data());
  EXPECT_EQ(flat, std::vector<BYTE>(14, 0));
}

TEST(LuvSegment, BufferExchange) {
  PxImage p(4, 3, 24, 0);
  std::vector<BYTE> in(4 * 3 * 3);
  for (size_t i = 0; i < in.size(); ++i) in[i] = BYTE(i * 7);
  p.AlphaCreate();
  p.AlphaSetPixel(1, 1, 99);
  ASSERT_TRUE(p.UpdateDIB(4, 3, in.data()));
  EXPECT_EQ(p.AlphaGetPixel(1, 1), 99);
  const RGBQUAD c = p.GetPixelColor(2, 1);
  EXPECT_EQ(c.rgbBlue, in[(1 * 4 + 2) * 3]);
  EXPECT_EQ(c.rgbRed, in[(1 * 4 + 2) * 3 + 2]);
  std::vector<BYTE> out(in.size());
  ASSERT_TRUE(p.LoadDIBToBuf(out.data()));
  EXPECT_EQ(out, in);
  EXPECT_FALSE(p.UpdateDIB(3, 4, in.data()));
  EXPECT_FALSE(PxImage().LoadDIBToBuf(out.data()));

  // A palette picture gives its entries' colours and takes nearest entries.
  PxImage q;
  MakePalettePicture(q, 2, 2, {{10, 20, 30, 0}, {200, 100, 50, 0}},
                     [](LONG x, LONG y) { return BYTE((x + y) % 2); });
  std::vector<BYTE> bgr(12);
  ASSERT_TRUE(q.LoadDIBToBuf(bgr.data()));
  EXPECT_EQ(bgr, (std::vector<BYTE>{10, 20, 30, 200, 100, 50, 200, 100, 50, 10, 20, 30}));
  const std::vector<BYTE> near = {198, 99, 52, 198, 99, 52, 11, 21, 29, 11, 21, 29};
  ASSERT_TRUE(q.UpdateDIB(2, 2, near.data()));
  EXPECT_EQ(q.GetPixelIndex(0, 0), 1);
  EXPECT_EQ(q.GetPixelIndex(1, 1), 0);
}

TEST(LuvSegment, RefusesPicturesWithoutPixelsOrPalette) {
  PxImage empty;
  EXPECT_FALSE(Segment(empty, 10));
  EXPECT_STRNE(empty.GetLastError(), "");

  PxImage truecolour = testsupport::PhotoLike(20, 20);
  const std::vector<BYTE> before = Snapshot(truecolour);
  EXPECT_FALSE(Segment(truecolour, 10));
  EXPECT_STREQ(truecolour.GetLastError(), "SegmentRegions: the picture has no palette");
  EXPECT_EQ(Snapshot(truecolour), before);
}

TEST(LuvSegment, OneColourIsOneRegion) {
  std::vector<RGBQUAD> pal = segtest::SpreadPalette(8);
  pal[5] = RGBQUAD{30, 200, 10, 0};
  PxImage p;
  MakePalettePicture(p, 6, 5, pal, [](LONG, LONG) { return BYTE(5); });
  p.SetClrImportant(8);
  p.SetPaletteUsedClrCount(8);
  p.SetXDPI(300);
  ASSERT_TRUE(Segment(p, 10));

  EXPECT_EQ(p.GetBpp(), 8u);
  EXPECT_EQ(p.GetPaletteUsedClrCount(), 1u);
  EXPECT_EQ(p.GetClrImportant(), 0u);
  EXPECT_EQ(p.GetXDPI(), 300);
  for (LONG y = 0; y < 5; ++y)
    for (LONG x = 0; x < 6; ++x) ASSERT_EQ(p.GetPixelIndex(x, y), 0) << x << "," << y;
  // The used entry moved to the front by swapping with entry 0.
  EXPECT_TRUE(SameColour(p.GetPaletteColor(0), pal[5]));
  EXPECT_TRUE(SameColour(p.GetPaletteColor(5), pal[0]));
  EXPECT_TRUE(SameColour(p.GetPaletteColor(1), pal[1]));
}

TEST(LuvSegment, KnownRegionsAndSmallSpeckles) {
  // Three upright bands with a 6 x 6 speckle of another colour inside band
  // 0; colours differ in green, which the gradient sees.
  const std::vector<RGBQUAD> pal = {{40, 60, 200, 0},  {200, 140, 40, 0}, {60, 220, 60, 0},
                                    {120, 20, 120, 0}, {40, 90, 190, 0},  {250, 250, 250, 0}};
  auto band = [](LONG x, LONG) { return BYTE(x < 14 ? 0 : x < 27 ? 1 : 2); };
  auto inSpeckle = [](LONG x, LONG y) { return x >= 4 && x < 10 && y >= 10 && y < 16; };
  auto draw = [&](LONG x, LONG y) { return inSpeckle(x, y) ? BYTE(4) : band(x, y); };
  // The speckle's corner pixels lie lower on the relief than its edges, so
  // the band's basin reaches them first; on the top and bottom rows the edge
  // pixels beside a corner then join the corner's basin, as their left or
  // right neighbour comes before the speckle's inside below or above.
  auto kept = [&](LONG x, LONG y) {
    const bool toBand = (y == 10 || y == 15) && (x == 4 || x == 5 || x == 8 || x == 9);
    return inSpeckle(x, y) && !toBand ? BYTE(4) : band(x, y);
  };
  struct Case {
    int minSize;
    bool speckleStays;
    unsigned used;
  } cases[] = {{10, false, 3}, {1, true, 4}, {5, true, 4}, {6, false, 3}};
  for (const Case& c : cases) {
    PxImage p;
    MakePalettePicture(p, 40, 30, pal, draw);
    p.SetClrImportant(6);
    p.SetPaletteUsedClrCount(6);
    ASSERT_TRUE(Segment(p, c.minSize)) << p.GetLastError();
    EXPECT_EQ(p.GetPaletteUsedClrCount(), c.used) << c.minSize;
    for (LONG y = 0; y < 30; ++y)
      for (LONG x = 0; x < 40; ++x) {
        const BYTE want = c.speckleStays ? kept(x, y) : band(x, y);
        ASSERT_TRUE(SameColour(p.GetPixelColor(x, y), pal[want]))
            << "minSize " << c.minSize << " at " << x << "," << y;
      }
  }
}

TEST(LuvSegment, PhotoLikeInvariants) {
  PxImage p = testsupport::PhotoLike(160, 120, 5);
  ASSERT_TRUE(p.Cutout_Mox(&p, 10, 0, 32, nullptr)) << p.GetLastError();
  ASSERT_TRUE(Segment(p, 10)) << p.GetLastError();

  const unsigned n = p.GetPaletteUsedClrCount();
  ASSERT_GE(n, 1u);
  ASSERT_LE(n, 32u);
  EXPECT_EQ(p.GetBpp(), 8u);
  EXPECT_EQ(p.GetClrImportant(), 0u);
  // Nothing outside the entries counted as used, and the colour of each of
  // them occurs (a colour listed twice maps to its first entry).
  std::set<BYTE> indices;
  for (LONG y = 0; y < 120; ++y)
    for (LONG x = 0; x < 160; ++x) indices.insert(p.GetPixelIndex(x, y));
  EXPECT_LT(*indices.rbegin(), n);
  for (unsigned e = 0; e < n; ++e) {
    const bool occurs = std::any_of(indices.begin(), indices.end(), [&](BYTE i) {
      return SameColour(p.GetPaletteColor(i), p.GetPaletteColor(BYTE(e)));
    });
    EXPECT_TRUE(occurs) << "entry " << e;
  }
  // Every region holds at least 10 * 10 pixels, along the edge too.
  for (const segtest::Component& c : segtest::Components(p)) EXPECT_GE(c.size, 100u);

  // Deterministic whatever the threads did.
  PxImage again = testsupport::PhotoLike(160, 120, 5);
  ASSERT_TRUE(again.Cutout_Mox(&again, 10, 0, 32, nullptr));
  ASSERT_TRUE(Segment(again, 10));
  EXPECT_EQ(Snapshot(again), Snapshot(p));
}

TEST(LuvSegment, RegionsAlongThePictureEdgeKeepTheMinimumSize) {
  // Two arms of one colour joined along the picture's edge: the outermost
  // column or row is part of the merged region and must be painted with it.
  const std::vector<std::string> joinedByColumn = {
      "..........",  //
      "..........",  //
      "####......",  //
      "####......",  //
      "#.........",  //
      "#.........",  //
      "#.........",  //
      "####......",  //
      "####......",  //
      "..........",  //
      "..........",
  };
  const std::vector<std::string> joinedByRow = {
      "...........",  //
      "...........",  //
      "...........",  //
      "...........",  //
      "...........",  //
      "...........",  //
      "..##...##..",  //
      "..##...##..",  //
      "..#######..",
  };
  struct Case {
    const char* edge;
    const std::vector<std::string>* drawing;  // top row first
    bool mirror, flip;
    int minSize;
  } cases[] = {{"left", &joinedByColumn, false, false, 3},
               {"right", &joinedByColumn, true, false, 3},
               {"bottom", &joinedByRow, false, false, 4},
               {"top", &joinedByRow, false, true, 4}};
  const std::vector<RGBQUAD> pal = {
      {40, 60, 200, 0}, {200, 140, 40, 0}, {60, 220, 60, 0}, {120, 20, 120, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    const std::vector<std::string>& rows = *c.drawing;
    const LONG w = LONG(rows[0].size()), h = LONG(rows.size());
    PxImage p;
    MakePalettePicture(p, DWORD(w), DWORD(h), pal, [&](LONG x, LONG y) {
      const LONG line = c.flip ? y : h - 1 - y;  // stored rows run bottom up
      return BYTE(rows[size_t(line)][size_t(c.mirror ? w - 1 - x : x)] == '#' ? 0 : 1);
    });
    p.SetClrImportant(4);
    p.SetPaletteUsedClrCount(4);
    ASSERT_TRUE(Segment(p, c.minSize)) << p.GetLastError();
    for (const segtest::Component& part : segtest::Components(p))
      EXPECT_GE(part.size, size_t(c.minSize * c.minSize));
  }
}

TEST(LuvSegment, TinyPicturesArePaintedWhole) {
  for (const auto& size : {std::pair<DWORD, DWORD>{1, 1}, {2, 2}, {1, 5}, {7, 2}}) {
    PxImage p;
    MakePalettePicture(p, size.first, size.second, segtest::SpreadPalette(4),
                       [](LONG x, LONG y) { return BYTE((x + y) % 4); });
    p.SetPaletteUsedClrCount(4);
    ASSERT_TRUE(Segment(p, 10)) << size.first << "x" << size.second;
    const unsigned n = p.GetPaletteUsedClrCount();
    EXPECT_GE(n, 1u);
    for (LONG y = 0; y < LONG(size.second); ++y)
      for (LONG x = 0; x < LONG(size.first); ++x) EXPECT_LT(p.GetPixelIndex(x, y), n);
  }
}

TEST(LuvSegment, CancelledLeavesThePictureAsItWas) {
  PxImage p = testsupport::PhotoLike(64, 48, 2);
  segtest::CutLike(p, 16);
  const std::vector<BYTE> before = Snapshot(p);
  p.SetEscape(1);
  EXPECT_FALSE(Segment(p, 10));
  EXPECT_STREQ(p.GetLastError(), "SegmentRegions: cancelled");
  EXPECT_EQ(Snapshot(p), before);
  EXPECT_EQ(p.GetEscape(), 1);
}

TEST(LuvSegment, CancelledWhileRunningLeavesThePictureAsItWas) {
  PxImage p = testsupport::PhotoLike(600, 400, 3);
  segtest::CutLike(p, 32);
  const std::vector<BYTE> before = Snapshot(p);
  p.SetProgress(0);
  std::atomic<bool> done{false};
  std::thread canceller([&] {
    // Once the colours are loaded, stop the rest.
    while (!done && p.GetProgress() < 3) std::this_thread::yield();
    p.SetEscape(1);
  });
  const bool ok = Segment(p, 10);
  done = true;
  canceller.join();
  if (ok) GTEST_SKIP() << "the machine is too busy: the cancel came after the end";
  EXPECT_STREQ(p.GetLastError(), "SegmentRegions: cancelled");
  EXPECT_EQ(Snapshot(p), before);
}

// The write-back straight into 8 bits gives the picture that the way through
// 24 bits and back gives; a selection sends a picture the long way.
TEST(LuvSegment, DirectWriteBackEqualsTheWayThroughTwentyFourBits) {
  struct Case {
    const char* name;
    std::function<void(PxImage&)> make;
  };
  const Case cases[] = {
      {"photo cut to 32 colours",
       [](PxImage& p) {
         p = testsupport::PhotoLike(203, 157, 8);
         ASSERT_TRUE(p.Cutout_Mox(&p, 6, 0, 32, nullptr)) << p.GetLastError();
       }},
      {"cut-like, important count set", [](PxImage& p) {
         p = testsupport::PhotoLike(131, 97, 2);
         segtest::CutLike(p, 12);
       }},
      {"a colour listed twice, four entries in all",
       [](PxImage& p) {
         std::vector<RGBQUAD> pal = segtest::SpreadPalette(3);
         pal.insert(pal.begin() + 1, pal[2]);
         MakePalettePicture(p, 90, 70, pal, [](LONG x, LONG y) {
           return BYTE(((x / 9) * 7 + (y / 6) * 3 + (x * y) % 5) % 4);
         });
         p.SetPaletteUsedClrCount(4);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PxImage direct;
    c.make(direct);
    ASSERT_TRUE(direct.IsValid());
    PxImage longWay(direct);
    ASSERT_TRUE(longWay.SelectionCreate());
    ASSERT_TRUE(Segment(direct, 4)) << direct.GetLastError();
    ASSERT_TRUE(Segment(longWay, 4)) << longWay.GetLastError();
    EXPECT_FALSE(direct.SelectionIsValid());
    EXPECT_EQ(Snapshot(direct), Snapshot(longWay));
  }
}
