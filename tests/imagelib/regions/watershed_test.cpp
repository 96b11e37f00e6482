#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <queue>
#include <set>
#include <string>
#include <vector>

#include "imagelib/core/pximage.h"
#include "imagelib/regions/luvsegment.h"
#include "imagelib/regions/watershed.h"

namespace {

// Floods a relief given row by row (row 0 first).
struct Flood {
  std::vector<int32_t> labels;
  int32_t count = 0;
  bool ok = false;
};

Flood FloodLevels(const std::vector<BYTE>& levels, size_t w, size_t h,
                  const PxTaskControl& control = {}) {
  std::vector<uint32_t> sorted(levels.size());
  std::array<size_t, 257> index{};
  PxLuvSegmenter::SortByLevel(levels.data(), levels.size(), sorted.data(), index.data());
  Flood f;
  f.labels.assign(levels.size(), 99);
  f.ok = PxWatershed::FloodRegions(sorted.data(), index.data(), 0, 255, w, h, f.labels.data(),
                                   &f.count, control);
  return f;
}

// Levels from a picture of characters: '.' 0, digits d give level d * 10.
std::vector<BYTE> Relief(const std::vector<std::string>& rows) {
  std::vector<BYTE> levels;
  for (const std::string& r : rows)
    for (char c : r) levels.push_back(c == '.' ? 0 : BYTE((c - '0') * 10));
  return levels;
}

// The flooding written out plainly, step by step, with breadth-first fills.
std::vector<int32_t> ReferenceFlood(const std::vector<BYTE>& levels, long w, long h) {
  const long n = w * h;
  std::vector<int32_t> label(size_t(n), -2), dist(size_t(n), 0);
  std::queue<long> q;
  int32_t count = 0;
  auto neighbours = [&](long p) {
    std::vector<long> out;
    if (p % w > 0) out.push_back(p - 1);
    if (p % w + 1 < w) out.push_back(p + 1);
    if (p - w >= 0) out.push_back(p - w);
    if (p + w < n) out.push_back(p + w);
    return out;
  };
  for (int lev = 0; lev < 256; ++lev) {
    std::vector<long> at;
    for (long p = 0; p < n; ++p)
      if (levels[size_t(p)] == lev) at.push_back(p);
    for (long p : at) {
      label[size_t(p)] = -1;
      for (long r : neighbours(p))
        if (label[size_t(r)] >= 0) {
          dist[size_t(p)] = 1;
          q.push(p);
          break;
        }
    }
    q.push(-99);
    int32_t cur = 1;
    for (;;) {
      long p = q.front();
      q.pop();
      if (p == -99) {
        if (q.empty()) break;
        q.push(-99);
        ++cur;
        p = q.front();
        q.pop();
      }
      for (long r : neighbours(p)) {
        const int32_t lr = label[size_t(r)];
        if ((dist[size_t(r)] < cur && lr > 0) || lr == 0) {
          if (lr > 0 && (label[size_t(p)] == -1 || label[size_t(p)] == 0)) label[size_t(p)] = lr;
          else if (lr == 0 && label[size_t(p)] == -1) label[size_t(p)] = 0;
        } else if (lr == -1 && dist[size_t(r)] == 0) {
          dist[size_t(r)] = cur + 1;
          q.push(r);
        }
      }
    }
    for (long p : at) {
      dist[size_t(p)] = 0;
      if (label[size_t(p)] != -1) continue;
      label[size_t(p)] = ++count;
      q.push(p);
      while (!q.empty()) {
        const long r = q.front();
        q.pop();
        for (long s : neighbours(r))
          if (label[size_t(s)] == -1) {
            label[size_t(s)] = count;
            q.push(s);
          }
      }
    }
  }
  return label;
}

}  // namespace

TEST(Watershed, SortKeepsScanOrderWithinALevel) {
  const std::vector<BYTE> levels = {3, 0, 3, 1, 0, 255};
  std::vector<uint32_t> sorted(levels.size());
  std::array<size_t, 257> index{};
  PxLuvSegmenter::SortByLevel(levels.data(), levels.size(), sorted.data(), index.data());
  EXPECT_EQ(sorted, (std::vector<uint32_t>{1, 4, 3, 0, 2, 5}));
  EXPECT_EQ(index[0], 0u);
  EXPECT_EQ(index[1], 2u);
  EXPECT_EQ(index[2], 3u);
  EXPECT_EQ(index[4], 5u);
  EXPECT_EQ(index[255], 5u);
  EXPECT_EQ(index[256], 6u);
}

TEST(Watershed, SortInChunksEqualsAStableSort) {
  // Enough pixels for several threads; runs of equal levels and noise.
  std::vector<BYTE> levels(3'000'017);
  uint32_t s = 21;
  for (size_t p = 0; p < levels.size(); ++p) {
    s = s * 1664525u + 1013904223u;
    levels[p] = (s >> 29) == 0 ? BYTE(s >> 8) : BYTE((p / 1000) % 7 * 40);
  }
  std::vector<uint32_t> sorted(levels.size());
  std::array<size_t, 257> index{};
  ASSERT_TRUE(PxLuvSegmenter::SortByLevel(levels.data(), levels.size(), sorted.data(), index.data()));
  std::vector<uint32_t> expected(levels.size());
  for (size_t p = 0; p < levels.size(); ++p) expected[p] = uint32_t(p);
  std::stable_sort(expected.begin(), expected.end(),
                   [&](uint32_t a, uint32_t b) { return levels[a] < levels[b]; });
  EXPECT_EQ(sorted, expected);
  std::array<size_t, 256> histogram{};
  for (BYTE l : levels) ++histogram[l];
  for (size_t h = 0; h < 256; ++h) ASSERT_EQ(index[h + 1] - index[h], histogram[h]) << h;
}

TEST(Watershed, SmallReliefs) {
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    std::vector<std::string> expected;  // labels as digits
  } cases[] = {
      {"constant", {"....", "....", "...."}, {"1111", "1111", "1111"}},
      {"one pixel", {"."}, {"1"}},
      {"two plateaus", {"1112", "1112"}, {"1111", "1111"}},
      // A vertical ridge joins the basin on its left, a horizontal one the
      // basin in the previous stored row.
      {"vertical ridge", {"..5..", "..5..", "..5.."}, {"11122", "11122", "11122"}},
      {"horizontal ridge", {"...", "555", "...", "..."}, {"111", "111", "222", "222"}},
      // Two basins climbing a ramp level by level; the crest goes left.
      {"ramp", {".1234321."}, {"111112222"}},
      {"pit in a plateau", {"2222", "2.22", "2222"}, {"1111", "1111", "1111"}},
  };
  for (const Case& c : cases) {
    const size_t w = c.rows[0].size(), h = c.rows.size();
    const Flood f = FloodLevels(Relief(c.rows), w, h);
    ASSERT_TRUE(f.ok) << c.name;
    std::vector<std::string> got(h, std::string(w, '?'));
    for (size_t y = 0; y < h; ++y)
      for (size_t x = 0; x < w; ++x) got[y][x] = char('0' + f.labels[y * w + x]);
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

TEST(Watershed, EveryPixelGetsAConnectedRegion) {
  const size_t w = 53, h = 37;
  std::vector<BYTE> levels(w * h);
  uint32_t s = 3;
  for (BYTE& l : levels) l = BYTE(((s = s * 1664525u + 1013904223u) >> 28) * 16);
  const Flood f = FloodLevels(levels, w, h);
  ASSERT_TRUE(f.ok);
  ASSERT_GT(f.count, 1);

  // Labels 1..count without gaps, and each region 4-connected.
  std::vector<size_t> seen(size_t(f.count) + 1, 0);
  for (int32_t l : f.labels) {
    ASSERT_GE(l, 1);
    ASSERT_LE(l, f.count);
    ++seen[size_t(l)];
  }
  for (int32_t l = 1; l <= f.count; ++l) ASSERT_GT(seen[size_t(l)], 0u) << l;
  std::vector<bool> reached(w * h, false);
  for (size_t start = 0; start < w * h; ++start) {
    const int32_t l = f.labels[start];
    if (seen[size_t(l)] == 0) continue;  // already walked
    size_t size = 0;
    std::queue<size_t> q;
    q.push(start);
    reached[start] = true;
    while (!q.empty()) {
      const size_t p = q.front();
      q.pop();
      ++size;
      const size_t x = p % w;
      for (const long d : {-1L, 1L, -long(w), long(w)}) {
        if ((d == -1 && x == 0) || (d == 1 && x + 1 == w)) continue;
        const long qq = long(p) + d;
        if (qq < 0 || qq >= long(w * h) || reached[size_t(qq)] || f.labels[size_t(qq)] != l) continue;
        reached[size_t(qq)] = true;
        q.push(size_t(qq));
      }
    }
    EXPECT_EQ(size, seen[size_t(l)]) << "region " << l << " is not connected";
    seen[size_t(l)] = 0;
  }
}

TEST(Watershed, MatchesThePlainFlooding) {
  // Noisy reliefs and plateau-rich ones (few levels, large flat areas with
  // holes), in several shapes.
  struct Case {
    size_t w, h;
    int levels;
    int smooth;  // cell size of the plateaus
  } cases[] = {{1, 1, 4, 1}, {1, 40, 3, 1}, {40, 1, 3, 1}, {31, 17, 256, 1},
               {64, 48, 4, 1}, {97, 61, 3, 8}, {120, 90, 6, 5}, {200, 7, 2, 3},
               // Wavefronts and level lists long enough to be shared by threads.
               {640, 400, 3, 40}};
  uint32_t s = 11;
  for (const Case& c : cases) {
    std::vector<BYTE> levels(c.w * c.h);
    std::vector<BYTE> cells((c.w / size_t(c.smooth) + 1) * (c.h / size_t(c.smooth) + 1));
    for (BYTE& v : cells) v = BYTE(((s = s * 1664525u + 1013904223u) >> 24) % unsigned(c.levels));
    for (size_t y = 0; y < c.h; ++y)
      for (size_t x = 0; x < c.w; ++x) {
        BYTE v = cells[(y / size_t(c.smooth)) * (c.w / size_t(c.smooth) + 1) + x / size_t(c.smooth)];
        if (((s = s * 1664525u + 1013904223u) >> 26) == 0) v = BYTE(v + 1);  // holes and bumps
        levels[y * c.w + x] = BYTE(std::min<int>(v, c.levels - 1) * 255 / (c.levels - 1));
      }
    const Flood f = FloodLevels(levels, c.w, c.h);
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.labels, ReferenceFlood(levels, long(c.w), long(c.h))) << c.w << "x" << c.h;
  }
}

TEST(Watershed, RefusesAListThatDoesNotNameEveryPixelOnce) {
  const size_t w = 3, h = 2;
  struct Case {
    const char* name;
    std::vector<uint32_t> sorted;
    std::vector<size_t> firstOfLevel;  // levels 0, 1, 2; the rest end the list
  } cases[] = {
      {"a pixel twice", {0, 1, 2, 3, 4, 4}, {0, 3, 6}},
      {"a pixel outside", {0, 1, 2, 3, 4, 6}, {0, 3, 6}},
      {"levels out of order", {0, 1, 2, 3, 4, 5}, {0, 4, 3, 6}},
      {"a short list", {0, 1, 2, 3, 4, 5}, {0, 3, 5}},
  };
  for (const Case& c : cases) {
    std::array<size_t, 257> index{};
    for (size_t k = 0; k < 257; ++k)
      index[k] = k < c.firstOfLevel.size() ? c.firstOfLevel[k] : c.firstOfLevel.back();
    std::vector<int32_t> labels(w * h, 7);
    int32_t count = -1;
    EXPECT_FALSE(PxWatershed::FloodRegions(c.sorted.data(), index.data(), 0, 255, w, h,
                                           labels.data(), &count))
        << c.name;
    EXPECT_EQ(count, 0) << c.name;
  }
}

TEST(Watershed, FloodsOnlyTheLevelsAsked) {
  // Levels below the first flooded one stay -2, and what lies above them
  // starts regions of its own.
  const std::vector<BYTE> levels = Relief({"..11", "..22"});
  std::vector<uint32_t> sorted(levels.size());
  std::array<size_t, 257> index{};
  PxLuvSegmenter::SortByLevel(levels.data(), levels.size(), sorted.data(), index.data());
  std::vector<int32_t> labels(levels.size(), 7);
  int32_t count = 0;
  ASSERT_TRUE(PxWatershed::FloodLevels(levels.data(), sorted.data(), index.data(), 10, 255, 4, 2,
                                       labels.data(), &count));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(labels, (std::vector<int32_t>{-2, -2, 1, 1, -2, -2, 1, 1}));
}

TEST(Watershed, StopsWhenCancelled) {
  PxImage owner(4, 4, 24, 0);
  owner.SetEscape(1);
  const Flood f = FloodLevels(std::vector<BYTE>(100, 0), 10, 10, PxTaskControl(&owner));
  EXPECT_FALSE(f.ok);
}
