#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <set>
#include <thread>
#include <vector>

#include "imagelib/core/pximage.h"
#include "imagelib/regions/pxarea.h"
#include "regionpictures.h"

using namespace regiontest;

namespace {

// Opens the protected trace-direction lookup and the area counter.
class SplitProbe : public PxImage {
 public:
  using PxImage::GetDirecntion;
};

class CounterProbe : public PxArea {
 public:
  static uint32_t Next() { return AreaCount.load(); }
  static void Set(uint32_t v) { AreaCount.store(v); }
};

POINT Centre(const PxArea* a, DWORD* radius = nullptr) {
  POINT c;
  DWORD r;
  a->GetCenter(c, r);
  if (radius) *radius = r;
  return c;
}

// The region of a picture of one colour.
PxArea* OnlyRegion(PxImage& pic) {
  EXPECT_TRUE(pic.AreaDepartment());
  const auto areas = Areas(pic);
  EXPECT_EQ(areas.size(), 1u);
  return areas.size() == 1 ? areas[0] : nullptr;
}

PxImage TwoHalves() {
  return MakePicture(8, 5, [](LONG x, LONG) { return x < 4 ? 1 : 2; });
}

}  // namespace

TEST(AreaDepartment, SplitsTheWorkedExampleExactly) {
  PxImage pic = TwoHalves();
  ASSERT_TRUE(pic.AreaDepartment(nullptr));
  const auto areas = Areas(pic);
  ASSERT_EQ(areas.size(), 2u);
  EXPECT_EQ(areas[1]->GetAreaIndex(), areas[0]->GetAreaIndex() + 3);

  const Pts left = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}, {3, 3}, {3, 4},
                    {2, 4}, {1, 4}, {0, 4}, {0, 3}, {0, 2}, {0, 1}, {0, 0}};
  for (int k = 0; k < 2; ++k) {
    Pts expected = left;
    for (auto& p : expected) p.first += 4 * k;
    ASSERT_EQ(areas[k]->GetEdgeList().size(), 1u);
    EXPECT_EQ(ToPairs(areas[k]->GetEdgeList()[0]), expected) << "region " << k;
    // 20 pixels, 14 of them on the edge and listed twice.
    EXPECT_EQ(areas[k]->GetAreaPtList().size(), 34u);
    EXPECT_EQ(areas[k]->GetEdgePoints().size(), 14u);
    EXPECT_EQ(areas[k]->GetAreaPtList().front().x, 4 * k);
    EXPECT_EQ(areas[k]->GetAreaPtList().front().y, 0);
    const RGBQUAD c = areas[k]->m_Color;
    const RGBQUAD want = TestColour(k + 1);
    EXPECT_EQ(c.rgbRed, want.rgbRed);
    EXPECT_EQ(c.rgbGreen, want.rgbGreen);
    EXPECT_EQ(c.rgbBlue, want.rgbBlue);
  }
  // Progress ends at the last column's value.
  EXPECT_EQ(pic.GetProgress(), 10 + 7 * 90 / 8);
}

TEST(AreaDepartment, AreaPointsListPixelsInLabelOrderWithEdgePixelsRepeated) {
  // 3 x 2, one colour: the seed (0,0) finds (1,0) and (0,1); every pixel is
  // an edge pixel and follows its own neighbours a second time.
  PxImage pic = MakePicture(3, 2, [](LONG, LONG) { return 5; });
  PxArea* area = OnlyRegion(pic);
  ASSERT_NE(area, nullptr);
  const Pts expected = {{0, 0}, {1, 0}, {0, 1}, {0, 0}, {2, 0}, {1, 1}, {1, 0},
                        {0, 1}, {2, 1}, {2, 0}, {1, 1}, {2, 1}};
  EXPECT_EQ(ToPairs(area->GetAreaPtList()), expected);
  const Pts edges = {{0, 0}, {1, 0}, {0, 1}, {2, 0}, {1, 1}, {2, 1}};
  EXPECT_EQ(ToPairs(area->GetEdgePoints()), edges);
}

TEST(AreaDepartment, OneColourPictureIsOneRegionWithItsBorderAsEdge) {
  const LONG w = 23, h = 17;
  PxImage pic = MakePicture(w, h, [](LONG, LONG) { return 3; });
  PxArea* area = OnlyRegion(pic);
  ASSERT_NE(area, nullptr);
  const size_t border = size_t(2 * (w + h) - 4);
  EXPECT_EQ(area->GetAreaPtList().size(), size_t(w * h) + border);
  std::set<std::pair<LONG, LONG>> edge;
  for (const POINT& p : area->GetEdgePoints()) {
    EXPECT_TRUE(p.x == 0 || p.y == 0 || p.x == w - 1 || p.y == h - 1);
    edge.emplace(p.x, p.y);
  }
  EXPECT_EQ(edge.size(), border);
  // One walk round the border.
  ASSERT_EQ(area->GetEdgeList().size(), 1u);
  EXPECT_EQ(area->GetEdgeList()[0].size(), border + 1);
}

TEST(AreaDepartment, LabelOfA40x30PictureLandsAt19_14) {
  PxImage pic = MakePicture(40, 30, [](LONG, LONG) { return 0; });
  PxArea* area = OnlyRegion(pic);
  ASSERT_NE(area, nullptr);
  DWORD r = 0;
  const POINT c = Centre(area, &r);
  EXPECT_EQ(c.x, 19);
  EXPECT_EQ(c.y, 14);
  EXPECT_EQ(r, 16u);
}

TEST(AreaDepartment, LabelSearchStopsAtTheFirstRadiusAbove60) {
  // The walk starts at the corner opposite (0, 0) and stops once a disc of
  // radius above 60 fits, about 60 pixels in from that corner.
  const LONG w = 400, h = 300;
  PxImage pic = MakePicture(w, h, [](LONG, LONG) { return 0; });
  PxArea* area = OnlyRegion(pic);
  ASSERT_NE(area, nullptr);
  DWORD r = 0;
  const POINT c = Centre(area, &r);
  EXPECT_GT(r, 60u);
  EXPECT_LE(r, 64u);
  EXPECT_GE(c.x, w - 1 - 70);
  EXPECT_GE(c.y, h - 1 - 70);
  EXPECT_LE(c.x, w - 1 - 55);
  EXPECT_LE(c.y, h - 1 - 55);
}

TEST(AreaDepartment, OnePixelRegionsAreDroppedButTakeTheirIndex) {
  // A checkerboard: every region is one pixel.
  const LONG w = 9, h = 7;
  PxImage pic = MakePicture(w, h, [](LONG x, LONG y) { return (x + y) % 2; });
  const uint32_t before = CounterProbe::Next();
  ASSERT_TRUE(pic.AreaDepartment());
  EXPECT_EQ(CounterProbe::Next() - before, uint32_t(3 * w * h));
  PxArea** list = nullptr;
  EXPECT_EQ(pic.GetAreaList(list), 0);
}

TEST(AreaDepartment, SmallRegionsByTheTable) {
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    size_t regions;
  };
  const Case cases[] = {
      {"two-pixel region kept", {"000", "011", "000"}, 2},
      {"single pixel in the left column dropped", {"000", "100", "000"}, 1},
      {"corner-touching single pixels dropped", {"1000", "0100", "0000"}, 1},
      {"pairs touching at a corner are two regions", {"1100", "0011", "0000"}, 4},
  };
  for (const Case& c : cases) {
    PxImage pic = FromRows(c.rows);
    ASSERT_TRUE(pic.AreaDepartment()) << c.name;
    EXPECT_EQ(Areas(pic).size(), c.regions) << c.name;
    for (PxArea* a : Areas(pic)) EXPECT_GE(a->GetAreaPtList().size(), 4u) << c.name;
  }
}

TEST(AreaDepartment, FourthColourByteDoesNotSeparate) {
  PxImage pic = MakePicture(4, 2, [](LONG x, LONG) { return x < 2 ? 0 : 1; });
  RGBQUAD c = pic.GetPaletteColor(0);
  c.rgbReserved = 200;
  pic.SetPaletteColor(1, c);
  ASSERT_TRUE(pic.AreaDepartment());
  EXPECT_EQ(Areas(pic).size(), 1u);
}

TEST(AreaDepartment, ColoursComeFromTheSource) {
  PxImage pic = MakePicture(6, 4, [](LONG, LONG) { return 0; });
  PxImage source = MakePicture(6, 4, [](LONG x, LONG) { return x < 3 ? 1 : 2; });
  ASSERT_TRUE(pic.AreaDepartment(&source));
  const auto areas = Areas(pic);
  ASSERT_EQ(areas.size(), 2u);
  EXPECT_EQ(areas[1]->m_Color.rgbBlue, TestColour(2).rgbBlue);
  PxArea** list = nullptr;
  EXPECT_EQ(source.GetAreaList(list), 0);
}

TEST(AreaDepartment, TrueColourAndLowDepthPicturesSplitAlike) {
  PxImage palette = BlobPicture(60, 40, 12, 2, 7);
  PxImage rgb(60, 40, 24, 0), bits1(60, 40, 1, 0), bits4(60, 40, 4, 0);
  bits1.SetPaletteColor(0, TestColour(0));
  bits1.SetPaletteColor(1, TestColour(1));
  for (int c = 0; c < 16; ++c) bits4.SetPaletteColor(BYTE(c), TestColour(c));
  for (LONG y = 0; y < 40; ++y) {
    for (LONG x = 0; x < 60; ++x) {
      const BYTE i = palette.GetPixelIndex(x, y);
      rgb.SetPixelColor(x, y, TestColour(i));
      bits1.SetPixelIndex(x, y, i);
      bits4.SetPixelIndex(x, y, i);
    }
  }
  ASSERT_TRUE(palette.AreaDepartment());
  for (PxImage* other : {&rgb, &bits1, &bits4}) {
    ASSERT_TRUE(other->AreaDepartment());
    const auto a = Areas(palette), b = Areas(*other);
    ASSERT_EQ(a.size(), b.size()) << other->GetBpp();
    for (size_t k = 0; k < a.size(); ++k) {
      EXPECT_EQ(ToPairs(a[k]->GetAreaPtList()), ToPairs(b[k]->GetAreaPtList()));
      ASSERT_EQ(a[k]->GetEdgeList().size(), b[k]->GetEdgeList().size());
    }
  }
}

TEST(AreaDepartment, OnePixelWideStripFallsBackToItsSeedAsCentre) {
  PxImage pic = FromRows({"00000000", "11111111", "00000000"});
  ASSERT_TRUE(pic.AreaDepartment());
  const auto areas = Areas(pic);
  ASSERT_EQ(areas.size(), 3u);
  // Region order by columns: bottom band, strip, top band.
  PxArea* strip = areas[1];
  EXPECT_EQ(strip->GetAreaPtList().size(), 16u);
  DWORD r = 0;
  const POINT c = Centre(strip, &r);
  EXPECT_EQ(c.x, 0);
  EXPECT_EQ(c.y, 1);
  EXPECT_EQ(r, 1u);
  // The walk runs out along the strip and back.
  ASSERT_EQ(strip->GetEdgeList().size(), 1u);
  const PxEdgeChain& chain = strip->GetEdgeList()[0];
  EXPECT_EQ(chain.front().x, 0);
  EXPECT_EQ(chain.back().x, 0);
  for (const POINT& p : chain) EXPECT_EQ(p.y, 1);
}

TEST(AreaDepartment, RingIsTracedAlongTheBorderAndRoundTheHole) {
  PxImage pic = FromRows({"000000000", "000000000", "000000000", "000111000", "000111000",
                          "000111000", "000000000", "000000000", "000000000"});
  ASSERT_TRUE(pic.AreaDepartment());
  const auto areas = Areas(pic);
  ASSERT_EQ(areas.size(), 2u);
  const PxEdgeList& chains = areas[0]->GetEdgeList();
  ASSERT_GE(chains.size(), 2u);
  // The first walk follows the picture's border; the later ones stay near
  // the hole and pass every pixel next to it.
  EXPECT_EQ(chains[0].size(), 33u);
  std::set<std::pair<LONG, LONG>> inner;
  for (size_t k = 1; k < chains.size(); ++k) {
    for (const POINT& p : chains[k]) {
      EXPECT_TRUE(p.x >= 1 && p.x <= 7 && p.y >= 1 && p.y <= 7);
      inner.emplace(p.x, p.y);
    }
  }
  for (LONG k = 3; k <= 5; ++k) {
    EXPECT_TRUE(inner.count({2, k}) && inner.count({6, k}) && inner.count({k, 2}) &&
                inner.count({k, 6}))
        << k;
  }
  // The hole is one walk round its own edge.
  const Pts hole = {{3, 3}, {4, 3}, {5, 3}, {5, 4}, {5, 5}, {4, 5}, {3, 5}, {3, 4}, {3, 3}};
  ASSERT_EQ(areas[1]->GetEdgeList().size(), 1u);
  EXPECT_EQ(ToPairs(areas[1]->GetEdgeList()[0]), hole);
}

TEST(AreaDepartment, RawChainsAreClosedWalksOnTheRegionsEdge) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    PxImage pic = BlobPicture(120, 90, 40, 5, seed);
    ASSERT_TRUE(pic.AreaDepartment());
    const LONG w = 120;
    std::vector<int> owner(120 * 90, -1);
    const auto areas = Areas(pic);
    for (size_t k = 0; k < areas.size(); ++k)
      for (const POINT& p : areas[k]->GetAreaPtList()) owner[size_t(p.x + p.y * w)] = int(k);
    for (size_t k = 0; k < areas.size(); ++k) {
      const size_t pixels = areas[k]->GetAreaPtList().size() - areas[k]->GetEdgePoints().size();
      for (const PxEdgeChain& chain : areas[k]->GetEdgeList()) {
        ASSERT_GE(chain.size(), 3u);
        // No walk of an ordinary picture is cut by the move cap.
        EXPECT_LT(chain.size(), 16 * pixels + 16 + 1);
        EXPECT_EQ(chain.front().x, chain.back().x);
        EXPECT_EQ(chain.front().y, chain.back().y);
        for (size_t j = 0; j < chain.size(); ++j) {
          EXPECT_EQ(owner[size_t(chain[j].x + chain[j].y * w)], int(k));
          if (j > 0 && j + 1 < chain.size()) {
            EXPECT_LE(std::abs(chain[j].x - chain[j + 1].x), 1);
            EXPECT_LE(std::abs(chain[j].y - chain[j + 1].y), 1);
          }
        }
      }
    }
  }
}

TEST(AreaDepartment, WalkGoingRoundInCirclesEndsAtTheMoveCap) {
  // The walk from (5, 1) of the large region of 1s circles the hole at
  // (3, 1) for ever: it never meets its start and keeps finding new pixels
  // often enough. The cap of 16 moves per pixel plus 16 closes it.
  PxImage pic = FromRows({"101011", "111111", "000001", "011111", "011011", "101111"});
  ASSERT_TRUE(pic.AreaDepartment());
  const auto areas = Areas(pic);
  ASSERT_EQ(areas.size(), 2u);
  PxArea* big = areas[1];
  const size_t pixels = big->GetAreaPtList().size() - big->GetEdgePoints().size();
  ASSERT_EQ(pixels, 24u);
  size_t capped = 0;
  for (const PxEdgeChain& chain : big->GetEdgeList()) {
    if (chain.size() != 16 * pixels + 16 + 2) continue;
    ++capped;
    EXPECT_EQ(chain.front().x, 5);
    EXPECT_EQ(chain.front().y, 1);
    EXPECT_EQ(chain.back().x, 5);
    EXPECT_EQ(chain.back().y, 1);
  }
  EXPECT_EQ(capped, 1u);
  EXPECT_TRUE(pic.GetAreaPath());
}

TEST(AreaDepartment, LabelSearchMatchesTheLiteralSquareScan) {
  // AreaCenter called on its own scans every square; inside a split it uses
  // the square map. Both must place every label alike.
  PxImage pic = BlobPicture(90, 70, 10, 3, 11);
  ASSERT_TRUE(pic.AreaDepartment());
  const size_t w = 90, h = 70;
  for (PxArea* a : Areas(pic)) {
    PxArea copy;
    copy.GetAreaPtList() = a->GetAreaPtList();
    std::vector<DWORD> labels(w * h, 0);
    for (const POINT& p : copy.GetAreaPtList()) labels[p.x + p.y * w] = copy.GetAreaIndex();
    pic.AreaCenter(labels.data(), &copy, copy.GetAreaPtList().back());
    DWORD r1 = 0, r2 = 0;
    const POINT c1 = Centre(a, &r1), c2 = Centre(&copy, &r2);
    EXPECT_EQ(c1.x, c2.x);
    EXPECT_EQ(c1.y, c2.y);
    EXPECT_EQ(r1, r2);
  }
}

TEST(AreaDepartment, EscapeReturnsFalseAndKeepsTheAreaList) {
  PxImage pic = TwoHalves();
  ASSERT_TRUE(pic.AreaDepartment());
  PxArea** before = nullptr;
  const int count = pic.GetAreaList(before);
  pic.SetEscape(1);
  EXPECT_FALSE(pic.AreaDepartment());
  PxArea** after = nullptr;
  EXPECT_EQ(pic.GetAreaList(after), count);
  EXPECT_EQ(after, before);
  EXPECT_EQ(after[0]->GetEdgeList().size(), 1u);
}

TEST(AreaDepartment, EscapeDuringTheSplitStopsIt) {
  // One region of 2.25 million pixels: the escape set while its pixels are
  // gathered must end the call inside that one region.
  PxImage pic = MakePicture(1500, 1500, [](LONG, LONG) { return 4; });
  const int count = 2;
  PxArea** list = new PxArea*[count]{new PxArea, new PxArea};
  pic.SetAreaList(list, count);

  std::atomic<bool> done{false};
  std::thread canceller([&] {
    while (!done && pic.GetProgress() < 10) std::this_thread::yield();
    pic.SetEscape(1);
  });
  const bool result = pic.AreaDepartment();
  done = true;
  canceller.join();
  if (result) GTEST_SKIP() << "the split ended before the escape came";
  PxArea** after = nullptr;
  EXPECT_EQ(pic.GetAreaList(after), count);
  EXPECT_EQ(after, list);
  EXPECT_STREQ(pic.GetLastError(), "Cancelled");
}

TEST(AreaDepartment, RefusesMissingPixelsAndMismatchedSource) {
  PxImage pic = TwoHalves();
  ASSERT_TRUE(pic.AreaDepartment());
  PxImage empty;
  EXPECT_FALSE(empty.AreaDepartment());
  EXPECT_FALSE(pic.AreaDepartment(&empty));
  PxImage other = MakePicture(8, 6, [](LONG, LONG) { return 0; });
  EXPECT_FALSE(pic.AreaDepartment(&other));
  EXPECT_EQ(Areas(pic).size(), 2u);
}

TEST(AreaDepartment, IndicesRunningThroughZeroAreSkipped) {
  // Label values i, i + 1 and i + 2 must never be 0 ("no region yet").
  const uint32_t saved = CounterProbe::Next();
  CounterProbe::Set(0xFFFFFFFFu - 7);  // gives ... FFFFFFFB, FFFFFFFE (skipped), 1
  PxImage pic = FromRows({"0011", "0011", "2233"});
  ASSERT_TRUE(pic.AreaDepartment());
  const auto areas = Areas(pic);
  CounterProbe::Set(saved);
  ASSERT_EQ(areas.size(), 4u);
  std::set<DWORD> seen;
  for (PxArea* a : areas) {
    const DWORD i = a->GetAreaIndex();
    EXPECT_NE(i, 0u);
    EXPECT_LT(i, 0xFFFFFFFEu);
    seen.insert(i);
    EXPECT_FALSE(a->GetEdgeList().empty());
  }
  EXPECT_EQ(seen.size(), 4u);
}

TEST(AreaDepartment, TraceDirections) {
  const POINT o{5, 5};
  const POINT steps[8] = {{4, 6}, {5, 6}, {6, 6}, {6, 5}, {6, 4}, {5, 4}, {4, 4}, {4, 5}};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(SplitProbe::GetDirecntion(o, steps[k]), k);
  EXPECT_EQ(SplitProbe::GetDirecntion(o, o), -1);
  EXPECT_EQ(SplitProbe::GetDirecntion(o, POINT{7, 5}), -1);
}
