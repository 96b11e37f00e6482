// PxImage: the two-dimensional discrete Fourier transform of a pair of 8-bit
// pictures holding the real and the imaginary part.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "imagelib/core/pximage.h"
#include "imagelib/filters/bytevalues.h"

namespace {

// Smallest k with 2^k >= n (n >= 1).
int CeilLog2(LONG n) {
  int k = 0;
  while ((int64_t{1} << k) < n) ++k;
  return k;
}

// The picture a transform works on: the destination (holding a copy of the
// source's pixels when both are given), else the source, else a new picture
// of w x h filled with 0. Turned grey unless it is.
PxImage* WorkingPicture(PxImage* src, PxImage* dst, LONG w, LONG h, std::unique_ptr<PxImage>& made) {
  if (!src && !dst) {
    made = std::make_unique<PxImage>();
    if (made->Create(DWORD(w), DWORD(h), 8, 0)) {
      made->Clear(0);
      made->SetGrayPalette();
    }
    return made.get();
  }
  PxImage* p = dst ? dst : src;
  if (src && dst) dst->Copy(*src, true, false, false);
  if (p->IsValid() && !p->IsGrayScale()) p->GrayScale();
  return p;
}

}  // namespace

bool PxImage::IsPowerOfTwo(LONG n) {
  if (n <= 0) return false;
  return (int64_t{1} << CeilLog2(n)) == n;
}

bool PxImage::FastFourier1D(LONG direction, LONG m, double* re, double* im) {
  const int64_t n = int64_t{1} << m;
  int64_t j = 0;
  for (int64_t i = 0; i < n - 1; ++i) {
    if (i < j) {
      std::swap(re[i], re[j]);
      std::swap(im[i], im[j]);
    }
    int64_t k = n / 2;
    while (k <= j) {
      j -= k;
      k /= 2;
    }
    j += k;
  }
  double c1 = -1.0, c2 = 0.0;
  int64_t l2 = 1;
  for (LONG stage = 0; stage < m; ++stage) {
    const int64_t l1 = l2;
    l2 *= 2;
    double u1 = 1.0, u2 = 0.0;
    for (int64_t jj = 0; jj < l1; ++jj) {
      for (int64_t i = jj; i < n; i += l2) {
        const int64_t i1 = i + l1;
        const double t1 = u1 * re[i1] - u2 * im[i1];
        const double t2 = u1 * im[i1] + u2 * re[i1];
        re[i1] = re[i] - t1;
        im[i1] = im[i] - t2;
        re[i] += t1;
        im[i] += t2;
      }
      const double z = u1 * c1 - u2 * c2;
      u2 = u1 * c2 + u2 * c1;
      u1 = z;
    }
    c2 = std::sqrt((1.0 - c1) / 2.0);
    if (direction == 1) c2 = -c2;
    c1 = std::sqrt((1.0 + c1) / 2.0);
  }
  if (direction == 1) {
    for (int64_t i = 0; i < n; ++i) {
      re[i] /= double(n);
      im[i] /= double(n);
    }
  }
  return true;
}

bool PxImage::DirectFourier1D(LONG direction, LONG n, double* re, double* im, double* sre,
                              double* sim) {
  const double pi = double(3.1415927f);
  for (LONG i = 0; i < n; ++i) {
    const double a = -double(direction) * 2.0 * pi * i / n;
    double sr = 0.0, si = 0.0;
    for (LONG k = 0; k < n; ++k) {
      const double c = std::cos(k * a), s = std::sin(k * a);
      sr += re[k] * c - im[k] * s;
      si += re[k] * s + im[k] * c;
    }
    sre[i] = sr;
    sim[i] = si;
  }
  for (LONG i = 0; i < n; ++i) {
    re[i] = direction == 1 ? sre[i] / n : sre[i];
    im[i] = direction == 1 ? sim[i] / n : sim[i];
  }
  return true;
}

bool PxImage::FFT2(PxImage* srcReal, PxImage* srcImag, PxImage* dstReal, PxImage* dstImag,
                   LONG direction, bool force, bool magnitude) {
  if (!srcReal && !srcImag) return false;
  const PxImage* first = srcReal ? srcReal : srcImag;
  LONG w = LONG(first->GetWidth()), h = LONG(first->GetHeight());
  if (w <= 0 || h <= 0) return false;
  bool xp = IsPowerOfTwo(w), yp = IsPowerOfTwo(h);
  if (force && !(xp && yp)) {
    w = LONG(int64_t{1} << CeilLog2(w));
    h = LONG(int64_t{1} << CeilLog2(h));
    xp = yp = true;
  }

  std::unique_ptr<PxImage> madeR, madeI;
  PxImage* R = WorkingPicture(srcReal, dstReal, w, h, madeR);
  PxImage* I = WorkingPicture(srcImag, dstImag, w, h, madeI);
  if (!R->IsValid() || !I->IsValid()) return false;
  R->Resample(w, h, 0);
  I->Resample(w, h, 0);

  // Entry (x, y) at x * h + y: one column after another.
  const size_t n = size_t(w) * size_t(h);
  std::vector<double> re(n), im(n);
  for (LONG x = 0; x < w; ++x)
    for (LONG y = 0; y < h; ++y) {
      re[size_t(x) * h + y] = double(R->GetPixelIndex(x, y)) - 128.0;
      im[size_t(x) * h + y] = double(I->GetPixelIndex(x, y)) - 128.0;
    }

  const LONG longest = std::max(w, h);
  const size_t len = size_t(longest);
  std::vector<double> lr(len), li(len), sr(len), si(len);
  const auto transform = [&](LONG count, bool power) {
    if (power) FastFourier1D(direction, CeilLog2(count), lr.data(), li.data());
    else DirectFourier1D(direction, count, lr.data(), li.data(), sr.data(), si.data());
  };
  for (LONG y = 0; y < h; ++y) {
    for (LONG x = 0; x < w; ++x) {
      lr[size_t(x)] = re[size_t(x) * h + y];
      li[size_t(x)] = im[size_t(x) * h + y];
    }
    transform(w, xp);
    for (LONG x = 0; x < w; ++x) {
      re[size_t(x) * h + y] = lr[size_t(x)];
      im[size_t(x) * h + y] = li[size_t(x)];
    }
  }
  for (LONG x = 0; x < w; ++x) {
    std::copy_n(re.begin() + ptrdiff_t(size_t(x) * h), h, lr.begin());
    std::copy_n(im.begin() + ptrdiff_t(size_t(x) * h), h, li.begin());
    transform(h, yp);
    std::copy_n(lr.begin(), h, re.begin() + ptrdiff_t(size_t(x) * h));
    std::copy_n(li.begin(), h, im.begin() + ptrdiff_t(size_t(x) * h));
  }

  double nn = std::pow(2.0, std::log(double(longest)) / std::log(2.0) - 4.0);
  if (direction == -1) nn = 1.0 / nn;
  if (magnitude) nn *= 4.0;
  for (LONG x = 0; x < w; ++x)
    for (LONG y = 0; y < h; ++y) {
      const double r = re[size_t(x) * h + y], i = im[size_t(x) * h + y];
      if (magnitude) {
        R->SetPixelIndex(x, y, TruncClamp(nn * (3.0 + std::log(std::hypot(r, i)))));
        I->SetPixelIndex(x, y, TruncClamp(128.0 + std::atan(i / (r == 0.0 ? 1e-10 : r)) * nn));
      } else {
        R->SetPixelIndex(x, y, TruncClamp(128.0 + r * nn));
        I->SetPixelIndex(x, y, TruncClamp(128.0 + i * nn));
      }
    }
  return true;
}
