#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "imagelib/core/pximage.h"
#include "imagelib/core/pximage_probe.h"
#include "support/photolike.h"

namespace {

// Reaches the kernel builder, which the blur keeps to itself.
struct KernelProbe : PxImage {
  using PxImage::BuildBlurKernel;
};

// A grey picture one pixel high: the column pass leaves its rows as they are.
PxImage GreyLine(const std::vector<BYTE>& levels) {
  PxImage p(DWORD(levels.size()), 1, 8, 0);
  p.SetGrayPalette();
  for (size_t i = 0; i < levels.size(); ++i) p.SetPixelIndex(LONG(i), 0, levels[i]);
  return p;
}

std::vector<BYTE> Row(const PxImage& p) {
  std::vector<BYTE> out;
  for (LONG x = 0; x < LONG(p.GetWidth()); ++x) out.push_back(p.GetPixelIndex(x, 0));
  return out;
}

std::vector<BYTE> Bytes(const PxImage& p) {
  const BYTE* b = p.GetDIB();
  return std::vector<BYTE>(b, b + p.GetSize());
}

}  // namespace

struct KernelCase {
  float radius;
  std::vector<double> weights;
};

class BlurKernel : public ::testing::TestWithParam<KernelCase> {};

TEST_P(BlurKernel, WeightsToSixPlaces) {
  std::vector<float> k;
  const LONG n = KernelProbe::BuildBlurKernel(GetParam().radius, k);
  const std::vector<double>& want = GetParam().weights;
  ASSERT_EQ(n, LONG(want.size()));
  ASSERT_EQ(k.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(k[i], want[i], 5e-7) << "tap " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Radii, BlurKernel,
    ::testing::Values(KernelCase{2.0f, {0.105064, 0.262790, 0.264292, 0.262790, 0.105064}},
                      KernelCase{-2.0f, {0.105064, 0.262790, 0.264292, 0.262790, 0.105064}},
                      KernelCase{1.0f, {0.331421, 0.337158, 0.331421}},
                      KernelCase{1.5f, {0.053639, 0.296662, 0.299396, 0.296662, 0.053639}},
                      KernelCase{0.0f, {1.0}}));

TEST(BlurKernel, NoKernelForAnUnusableRadius) {
  std::vector<float> k;
  EXPECT_EQ(KernelProbe::BuildBlurKernel(std::nanf(""), k), 0);
  EXPECT_EQ(KernelProbe::BuildBlurKernel(1e30f, k), 0);
  PxImage p = GreyLine({1, 2, 3});
  EXPECT_FALSE(p.GaussianBlur(std::nanf("")));
  EXPECT_EQ(Row(p), (std::vector<BYTE>{1, 2, 3}));
}

TEST(GaussianBlur, LinesAveragedOverThePixelsInside) {
  struct Case {
    std::vector<BYTE> in, out;
  } cases[] = {{{0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 27, 67, 67, 67, 27, 0, 0, 0}},
               {{0, 0, 0, 0, 255}, {0, 0, 27, 75, 107}},
               {{0, 0, 255}, {42, 85, 107}}};
  for (const Case& c : cases) {
    PxImage p = GreyLine(c.in);
    ASSERT_TRUE(p.GaussianBlur(2.0f));
    EXPECT_EQ(Row(p), c.out);
    EXPECT_EQ(p.GetBpp(), 8u);
    EXPECT_TRUE(p.IsGrayScale());
  }
}

TEST(GaussianBlur, ColumnsUseTheSameLineRule) {
  // The 12-pixel line stood on end in a 24-bit picture one pixel wide.
  const std::vector<BYTE> in{0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0};
  const std::vector<BYTE> out{0, 0, 0, 0, 27, 67, 67, 67, 27, 0, 0, 0};
  PxImage p(1, 12, 24, 0);
  for (LONG y = 0; y < 12; ++y) p.SetPixelColor(0, y, RGBQUAD{in[y], 0, in[y], 0});
  ASSERT_TRUE(p.GaussianBlur(2.0f));
  for (LONG y = 0; y < 12; ++y) {
    EXPECT_EQ(p.GetPixelColor(0, y).rgbBlue, out[y]) << y;
    EXPECT_EQ(p.GetPixelColor(0, y).rgbGreen, 0);
  }
}

TEST(GaussianBlur, FlatPicturesStayFlat) {
  for (auto [w, h] : {std::pair{3, 2}, {1, 1}, {9, 4}, {4, 9}}) {
    PxImage p(DWORD(w), DWORD(h), 24, 0);
    for (LONG y = 0; y < h; ++y)
      for (LONG x = 0; x < w; ++x) p.SetPixelColor(x, y, RGBQUAD{17, 140, 251, 0});
    const std::vector<BYTE> before = Bytes(p);
    ASSERT_TRUE(p.GaussianBlur(2.0f));
    EXPECT_EQ(Bytes(p), before) << w << "x" << h;
  }
}

TEST(GaussianBlur, RadiusZeroCopiesThePicture) {
  PxImage p = testsupport::PhotoLike(7, 5);
  const std::vector<BYTE> before = Bytes(p);
  ASSERT_TRUE(p.GaussianBlur(0.0f));
  EXPECT_EQ(Bytes(p), before);
}

TEST(GaussianBlur, PalettePictureComesBackOnItsPalette) {
  PxImage p(6, 5, 4, 0);
  p.SetStandardPalette();
  for (LONG y = 0; y < 5; ++y)
    for (LONG x = 0; x < 6; ++x) p.SetPixelIndex(x, y, BYTE(x < 3 ? 0 : 15));
  const std::vector<RGBQUAD> palette(p.GetPalette(), p.GetPalette() + 16);
  ASSERT_TRUE(p.GaussianBlur(2.0f));
  EXPECT_EQ(p.GetBpp(), 4u);
  ASSERT_EQ(p.GetNumColors(), 16u);
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(SameQuad(p.GetPalette()[i], palette[i])) << i;
  // Far from the step the colours stay; next to it the blurred greys land on
  // the palette's greys.
  EXPECT_EQ(p.GetPixelIndex(0, 2), 0);
  EXPECT_EQ(p.GetPixelIndex(5, 2), 15);
  EXPECT_EQ(p.GetPixelIndex(2, 2), 8);  // 94 -> (128, 128, 128)
  EXPECT_EQ(p.GetPixelIndex(3, 2), 7);  // 161 -> (192, 192, 192)
}

TEST(GaussianBlur, DestinationLeavesThePictureUntouched) {
  PxImage p(6, 5, 4, 0);
  p.SetStandardPalette();
  for (LONG y = 0; y < 5; ++y)
    for (LONG x = 0; x < 6; ++x) p.SetPixelIndex(x, y, BYTE((x + 2 * y) % 16));
  p.SetClrImportant(12);
  const std::vector<BYTE> before = Bytes(p);
  PxImage expected(p);
  ASSERT_TRUE(expected.GaussianBlur(2.0f));

  PxImage dest(2, 2, 24, 0);
  ASSERT_TRUE(p.GaussianBlur(2.0f, &dest));
  EXPECT_EQ(Bytes(p), before);
  EXPECT_EQ(Bytes(dest), Bytes(expected));

  PxImage colour = testsupport::PhotoLike(8, 6);
  const std::vector<BYTE> colourBefore = Bytes(colour);
  PxImage blurred;
  ASSERT_TRUE(colour.GaussianBlur(2.0f, &blurred));
  EXPECT_EQ(Bytes(colour), colourBefore);
  EXPECT_NE(Bytes(blurred), colourBefore);
}

TEST(GaussianBlur, SelectionAndAlphaPlaneKept) {
  PxImageProbe p(9, 7, 24, 0);
  for (LONG y = 0; y < 7; ++y)
    for (LONG x = 0; x < 9; ++x) p.SetPixelColor(x, y, RGBQUAD{BYTE(x * 30), BYTE(y * 35), 90, 0});
  p.MakeAlpha(0);
  for (size_t i = 0; i < 63; ++i) p.Alpha()[i] = BYTE(i * 4);
  ASSERT_TRUE(p.SelectionCreate());
  ASSERT_TRUE(p.SelectionFillRect(RECT{2, 5, 6, 1}, 255));
  PxImage before(p);
  ASSERT_TRUE(p.GaussianBlur(2.0f));
  int changed = 0;
  for (LONG y = 0; y < 7; ++y)
    for (LONG x = 0; x < 9; ++x) {
      const RGBQUAD now = p.GetPixelColor(x, y, false), was = before.GetPixelColor(x, y, false);
      if (before.SelectionIsInside(x, y))
        changed += !SameQuad(now, was);
      else
        EXPECT_TRUE(SameQuad(now, was)) << x << "," << y;
      EXPECT_EQ(p.AlphaGetPixel(x, y), before.AlphaGetPixel(x, y));
    }
  EXPECT_GT(changed, 0);
}

TEST(GaussianBlur, WithoutPixelsNothingHappens) {
  PxImage empty;
  EXPECT_FALSE(empty.GaussianBlur(2.0f));
}
