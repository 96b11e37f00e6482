// The outline paths give, point for point, the chains the one-thread walk
// over a signed owner map gave: checksums of every region's paths, recorded
// from that code, on split pictures (many small regions, more regions than
// 16 bits count, a real photo) and on region lists no split makes (regions
// sharing pixels, missing entries, chains with points off the picture or
// on no region's pixel, chains too short to walk).

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "imagelib/core/pximage.h"
#include "imagelib/regions/pxarea.h"
#include "regionpictures.h"
#include "support/testdata.h"

using namespace regiontest;

namespace {

// FNV-1a, 64 bits, over the region count and every path of every region.
uint64_t PathSum(const PxImage& pic) {
  uint64_t hash = 0xcbf29ce484222325ull;
  auto add = [&hash](int64_t v) {
    for (int k = 0; k < 8; ++k) hash = (hash ^ uint8_t(v >> (8 * k))) * 0x100000001b3ull;
  };
  PxArea** list = nullptr;
  const int count = pic.GetAreaList(list);
  add(count);
  for (int k = 0; k < count; ++k) {
    if (!list[k]) {
      add(-7);
      continue;
    }
    add(int64_t(list[k]->GetEdgeList().size()));
    for (const PxEdgeChain& chain : list[k]->GetEdgeList()) {
      add(int64_t(chain.size()));
      for (const POINT& p : chain) add(p.x), add(p.y);
    }
  }
  return hash;
}

// Random palette entries in cells of random sizes with random grain: regions
// of every size and shape, borders against the picture's edge everywhere.
PxImage Grainy(LONG w, LONG h, int colours, uint32_t seed) {
  std::mt19937 rng(seed);
  const int cw = 1 + int(rng() % 9), ch = 1 + int(rng() % 7);
  std::vector<int> cell(size_t(w / cw + 1) * size_t(h / ch + 1));
  for (int& c : cell) c = int(rng() % unsigned(colours));
  std::vector<int> colour(size_t(w) * size_t(h));
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x)
      colour[size_t(x + y * w)] = rng() % 6 == 0 ? int(rng() % unsigned(colours))
                                                  : cell[size_t(y / ch) * size_t(w / cw + 1) + size_t(x / cw)];
  return MakePicture(w, h, [&](LONG x, LONG y) { return colour[size_t(x + y * w)]; });
}

struct SplitCase {
  const char* name;
  std::function<PxImage()> make;
  int regions;
  uint64_t sum;
};

const SplitCase kSplitCases[] = {
    {"blobs 160 x 120", [] { return BlobPicture(160, 120, 60, 7, 31); }, 89, 4997327850860683637uLL},
    {"rough blobs 97 x 203", [] { return BlobPicture(97, 203, 80, 5, 32, 2.5); }, 216, 9822825854253112594uLL},
    {"grainy 211 x 149", [] { return Grainy(211, 149, 6, 1); }, 1370, 6891185585940309780uLL},
    {"grainy 300 x 37", [] { return Grainy(300, 37, 3, 2); }, 1231, 5710263526955982571uLL},
    {"grainy 5 x 400", [] { return Grainy(5, 400, 4, 3); }, 95, 6786167055204987810uLL},
    {"grainy 2 x 2", [] { return Grainy(2, 2, 2, 4); }, 1, 16883061915944861223uLL},
    // Dominoes of alternating colours: more regions than a 16-bit owner
    // map holds.
    {"dominoes 600 x 240",
     [] {
       return MakePicture(600, 240, [](LONG x, LONG y) { return (x / 2 + y) % 2 ? 3 : 4; });
     },
     72000, 712201706991817178uLL},
};

void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.name; }

class AreaPathSums : public ::testing::TestWithParam<SplitCase> {};

TEST_P(AreaPathSums, SameAsTheOneThreadWalk) {
  const SplitCase& c = GetParam();
  PxImage pic = c.make();
  ASSERT_TRUE(pic.AreaDepartment()) << pic.GetLastError();
  ASSERT_TRUE(pic.GetAreaPath()) << pic.GetLastError();
  PxArea** list = nullptr;
  EXPECT_EQ(pic.GetAreaList(list), c.regions) << c.name;
  EXPECT_EQ(PathSum(pic), c.sum) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Split, AreaPathSums, ::testing::ValuesIn(kSplitCases),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// A split picture's list made into one no split makes.
void Disorder(PxImage& pic, uint32_t seed) {
  PxArea** list = nullptr;
  const int count = pic.GetAreaList(list);
  ASSERT_GT(count, 12);
  std::mt19937 rng(seed);
  const LONG w = LONG(pic.GetWidth()), h = LONG(pic.GetHeight());
  for (int k = 0; k < count; ++k) {
    PxArea& area = *list[k];
    switch (rng() % 8) {
      case 0: {
        // Shares pixels with a later (or earlier) region.
        const PxPointList& other = list[rng() % unsigned(count)]->GetAreaPtList();
        area.GetAreaPtList().insert(area.GetAreaPtList().end(), other.begin(),
                                    other.begin() + long(other.size() / 2));
        break;
      }
      case 1:
        // Loses its pixels: its outline runs over no region's pixels.
        area.GetAreaPtList().clear();
        break;
      case 2:
        // Points off the picture and doubled points in its chains.
        for (PxEdgeChain& chain : area.GetEdgeList()) {
          if (chain.size() < 3) continue;
          const size_t at = rng() % chain.size();
          chain.insert(chain.begin() + long(at), {POINT{-3, 4}, POINT{w + 2, 1}, chain[at], chain[at]});
        }
        break;
      case 3:
        // A chain cut short by a point whose y is -2, one of a single point,
        // an empty one.
        if (!area.GetEdgeList().empty() && area.GetEdgeList()[0].size() > 6)
          area.GetEdgeList()[0][5] = POINT{7, -2};
        area.GetEdgeList().push_back({POINT{1, 1}});
        area.GetEdgeList().emplace_back();
        break;
      case 4:
        // Pixels off the picture in the point list.
        area.GetAreaPtList().push_back(POINT{-1, h / 2});
        area.GetAreaPtList().push_back(POINT{w / 2, h + 5});
        break;
      default:
        break;
    }
  }
  // Missing entries.
  for (int k = 3; k < count; k += 11) {
    delete list[k];
    list[k] = nullptr;
  }
}

TEST(AreaPathSums, RegionListsNoSplitMakes) {
  struct Case {
    LONG w, h;
    uint32_t seed;
    uint64_t sum;
  };
  for (const Case& c : {Case{120, 90, 41, 3027715345547243540uLL}, Case{64, 200, 42, 11469269377236534887uLL},
                      Case{250, 70, 43, 689075800304596321uLL}}) {
    PxImage pic = Grainy(c.w, c.h, 5, c.seed);
    ASSERT_TRUE(pic.AreaDepartment());
    Disorder(pic, c.seed);
    ASSERT_TRUE(pic.GetAreaPath()) << pic.GetLastError();
    EXPECT_EQ(PathSum(pic), c.sum) << c.seed;
  }
}

TEST(AreaPathSums, RealPhoto) {
  REQUIRE_TESTDATA(path, "skimage/astronaut.png");
  PxImage pic;
  ASSERT_TRUE(pic.Load(path.c_str(), 0)) << pic.GetLastError();
  ASSERT_TRUE(pic.DecreaseBpp(8, false)) << pic.GetLastError();
  ASSERT_TRUE(pic.AreaDepartment()) << pic.GetLastError();
  ASSERT_TRUE(pic.GetAreaPath()) << pic.GetLastError();
  PxArea** list = nullptr;
  EXPECT_EQ(pic.GetAreaList(list), 13122);
  EXPECT_EQ(PathSum(pic), 3811510843941116886uLL);
}

}  // namespace
