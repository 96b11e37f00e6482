#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "imagelib/core/pximage.h"
#include "imagelib/core/pximage_probe.h"
#include "pixel_lists.h"

namespace {

PxImage Flat(DWORD w, DWORD h, BYTE v) {
  PxImage p(w, h, 8, 0);
  p.SetGrayPalette();
  p.Clear(v);
  return p;
}

TEST(FourierTest, PowersOfTwo) {
  for (LONG n : {1, 2, 256, 1 << 20}) EXPECT_TRUE(PxImage::IsPowerOfTwo(n)) << n;
  for (LONG n : {0, -4, 3, 255, 257}) EXPECT_FALSE(PxImage::IsPowerOfTwo(n)) << n;
}

// Forward then inverse gives back the signal; the fast and the direct
// transforms agree.
TEST(FourierTest, OneDimensionalTransformsRoundTripAndAgree) {
  for (LONG n : {1, 2, 8, 12, 16, 7}) {
    const size_t len = size_t(n);
    std::vector<double> re(len), im(len);
    for (LONG i = 0; i < n; ++i) {
      re[size_t(i)] = std::sin(i * 1.7) * 40 + i;
      im[size_t(i)] = std::cos(i * 0.3) * 10;
    }
    std::vector<double> dr = re, di = im, sr(len), si(len);
    PxImage::DirectFourier1D(1, n, dr.data(), di.data(), sr.data(), si.data());
    if (PxImage::IsPowerOfTwo(n)) {
      std::vector<double> fr = re, fi = im;
      int m = 0;
      while ((1 << m) < n) ++m;
      PxImage::FastFourier1D(1, m, fr.data(), fi.data());
      for (LONG i = 0; i < n; ++i) {
        EXPECT_NEAR(fr[size_t(i)], dr[size_t(i)], 1e-3) << n;  // the direct one's pi is a float
        EXPECT_NEAR(fi[size_t(i)], di[size_t(i)], 1e-3) << n;
      }
      PxImage::FastFourier1D(-1, m, fr.data(), fi.data());
      for (LONG i = 0; i < n; ++i) EXPECT_NEAR(fr[size_t(i)], re[size_t(i)], 1e-9) << n;
    }
    PxImage::DirectFourier1D(-1, n, dr.data(), di.data(), sr.data(), si.data());
    for (LONG i = 0; i < n; ++i) {
      EXPECT_NEAR(dr[size_t(i)], re[size_t(i)], 1e-4) << n;  // pi is a float
      EXPECT_NEAR(di[size_t(i)], im[size_t(i)], 1e-4) << n;
    }
  }
  // A constant has only a mean.
  std::vector<double> re(4, 3.0), im(4, 0.0);
  PxImage::FastFourier1D(1, 2, re.data(), im.data());
  EXPECT_DOUBLE_EQ(re[0], 3.0);
  EXPECT_DOUBLE_EQ(re[1] + re[2] + re[3], 0.0);
}

TEST(FourierTest, FlatMiddleGreyHasNoSpectrum) {
  PxImage re = Flat(8, 8, 128), im = Flat(8, 8, 128), outRe, outIm;
  ASSERT_TRUE(PxImage().FFT2(&re, &im, &outRe, &outIm, 1, false, false));
  EXPECT_EQ(Indices(outRe), std::vector<BYTE>(64, 128));
  EXPECT_EQ(Indices(outIm), std::vector<BYTE>(64, 128));
  EXPECT_EQ(Indices(re), std::vector<BYTE>(64, 128));  // sources untouched with destinations
  // Magnitude of nothing: the logarithm's floor and an angle of 0.
  ASSERT_TRUE(PxImage().FFT2(&re, &im, &outRe, &outIm, 1, false, true));
  EXPECT_EQ(Indices(outRe), std::vector<BYTE>(64, 0));
  EXPECT_EQ(Indices(outIm), std::vector<BYTE>(64, 128));
}

// A flat picture's mean goes through the spectrum and back. (On other sizes
// the direct transform's float pi leaves tiny negative values that the
// truncation to bytes turns into whole levels.)
TEST(FourierTest, ForwardThenInverseGivesTheFlatPictureBack) {
  for (DWORD n : {16u, 32u}) {
    PxImage re = Flat(n, n, 136), im = Flat(n, n, 128), sr, si, br, bi;
    ASSERT_TRUE(PxImage().FFT2(&re, &im, &sr, &si, 1, false, false));
    ASSERT_TRUE(PxImage().FFT2(&sr, &si, &br, &bi, -1, false, false));
    for (BYTE v : Indices(br)) EXPECT_NEAR(v, 136, 1) << n;
    for (BYTE v : Indices(bi)) EXPECT_NEAR(v, 128, 1) << n;
  }
}

TEST(FourierTest, WorkingPicturesFollowTheirRules) {
  // Without destinations the sources take the result; a missing imaginary
  // part starts at 0 and its result is dropped.
  PxImage re = Flat(5, 3, 128);
  ASSERT_TRUE(PxImage().FFT2(&re, nullptr, nullptr, nullptr, 1, true, false));
  EXPECT_EQ(re.GetWidth(), 8u);  // forced to powers of two
  EXPECT_EQ(re.GetHeight(), 4u);
  // A colour source is turned grey first.
  PxImage colour(4, 4, 24, 0);
  colour.Clear(200);
  ASSERT_TRUE(PxImage().FFT2(&colour, nullptr, nullptr, nullptr, 1, false, false));
  EXPECT_TRUE(colour.IsGrayScale());
  EXPECT_FALSE(PxImage().FFT2(nullptr, nullptr, &re, nullptr, 1, false, false));
  // Odd sizes and a single pixel stay inside their buffers.
  for (DWORD w : {1u, 3u}) {
    PxImage a = Flat(w, 5, 140), b = Flat(w, 5, 100);
    EXPECT_TRUE(PxImage().FFT2(&a, &b, nullptr, nullptr, -1, false, true));
  }
}

}  // namespace
