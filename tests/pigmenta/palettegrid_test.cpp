#include <gtest/gtest.h>

#include <climits>

#include "pigmenta/palettegrid.h"

namespace {
PaletteGrid Make(int width, int height, int count) {
  PaletteGrid g;
  g.width = width;
  g.height = height;
  g.count = count;
  return g;
}
}  // namespace

TEST(PaletteGrid, ColumnsRowsAndHeight) {
  struct Case {
    int width, count, columns;
    int64_t rows;
  };
  const Case cases[] = {
      {240, 256, 12, 22},  // last row holds 4 cells
      {250, 256, 12, 22},  // 10 pixels stay over on the right
      {240, 240, 12, 20},  // no partial row
      {240, 0, 12, 0},     {19, 256, 0, 0},   {0, 256, 0, 0},
      {-5, 256, 0, 0},     {20, 3, 1, 3},     {240, -4, 12, 0},
      {20, INT_MAX, 1, INT_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " " + std::to_string(c.count));
    const PaletteGrid g = Make(c.width, 100, c.count);
    EXPECT_EQ(g.Columns(), c.columns);
    EXPECT_EQ(g.Rows(), c.rows);
    EXPECT_EQ(g.GridHeight(), 20 * c.rows);
  }
}

TEST(PaletteGrid, ScrollRangeCoversTheWholeGrid) {
  EXPECT_EQ(Make(240, 300, 256).ScrollMaximum(), 140);  // 440 - 300
  EXPECT_EQ(Make(240, 440, 256).ScrollMaximum(), 0);
  EXPECT_EQ(Make(240, 500, 256).ScrollMaximum(), 0);
  EXPECT_EQ(Make(240, 300, 0).ScrollMaximum(), 0);
  EXPECT_EQ(Make(10, 300, 256).ScrollMaximum(), 0);
  EXPECT_EQ(Make(240, 0, 256).ScrollMaximum(), 440);
  EXPECT_EQ(Make(240, -10, 256).ScrollMaximum(), 440);
  // 20 * INT_MAX pixels do not fit a scroll bar; the range saturates.
  EXPECT_EQ(Make(20, 300, INT_MAX).ScrollMaximum(), INT_MAX);
}

TEST(PaletteGrid, HitTest) {
  const PaletteGrid g = Make(250, 300, 256);  // 12 columns, 22 rows
  struct Case {
    int x, y, scroll, index;
  };
  const Case cases[] = {
      {0, 0, 0, 0},          {19, 19, 0, 0},        {20, 0, 0, 1},
      {239, 0, 0, 11},       {240, 0, 0, -1},       // right of the last full column
      {245, 5, 0, -1},       {0, 20, 0, 12},        {5, 425, 0, 252},
      {79, 439, 0, 255},     {80, 425, 0, -1},      // right of the partial last row
      {5, 440, 0, -1},       {-1, 5, 0, -1},        {-19, 5, 0, -1},
      {5, -1, 0, -1},        {5, -5, 10, 0},        // scrolled: row (y + P) / 20
      {5, 15, 10, 12},       {5, 0, 140, 84},       {5, 299, 140, 252},
      {5, INT_MAX, INT_MAX, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " @" + std::to_string(c.scroll));
    EXPECT_EQ(g.HitTest(c.x, c.y, c.scroll), c.index);
  }
  EXPECT_EQ(Make(19, 300, 256).HitTest(5, 5, 0), -1);
  EXPECT_EQ(Make(240, 300, 0).HitTest(5, 5, 0), -1);
}
