#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "imagelib/core/pximage.h"
#include "pximage_probe.h"

namespace {

constexpr const char* kNotGrey =
    "PxImage::SelectionSet: wrong width or height, or image is not gray scale";

using Cells = std::set<std::pair<LONG, LONG>>;

// The selected positions (x, y) of a picture.
Cells Selected(const PxImage& p) {
  Cells cells;
  for (LONG y = 0; y < LONG(p.GetHeight()); ++y)
    for (LONG x = 0; x < LONG(p.GetWidth()); ++x)
      if (p.SelectionGetPixel(x, y)) cells.insert({x, y});
  return cells;
}

Cells Rectangle(LONG x1, LONG y1, LONG x2, LONG y2) {
  Cells cells;
  for (LONG y = y1; y <= y2; ++y)
    for (LONG x = x1; x <= x2; ++x) cells.insert({x, y});
  return cells;
}

void ExpectBox(const PxImage& p, LONG left, LONG top, LONG right, LONG bottom) {
  RECT box;
  p.SelectionGetBox(box);
  EXPECT_EQ(box.left, left);
  EXPECT_EQ(box.top, top);
  EXPECT_EQ(box.right, right);
  EXPECT_EQ(box.bottom, bottom);
}

}  // namespace

TEST(SelectionPlane, CreateClearAndDeleteSetTheBox) {
  PxImage p(6, 4, 24, 0);
  EXPECT_FALSE(p.SelectionIsValid());
  EXPECT_FALSE(p.SelectionClear(255));
  ASSERT_TRUE(p.SelectionCreate());
  ExpectBox(p, 6, 0, 0, 4);
  EXPECT_TRUE(Selected(p).empty());
  ASSERT_TRUE(p.SelectionClear(255));
  ExpectBox(p, 0, 4, 6, 0);
  EXPECT_EQ(Selected(p).size(), 24u);
  ASSERT_TRUE(p.SelectionClear(0));
  ExpectBox(p, 6, 0, 0, 4);
  EXPECT_TRUE(p.SelectionIsValid());
  EXPECT_TRUE(p.SelectionDelete());
  EXPECT_FALSE(p.SelectionIsValid());
  ExpectBox(p, 6, 0, 0, 4);
}

TEST(SelectionPlane, InsideTests) {
  PxImage p(3, 2, 8, 0);
  EXPECT_TRUE(p.SelectionIsInside(2, 1));  // no plane: everything
  EXPECT_FALSE(p.SelectionIsInside(-1, 0));
  EXPECT_THROW(p.SelectionIsInsideStrict(-1, 0), int);
  EXPECT_THROW(p.SelectionGetStrict(0, 0), int);
  EXPECT_EQ(p.SelectionGetPointer(0, 0), nullptr);
  ASSERT_TRUE(p.SelectionCreate());
  EXPECT_FALSE(p.SelectionIsInside(1, 1));
  p.SelectionSetPixel(1, 1, 3);
  p.SelectionSetPixel(3, 1, 3);  // outside: ignored
  EXPECT_TRUE(p.SelectionIsInside(1, 1));
  EXPECT_TRUE(p.SelectionIsInsideStrict(1, 1));
  EXPECT_FALSE(p.SelectionIsInsideStrict(0, 1));
  EXPECT_EQ(p.SelectionGetStrict(1, 1), 3);
  EXPECT_EQ(p.SelectionGetPixel(-1, 1), 0);
  EXPECT_THROW(p.SelectionIsInsideStrict(3, 0), int);
  ExpectBox(p, 3, 0, 0, 2);  // SetPixel leaves the box
}

TEST(SelectionPlane, RebuildBoxIsTheExactHull) {
  PxImage p(8, 6, 24, 0);
  ASSERT_TRUE(p.SelectionCreate());
  p.SelectionRebuildBox();
  ExpectBox(p, 8, 0, 0, 6);
  p.SelectionSetPixel(2, 4, 1);
  p.SelectionSetPixel(5, 1, 1);
  p.SelectionSetPixel(3, 3, 1);
  p.SelectionRebuildBox();
  ExpectBox(p, 2, 5, 6, 1);
}

TEST(SelectionPlane, FlipAndMirrorMoveBytesAndBox) {
  PxImage p(7, 10, 24, 0);
  ASSERT_TRUE(p.SelectionCreate());
  ASSERT_TRUE(p.SelectionFillRect(RECT{1, 4, 3, 2}, 9));  // columns 1..3, rows 2..4
  ExpectBox(p, 1, 5, 4, 2);
  ASSERT_TRUE(p.SelectionFlip());
  ExpectBox(p, 1, 8, 4, 5);
  EXPECT_EQ(Selected(p), Rectangle(1, 5, 3, 7));
  ASSERT_TRUE(p.SelectionMirror());
  ExpectBox(p, 3, 8, 6, 5);
  EXPECT_EQ(Selected(p), Rectangle(3, 5, 5, 7));
  EXPECT_EQ(p.SelectionGetPixel(4, 6), 9);
}

TEST(SelectionPlane, CopySetAndNegate) {
  PxImage grey(3, 2, 8, 0);
  grey.SetGrayPalette();
  grey.SetPixelIndex(2, 1, 200);
  PxImage p(3, 2, 24, 0);
  ASSERT_TRUE(p.SelectionSet(grey));  // width 3: grey rows are padded
  EXPECT_EQ(p.SelectionGetPixel(2, 1), 200);
  EXPECT_EQ(Selected(p), Cells({{2, 1}}));
  ExpectBox(p, 2, 2, 3, 1);

  PxImage q(3, 2, 8, 0);
  EXPECT_FALSE(q.SelectionCopy(grey));  // no plane to copy
  ASSERT_TRUE(q.SelectionCopy(p));
  EXPECT_EQ(q.SelectionGetPixel(2, 1), 200);
  ExpectBox(q, 2, 2, 3, 1);
  PxImage small(2, 2, 8, 0);
  EXPECT_FALSE(small.SelectionCopy(p));

  ASSERT_TRUE(q.SelectionNegate());
  EXPECT_EQ(q.SelectionGetPixel(2, 1), 55);
  EXPECT_EQ(q.SelectionGetPixel(0, 0), 255);
  ExpectBox(q, 0, 2, 3, 0);
}

TEST(SelectionPlane, SetRefusesWhatIsNotOneByteGrey) {
  PxImage p(3, 2, 24, 0);
  PxImage rgb(3, 2, 24, 0);
  EXPECT_FALSE(p.SelectionSet(rgb));
  EXPECT_STREQ(p.GetLastError(), kNotGrey);
  PxImage ramp4(3, 2, 4, 0);
  for (BYTE i = 0; i < 16; ++i) ramp4.SetPaletteColor(i, i, i, i);
  ASSERT_TRUE(ramp4.IsGrayScale());
  p.SetLastError("x");
  EXPECT_FALSE(p.SelectionSet(ramp4));
  EXPECT_STREQ(p.GetLastError(), kNotGrey);
  PxImage tall(3, 3, 8, 0);
  tall.SetGrayPalette();
  EXPECT_FALSE(p.SelectionSet(tall));
  EXPECT_FALSE(p.SelectionIsValid());
}

TEST(SelectionShapes, FillRectOrdersCornersAndClamps) {
  PxImage p(5, 4, 24, 0);
  ASSERT_TRUE(p.SelectionFillRect(RECT{3, 0, 1, 1}, 7));
  EXPECT_EQ(Selected(p), Rectangle(1, 0, 3, 1));
  ExpectBox(p, 1, 2, 4, 0);
  ASSERT_TRUE(p.SelectionFillRect(RECT{-10, 100, 0, 3}, 7));
  EXPECT_EQ(Selected(p).count({0, 3}), 1u);
  ExpectBox(p, 0, 4, 4, 0);
}

TEST(SelectionShapes, FillEllipse) {
  PxImage p(5, 5, 24, 0);
  ASSERT_TRUE(p.SelectionFillEllipse(RECT{0, 4, 4, 0}, 1));
  // Centre (2, 2), radii 2: the rows strictly inside cy -/+ ry*s in each column.
  const Cells expected = {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {2, 3}, {3, 1}, {3, 2}};
  EXPECT_EQ(Selected(p), expected);
  ExpectBox(p, 0, 5, 5, 0);
}

TEST(SelectionShapes, FillEllipseWithoutWidthFailsAfterCreatingThePlane) {
  PxImage p(5, 5, 24, 0);
  EXPECT_FALSE(p.SelectionFillEllipse(RECT{2, 4, 3, 0}, 1));
  EXPECT_TRUE(p.SelectionIsValid());
  EXPECT_TRUE(Selected(p).empty());
}

TEST(SelectionShapes, FillPolygonSquareAndConcaveShape) {
  PxImage p(8, 8, 24, 0);
  const POINT square[] = {{1, 1}, {5, 1}, {5, 5}, {1, 5}};
  EXPECT_FALSE(p.SelectionFillPolygon(square, 2, 1));
  EXPECT_FALSE(p.SelectionFillPolygon(nullptr, 4, 1));
  ASSERT_TRUE(p.SelectionFillPolygon(square, 4, 1));
  EXPECT_EQ(Selected(p), Rectangle(1, 1, 5, 5));
  ExpectBox(p, 0, 7, 7, 0);

  // A U shape: the notch between the arms stays out.
  PxImage u(10, 10, 24, 0);
  const POINT shape[] = {{1, 1}, {7, 1}, {7, 7}, {5, 7}, {5, 3}, {3, 3}, {3, 7}, {1, 7}};
  ASSERT_TRUE(u.SelectionFillPolygon(shape, 8, 1));
  EXPECT_TRUE(u.SelectionIsInside(2, 5));
  EXPECT_TRUE(u.SelectionIsInside(6, 5));
  EXPECT_TRUE(u.SelectionIsInside(4, 2));
  EXPECT_FALSE(u.SelectionIsInside(4, 5));
  EXPECT_FALSE(u.SelectionIsInside(8, 5));
}

TEST(SelectionShapes, FillPolygonSeparatesOutlines) {
  PxImage p(12, 6, 24, 0);
  const POINT two[] = {{-1, 0}, {1, 1}, {3, 1}, {3, 3}, {1, 3}, {-1, 0},
                       {6, 1},  {9, 1}, {9, 4}, {6, 4}};
  ASSERT_TRUE(p.SelectionFillPolygon(two, 10, 5));
  Cells expected = Rectangle(1, 1, 3, 3);
  const Cells second = Rectangle(6, 1, 9, 4);
  expected.insert(second.begin(), second.end());
  EXPECT_EQ(Selected(p), expected);
}

TEST(SelectionShapes, FillColourAndMarkPixel) {
  PxImage p(4, 3, 24, 0);
  p.SetPixelColor(1, 0, Quad(10, 20, 30));
  p.SetPixelColor(3, 2, Quad(10, 20, 30));
  ASSERT_TRUE(p.SelectionFillColour(Quad(10, 20, 30), 4));
  EXPECT_EQ(Selected(p), Cells({{1, 0}, {3, 2}}));
  ExpectBox(p, 1, 3, 4, 0);

  // No match on an empty box still moves top and right to 1; the box stays empty.
  PxImage q(4, 3, 24, 0);
  ASSERT_TRUE(q.SelectionFillColour(Quad(1, 1, 1), 4));
  ExpectBox(q, 4, 1, 1, 3);

  PxImage m(4, 3, 24, 0);
  EXPECT_FALSE(m.SelectionMarkPixel(4, 0, 1));
  EXPECT_TRUE(m.SelectionIsValid());
  ASSERT_TRUE(m.SelectionMarkPixel(2, 1, 1));
  ExpectBox(m, 2, 2, 3, 1);
  ASSERT_TRUE(m.SelectionMarkPixel(0, 2, 1));
  ExpectBox(m, 0, 3, 3, 1);
}

TEST(SelectionExport, ToGrayAndToRegion) {
  PxImage p(5, 2, 24, 0);
  PxImage grey;
  EXPECT_FALSE(p.SelectionToGray(&grey));
  ASSERT_TRUE(p.SelectionFillRect(RECT{1, 0, 2, 0}, 90));
  p.SelectionSetPixel(4, 0, 1);
  p.SelectionSetPixel(0, 1, 1);
  ASSERT_TRUE(p.SelectionToGray(&grey));
  EXPECT_TRUE(grey.IsGrayScale());
  EXPECT_EQ(grey.GetPixelIndex(2, 0), 90);
  EXPECT_EQ(grey.GetPixelIndex(3, 0), 0);

  std::vector<RECT> region;
  EXPECT_FALSE(p.SelectionToRegion(nullptr));
  ASSERT_TRUE(p.SelectionToRegion(&region));
  ASSERT_EQ(region.size(), 3u);
  auto same = [](RECT a, RECT b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  };
  EXPECT_TRUE(same(region[0], RECT{1, 0, 3, 1}));
  EXPECT_TRUE(same(region[1], RECT{4, 0, 5, 1}));
  EXPECT_TRUE(same(region[2], RECT{0, 1, 1, 2}));
}

TEST(SelectionPlane, AnAliasNeverFreesTheOwnersPlane) {
  PxImage owner(3, 3, 24, 0);
  ASSERT_TRUE(owner.SelectionFillRect(RECT{0, 0, 0, 0}, 8));
  {
    PxImage alias;
    alias.ShareBuffersOf(&owner);
    EXPECT_EQ(alias.SelectionGetPixel(0, 0), 8);
    EXPECT_TRUE(alias.SelectionDelete());
    EXPECT_FALSE(alias.SelectionCreate());
    EXPECT_FALSE(alias.SelectionFillRect(RECT{0, 0, 1, 1}, 1));
  }
  EXPECT_EQ(owner.SelectionGetPixel(0, 0), 8);
}
