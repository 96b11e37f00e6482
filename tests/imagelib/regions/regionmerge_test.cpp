#include <gtest/gtest.h>

#include <string>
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

// The merging written out plainly, with one text of "%d " tokens per region.
struct ReferenceMerge {
  std::vector<RegionStat>& stats;
  std::vector<int32_t>& parent;
  std::vector<std::string> text;

  static bool HasToken(const std::string& t, const std::string& token) {
    for (size_t at = t.find(token); at != std::string::npos; at = t.find(token, at + 1))
      if (at == 0 || t[at - 1] == ' ') return true;
    return false;
  }
  static std::vector<int32_t> Tokens(const std::string& t) {
    std::vector<int32_t> ids;
    size_t from = 0;
    for (size_t sp; (sp = t.find(' ', from)) != std::string::npos; from = sp + 1)
      ids.push_back(std::stoi(t.substr(from, sp - from)));
    return ids;
  }
  int32_t Root(int32_t id) const {
    while (parent[size_t(id)] > 0) id = parent[size_t(id)];
    return id;
  }
  void Add(int32_t r, int32_t id) {
    const std::string token = std::to_string(id) + " ";
    if (!HasToken(text[size_t(r)], token)) text[size_t(r)] += token;
  }
  int32_t Nearest(int32_t c) const {
    double best = 99999999;
    int32_t n = -1;
    for (int32_t id : Tokens(text[size_t(c)])) {
      const int32_t r = Root(id);
      if (r == c) continue;
      const float dl = stats[size_t(r)].L - stats[size_t(c)].L;
      const float du = stats[size_t(r)].u - stats[size_t(c)].u;
      const float dv = stats[size_t(r)].v - stats[size_t(c)].v;
      const double d = double(dl) * dl + double(du) * du + double(dv) * dv;
      if (best > d) {
        best = d;
        n = r;
      }
    }
    return n;
  }
  void Merge(int32_t a, int32_t b) {
    RegionStat& sa = stats[size_t(a)];
    const RegionStat& sb = stats[size_t(b)];
    stats[size_t(b)].merged = 1;
    const double x = double(sa.count) / (sa.count + sb.count);
    sa.L = float(sa.L * x + sb.L * (1 - x));
    sa.u = float(sa.u * x + sb.u * (1 - x));
    sa.v = float(sa.v * x + sb.v * (1 - x));
    sa.count += sb.count;
    std::string result = text[size_t(b)];
    for (int32_t id : Tokens(text[size_t(a)])) {
      const int32_t r = Root(id);
      const std::string token = std::to_string(id) + " ";
      if (r != a && r != b && !HasToken(result, token)) result += token;
    }
    text[size_t(a)] = result;
    parent[size_t(b)] = a;
  }
  void Run(const std::vector<int32_t>& labels, int w, int h, int minSize) {
    text.assign(stats.size(), "");
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int i = y * w + x;
        for (int q : {x > 0 ? i - 1 : -1, x + 1 < w ? i + 1 : -1, y > 0 ? i - w : -1,
                      y + 1 < h ? i + w : -1})
          if (q >= 0 && labels[size_t(q)] != labels[size_t(i)]) Add(labels[size_t(i)], labels[size_t(q)]);
      }
    for (int32_t c = 1; c < int32_t(stats.size()); ++c)
      while (stats[size_t(c)].count < minSize * minSize && !stats[size_t(c)].merged) {
        const int32_t n = Nearest(c);
        if (n == -1) break;
        Merge(c, n);
      }
  }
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

// Lists collected on many threads equal those of the pixel-by-pixel scan,
// on label maps large enough to be cut into bands: blobs of random sizes
// (long borders, repeated pairs) and single-pixel noise (many distinct pairs).
TEST(RegionMerge, BandedNeighboursEqualThePixelScan) {
  for (const int blob : {1, 3, 17}) {
    SCOPED_TRACE(blob);
    const size_t W = 613, H = 509;
    const int32_t count = 4000;
    std::vector<int32_t> labels(W * H);
    uint32_t state = 99u + uint32_t(blob);
    for (size_t y = 0; y < H; ++y) {
      for (size_t x = 0; x < W; ++x) {
        state = state * 1664525u + 1013904223u;
        const uint32_t cell = uint32_t(y / size_t(blob) * 1000 + x / size_t(blob));
        const uint32_t noise = (state >> 16) % 11 == 0 ? state >> 8 : 0;
        labels[y * W + x] = int32_t((cell * 2654435761u + noise) % uint32_t(count)) + 1;
      }
    }
    Regions r(std::vector<float>(count, 0), std::vector<int32_t>(count, 1));
    PxRegionMerger banded(r.stats.data(), count, r.parent.data());
    ASSERT_TRUE(banded.BuildAdjacency(labels.data(), W, H, MyMath()));

    PxRegionMerger plain(r.stats.data(), count, r.parent.data());
    const MyMath math;
    for (int y = 0; y < int(H); ++y) {
      for (int x = 0; x < int(W); ++x) {
        const int index = y * int(W) + x;
        int left, right, up, down;
        math.GetNeighbours4(x, y, index, int(W), int(H), &left, &right, &up, &down);
        plain.AddRegionNeighbours(labels[size_t(index)], left, right, up, down, labels.data());
      }
    }
    for (int32_t id = 1; id <= count; ++id)
      ASSERT_EQ(banded.Neighbours(id), plain.Neighbours(id)) << "region " << id;

    // A label outside the regions in the last rows fails the whole build.
    labels[W * H - 2] = count + 1;
    PxRegionMerger failing(r.stats.data(), count, r.parent.data());
    EXPECT_FALSE(failing.BuildAdjacency(labels.data(), W, H, MyMath()));
  }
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

TEST(RegionMerge, MatchesThePlainTextMerging) {
  // Label maps of many small regions: random blobs grown on a coarse grid,
  // with single pixels strewn in; random mean colours.
  for (const int minSize : {2, 3, 5, 10}) {
    const int w = 90, h = 70;
    uint32_t s = 5u + uint32_t(minSize);
    auto next = [&s] { return (s = s * 1664525u + 1013904223u) >> 8; };
    std::vector<int32_t> labels(size_t(w * h));
    int32_t count = 0;
    std::vector<int32_t> cell(size_t((w / 3 + 1) * (h / 3 + 1)));
    for (int32_t& c : cell) c = ++count;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) labels[size_t(y * w + x)] = cell[size_t((y / 3) * (w / 3 + 1) + x / 3)];
    for (int k = 0; k < 300; ++k) labels[next() % labels.size()] = ++count;
    // Drop labels left without pixels, so that they run 1..count.
    std::vector<int32_t> renumber(size_t(count) + 1, 0);
    for (int32_t l : labels) renumber[size_t(l)] = 1;
    int32_t used = 0;
    for (int32_t& r : renumber) r = r ? ++used : 0;
    for (int32_t& l : labels) l = renumber[size_t(l)];
    count = used;

    Regions a(std::vector<float>(size_t(count), 0), std::vector<int32_t>(size_t(count), 0));
    for (int32_t l : labels) ++a.stats[size_t(l)].count;
    for (int32_t r = 1; r <= count; ++r) {
      a.stats[size_t(r)].L = float(next() % 1000) / 10;
      a.stats[size_t(r)].u = float(next() % 2000) / 10 - 100;
      a.stats[size_t(r)].v = float(next() % 2000) / 10 - 100;
    }
    Regions b = a;
    ASSERT_TRUE(PxRegionMerger::MergeSmallRegions(a.stats.data(), count, labels.data(), size_t(w),
                                                  size_t(h), minSize, a.parent.data(), MyMath()));
    ReferenceMerge ref{b.stats, b.parent, {}};
    ref.Run(labels, w, h, minSize);
    for (int32_t r = 1; r <= count; ++r) {
      ASSERT_EQ(PxRegionMerger::FindRootRegion(a.parent.data(), r), ref.Root(r)) << minSize << ":" << r;
      const RegionStat &x = a.stats[size_t(r)], &y = b.stats[size_t(r)];
      ASSERT_EQ(x.merged, y.merged);
      ASSERT_EQ(x.count, y.count);
      ASSERT_EQ(x.L, y.L);
      ASSERT_EQ(x.u, y.u);
      ASSERT_EQ(x.v, y.v);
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

TEST(RegionMerge, SimilarNeighboursMergeUntilAPassMergesNothing) {
  // 2 1 3 4 in a row; 1 has 2 and 3 beside it, 3 leads on to 4.
  const int32_t labels[] = {2, 1, 3, 4};
  Regions r({50, 60, 62, 75}, {1, 1, 1, 1});
  PxRegionMerger m(r.stats.data(), r.Count(), r.parent.data());
  ASSERT_TRUE(m.BuildAdjacency(labels, 4, 1, MyMath()));
  // 2 is 100 away: merged (mean 55); 3 is then 49 away: merged (mean
  // 57.33); the next pass meets 4 through 3's list, 312 away: kept.
  m.MergeSimilarNeighbours(1);
  EXPECT_EQ(r.parent[2], 1);
  EXPECT_EQ(r.parent[3], 1);
  EXPECT_EQ(r.parent[4], -1);
  EXPECT_EQ(r.stats[1].count, 3);
  EXPECT_NEAR(r.stats[1].L, 57.333f, 1e-3);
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
