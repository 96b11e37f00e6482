// The road from a photo to the outline paths gives, byte for byte, the
// results the single-threaded steps gave: checksums of the separated picture
// (its whole pixel block with header and palette, and the entries in use),
// of the region list (every field of every region, the index relative to
// the first) and of the outline chains, recorded from the one-thread code.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "chromela/doc/chromeladoc.h"
#include "imagelib/regions/pxarea.h"
#include "support/checksum.h"
#include "support/photolike.h"
#include "support/testdata.h"

namespace {

using testsupport::Checksum;

uint64_t PictureSum(const PxImage& picture) {
  Checksum sum;
  sum.Bytes(picture.GetDIB(), picture.GetSize());
  sum.Int(picture.GetPaletteUsedClrCount());
  sum.Int(picture.GetTransparentIndex());
  return sum.Value();
}

uint64_t RegionSum(const PxImage& picture, bool withChains) {
  PxArea** list = nullptr;
  const int count = picture.GetAreaList(list);
  Checksum sum;
  sum.Int(count);
  const DWORD first = count > 0 && list[0] ? list[0]->GetAreaIndex() : 0;
  for (int k = 0; k < count; ++k) {
    PxArea& area = *list[k];
    sum.Int(int64_t(area.GetAreaIndex()) - first);
    sum.Int(area.m_Color.rgbBlue), sum.Int(area.m_Color.rgbGreen), sum.Int(area.m_Color.rgbRed);
    POINT centre{};
    DWORD radius = 0;
    area.GetCenter(centre, radius);
    sum.Int(centre.x), sum.Int(centre.y), sum.Int(radius);
    RECT rect{};
    area.GetRect(rect, false);
    sum.Int(rect.left), sum.Int(rect.top), sum.Int(rect.right), sum.Int(rect.bottom);
    sum.Points(area.GetAreaPtList());
    sum.Points(area.GetEdgePoints());
    if (!withChains) continue;
    sum.Int(int64_t(area.GetEdgeList().size()));
    for (const PxEdgeChain& chain : area.GetEdgeList()) sum.Points(chain);
  }
  return sum.Value();
}

uint64_t ChainSum(const PxImage& picture) {
  PxArea** list = nullptr;
  const int count = picture.GetAreaList(list);
  Checksum sum;
  for (int k = 0; k < count; ++k) {
    sum.Int(int64_t(list[k]->GetEdgeList().size()));
    for (const PxEdgeChain& chain : list[k]->GetEdgeList()) sum.Points(chain);
  }
  return sum.Value();
}

struct RoadSums {
  uint64_t separated = 0;
  uint64_t regions = 0;   // after the splitting, with the raw chains
  uint64_t outlines = 0;  // the chains after the outline paths
  int regionCount = 0;
};

RoadSums RunRoad(const PxImage& photo, int colours, int minRegion) {
  CChromelaDoc doc;
  doc.m_pSourceImage = std::make_unique<PxImage>(photo);
  doc.GetEffectImage().Copy(photo);
  doc.m_nColourCount = colours;
  doc.m_nMinRegion = minRegion;
  RoadSums sums;
  EXPECT_TRUE(doc.SeparateColours(false)) << doc.GetEffectImage().GetLastError();
  sums.separated = PictureSum(doc.GetEffectImage());
  PxImage& source = *doc.m_pSourceImage;
  EXPECT_TRUE(source.AreaDepartment(&doc.GetEffectImage())) << source.GetLastError();
  sums.regions = RegionSum(source, true);
  EXPECT_TRUE(source.GetAreaPath()) << source.GetLastError();
  sums.outlines = ChainSum(source);
  PxArea** list = nullptr;
  sums.regionCount = source.GetAreaList(list);
  return sums;
}

// Blocks of random colours with random grain: many small regions, borders
// of every shape, a picture edge that regions touch everywhere.
PxImage RandomBlocks(DWORD width, DWORD height, uint32_t seed) {
  PxImage p(width, height, 24, 0);
  uint32_t state = seed;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  std::vector<BYTE> cell(size_t(width / 7 + 1) * (height / 5 + 1) * 3);
  for (BYTE& c : cell) c = BYTE(next());
  for (DWORD y = 0; y < height; ++y) {
    BYTE* row = p.GetBits(y);
    for (DWORD x = 0; x < width; ++x) {
      const BYTE* c = &cell[(size_t(y / 5) * (width / 7 + 1) + x / 7) * 3];
      for (int k = 0; k < 3; ++k) row[3 * x + k] = BYTE(c[k] + (next() % 9 == 0 ? 40 : 0));
    }
  }
  return p;
}

struct RoadCase {
  const char* name;
  PxImage (*make)();
  int colours;
  int minRegion;
  RoadSums expected;
};

const RoadCase kCases[] = {
    {"photo-like 300 x 200", [] { return testsupport::PhotoLike(300, 200, 3); }, 32, 10,
     {7308745255626403059uLL, 10608640079168461431uLL, 3669049796142152089uLL, 32}},
    {"photo-like 257 x 131, few colours", [] { return testsupport::PhotoLike(257, 131, 9); }, 6,
     4, {9020208327767414349uLL, 14686234872901509901uLL, 6967730200625318716uLL, 13}},
    {"random blocks 211 x 149", [] { return RandomBlocks(211, 149, 17); }, 32, 3,
     {613178766858098715uLL, 494443961899877349uLL, 16083981225401749659uLL, 939}},
    {"random blocks 64 x 97, no merging", [] { return RandomBlocks(64, 97, 5); }, 24, 1,
     {15241458431652787115uLL, 5981743955043181246uLL, 5732177426434695395uLL, 231}},
};

class RoadChecksum : public ::testing::TestWithParam<RoadCase> {};

TEST_P(RoadChecksum, SameAsOneThread) {
  const RoadCase& c = GetParam();
  SCOPED_TRACE(c.name);
  const RoadSums sums = RunRoad(c.make(), c.colours, c.minRegion);
  EXPECT_EQ(sums.regionCount, c.expected.regionCount);
  EXPECT_EQ(sums.separated, c.expected.separated);
  EXPECT_EQ(sums.regions, c.expected.regions);
  EXPECT_EQ(sums.outlines, c.expected.outlines);
}

INSTANTIATE_TEST_SUITE_P(Pictures, RoadChecksum, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(RoadChecksumRealPhoto, SameAsOneThread) {
  REQUIRE_TESTDATA(path, "mate/Garden.jpg");
  PxImage photo;
  ASSERT_TRUE(photo.Load(path.c_str(), 0)) << photo.GetLastError();
  const RoadSums sums = RunRoad(photo, 32, 10);
  EXPECT_EQ(sums.regionCount, 536);
  EXPECT_EQ(sums.separated, 2755994734096806274uLL);
  EXPECT_EQ(sums.regions, 14991414356803256224uLL);
  EXPECT_EQ(sums.outlines, 8428524180177569527uLL);
}

}  // namespace
