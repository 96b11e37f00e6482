#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "imagelib/core/pximage.h"
#include "imagelib/core/pxrectf.h"

namespace {

using Method = PxImage::SampleMethod;
using Rule = PxImage::EdgeRule;

RGBQUAD Rgb(BYTE r, BYTE g, BYTE b, BYTE a = 0) { return RGBQUAD{b, g, r, a}; }

bool Same(RGBQUAD a, RGBQUAD b) {
  return a.rgbBlue == b.rgbBlue && a.rgbGreen == b.rgbGreen && a.rgbRed == b.rgbRed &&
         a.rgbReserved == b.rgbReserved;
}

::testing::AssertionResult ColourIs(RGBQUAD got, RGBQUAD want) {
  if (Same(got, want)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "got (r" << int(got.rgbRed) << " g" << int(got.rgbGreen) << " b" << int(got.rgbBlue)
         << " a" << int(got.rgbReserved) << "), want (r" << int(want.rgbRed) << " g"
         << int(want.rgbGreen) << " b" << int(want.rgbBlue) << " a" << int(want.rgbReserved)
         << ")";
}

// 24-bit picture whose red channel is 10 * column + 1 and green 20 * row + 1.
PxImage Gradient(LONG w, LONG h) {
  PxImage img(w, h, 24, 0);
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x)
      img.SetPixelColor(x, y, Rgb(BYTE(10 * x + 1), BYTE(20 * y + 1), 7));
  return img;
}

}  // namespace

TEST(PxRectF, IntersectAreaCentre) {
  const PxRectF a(0, 0, 4, 2);
  EXPECT_FLOAT_EQ(a.Width(), 4);
  EXPECT_FLOAT_EQ(a.Height(), 2);
  EXPECT_FLOAT_EQ(a.Area(), 8);
  EXPECT_FLOAT_EQ(a.Center().x, 2);
  EXPECT_FLOAT_EQ(a.Center().y, 1);

  const PxRectF i = a.Intersect(PxRectF(3, -1, 10, 1));
  EXPECT_FLOAT_EQ(i.left, 3);
  EXPECT_FLOAT_EQ(i.bottom, 0);
  EXPECT_FLOAT_EQ(i.right, 4);
  EXPECT_FLOAT_EQ(i.top, 1);

  // Touching rectangles meet in a line; disjoint ones in nothing.
  const PxRectF t = a.Intersect(PxRectF(4, 0, 5, 2));
  EXPECT_FLOAT_EQ(t.left, 4);
  EXPECT_FLOAT_EQ(t.Width(), 0);
  const PxRectF d = a.Intersect(PxRectF(5, 5, 6, 6));
  EXPECT_FLOAT_EQ(d.left, 0);
  EXPECT_FLOAT_EQ(d.top, 0);
  EXPECT_FLOAT_EQ(d.Area(), 0);

  EXPECT_FLOAT_EQ(PxPointF(1, 1).Distance(PxPointF(4, 5)), 5);
  EXPECT_FLOAT_EQ(PxPointF().Distance(-3, 4), 5);
}

TEST(SamplingKernels, ValuesAtFixedPoints) {
  struct Case {
    const char* name;
    float (*fn)(float);
    float x;
    float want;
  };
  auto cubicSmooth = [](float x) { return PxImage::KernelCubicTunable(x, -0.5f); };
  auto lanczos6 = [](float x) { return PxImage::KernelLanczosWindow(x, 6.0f); };
  auto power2 = [](float x) { return PxImage::KernelPowerFalloff(x, 2.0f); };
  const Case cases[] = {
      {"bspline", PxImage::KernelBSpline, 0.0f, 0.6666667f},
      {"bspline", PxImage::KernelBSpline, 1.0f, 0.16666667f},
      {"bspline", PxImage::KernelBSpline, -1.0f, 0.16666667f},
      {"bspline", PxImage::KernelBSpline, 0.5f, 0.47916669f},
      {"bspline", PxImage::KernelBSpline, 2.0f, 0.0f},
      {"bspline", PxImage::KernelBSpline, -2.5f, 0.0f},
      {"triangle", PxImage::KernelTriangle, -0.5f, 0.5f},
      {"triangle", PxImage::KernelTriangle, 0.25f, 0.75f},
      {"triangle", PxImage::KernelTriangle, 1.0f, 0.0f},
      {"cubic sharp", PxImage::KernelCubicSharp, 0.5f, 0.625f},
      {"cubic sharp", PxImage::KernelCubicSharp, 1.5f, -0.125f},
      {"cubic sharp", PxImage::KernelCubicSharp, 2.0f, 0.0f},
      {"cubic smooth", cubicSmooth, 0.5f, 0.5625f},
      {"cubic smooth", cubicSmooth, -1.5f, -0.0625f},
      {"lanczos", lanczos6, 0.0f, 1.0f},
      {"lanczos", lanczos6, 0.5f, 0.6293724f},
      {"lanczos", lanczos6, 6.5f, 0.0f},
      {"box", PxImage::KernelUnitBox, -0.5f, 1.0f},
      {"box", PxImage::KernelUnitBox, 0.5f, 0.0f},
      {"hermite", PxImage::KernelHermiteCubic, 0.5f, 0.5f},
      {"hermite", PxImage::KernelHermiteCubic, -1.0f, 0.0f},
      {"hamming", PxImage::KernelHammingBlend, 0.5f, 0.54f},
      {"hamming", PxImage::KernelHammingBlend, 0.0f, 1.0f},
      {"sinc", PxImage::KernelPlainSinc, 0.0f, 1.0f},
      {"sinc", PxImage::KernelPlainSinc, 0.5f, 0.6366198f},
      {"blackman", PxImage::KernelBlackmanWindow, 0.0f, 1.0f},
      {"blackman", PxImage::KernelBlackmanWindow, 0.5f, 0.34f},
      {"jinc", PxImage::KernelBesselJinc, 0.0f, 0.7853982f},
      {"jinc", PxImage::KernelBesselJinc, 1.0f, 0.14230767f},
      {"gauss", PxImage::KernelGaussBell, 0.0f, 0.7978846f},
      {"gauss", PxImage::KernelGaussBell, 1.0f, 0.10798193f},
      {"quadratic", PxImage::KernelQuadraticSpline, 0.0f, 0.75f},
      {"quadratic", PxImage::KernelQuadraticSpline, -1.0f, 0.125f},
      {"quadratic", PxImage::KernelQuadraticSpline, 1.5f, 0.0f},
      {"mitchell", PxImage::KernelMitchellCubic, 0.0f, 0.8888889f},
      {"mitchell", PxImage::KernelMitchellCubic, 1.0f, 0.0555556f},
      {"mitchell", PxImage::KernelMitchellCubic, -1.0f, 0.0555556f},
      {"mitchell", PxImage::KernelMitchellCubic, 2.0f, 0.0f},
      {"catmull-rom", PxImage::KernelCatmullRomCubic, 0.0f, 1.0f},
      {"catmull-rom", PxImage::KernelCatmullRomCubic, 0.5f, 0.5625f},
      {"catmull-rom", PxImage::KernelCatmullRomCubic, -1.5f, -0.0625f},
      {"hann", PxImage::KernelHannSinc, 0.0f, 1.0f},
      {"hann", PxImage::KernelHannSinc, 0.5f, 0.31830989f},
      {"hann", PxImage::KernelHannSinc, 1.0f, 0.0f},
      {"power", power2, 0.5f, 0.75f},
      {"power", power2, -1.0f, 0.0f},
      {"power", power2, 1.5f, 0.0f},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.fn(c.x), c.want, 2e-6f) << c.name << " at " << c.x;
}

TEST(SamplingKernels, BesselMatchesTheLibraryFunction) {
  for (double t = -40; t <= 40; t += 0.173) {
    const double want = std::cyl_bessel_j(1.0, std::fabs(t)) * (t < 0 ? -1 : 1);
    EXPECT_NEAR(PxImage::BesselFirstOrder(t), want, 2e-6) << "t = " << t;
  }
  EXPECT_EQ(PxImage::BesselFirstOrder(0), 0.0f);
}

TEST(GetPixelColorWithOverflow, EdgeRuleTable) {
  PxImage img = Gradient(10, 3);
  const RGBQUAD repl = Rgb(1, 2, 3, 4);
  struct Case {
    Rule rule;
    LONG x, y;
    LONG wantX, wantY;  // -100: the replacement colour
  };
  const Case cases[] = {
      {PxImage::EdgeMirror, -1, 0, 1, 0},   {PxImage::EdgeMirror, 10, 0, 9, 0},
      {PxImage::EdgeMirror, 11, 0, 8, 0},   {PxImage::EdgeMirror, 20, 0, 9, 0},
      {PxImage::EdgeMirror, 3, -2, 3, 2},   {PxImage::EdgeMirror, 3, 4, 3, 1},
      {PxImage::EdgeWrap, -1, 0, 9, 0},     {PxImage::EdgeWrap, 10, 0, 0, 0},
      {PxImage::EdgeWrap, -21, 1, 9, 1},    {PxImage::EdgeWrap, 2, 7, 2, 1},
      {PxImage::EdgeRepeat, -5, 1, 0, 1},   {PxImage::EdgeRepeat, 15, 9, 9, 2},
      {PxImage::EdgeColour, -1, 0, -100, 0}, {PxImage::EdgeColour, 4, 3, -100, 0},
      {Rule(0), 10, 0, -100, 0},            {Rule(7), -1, -1, -100, 0},
      {Rule(-3), 0, 5, -100, 0},
      // Inside, every rule reads the pixel.
      {PxImage::EdgeColour, 4, 2, 4, 2},    {PxImage::EdgeWrap, 9, 0, 9, 0},
  };
  for (const Case& c : cases) {
    const RGBQUAD want = c.wantX == -100 ? repl : img.GetPixelColor(c.wantX, c.wantY);
    EXPECT_TRUE(ColourIs(img.GetPixelColorWithOverflow(c.x, c.y, c.rule, &repl), want))
        << "rule " << c.rule << " at " << c.x << "," << c.y;
  }
  // The default replacement is white with alpha 0.
  EXPECT_TRUE(ColourIs(img.GetPixelColorWithOverflow(-1, 0), Rgb(255, 255, 255, 0)));
  // Extreme coordinates fold without overflow.
  for (Rule r : {PxImage::EdgeWrap, PxImage::EdgeRepeat, PxImage::EdgeMirror}) {
    const RGBQUAD c = img.GetPixelColorWithOverflow(INT_MIN, INT_MAX, r, nullptr);
    EXPECT_EQ(c.rgbBlue, 7) << "rule " << r;
  }
}

TEST(GetPixelColorWithOverflow, BackgroundAndTransparentRules) {
  PxImage pal(4, 4, 8, 0);
  pal.SetPaletteColor(3, Rgb(11, 22, 33, 44));
  const RGBQUAD repl = Rgb(1, 2, 3, 4);
  EXPECT_TRUE(ColourIs(pal.GetPixelColorWithOverflow(-1, 0, PxImage::EdgeBackground, &repl), repl));
  pal.SetTransparentIndex(3);
  EXPECT_TRUE(ColourIs(pal.GetPixelColorWithOverflow(-1, 0, PxImage::EdgeBackground, &repl),
                       Rgb(11, 22, 33, 44)));
  EXPECT_TRUE(ColourIs(pal.GetPixelColorWithOverflow(9, 9, PxImage::EdgeTransparent, &repl),
                       pal.GetTransparentColor()));

  PxImage rgb = Gradient(4, 4);
  rgb.SetTransparentIndex(0);
  rgb.SetTransparentColor(Rgb(200, 100, 50));
  EXPECT_TRUE(ColourIs(rgb.GetPixelColorWithOverflow(4, 0, PxImage::EdgeBackground, &repl),
                       Rgb(200, 100, 50)));
  // An alpha plane makes the outside the replacement with alpha 0.
  ASSERT_TRUE(rgb.AlphaCreate());
  EXPECT_TRUE(ColourIs(rgb.GetPixelColorWithOverflow(4, 0, PxImage::EdgeTransparent, &repl),
                       Rgb(1, 2, 3, 0)));
}

TEST(GetInterpolatedPixelColor, BilinearPathsAndEdges) {
  PxImage img = Gradient(4, 3);
  // Whole positions return the pixel exactly.
  EXPECT_TRUE(ColourIs(img.GetInterpolatedPixelColor(2, 1), Rgb(21, 21, 7)));
  // Fast path, fixed-point weights: a quarter of the way to the next column.
  EXPECT_TRUE(ColourIs(img.GetInterpolatedPixelColor(1.25f, 0.5f), Rgb(13, 11, 7)));
  // At W - 0.5 the missing column repeats under rule 5 ...
  EXPECT_TRUE(ColourIs(img.GetInterpolatedPixelColor(3.5f, 1, PxImage::SampleBilinear,
                                                     PxImage::EdgeRepeat),
                       Rgb(31, 21, 7)));
  // ... and mixes with white under rule 1, alpha staying 0.
  EXPECT_TRUE(ColourIs(img.GetInterpolatedPixelColor(3.5f, 1, PxImage::SampleBilinear,
                                                     PxImage::EdgeColour),
                       Rgb(143, 138, 131)));
  // A method number outside 1..18 is bilinear.
  EXPECT_TRUE(ColourIs(img.GetInterpolatedPixelColor(1.25f, 0.5f, Method(99)),
                       img.GetInterpolatedPixelColor(1.25f, 0.5f, PxImage::SampleBilinear)));
}

TEST(GetInterpolatedPixelColor, FarOutsideShortcutAndBaseCell) {
  PxImage pal(5, 5, 8, 0);
  pal.SetPaletteColor(3, Rgb(9, 8, 7, 6));
  pal.SetTransparentIndex(3);
  EXPECT_TRUE(ColourIs(
      pal.GetInterpolatedPixelColor(-5, -5, PxImage::SampleBilinear, PxImage::EdgeBackground),
      Rgb(9, 8, 7, 6)));

  PxImage img = Gradient(4, 4);
  const RGBQUAD repl = Rgb(10, 20, 30, 40);
  // The base cell of -1.0 is -2, so the bilinear window lies outside and
  // the replacement comes back whole, alpha included.
  EXPECT_TRUE(ColourIs(img.GetInterpolatedPixelColor(-1.0f, 1, PxImage::SampleBilinear,
                                                     PxImage::EdgeColour, &repl),
                       repl));
  // -0.5 has base cell -1: the general path mixes, alpha 0 without a plane.
  EXPECT_TRUE(ColourIs(img.GetInterpolatedPixelColor(-0.5f, 1, PxImage::SampleBilinear,
                                                     PxImage::EdgeColour, &repl),
                       Rgb(5, 20, 18, 0)));
  // 4 x 4 window of -2.0 is columns -4 .. -1.
  EXPECT_TRUE(ColourIs(img.GetInterpolatedPixelColor(-2.0f, 1, PxImage::SampleBSpline,
                                                     PxImage::EdgeColour, &repl),
                       repl));
  // Method 1 rounds by adding 0.5 and truncating toward zero.
  EXPECT_TRUE(ColourIs(img.GetInterpolatedPixelColor(-0.7f, 0, PxImage::SampleNearest,
                                                     PxImage::EdgeColour, &repl),
                       img.GetPixelColor(0, 0)));
  EXPECT_TRUE(ColourIs(img.GetInterpolatedPixelColor(-1.6f, 0, PxImage::SampleNearest,
                                                     PxImage::EdgeColour, &repl),
                       repl));
  // Folding rules move a far position into the picture and go on.
  EXPECT_TRUE(ColourIs(
      img.GetInterpolatedPixelColor(401.25f, 1, PxImage::SampleBilinear, PxImage::EdgeWrap),
      img.GetInterpolatedPixelColor(1.25f, 1, PxImage::SampleBilinear, PxImage::EdgeWrap)));
}

TEST(GetInterpolatedPixelColor, KernelMethodsAtWholePositions) {
  PxImage img = Gradient(8, 8);
  // Kernels that are 1 at 0 and 0 at every other whole distance give the pixel.
  for (Method m : {PxImage::SampleCubicSharp, PxImage::SampleCubicSmooth, PxImage::SampleBox, PxImage::SampleHermite, PxImage::SampleCatmullRom,
                   PxImage::SampleHann, PxImage::SamplePower}) {
    EXPECT_TRUE(ColourIs(img.GetInterpolatedPixelColor(3, 4, m), img.GetPixelColor(3, 4)))
        << "method " << m;
    // Near the edge the taps go through the edge rule; rule 5 keeps the
    // whole-position answer.
    EXPECT_TRUE(ColourIs(img.GetInterpolatedPixelColor(0, 7, m, PxImage::EdgeRepeat),
                         img.GetPixelColor(0, 7)))
        << "method " << m;
  }
  // Weights are not normalised: the Gaussian bell sums to about 1.03 over
  // 4 x 4 taps and brightens a flat picture; the Lanczos window of a flat
  // picture comes out near the value.
  PxImage flat(16, 16, 24, 0);
  flat.Clear(200);
  EXPECT_EQ(flat.GetInterpolatedPixelColor(7, 7, PxImage::SampleGaussian).rgbRed, 205);
  EXPECT_NEAR(flat.GetInterpolatedPixelColor(7.5f, 7.5f, PxImage::SampleLanczos6).rgbRed, 200, 3);
  // The B-spline sums to 1 and keeps a flat picture flat.
  EXPECT_NEAR(flat.GetInterpolatedPixelColor(2.3f, 2.6f, PxImage::SampleBSpline).rgbGreen, 200, 1);
}

TEST(GetInterpolatedPixelColor, AlphaComesFromThePlaneOnly) {
  PxImage pal(4, 4, 8, 0);
  for (int i = 0; i < 256; ++i) pal.SetPaletteColor(BYTE(i), Rgb(BYTE(i), 0, 0, 77));
  pal.Clear(5);
  // Method 1 returns the entry as it is; the others replace alpha by 0.
  EXPECT_EQ(pal.GetInterpolatedPixelColor(1, 1, PxImage::SampleNearest).rgbReserved, 77);
  for (int m = 2; m <= 18; ++m)
    EXPECT_EQ(pal.GetInterpolatedPixelColor(1.5f, 1.5f, Method(m)).rgbReserved, 0) << m;

  PxImage img = Gradient(6, 6);
  ASSERT_TRUE(img.AlphaCreate());
  img.AlphaSetPixel(2, 2, 0);
  img.AlphaSetPixel(3, 2, 100);
  EXPECT_EQ(img.GetInterpolatedPixelColor(2.5f, 2, PxImage::SampleBilinear).rgbReserved, 50);
  EXPECT_EQ(img.GetInterpolatedPixelColor(2, 2, PxImage::SampleCatmullRom).rgbReserved, 0);
  EXPECT_EQ(img.GetInterpolatedPixelColor(3, 2, PxImage::SampleHann).rgbReserved, 100);
}

TEST(GetInterpolatedPixelColor, PictureWithoutPixelsAnswersTheReplacement) {
  PxImage empty;
  const RGBQUAD repl = Rgb(1, 2, 3, 4);
  for (int m = 0; m <= 19; ++m) {
    for (int r = 0; r <= 7; ++r) {
      EXPECT_TRUE(ColourIs(empty.GetInterpolatedPixelColor(0.5f, 0.5f, Method(m), Rule(r), &repl),
                           repl))
          << m << "/" << r;
      EXPECT_TRUE(ColourIs(empty.GetAreaAverageColor(3, 3, 4, 4, Method(m), Rule(r), &repl),
                           repl));
    }
    EXPECT_TRUE(ColourIs(empty.GetPixelColorWithOverflow(0, 0, Rule(m % 8), nullptr),
                         Rgb(255, 255, 255, 0)));
  }
}

TEST(GetInterpolatedPixelColor, ExtremePositionsAreSafe) {
  PxImage img = Gradient(5, 5);
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float positions[] = {1e30f, -1e30f, inf, -inf, nan, 2147483647.0f, -2147483648.0f};
  for (float p : positions) {
    for (int m = 1; m <= 18; ++m) {
      for (int r = 1; r <= 6; ++r) {
        img.GetInterpolatedPixelColor(p, 2, Method(m), Rule(r));
        img.GetInterpolatedPixelColor(2, p, Method(m), Rule(r));
      }
    }
    const RGBQUAD c = img.GetInterpolatedPixelColor(p, p, PxImage::SampleBilinear,
                                                    PxImage::EdgeColour);
    EXPECT_TRUE(ColourIs(c, Rgb(255, 255, 255, 0)));
    img.GetAreaAverageColor(p, 2, 3, 3, PxImage::SampleBilinear, PxImage::EdgeRepeat);
  }
}

TEST(FoldCoordinates, FloatForm) {
  PxImage img = Gradient(10, 4);
  struct Case {
    Rule rule;
    float x, wantX;
  };
  const Case cases[] = {
      {PxImage::EdgeWrap, -2.5f, 7.5f},   {PxImage::EdgeWrap, 12.25f, 2.25f},
      {PxImage::EdgeRepeat, -3.0f, 0.0f}, {PxImage::EdgeRepeat, 10.5f, 9.0f},
      {PxImage::EdgeMirror, -2.5f, 2.5f}, {PxImage::EdgeMirror, 12.5f, 6.5f},
      {PxImage::EdgeColour, -2.5f, -2.5f},
  };
  for (const Case& c : cases) {
    float x = c.x, y = 1;
    img.FoldCoordinates(x, y, c.rule);
    EXPECT_FLOAT_EQ(x, c.wantX) << "rule " << c.rule << " x " << c.x;
    EXPECT_FLOAT_EQ(y, 1);
  }
  LONG x = -1, y = 4;
  img.FoldCoordinates(x, y, PxImage::EdgeMirror);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 3);
}

TEST(GetAreaAverageColor, SmallAreaIsInterpolationAndBoxWeights) {
  PxImage img = Gradient(6, 6);
  EXPECT_TRUE(ColourIs(img.GetAreaAverageColor(2.3f, 1.7f, 1, 1, PxImage::SampleBilinear,
                                               PxImage::EdgeColour),
                       img.GetInterpolatedPixelColor(2.3f, 1.7f)));
  // 2 x 2 on a pixel centre: 3 x 3 pixels, corners 0.25, edges 0.5, centre 1.
  PxImage pts(5, 5, 24, 0);
  pts.Clear(0);
  pts.SetPixelColor(2, 2, Rgb(100, 0, 0));
  pts.SetPixelColor(1, 1, Rgb(0, 200, 0));
  pts.SetPixelColor(2, 1, Rgb(0, 0, 160));
  const RGBQUAD c =
      pts.GetAreaAverageColor(2, 2, 2, 2, PxImage::SampleBilinear, PxImage::EdgeColour);
  EXPECT_TRUE(ColourIs(c, Rgb(25, 12, 20)));
  // A thin area (one side above 1) goes through interpolation per cell.
  const RGBQUAD thin =
      img.GetAreaAverageColor(2, 3, 2, 1, PxImage::SampleBilinear, PxImage::EdgeColour);
  // Cells 1, 2, 3 are covered 0.5, 1, 0.5 around 1.25, 2, 2.75 (red 13, 21,
  // 28 there); the row above is touched with weight 0.
  EXPECT_EQ(thin.rgbRed, 20);
  EXPECT_EQ(thin.rgbGreen, 61);
}
