#include <gtest/gtest.h>

#include <vector>

#include "imagelib/core/pximage.h"
#include "imagelib/regions/mymath.h"
#include "imagelib/regions/regionmerge.h"

namespace {

using Ids = std::vector<int32_t>;

// Statistics and parent table for labels 0..count with the given L (u = v = 0)
// and pixel counts.
struct Regions {
  std::vector<RegionStat> stats;
  std::vector<int32_t> parent;

  Regions(const std::vector<float>& L, const std::vector<int32_t>& counts)
      : stats(L.size() + 1, RegionStat{0, 0, 0, 0, 0}), parent(L.size() + 1, -1) {
    for (size_t i = 0; i < L.size(); ++i) {
      stats[i + 1].L = L[i];
      stats[i + 1].count = counts[i];
    }
  }
  int32_t Count() const { return int32_t(stats.size()) - 1; }
};

}  // namespace

TEST(RegionIdList, KeepsInsertionOrderAndMembership) {
  PxRegionIdList list;
  Ids expected;
  // Enough ids to pass from the linear search to the hash table, with repeats.
  for (int32_t i = 0; i < 500; ++i) {
    const int32_t id = 1 + (i * 37) % 211;
    const bool fresh = std::find(expected.begin(), expected.end(), id) == expected.end();
    EXPECT_EQ(list.Insert(id), fresh) << id;
    if (fresh) expected.push_back(id);
  }
  EXPECT_EQ(list.Ids(), expected);
  for (int32_t id = 1; id <= 300; ++id)
    EXPECT_EQ(list.Contains(id), id <= 211) << id;

  PxRegionIdList moved = std::move(list);
  EXPECT_TRUE(moved.Contains(5));
  moved.Append(1000);
  EXPECT_TRUE(moved.Contains(1000));
  EXPECT_EQ(moved.Ids().back(), 1000);
}

TEST(RegionMerge, NeighboursInScanOrder) {
  // 1 1 2
  // 3 3 2
  const int32_t labels[] = {1, 1, 2, 3, 3, 2};
  Regions r({0, 0, 0}, {2, 2, 2});
  PxRegionMerger m(r.stats.data(), r.Count(), r.parent.data());
  ASSERT_TRUE(m.BuildAdjacency(labels, 3, 2, MyMath()));
  EXPECT_EQ(m.Neighbours(1), (Ids{3, 2}));
  EXPECT_EQ(m.Neighbours(2), (Ids{1, 3}));
  EXPECT_EQ(m.Neighbours(3), (Ids{1, 2}));

  const int32_t bad[] = {1, 1, 2, 3, 4, 2};  // 4 is not a region
  PxRegionMerger m2(r.stats.data(), r.Count(), r.parent.data());
  EXPECT_FALSE(m2.BuildAdjacency(bad, 3, 2, MyMath()));
}

TEST(RegionMerge, SmallRegionAbsorbsNearestNeighbourInColour) {
  // 2 2 2
  // 3 1 4
  // 5 5 5
  const int32_t labels[] = {2, 2, 2, 3, 1, 4, 5, 5, 5};
  Regions r({50, 10, 80, 52, 48}, {1, 3, 1, 1, 3});
  PxRegionMerger m(r.stats.data(), r.Count(), r.parent.data());
  ASSERT_TRUE(m.BuildAdjacency(labels, 3, 3, MyMath()));
  ASSERT_EQ(m.Neighbours(1), (Ids{3, 4, 2, 5}));

  // 4 and 5 are both 2 away: the earlier entry wins.
  EXPECT_EQ(m.FindNearestRegion(1), 4);
  m.MergeRegions(1, 4);
  EXPECT_EQ(r.stats[4].merged, 1u);
  EXPECT_EQ(r.parent[4], 1);
  EXPECT_EQ(r.stats[1].count, 2);
  EXPECT_FLOAT_EQ(r.stats[1].L, 51.0f);
  // 4's list, then 1's ids that are new and not 1 or 4.
  EXPECT_EQ(m.Neighbours(1), (Ids{1, 2, 5, 3}));
  EXPECT_EQ(m.FindNearestRegion(1), 5);
}

TEST(RegionMerge, MergingTables) {
  struct Case {
    const char* name;
    std::vector<int32_t> labels;  // one row
    std::vector<float> L;
    int minSize;
    std::vector<int32_t> roots;   // root of labels 1..R
    std::vector<int32_t> counts;  // pixel counts of labels 1..R afterwards
  } cases[] = {
      // 1 takes 2, is still small and takes 3 through 2's list.
      {"chain", {1, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3}, {0, 10, 20}, 2, {1, 1, 1}, {12, 1, 10}},
      // The limit is the square of the size: 3 pixels pass a minimum of 1.
      {"size one merges nothing", {1, 2, 2, 3}, {0, 10, 20}, 1, {1, 2, 3}, {1, 2, 1}},
      {"one region stays", {1, 1, 1}, {5}, 10, {1}, {3}},
      // 2 stays below the limit but was absorbed by 1: its turn is skipped.
      {"absorbed ones are skipped", {1, 2, 2, 3, 3, 3, 3, 3}, {0, 100, 1}, 2, {1, 1, 1}, {8, 2, 5}},
      // A large region that takes in a small one later becomes the small
      // one's neighbour's prey: 1 grows past the limit, then 3 absorbs it.
      {"grown regions can be absorbed", {1, 2, 2, 2, 2, 3}, {0, 100, 1}, 2, {3, 3, 3}, {5, 4, 6}},
  };
  for (const Case& c : cases) {
    std::vector<int32_t> counts(c.L.size(), 0);
    for (int32_t l : c.labels) ++counts[size_t(l) - 1];
    Regions r(c.L, counts);
    ASSERT_TRUE(PxRegionMerger::MergeSmallRegions(r.stats.data(), r.Count(), c.labels.data(),
                                                  c.labels.size(), 1, c.minSize, r.parent.data(),
                                                  MyMath()))
        << c.name;
    for (int32_t l = 1; l <= r.Count(); ++l) {
      EXPECT_EQ(PxRegionMerger::FindRootRegion(r.parent.data(), l), c.roots[size_t(l) - 1])
          << c.name << " label " << l;
      EXPECT_EQ(r.stats[size_t(l)].count, c.counts[size_t(l) - 1]) << c.name << " label " << l;
    }
  }
}

TEST(RegionMerge, SmallRegionCarriesItsIdWithTheWeightedMean) {
  // One pixel of L 0 beside 99 pixels of L 100.
  std::vector<int32_t> labels(100, 2);
  labels[0] = 1;
  Regions r({0, 100}, {1, 99});
  r.stats[1].u = 10;
  ASSERT_TRUE(PxRegionMerger::MergeSmallRegions(r.stats.data(), 2, labels.data(), 10, 10, 5,
                                                r.parent.data(), MyMath()));
  EXPECT_EQ(r.parent[2], 1);
  EXPECT_EQ(r.stats[1].count, 100);
  EXPECT_FLOAT_EQ(r.stats[1].L, 99.0f);
  EXPECT_FLOAT_EQ(r.stats[1].u, 0.1f);
}

TEST(RegionMerge, JoinedListsKeepIdsAsWritten) {
  Regions r(std::vector<float>(20, 0), std::vector<int32_t>(20, 1));
  PxRegionMerger m(r.stats.data(), r.Count(), r.parent.data());
  // a = 1 with 5, 15, 9; b = 3 with 15, 7; 9 was absorbed into 3 before.
  for (int32_t id : {5, 15, 9}) m.AddNeighbourId(1, id);
  for (int32_t id : {15, 7}) m.AddNeighbourId(3, id);
  m.AddNeighbourId(3, 15);  // present already
  r.parent[9] = 3;
  m.MergeAdjacency(1, 3);
  EXPECT_EQ(m.Neighbours(1), (Ids{15, 7, 5}));
  EXPECT_TRUE(m.Neighbours(3).empty());
}

TEST(RegionMerge, RootsFollowChainsAndShortenThem) {
  std::vector<int32_t> parent = {-1, -1, 1, 2, 3, -1};
  EXPECT_EQ(PxRegionMerger::FindRootRegion(parent.data(), 4), 1);
  EXPECT_EQ(parent[4], 1);
  EXPECT_EQ(parent[3], 1);
  EXPECT_EQ(PxRegionMerger::FindRootRegion(parent.data(), 5), 5);
  EXPECT_EQ(PxRegionMerger::FindRootRegion(parent.data(), 1), 1);
}

TEST(RegionMerge, StopsWhenCancelled) {
  std::vector<int32_t> labels(64);
  for (size_t i = 0; i < labels.size(); ++i) labels[i] = int32_t(i) + 1;
  Regions r(std::vector<float>(64, 0), std::vector<int32_t>(64, 1));
  PxImage owner(2, 2, 24, 0);
  owner.SetEscape(1);
  EXPECT_FALSE(PxRegionMerger::MergeSmallRegions(r.stats.data(), 64, labels.data(), 8, 8, 10,
                                                 r.parent.data(), MyMath(), PxTaskControl(&owner)));
}
