#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "imagelib/core/pximage.h"
#include "imagelib/core/pximage_probe.h"
#include "pixel_lists.h"

namespace {

PxImage Grid(DWORD w, DWORD h) {
  PxImage p(w, h, 24, 0);
  for (DWORD y = 0; y < h; ++y)
    for (DWORD x = 0; x < w; ++x) p.SetPixelColor(LONG(x), LONG(y), Quad(BYTE(10 * x + 1), BYTE(10 * y + 2), 7));
  return p;
}

TEST(RotateTest, FortyFiveDegreesGivesTheBoundingBox) {
  PxImage a = Grid(10, 10), b = Grid(10, 10);
  ASSERT_TRUE(a.Rotate(45));
  EXPECT_EQ(a.GetWidth(), 14u);
  EXPECT_EQ(a.GetHeight(), 14u);
  ASSERT_TRUE(b.Rotate2(45, nullptr, PxImage::SampleBilinear, PxImage::EdgeColour, nullptr, false, false));
  EXPECT_EQ(b.GetWidth(), 14u);
  EXPECT_EQ(b.GetHeight(), 14u);
  // Without a replacement colour the corners outside the turned picture are white.
  const RGBQUAD corner = b.GetPixelColor(0, 0);
  EXPECT_EQ(corner.rgbRed, 255);
  EXPECT_EQ(corner.rgbGreen, 255);
}

TEST(RotateTest, WholeQuarterTurnsEqualTheRightAngleMembers) {
  const PxImage p = Grid(6, 4);
  struct Case {
    float angle;
    bool (PxImage::*member)(PxImage*);
  } cases[] = {{90, &PxImage::RotateRight}, {-90, &PxImage::RotateLeft}, {270, &PxImage::RotateLeft},
               {180, &PxImage::Rotate180}, {-180, &PxImage::Rotate180}, {450, &PxImage::RotateRight}};
  for (const Case& c : cases) {
    PxImage expected;
    ASSERT_TRUE((PxImage(p).*c.member)(&expected));
    PxImage a(p), b(p), d(p);
    ASSERT_TRUE(a.Rotate(c.angle));
    ASSERT_TRUE(b.Rotate2(c.angle, nullptr, PxImage::SampleBSpline, PxImage::EdgeColour, nullptr, true, false));
    ASSERT_TRUE(d.Rotate2(c.angle, nullptr, PxImage::SampleBilinear, PxImage::EdgeColour, nullptr, false, false));
    for (const PxImage* r : {&a, &b, &d}) {
      EXPECT_EQ(r->GetWidth(), expected.GetWidth()) << c.angle;
      EXPECT_EQ(Colours(*r), Colours(expected)) << c.angle;
    }
  }
  // Almost nothing is a copy into the destination; without one nothing changes.
  PxImage same(p), into;
  ASSERT_TRUE(same.Rotate2(0.001f, &into, PxImage::SampleBilinear, PxImage::EdgeColour, nullptr, true, false));
  EXPECT_EQ(Colours(into), Colours(p));
  EXPECT_EQ(Colours(same), Colours(p));
}

TEST(RotateTest, KeepSizeKeepsTheSizeAndTurnsAboutTheCentre) {
  const PxImage p = Grid(7, 5);
  for (float angle : {30.0f, 90.0f, 180.0f, 0.0f}) {
    PxImage r(p);
    ASSERT_TRUE(r.Rotate2(angle, nullptr, PxImage::SampleNearest, PxImage::EdgeColour, nullptr, true, true));
    EXPECT_EQ(r.GetWidth(), 7u) << angle;
    EXPECT_EQ(r.GetHeight(), 5u) << angle;
  }
  PxImage half(p);
  ASSERT_TRUE(half.Rotate2(180, nullptr, PxImage::SampleNearest, PxImage::EdgeColour, nullptr, false, true));
  PxImage expected;
  ASSERT_TRUE(PxImage(p).Rotate180(&expected));
  EXPECT_EQ(Colours(half), Colours(expected));
  // A square turns about its middle onto the quarter turn.
  const PxImage square = Grid(5, 5);
  PxImage quarter(square), right;
  ASSERT_TRUE(quarter.Rotate2(90, nullptr, PxImage::SampleNearest, PxImage::EdgeColour, nullptr, false, true));
  ASSERT_TRUE(PxImage(square).RotateRight(&right));
  EXPECT_EQ(Colours(quarter), Colours(right));
}

TEST(RotateTest, PalettePicturesCopyIndicesOrRematchColours) {
  PxImage p(6, 6, 8, 0);
  for (BYTE i = 0; i < 4; ++i) p.SetPaletteColor(i, Quad(BYTE(60 * i), 0, 0));
  for (LONG y = 0; y < 6; ++y)
    for (LONG x = 0; x < 6; ++x) p.SetPixelIndex(x, y, BYTE((x + y) % 4));
  PxImage r(p);
  ASSERT_TRUE(r.Rotate(30));
  EXPECT_EQ(r.GetBpp(), 8u);
  for (LONG y = 0; y < LONG(r.GetHeight()); ++y)
    for (LONG x = 0; x < LONG(r.GetWidth()); ++x) EXPECT_LT(r.GetPixelIndex(x, y), 4);
  PxImage r2(p);
  ASSERT_TRUE(r2.Rotate2(30, nullptr, PxImage::SampleBilinear, PxImage::EdgeRepeat, nullptr, true, false));
  EXPECT_EQ(r2.GetBpp(), 8u);
}

TEST(RotateTest, EveryMethodAndEdgeRuleRunsOnSmallAndOddPictures) {
  for (DWORD w : {1u, 3u}) {
    PxImageProbe p(w, 2, 24, 0);
    p.MakeAlpha(128);
    for (int m = 1; m <= 18; ++m)
      for (int rule = 1; rule <= 7; ++rule) {
        PxImage r(p);
        ASSERT_TRUE(r.Rotate2(33.0f, nullptr, PxImage::SampleMethod(m), PxImage::EdgeRule(rule), nullptr, true, false));
        EXPECT_TRUE(r.AlphaIsValid());
      }
  }
  PxImage p = Grid(4, 4);
  EXPECT_FALSE(p.Rotate(NAN));
  EXPECT_FALSE(p.Rotate2(INFINITY));
  EXPECT_EQ(p.GetWidth(), 4u);
}

TEST(RotateTest, ACancelledTurnStillHandsItsPictureOver) {
  PxImage p = Grid(40, 30);
  p.SetEscape(1);
  ASSERT_TRUE(p.Rotate2(10));
  EXPECT_GT(p.GetWidth(), 40u);
}

TEST(CropRotatedRectangleTest, NoAngleIsAPlainCropAndCornersMustBeInside) {
  const PxImage p = Grid(20, 20);
  PxImage a, b;
  ASSERT_TRUE(PxImage(p).CropRotatedRectangle(3, 15, 6, 4, 0.0001f, &a));
  ASSERT_TRUE(PxImage(p).Crop(3, 15, 9, 19, &b));
  EXPECT_EQ(Colours(a), Colours(b));
  PxImage c;
  ASSERT_TRUE(PxImage(p).CropRotatedRectangle(6, 2, 8, 5, 0.3f, &c));
  EXPECT_EQ(c.GetWidth(), 8u);
  EXPECT_EQ(c.GetHeight(), 5u);
  PxImage q(p);
  EXPECT_FALSE(q.CropRotatedRectangle(15, 2, 10, 5, 0.3f));
  EXPECT_EQ(q.GetWidth(), 20u);
}

TEST(SkewTest, ShearsAlongRowsWithOutsideAnswers) {
  PxImage p = Grid(6, 4);
  const PxImage before(p);
  ASSERT_TRUE(p.Skew(0.5f, 0.0f, 0, 0, false));
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 6; ++x) {
      const LONG sx = LONG(x + 0.5f * y);
      const RGBQUAD expected = before.GetPixelColor(sx, y);  // outside: the outside answer
      EXPECT_EQ(p.GetPixelColor(x, y).rgbRed, expected.rgbRed) << x << "," << y;
    }
  PxImage q = Grid(6, 4);
  ASSERT_TRUE(q.Skew(0.0f, 0.0f, 0, 0, true));  // no shear: bilinear at the pixels themselves
  EXPECT_EQ(Colours(q), Colours(before));
}

TEST(CircleTransformTest, TypesMoveThePixelsAsTheirFormulasSay) {
  PxImage p = Grid(100, 100);
  const PxImage before(p);
  ASSERT_TRUE(p.CircleTransform(0, 0, 0));
  // Radius trunc(sqrt(5000)) = 70: a corner takes the outside answer,
  // the centre stays.
  EXPECT_EQ(p.GetPixelColor(0, 0).rgbRed, before.GetPixelColor(-1, -1).rgbRed);
  EXPECT_EQ(p.GetPixelColor(50, 50).rgbRed, before.GetPixelColor(50, 50).rgbRed);

  PxImage strips = Grid(40, 3);
  const PxImage s0(strips);
  ASSERT_TRUE(strips.CircleTransform(4, 100, 1.0f));
  EXPECT_EQ(strips.GetPixelColor(20, 1).rgbRed, s0.GetPixelColor(24, 1).rgbRed);
  EXPECT_EQ(strips.GetPixelColor(5, 1).rgbRed, s0.GetPixelColor(-6, 1).rgbRed);

  for (LONG type : {-2, 1, 2, 3}) {
    PxImage q = Grid(9, 7);
    EXPECT_TRUE(q.CircleTransform(type, 0, 0.0f)) << type;
  }
}

}  // namespace
