#include <gtest/gtest.h>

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

TEST(Watershed, StopsWhenCancelled) {
  PxImage owner(4, 4, 24, 0);
  owner.SetEscape(1);
  const Flood f = FloodLevels(std::vector<BYTE>(100, 0), 10, 10, PxTaskControl(&owner));
  EXPECT_FALSE(f.ok);
}
