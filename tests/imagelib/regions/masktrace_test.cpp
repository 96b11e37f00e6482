#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imagelib/core/pximage.h"
#include "imagelib/regions/masktrace.h"

namespace {

class Tracer : public PxImage {
 public:
  using PxImage::PxImage;
  using PxImage::filterPathMask;
  using PxImage::GetNearestEdgePt;
};

const RGBQUAD kRed{0, 0, 255, 0}, kBlack{0, 0, 0, 0}, kWhite{255, 255, 255, 0};

// A mask from rows of characters, the first string the top row as
// displayed: 'r' pure red, '.' black, other letters colours of their own.
Tracer Mask(const std::vector<std::string>& rows) {
  const LONG h = LONG(rows.size()), w = LONG(rows[0].size());
  Tracer m(DWORD(w), DWORD(h), 24, 0);
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) {
      const char c = rows[size_t(h - 1 - y)][size_t(x)];
      m.SetPixelColor(x, y, c == 'r' ? kRed : c == '.' ? kBlack : RGBQUAD{BYTE(c * 3), BYTE(c * 5), BYTE(c), 0});
    }
  return m;
}

std::vector<std::string> Rows(const PxImage& m) {
  std::vector<std::string> out;
  for (LONG y = LONG(m.GetHeight()) - 1; y >= 0; --y) {
    std::string row;
    for (LONG x = 0; x < LONG(m.GetWidth()); ++x) {
      const RGBQUAD c = m.GetPixelColor(x, y);
      row += c.rgbRed == 255 && !c.rgbGreen && !c.rgbBlue ? 'r' : '.';
    }
    out.push_back(row);
  }
  return out;
}

// Every point of every path, in order: "x,y" plus '*' for a flagged point.
std::string Points(const PxPathList& paths) {
  std::string s;
  for (const PxPath& p : paths) {
    for (const PathPoint& q : p) s += std::to_string(q.pt.x) + "," + std::to_string(q.pt.y) + (q.flag ? "* " : " ");
    s += "| ";
  }
  return s;
}

TEST(MaskTraceTest, FilterRemovesTheCornerAboveAStepOnly) {
  Tracer m = Mask({"......",
                   "..rr..",
                   ".rr...",
                   "......",
                   "......"});
  m.filterPathMask();
  // The step from (2, 2) up to (3, 3) loses its corner (2, 3), the pixel
  // above the lower one; the corner (2, 2) right of (1, 2) stays.
  EXPECT_EQ(Rows(m), (std::vector<std::string>{"......", "...r..", ".rr...", "......", "......"}));
}

TEST(MaskTraceTest, DepartPathFollowsALineAndItsBranches) {
  PxImage host(7, 5, 24, 0);
  Tracer line = Mask({".......",
                      ".......",
                      ".rrrrr.",
                      ".......",
                      "......."});
  ASSERT_TRUE(host.DepartPath(&line));
  ASSERT_EQ(host.GetPathList().size(), 1u);
  EXPECT_EQ(Points(host.GetPathList()), "1,2* 2,2 3,2 4,2 5,2* | ");

  Tracer tee = Mask({"...r...",
                     "...r...",
                     ".rrrrr.",
                     ".......",
                     "......."});
  ASSERT_TRUE(host.DepartPath(&tee));
  // Every red pixel ends up on some path, and no path is empty.
  std::vector<int> seen(35, 0);
  for (const PxPath& p : host.GetPathList()) {
    EXPECT_GE(p.size(), 2u);
    EXPECT_TRUE(p.front().flag);
    EXPECT_TRUE(p.back().flag);
    for (const PathPoint& q : p) seen[size_t(q.pt.y * 7 + q.pt.x)] = 1;
  }
  for (LONG y = 0; y < 5; ++y)
    for (LONG x = 0; x < 7; ++x)
      if (tee.GetPixelColor(x, y).rgbRed == 255) {
        EXPECT_TRUE(seen[size_t(y * 7 + x)]) << x << "," << y;
      }

  Tracer none = Mask({"ab", "cd"});
  EXPECT_TRUE(host.DepartPath(&none));
  EXPECT_TRUE(host.GetPathList().empty());
}

TEST(MaskTraceTest, AreaEdgesStartWhereThreeColoursMeet) {
  PxImage host(8, 6, 24, 0);
  Tracer two = Mask({"aaaabbbb", "aaaabbbb", "aaaabbbb", "aaaabbbb", "aaaabbbb", "aaaabbbb"});
  host.Nei4AreaEdge(&two);
  EXPECT_TRUE(host.GetPathList().empty());

  Tracer three = Mask({"aaaabbbb",
                       "aaaabbbb",
                       "aaaabbbb",
                       "cccccccc",
                       "cccccccc",
                       "cccccccc"});
  host.Nei4AreaEdge(&three);
  ASSERT_FALSE(host.GetPathList().empty());
  for (const PxPath& p : host.GetPathList()) {
    ASSERT_FALSE(p.empty());
    for (const PathPoint& q : p) EXPECT_TRUE(host.IsInside(q.pt.x, q.pt.y));
  }
  // A mask of another size traces nothing.
  Tracer small = Mask({"ab", "cd"});
  host.Nei4AreaEdge(&small);
  EXPECT_TRUE(host.GetPathList().empty());
}

TEST(MaskTraceTest, TracersEndOnNoisyMasks) {
  PxImage host(23, 17, 24, 0);
  for (unsigned seed = 1; seed < 30; ++seed) {
    Tracer m(23, 17, 24, 0);
    unsigned v = seed;
    for (LONG y = 0; y < 17; ++y)
      for (LONG x = 0; x < 23; ++x) {
        v = v * 1103515245u + 12345u;
        const unsigned k = (v >> 16) % 4;
        m.SetPixelColor(x, y, k == 0 ? kRed : k == 1 ? kBlack : k == 2 ? kWhite : RGBQUAD{9, 9, 9, 0});
      }
    host.Nei4AreaEdge(&m);
    EXPECT_TRUE(host.DepartPath(&m));
  }
}

TEST(MaskTraceTest, NearestEdgePointLooksAtTheFourNeighbours) {
  Tracer p(3, 3, 8, 0);
  std::vector<UINT> labels = {5, 5, 5,
                              5, 5, 0,
                              5, 9, 5};  // row 0 first
  LONG x = 1, y = 1;
  EXPECT_TRUE(p.GetNearestEdgePt(labels.data(), 5, x, y));
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 2);
  labels[7] = 0;
  x = 1, y = 1;
  EXPECT_FALSE(p.GetNearestEdgePt(labels.data(), 5, x, y));
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 1);
}

TEST(MaskTraceTest, BlockHelpers) {
  Tracer m = Mask({"ab", "cc"});
  std::vector<RGBQUAD> list;
  EXPECT_EQ(CountQuadColours(0, 0, 2, m, list), 3);
  EXPECT_EQ(list.size(), 3u);
  EXPECT_EQ(CountQuadColours(0, 0, 0, m, list), 1);  // only (0, 0) is inside
  int32_t q = 2;
  const POINT b = FindQuadColour(0, 0, m.GetPixelColor(1, 1), m, q);
  EXPECT_EQ(b.x, 1);
  EXPECT_EQ(b.y, 1);
  q = 2;
  FindQuadColour(0, 0, RGBQUAD{1, 1, 1, 0}, m, q);
  EXPECT_EQ(q, -1);
  std::vector<int32_t> weights = {0, 0, 0, 4};
  int32_t d = 0;
  const POINT up = StepToHigherMark(0, 0, weights.data(), m, d);
  EXPECT_EQ(up.x, 1);
  EXPECT_EQ(up.y, 1);
  EXPECT_EQ(d, 6);  // direction 2 leads there; 6 leads back
  StepToHigherMark(1, 1, weights.data(), m, d);
  EXPECT_EQ(d, 3);
  EXPECT_TRUE(IsPureRed(0x00FF0000u));
  EXPECT_TRUE(IsPureRed(0x7FFF0000u));
  EXPECT_FALSE(IsPureRed(0x00FF0001u));
}

}  // namespace
