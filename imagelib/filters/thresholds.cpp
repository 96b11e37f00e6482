// PxImage: binarisation levels found from the histogram of an 8-bit picture,
// globally or box by box.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "imagelib/core/pximage.h"
#include "imagelib/filters/bytevalues.h"

namespace {

// A contrast mask must be a grey picture of the picture's size.
bool MaskUsable(const PxImage& img, const PxImage* mask) {
  return !mask || (mask->IsValid() && mask->IsGrayScale() && mask->GetWidth() == img.GetWidth() &&
                   mask->GetHeight() == img.GetHeight());
}

// Keeps the best score of one criterion; the first of equal maxima wins.
struct Best {
  double score = 0.0;
  LONG level = -1;
  void Offer(double s, LONG i) {
    if (level < 0 || s > score) {
      score = s;
      level = i;
    }
  }
};

}  // namespace

LONG PxImage::OptimalThreshold(LONG method, const RECT* box, const PxImage* mask) {
  if (!m_Dib) return 0;
  if (m_Header.biBitCount != 8) {
    SetLastError("OptimalThreshold works only on 8 bit images");
    return -1;
  }
  if (!MaskUsable(*this, mask)) {
    SetLastError("OptimalThreshold invalid ContrastMask");
    return -1;
  }
  const LONG w = m_Header.biWidth, h = m_Header.biHeight;
  LONG xmin = 0, xmax = w, ymin = 0, ymax = h;
  if (box) {
    xmin = std::max<LONG>(box->left, 0);
    xmax = std::min<LONG>(box->right, w);
    ymin = std::max<LONG>(box->bottom, 0);
    ymax = std::min<LONG>(box->top, h);
  }
  if (xmin >= xmax || ymin >= ymax) return -1;

  std::array<double, 256> p{};
  for (LONG y = ymin; y < ymax; ++y) {
    const BYTE* row = GetBits(DWORD(y));
    const BYTE* maskRow = mask ? mask->GetBits(DWORD(y)) : nullptr;
    for (LONG x = xmin; x < xmax; ++x)
      if (!maskRow || maskRow[x]) p[row[x]] += 1.0;
  }

  int gmin = 0, gmax = 255;
  while (gmin < 255 && p[size_t(gmin)] == 0.0) ++gmin;
  while (gmax > 0 && p[size_t(gmax)] == 0.0) --gmax;
  if (gmin > gmax) return -1;
  if (gmin == gmax) return gmin == 0 ? 0 : gmax - 1;

  double W = 0, M = 0, Q = 0;
  for (int i = gmin; i <= gmax; ++i) {
    W += p[size_t(i)];
    M += i * p[size_t(i)];
    Q += double(i) * i * p[size_t(i)];
  }

  Best otsu, kittler, entropy, potential;
  double w1 = 0, m1 = 0, q1 = 0;
  for (int i = gmin; i < gmax; ++i) {
    w1 += p[size_t(i)];
    m1 += i * p[size_t(i)];
    q1 += double(i) * i * p[size_t(i)];
    const double w2 = W - w1, m2 = M - m1, q2 = Q - q1;
    const double s1 = q1 / w1 - m1 * m1 / w1 / w1;
    const double s2 = q2 / w2 - m2 * m2 / w2 / w2;

    otsu.Offer(-(s1 * w1 + s2 * w2), i);
    if (s1 > 0 && s2 > 0)
      kittler.Offer(w1 * std::log(w1 / std::sqrt(s1)) + w2 * std::log(w2 / std::sqrt(s2)), i);

    double e = 0;
    for (int k = gmin; k <= i; ++k)
      if (p[size_t(k)] > 0) e -= (p[size_t(k)] / w1) * std::log(p[size_t(k)] / w1);
    for (int k = i + 1; k <= gmax; ++k)
      if (p[size_t(k)] > 0) e -= (p[size_t(k)] / w2) * std::log(p[size_t(k)] / w2);
    entropy.Offer(e, i);

    double d = 0, left = 0, right = 0;
    for (int k = gmin; k <= i; ++k) left += p[size_t(k)] * double(i - k) * double(i - k);
    d = left;
    for (int k = i + 1; k <= gmax; ++k) {
      const double ek = p[size_t(k)] * double(k - i) * double(k - i);
      d -= ek;
      right += ek;
    }
    const double S = left + right;
    potential.Offer(S > 0 ? -std::fabs(d / S) : 0.0, i);
  }

  LONG level;
  switch (method) {
    case 1: level = otsu.level; break;
    case 2: level = kittler.level; break;
    case 3: level = entropy.level; break;
    case 4: level = potential.level; break;
    default: {
      LONG sum = 0, n = 0;
      for (const Best* b : {&otsu, &kittler, &entropy, &potential})
        if (b->level != -1) {
          sum += b->level;
          ++n;
        }
      level = n ? sum / n : (gmin + gmax) / 2;
    }
  }
  if (level <= gmin || level >= gmax) level = (gmin + gmax) / 2;
  return level;
}

bool PxImage::AdaptiveThreshold(LONG method, LONG boxSize, const PxImage* mask, LONG bias,
                                float balance) {
  if (!m_Dib) return false;
  if (!MaskUsable(*this, mask)) {
    SetLastError("AdaptiveThreshold invalid ContrastMask");
    return false;
  }
  const LONG b = std::max<LONG>(boxSize, 8);
  const double t = std::clamp(double(balance), 0.0, 1.0);
  const LONG w = m_Header.biWidth, h = m_Header.biHeight;
  const LONG mw = (w + b - 1) / b, mh = (h + b - 1) / b;

  PxImage levels;
  if (!levels.Create(DWORD(mw), DWORD(mh), 8, 0) || !levels.GrayScale()) {
    SetLastError(levels.GetLastError());
    return false;
  }
  if (!GrayScale()) return false;
  const LONG g = OptimalThreshold(method, nullptr, mask);
  if (g < 0) return false;

  const int64_t boxes = int64_t{mw} * mh;
  for (LONG by = 0; by < mh; ++by) {
    for (LONG bx = 0; bx < mw; ++bx) {
      SetProgress(LONG((int64_t{by} * mw + bx) * 100 / boxes));
      if (GetEscape()) break;
      const RECT cell{b * bx, b * by + b, b * bx + b, b * by};
      const LONG l = OptimalThreshold(method, &cell, mask);
      if (l < 0) return false;
      levels.SetPixelIndex(bx, by, TruncClamp(bias + ((1.0 - t) * l + t * g)));
    }
  }

  // The level of each box spread over its pixels; the bottom rows and left
  // columns line up with the picture's own boxes.
  if (!levels.Resample(b * mw, b * mh, 0)) {
    SetLastError(levels.GetLastError());
    return false;
  }
  PxImage fitted;
  if (!fitted.Create(DWORD(w), DWORD(h), 8, 0)) {
    SetLastError(fitted.GetLastError());
    return false;
  }
  fitted.SetGrayPalette();
  for (LONG y = 0; y < h; ++y) std::memcpy(fitted.GetBits(DWORD(y)), levels.GetBits(DWORD(y)), size_t(w));
  return Threshold(&fitted);
}
