#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "imagelib/core/pximage.h"
#include "imagelib/regions/pxarea.h"

// Found by argument-dependent lookup: POINT lives in the global namespace.
static bool operator==(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }

namespace {

// Reaches the counter and the members nothing in the program calls.
class AreaProbe : public PxArea {
 public:
  static uint32_t Counter() { return AreaCount.load(); }
  using PxArea::CloneQueen;
  using PxArea::Get2PtDistance;
  using PxArea::IsPtEdgePoint;
  using PxArea::IsPtInQueen;
  using PxArea::UpdateAreaData;
  using PxArea::UpdateCenterData;
  using PxArea::UpdateEdgeData;
  using PxArea::UpdateEdgeData2;
};

std::vector<POINT> Pts(std::initializer_list<POINT> l) { return l; }

// A filled w x h block of points, row by row.
std::vector<POINT> Block(LONG x0, LONG y0, LONG w, LONG h) {
  std::vector<POINT> out;
  for (LONG y = y0; y < y0 + h; ++y)
    for (LONG x = x0; x < x0 + w; ++x) out.push_back({x, y});
  return out;
}

[[noreturn]] void ExitWithFirstIndicesCheck() {
  PxArea a;
  PxArea b;
  const bool ok = a.GetAreaIndex() == 3 && b.GetAreaIndex() == 6 && AreaProbe::Counter() == 9;
  std::_Exit(ok ? 0 : 1);
}

}  // namespace

TEST(PxArea, IndicesStartAtThreeInAFreshProcess) {
  // Runs in a re-executed process, where no region has been made yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ExitWithFirstIndicesCheck(), ::testing::ExitedWithCode(0), "");
}

TEST(PxArea, EachConstructionTakesThreeIndices) {
  const uint32_t start = AreaProbe::Counter();
  EXPECT_EQ(start % 3, 0u);
  PxArea first;
  EXPECT_EQ(first.GetAreaIndex(), start);
  std::vector<std::unique_ptr<PxArea>> many;
  for (int i = 0; i < 1000; ++i) many.push_back(std::make_unique<PxArea>());
  EXPECT_EQ(many.back()->GetAreaIndex(), start + 3000);
  EXPECT_EQ(AreaProbe::Counter(), start + 3003);

  // Copies keep the index and leave the counter.
  first.m_Color = RGBQUAD{1, 2, 3, 4};
  first.GetAreaPtList() = Pts({{1, 1}, {2, 1}});
  first.GetEdgeList().push_back(Pts({{1, 1}, {-1, -1}, {2, 1}}));
  first.SetCenter({1, 1}, 5);
  PxArea copy(first);
  PxArea assigned;
  assigned = first;
  EXPECT_EQ(copy.GetAreaIndex(), first.GetAreaIndex());
  EXPECT_EQ(assigned.GetAreaIndex(), first.GetAreaIndex());
  EXPECT_EQ(AreaProbe::Counter(), start + 3006);
  EXPECT_EQ(copy.GetAreaPtList(), first.GetAreaPtList());
  EXPECT_EQ(assigned.GetEdgeList(), first.GetEdgeList());
  EXPECT_EQ(copy.m_Color.rgbRed, 3);
  POINT c;
  DWORD r;
  assigned.GetCenter(c, r);
  EXPECT_EQ(c, (POINT{1, 1}));
  EXPECT_EQ(r, 5u);
}

TEST(PxArea, FreshRecordIsEmpty) {
  // A record is a few words plus its points: tens of thousands stay small.
  EXPECT_LE(sizeof(PxArea), 128u);
  PxArea a;
  EXPECT_EQ(a.GetAreaPtList().capacity(), 0u);
  EXPECT_EQ(a.GetEdgeList().capacity(), 0u);
  EXPECT_TRUE(a.GetEdgeList().empty());
  EXPECT_TRUE(a.GetEdgePoints().empty());
  EXPECT_TRUE(a.GetAreaPtList().empty());
  RECT rc{1, 1, 1, 1};
  a.GetRect(rc, false);
  EXPECT_EQ(rc.left | rc.top | rc.right | rc.bottom, 0);
}

TEST(PxArea, SetCenter) {
  PxArea a;
  a.GetAreaPtList() = Pts({{12, 7}, {13, 7}});
  POINT c;
  DWORD r;
  a.SetCenter({-1, -1}, 40);
  a.GetCenter(c, r);
  EXPECT_EQ(c, (POINT{12, 7}));
  EXPECT_EQ(r, 1u);
  a.SetCenter({5, -1}, 40);
  a.GetCenter(c, r);
  EXPECT_EQ(c, (POINT{12, 7}));
  EXPECT_EQ(r, 1u);
  a.SetCenter({0, 0}, 40);
  a.GetCenter(c, r);
  EXPECT_EQ(c, (POINT{0, 0}));
  EXPECT_EQ(r, 40u);
  EXPECT_EQ(a.GetAreaPtList().size(), 2u);  // the fallback reads, it does not take

  // Without area points there is nothing to fall back on: kept as given.
  PxArea empty;
  empty.SetCenter({-1, 4}, 6);
  empty.GetCenter(c, r);
  EXPECT_EQ(c, (POINT{-1, 4}));
  EXPECT_EQ(r, 6u);
}

TEST(PxArea, AddNewEdgeReversesAndEmptiesTheStack) {
  PxArea a;
  std::vector<POINT> stack;
  stack.push_back({1, 1});  // a
  stack.push_back({2, 1});  // b
  stack.push_back({3, 2});  // c
  a.AddNewEdge(stack);
  EXPECT_TRUE(stack.empty());
  ASSERT_EQ(a.GetEdgeList().size(), 1u);
  EXPECT_EQ(a.GetEdgeList()[0], Pts({{3, 2}, {2, 1}, {1, 1}}));
  stack.push_back({9, 9});
  a.AddNewEdge(stack);
  ASSERT_EQ(a.GetEdgeList().size(), 2u);
  EXPECT_EQ(a.GetEdgeList()[1], Pts({{9, 9}}));
}

TEST(PxArea, BoundingRectangle) {
  PxArea a;
  a.GetAreaPtList() = Pts({{4, 9}, {2, 11}, {4, 9}});
  RECT rc;
  a.GetRect(rc, true);
  EXPECT_EQ(rc.left, 2);
  EXPECT_EQ(rc.top, 9);
  EXPECT_EQ(rc.right, 4);
  EXPECT_EQ(rc.bottom, 11);
  EXPECT_EQ(a.GetAreaPtList(), Pts({{4, 9}, {2, 11}, {4, 9}}));
  // Without recompute the stored rectangle comes back even when points changed.
  a.GetAreaPtList().push_back({50, 50});
  a.GetRect(rc, false);
  EXPECT_EQ(rc.right, 4);
  a.GetAreaPtList().clear();
  a.UpdateRect();
  a.GetRect(rc, false);
  EXPECT_EQ(rc.left | rc.top | rc.right | rc.bottom, 0);
}

TEST(PxArea, PictureOwnsAndDeletesRegions) {
  PxImage p(4, 4, 24, 0);
  const int n = 20000;
  PxArea** list = new PxArea*[n];
  for (int i = 0; i < n; ++i) {
    list[i] = new PxArea;
    list[i]->GetAreaPtList().push_back({i % 4, i % 4});
    list[i]->GetEdgeList().push_back(Pts({{0, 0}, {1, 0}}));
  }
  p.SetAreaList(list, n);
  PxArea** got = nullptr;
  EXPECT_EQ(p.GetAreaList(got), n);
  EXPECT_EQ(got[n - 1]->GetAreaPtList()[0], (POINT{(n - 1) % 4, (n - 1) % 4}));
}  // freed by the picture (ASan checks every record)

TEST(PxArea, QueueHelpers) {
  const std::vector<POINT> q = Pts({{1, 1}, {2, 2}, {3, 3}});
  EXPECT_TRUE(AreaProbe::IsPtInQueen(q, {2, 2}));
  EXPECT_FALSE(AreaProbe::IsPtInQueen(q, {2, 3}));
  EXPECT_EQ(q, Pts({{1, 1}, {2, 2}, {3, 3}}));
  std::vector<POINT> dst = Pts({{9, 9}});
  AreaProbe::CloneQueen(q, dst);
  EXPECT_EQ(dst, q);
  EXPECT_FLOAT_EQ(AreaProbe::Get2PtDistance({0, 0}, {3, 4}), 5.0f);

  // True once four of the point's 4-neighbours (counted with repeats) are listed.
  const std::vector<POINT> plus = Pts({{4, 5}, {6, 5}, {5, 4}, {5, 6}, {5, 5}});
  EXPECT_TRUE(AreaProbe::IsPtEdgePoint(plus, {5, 5}));
  EXPECT_FALSE(AreaProbe::IsPtEdgePoint(plus, {4, 5}));
  const std::vector<POINT> twice = Pts({{4, 5}, {4, 5}, {6, 5}, {6, 5}});
  EXPECT_TRUE(AreaProbe::IsPtEdgePoint(twice, {5, 5}));
}

TEST(PxArea, UpdateMembersWithoutCallers) {
  AreaProbe a;
  a.GetAreaPtList() = Block(0, 0, 7, 7);
  a.UpdateCenterData();
  POINT c;
  DWORD r;
  a.GetCenter(c, r);
  // Circle points are truncated toward zero, so (2, 2) already reaches 4 (the
  // first radius whose circle leaves the block) before (3, 3) does.
  EXPECT_EQ(c, (POINT{2, 2}));
  EXPECT_EQ(r, 4u);

  a.UpdateEdgeData2();
  // Points with all four neighbours listed: the 5 x 5 interior.
  EXPECT_EQ(a.GetEdgePoints().size(), 25u);
  a.UpdateAreaData();
  EXPECT_EQ(a.GetEdgePoints().size(), 25u);
  a.UpdateEdgeData();
  EXPECT_TRUE(a.GetEdgePoints().empty());
  size_t chained = 0;
  for (const auto& chain : a.GetEdgeList()) {
    chained += chain.size();
    for (size_t i = 1; i < chain.size(); ++i) {
      EXPECT_LE(std::abs(chain[i].x - chain[i - 1].x), 1);
      EXPECT_LE(std::abs(chain[i].y - chain[i - 1].y), 1);
    }
  }
  EXPECT_EQ(chained, 25u);
}
