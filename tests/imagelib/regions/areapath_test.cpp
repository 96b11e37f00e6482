#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "imagelib/core/pximage.h"
#include "imagelib/regions/pxarea.h"
#include "regionpictures.h"

using namespace regiontest;

namespace {

const std::pair<LONG, LONG> kPen{-1, -1};

std::vector<PxEdgeList> EdgeLists(const PxImage& pic) {
  std::vector<PxEdgeList> lists;
  for (PxArea* a : Areas(pic)) lists.push_back(a->GetEdgeList());
  return lists;
}

bool SameLists(const std::vector<PxEdgeList>& a, const std::vector<PxEdgeList>& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k) {
    if (a[k].size() != b[k].size()) return false;
    for (size_t j = 0; j < a[k].size(); ++j)
      if (ToPairs(a[k][j]) != ToPairs(b[k][j])) return false;
  }
  return true;
}

Pts Line(LONG x0, LONG y0, LONG x1, LONG y1) {
  Pts out;
  const LONG n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  for (LONG s = 0; s <= n; ++s) {
    out.emplace_back(x0 + (x1 > x0) * s - (x1 < x0) * s, y0 + (y1 > y0) * s - (y1 < y0) * s);
  }
  return out;
}

Pts Join(std::initializer_list<Pts> parts) {
  Pts out;
  for (const Pts& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace

TEST(GetAreaPath, WorkedExampleDrawsTheSharedBorderOnce) {
  PxImage pic = MakePicture(8, 5, [](LONG x, LONG) { return x < 4 ? 1 : 2; });
  ASSERT_TRUE(pic.AreaDepartment());
  ASSERT_TRUE(pic.GetAreaPath());
  const auto areas = Areas(pic);
  ASSERT_EQ(areas.size(), 2u);
  const Pts a = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 4}, {2, 4}, {3, 4},
                 {3, 3}, {3, 2}, {3, 1}, {3, 0}, {2, 0}, {1, 0}, {0, 0}};
  const Pts b = {{4, 4}, {5, 4}, {6, 4}, {7, 4}, {7, 3}, {7, 2},
                 {7, 1}, {7, 0}, {6, 0}, {5, 0}, {4, 0}};
  ASSERT_EQ(areas[0]->GetEdgeList().size(), 1u);
  ASSERT_EQ(areas[1]->GetEdgeList().size(), 1u);
  EXPECT_EQ(ToPairs(areas[0]->GetEdgeList()[0]), a);
  EXPECT_EQ(ToPairs(areas[1]->GetEdgeList()[0]), b);
}

TEST(GetAreaPath, ChangeOfNeighbourCutsThePathAtASharedKeyPoint) {
  // A: columns 0-9; B: columns 10-19, rows 0-4; C: columns 10-19, rows 5-9.
  PxImage pic = MakePicture(20, 10, [](LONG x, LONG y) { return x < 10 ? 0 : (y < 5 ? 1 : 2); });
  ASSERT_TRUE(pic.AreaDepartment());
  ASSERT_TRUE(pic.GetAreaPath());
  const auto areas = Areas(pic);
  ASSERT_EQ(areas.size(), 3u);

  // A draws its whole outline; the neighbour changes from B to C at (9, 5),
  // which becomes the key point both ends of the cut share.
  const Pts a = Join({Line(0, 1, 0, 9), Line(1, 9, 9, 9), Line(9, 8, 9, 5), {kPen},
                      Line(9, 5, 9, 0), Line(8, 0, 0, 0)});
  // B leaves out its border with A (done) and joins A's key point across a
  // pen-up marker.
  const Pts b = Join({{{9, 5}, kPen, {9, 5}}, Line(10, 4, 19, 4), Line(19, 3, 19, 0),
                      Line(18, 0, 10, 0)});
  ASSERT_EQ(areas[0]->GetEdgeList().size(), 1u);
  EXPECT_EQ(ToPairs(areas[0]->GetEdgeList()[0]), a);
  ASSERT_EQ(areas[1]->GetEdgeList().size(), 1u);
  EXPECT_EQ(ToPairs(areas[1]->GetEdgeList()[0]), b);
  // Every border of C has been drawn by A or B; along the picture's border
  // C's walk follows a done neighbour, so nothing of it is left.
  EXPECT_TRUE(areas[2]->GetEdgeList().empty());
}

TEST(GetAreaPath, EnclosedRegionLeavesItsBorderToTheEnclosingOne) {
  PxImage pic = FromRows({"000000000", "000000000", "000000000", "000111000", "000111000",
                          "000111000", "000000000", "000000000", "000000000"});
  ASSERT_TRUE(pic.AreaDepartment());
  ASSERT_TRUE(pic.GetAreaPath());
  const auto areas = Areas(pic);
  ASSERT_EQ(areas.size(), 2u);
  EXPECT_TRUE(areas[1]->GetEdgeList().empty());
  // The ring's paths reach round the hole.
  bool left = false, right = false, below = false, above = false;
  for (const PxEdgeChain& path : areas[0]->GetEdgeList()) {
    for (const POINT& p : path) {
      left |= p.x == 2 && p.y == 4;
      right |= p.x == 6 && p.y == 4;
      below |= p.x == 4 && p.y == 2;
      above |= p.x == 4 && p.y == 6;
    }
  }
  EXPECT_TRUE(left && right && below && above);
}

TEST(GetAreaPath, RepeatedPointsInARawChainChangeNothing) {
  PxImage plain = BlobPicture(80, 60, 20, 4, 5);
  PxImage doubled = plain;
  ASSERT_TRUE(plain.AreaDepartment());
  ASSERT_TRUE(doubled.AreaDepartment());
  for (PxArea* a : Areas(doubled)) {
    for (PxEdgeChain& chain : a->GetEdgeList()) {
      PxEdgeChain twice;
      for (const POINT& p : chain) twice.insert(twice.end(), {p, p});
      chain = twice;
    }
  }
  ASSERT_TRUE(plain.GetAreaPath());
  ASSERT_TRUE(doubled.GetAreaPath());
  EXPECT_TRUE(SameLists(EdgeLists(plain), EdgeLists(doubled)));
}

TEST(GetAreaPath, EscapeReturnsFalseAndKeepsTheRawChains) {
  PxImage pic = BlobPicture(60, 40, 10, 3, 9);
  ASSERT_TRUE(pic.AreaDepartment());
  const auto raw = EdgeLists(pic);
  pic.SetEscape(1);
  EXPECT_FALSE(pic.GetAreaPath());
  EXPECT_TRUE(SameLists(EdgeLists(pic), raw));
}

TEST(GetAreaPath, NoRegionsIsNothingToDo) {
  PxImage fresh = MakePicture(4, 4, [](LONG, LONG) { return 0; });
  EXPECT_TRUE(fresh.GetAreaPath());
  PxImage checkerboard = MakePicture(6, 6, [](LONG x, LONG y) { return (x + y) % 2; });
  ASSERT_TRUE(checkerboard.AreaDepartment());
  EXPECT_TRUE(checkerboard.GetAreaPath());
  EXPECT_TRUE(Areas(checkerboard).empty());
}

TEST(GetAreaPath, PathsHaveTheOutlineForm) {
  for (const double roughness : {0.0, 1.5}) {
    for (uint32_t seed : {21u, 22u, 23u}) {
      const LONG w = 120, h = 90;
      PxImage pic = BlobPicture(w, h, 40, 5, seed, roughness);
      ASSERT_TRUE(pic.AreaDepartment());
      ASSERT_TRUE(pic.GetAreaPath());
      for (PxArea* a : Areas(pic)) {
        for (const PxEdgeChain& path : a->GetEdgeList()) {
          ASSERT_FALSE(path.empty());
          size_t real = 0;
          for (size_t j = 0; j < path.size(); ++j) {
            const POINT p = path[j];
            if (p.x == -1 && p.y == -1) {
              // A pen-up marker stands between two real points.
              ASSERT_GT(j, 0u);
              ASSERT_LT(j + 1, path.size());
              EXPECT_FALSE(path[j - 1].x < 0 || path[j + 1].x < 0);
              continue;
            }
            EXPECT_TRUE(p.x >= 0 && p.y >= 0 && p.x < w && p.y < h);
            ++real;
          }
          EXPECT_GE(real, 2u);
        }
      }
    }
  }
}

TEST(GetAreaPath, EveryBorderIsDrawnByOneOfItsTwoRegions) {
  // On smooth pictures every crack between two regions is covered by a
  // drawn segment (within a pixel) of exactly one of the two regions; both
  // or neither only where a segment ends (within two pixels), where the
  // outlines meet at their joints.
  struct Seg {
    double ax, ay, bx, by;
  };
  auto distance = [](double px, double py, const Seg& s) {
    const double dx = s.bx - s.ax, dy = s.by - s.ay, l2 = dx * dx + dy * dy;
    const double t = l2 > 0 ? std::clamp(((px - s.ax) * dx + (py - s.ay) * dy) / l2, 0.0, 1.0) : 0;
    return std::hypot(s.ax + t * dx - px, s.ay + t * dy - py);
  };
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    const LONG w = 160, h = 120;
    PxImage pic = BlobPicture(w, h, 30, 6, seed, 0.0);
    ASSERT_TRUE(pic.AreaDepartment());
    ASSERT_TRUE(pic.GetAreaPath());
    const auto areas = Areas(pic);
    std::vector<int> owner(size_t(w * h), -1);
    for (size_t k = 0; k < areas.size(); ++k)
      for (const POINT& p : areas[k]->GetAreaPtList()) owner[size_t(p.x + p.y * w)] = int(k);

    std::vector<std::vector<Seg>> segs(areas.size());
    std::vector<std::vector<POINT>> ends(areas.size());
    for (size_t k = 0; k < areas.size(); ++k) {
      for (const PxEdgeChain& path : areas[k]->GetEdgeList()) {
        for (size_t j = 0; j < path.size(); ++j) {
          if (path[j].x < 0) continue;
          const bool first = j == 0 || path[j - 1].x < 0;
          const bool last = j + 1 == path.size() || path[j + 1].x < 0;
          if (first || last) ends[k].push_back(path[j]);
          if (!last)
            segs[k].push_back({double(path[j].x), double(path[j].y), double(path[j + 1].x),
                               double(path[j + 1].y)});
        }
      }
    }
    auto covers = [&](int k, double mx, double my) {
      return std::any_of(segs[k].begin(), segs[k].end(),
                         [&](const Seg& s) { return distance(mx, my, s) <= 1.0; });
    };
    auto nearEnd = [&](LONG x, LONG y) {
      for (const auto& list : ends)
        for (const POINT& e : list)
          if (std::abs(e.x - x) <= 2 && std::abs(e.y - y) <= 2) return true;
      return false;
    };
    int cracks = 0;
    for (LONG y = 0; y < h; ++y) {
      for (LONG x = 0; x < w; ++x) {
        for (const POINT step : {POINT{1, 0}, POINT{0, 1}}) {
          const LONG x2 = x + step.x, y2 = y + step.y;
          if (x2 >= w || y2 >= h) continue;
          const int a = owner[size_t(x + y * w)], b = owner[size_t(x2 + y2 * w)];
          if (a < 0 || b < 0 || a == b) continue;
          ++cracks;
          const double mx = (x + x2) / 2.0, my = (y + y2) / 2.0;
          if (covers(a, mx, my) != covers(b, mx, my)) continue;
          EXPECT_TRUE(nearEnd(x, y) || nearEnd(x2, y2))
              << "seed " << seed << ": border (" << x << "," << y << ")-(" << x2 << "," << y2
              << ") drawn " << (covers(a, mx, my) ? "twice" : "not at all");
        }
      }
    }
    EXPECT_GT(cracks, 500);
  }
}

TEST(GetNearestKeyPoint, SearchesTheWindowInOrder) {
  PxImage pic = MakePicture(7, 7, [](LONG, LONG) { return 0; });
  std::vector<int32_t> owners(49, 1);
  auto at = [&](LONG x, LONG y) -> int32_t& { return owners[size_t(x + y * 7)]; };
  auto find = [&](LONG x, LONG y, int32_t code) {
    const POINT k = pic.GetNearestKeyPoint(POINT{x, y}, code, owners.data());
    return std::make_pair(k.x, k.y);
  };
  EXPECT_EQ(find(3, 3, -10), kPen);

  at(3, 3) = -1;  // the pixel itself is not in its window
  EXPECT_EQ(find(3, 3, -10), kPen);
  at(5, 5) = -1;  // outer ring
  EXPECT_EQ(find(3, 3, -10), std::make_pair(5, 5));
  at(2, 2) = -1;  // inner ring comes first
  EXPECT_EQ(find(3, 3, -10), std::make_pair(2, 2));

  // A code of 0 or more asks for the key points of one region: -(code + 1).
  at(4, 3) = -2;
  at(3, 4) = -5;
  EXPECT_EQ(find(3, 3, -10), std::make_pair(4, 3));
  EXPECT_EQ(find(3, 3, 4), std::make_pair(3, 4));
  EXPECT_EQ(find(3, 3, 1), std::make_pair(4, 3));
  EXPECT_EQ(find(3, 3, 7), kPen);

  // Positions outside the picture are passed over.
  std::fill(owners.begin(), owners.end(), 1);
  at(0, 2) = -1;
  EXPECT_EQ(find(0, 0, -10), std::make_pair(0, 2));
  EXPECT_EQ(find(-2, -2, -10), kPen);
}
