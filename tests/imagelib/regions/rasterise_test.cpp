#include "imagelib/regions/rasterise.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The mask's window as text, top row first: '#' covered, '.' not.
std::vector<std::string> Art(const PxRasterMask& mask) {
  const RasterWindow& w = mask.Window();
  std::vector<std::string> rows;
  for (int64_t y = w.top; y < w.bottom; ++y) {
    std::string row;
    for (int64_t x = w.left; x < w.right; ++x) row += mask.Get(x, y) ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

using Rows = std::vector<std::string>;

}  // namespace

TEST(PxRasterMask, FillsPolygonsByTheEvenOddRule) {
  struct Case {
    const char* name;
    std::vector<RasterPoint> points;
    std::vector<int64_t> counts;  // empty: one ring
    RasterWindow window;
    Rows want;
  };
  const std::vector<Case> cases = {
      // Left and top edges belong to the shape, right and bottom ones do not.
      {"square",
       {{0, 0}, {4, 0}, {4, 4}, {0, 4}},
       {},
       {-1, -1, 6, 6},
       {".......", ".####..", ".####..", ".####..", ".####..", ".......", "......."}},
      // A notch cut into the bottom: two spans on the lower rows.
      {"concave",
       {{0, 0}, {6, 0}, {6, 6}, {3, 3}, {0, 6}},
       {},
       {0, 0, 7, 7},
       {"######.", "######.", "######.", "######.", "##..##.", "#....#.", "......."}},
      // A pentagram: its centre pentagon is crossed twice and stays empty.
      {"self-intersecting star",
       {{5, 0}, {8, 10}, {0, 4}, {10, 4}, {2, 10}},
       {},
       {0, 0, 10, 11},
       {"..........", ".....#....", ".....#....", ".....#....", "####...###", "..##...##.",
        "...#...#..", "...#..##..", "...##.##..", "...#...#..", ".........."}},
      // Two rings together: the inner one makes a hole.
      {"square with a hole",
       {{0, 0}, {6, 0}, {6, 6}, {0, 6}, {2, 2}, {4, 2}, {4, 4}, {2, 4}},
       {4, 4},
       {0, 0, 6, 6},
       {"######", "######", "##..##", "##..##", "######", "######"}},
      // Separate rings; a count past the end of the points is cut short.
      {"two rings, the second cut",
       {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {4, 1}, {6, 1}, {6, 3}},
       {4, 5},
       {0, 0, 7, 4},
       {"##.....", "##..##.", ".....#.", "......."}},
      // A ring of two points encloses nothing.
      {"two points", {{0, 0}, {5, 5}}, {}, {0, 0, 6, 6}, Rows(6, "......")},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    PxRasterMask mask(k.window);
    if (k.counts.empty())
      mask.FillPolygon(k.points, 1);
    else
      mask.FillPolygons(k.points, k.counts, 1);
    EXPECT_EQ(Art(mask), k.want);
  }
}

TEST(PxRasterMask, OutlinesDrawEveryVertexOnce) {
  PxRasterMask mask(RasterWindow{-1, -1, 6, 6});
  const std::vector<RasterPoint> square = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  mask.OutlinePolygon(square, 1);
  EXPECT_EQ(Art(mask),
            (Rows{".......", ".#####.", ".#...#.", ".#...#.", ".#...#.", ".#####.", "......."}));
  // The pen value overwrites what lies beneath, as a black pen over a fill.
  mask.FillPolygon(square, 2);
  mask.OutlinePolygon(square, 0);
  EXPECT_EQ(mask.Get(1, 1), 2);
  EXPECT_EQ(mask.Get(0, 2), 0);
  EXPECT_EQ(mask.Get(4, 4), 0);
}

TEST(PxRasterMask, OnePixelLines) {
  struct Case {
    const char* name;
    RasterPoint a, b;
    Rows want;
  };
  const std::vector<Case> cases = {
      {"horizontal, end excluded", {1, 1}, {5, 1}, {"......", ".####.", "......"}},
      {"horizontal backwards", {5, 1}, {1, 1}, {"......", "..####", "......"}},
      {"vertical", {2, 0}, {2, 2}, {"..#...", "..#...", "......"}},
      {"diagonal", {0, 0}, {3, 3}, {"#.....", ".#....", "..#..."}},
      // y = 2x / 5 rounded half up: 0, 0, 1, 1, 2.
      {"shallow", {0, 0}, {5, 2}, {"##....", "..##..", "....#."}},
      // The same pixels backwards, but for the two ends.
      {"shallow backwards", {5, 2}, {0, 0}, {".#....", "..##..", "....##"}},
      // Half-way points go to the larger row, whichever way the line runs.
      {"tie", {0, 0}, {2, 1}, {"#.....", ".#....", "......"}},
      {"tie backwards", {2, 1}, {0, 0}, {"......", ".##...", "......"}},
      // x = 1 + y / 3 rounded half up: 1, 1, 2.
      {"steep", {1, 0}, {2, 3}, {".#....", ".#....", "..#..."}},
      {"no length", {3, 1}, {3, 1}, {"......", "......", "......"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    PxRasterMask mask(RasterWindow{0, 0, 6, 3});
    mask.Line(k.a, k.b, 1);
    EXPECT_EQ(Art(mask), k.want);
  }
}

TEST(PxRasterMask, WideHorizontalLinesCoverTheirWidth) {
  // From (2, 5) to (8, 5): w rows, round ends closing the band.
  struct Case {
    int64_t width;
    Rows want;  // rows 2..8, columns -1..10
  };
  const std::vector<Case> cases = {
      {1,
       {"............", "............", "............", "...#######..", "............",
        "............", "............"}},
      {2,
       {"............", "............", "...######...", "..########..", "............",
        "............", "............"}},
      {3,
       {"............", "............", "..#########.", "..#########.", "..#########.",
        "............", "............"}},
      {4,
       {"............", "...######...", "..#########.", ".##########.", "..#########.",
        "............", "............"}},
      {5,
       {"............", "..#########.", ".###########", ".###########", ".###########",
        "..#########.", "............"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.width);
    PxRasterMask mask(RasterWindow{-1, 2, 11, 9});
    mask.WideLine(RasterPoint{2, 5}, RasterPoint{8, 5}, k.width, PxRasterMask::CapRound, 1);
    EXPECT_EQ(Art(mask), k.want);
    // The same pixels from the other end.
    PxRasterMask back(RasterWindow{-1, 2, 11, 9});
    back.WideLine(RasterPoint{8, 5}, RasterPoint{2, 5}, k.width, PxRasterMask::CapRound, 1);
    EXPECT_EQ(Art(back), k.want);
  }
}

TEST(PxRasterMask, WideLinesOtherDirectionsAndEnds) {
  struct Case {
    const char* name;
    RasterPoint a, b;
    int64_t width;
    PxRasterMask::EndCap cap;
    RasterWindow window;
    Rows want;
  };
  const std::vector<Case> cases = {
      // Columns 3.5 .. 6.5 and the round ends: rows 1 to 9.
      {"vertical, width 3",
       {5, 2},
       {5, 8},
       3,
       PxRasterMask::CapRound,
       {2, 0, 9, 11},
       {".......", "..###..", "..###..", "..###..", "..###..", "..###..", "..###..", "..###..",
        "..###..", "..###..", "......."}},
      // The top of a width-2 round end only touches row 1: nothing there.
      {"vertical, width 2",
       {5, 2},
       {5, 8},
       2,
       PxRasterMask::CapRound,
       {2, 0, 9, 10},
       {".......", ".......", "..##...", "..##...", "..##...", "..##...", "..##...", "..##...",
        "..##...", "......."}},
      // Within 1.5 of the segment from (2, 2) to (8, 8).
      {"diagonal, width 3",
       {2, 2},
       {8, 8},
       3,
       PxRasterMask::CapRound,
       {0, 0, 11, 11},
       {"...........", ".###.......", ".####......", ".#####.....", "..#####....", "...#####...",
        "....#####..", ".....#####.", "......####.", ".......###.", "..........."}},
      {"flat ends, width 3",
       {2, 5},
       {8, 5},
       3,
       PxRasterMask::CapFlat,
       {0, 3, 10, 8},
       {"..........", "..######..", "..######..", "..######..", ".........."}},
      {"flat ends, width 2",
       {2, 5},
       {8, 5},
       2,
       PxRasterMask::CapFlat,
       {0, 3, 10, 7},
       {"..........", "..######..", "..######..", ".........."}},
      // A line of no length is a dot with round ends and nothing with flat ones.
      {"round dot, width 3",
       {2, 2},
       {2, 2},
       3,
       PxRasterMask::CapRound,
       {0, 0, 5, 5},
       {".....", ".###.", ".###.", ".###.", "....."}},
      {"flat dot", {2, 2}, {2, 2}, 3, PxRasterMask::CapFlat, {0, 0, 5, 5}, Rows(5, ".....")},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    PxRasterMask mask(k.window);
    mask.WideLine(k.a, k.b, k.width, k.cap, 1);
    EXPECT_EQ(Art(mask), k.want);
  }
}

TEST(PxRasterMask, FarCoordinatesStayExact) {
  // Edges far outside the window: only the window is computed, nothing wraps.
  const int64_t far = int64_t{1} << 40;
  PxRasterMask mask(RasterWindow{0, 0, 4, 3});
  const std::vector<RasterPoint> triangle = {{-far, -far}, {far, -far}, {0, far}};
  mask.FillPolygon(triangle, 1);
  EXPECT_EQ(Art(mask), (Rows{"####", "####", "####"}));
  PxRasterMask line(RasterWindow{0, 0, 4, 3});
  line.Line(RasterPoint{-far, 1}, RasterPoint{far, 1}, 1);
  line.WideLine(RasterPoint{2, -far}, RasterPoint{2, far}, 1, PxRasterMask::CapRound, 1);
  EXPECT_EQ(Art(line), (Rows{"..#.", "####", "..#."}));
  // An inverted or oversized window holds nothing.
  EXPECT_EQ(PxRasterMask(RasterWindow{5, 0, 1, 3}).Get(2, 1), 0);
  PxRasterMask huge(RasterWindow{0, 0, far, far});
  huge.FillPolygon(triangle, 1);
  EXPECT_EQ(huge.Get(1, 1), 0);
}
