// PxImage: the separable Gaussian blur. Rows are blurred into one working
// picture, then its columns into a second, which becomes the result.

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "imagelib/core/pximage.h"
#include "imagelib/core/pximage_handover.h"
#include "imagelib/core/rowiterator.h"
#include "imagelib/filters/neighbourhood.h"

namespace {

// Longest kernel built (a radius of about 16000); the product table of a
// longer one would take more than 16 megabytes.
constexpr double kMaxKernelLength = 16385;

BYTE RoundToByte(float value) {
  const int v = static_cast<int>(value + 0.5);
  return static_cast<BYTE>(std::clamp(v, 0, 255));
}

}  // namespace

LONG PxImage::BuildBlurKernel(float radius, std::vector<float>& kernel) {
  kernel.clear();
  if (!std::isfinite(radius)) return 0;
  // The radius is not the standard deviation: 2.0 gives sigma 1.25, reach 2.5.
  const float sigma = static_cast<float>(std::fabs(radius * 0.5)) + 0.25f;
  const float reach = 2 * sigma;
  const double length = 2 * std::ceil(reach - 0.5) + 1;
  if (length > kMaxKernelLength) return 0;
  const LONG len = std::max(static_cast<LONG>(length), LONG{1});
  const LONG half = len / 2;
  const double twoSigmaSquared = 2.0 * sigma * sigma;
  kernel.assign(size_t(len), 0.0f);

  // Each side weight is the mean of 50 samples over its pixel; samples
  // beyond the reach add nothing but still count.
  for (LONG i = half + 1; i < len; ++i) {
    const float b = static_cast<float>(i - half - 0.5);
    float s = 0;
    for (int j = 1; j <= 50; ++j) {
      const double x = b + 0.02 * j;
      if (x <= reach) s = s + static_cast<float>(std::exp(-x * x / twoSigmaSquared));
    }
    kernel[size_t(i)] = s / 50;
  }
  for (LONG i = 0; i <= half; ++i) kernel[size_t(i)] = kernel[size_t(len - 1 - i)];
  // The centre is sampled over 0.5 .. 1.5, the span of its first neighbour.
  float s = 0;
  for (int j = 0; j <= 50; ++j) {
    const double x = 0.5 + 0.02 * j;
    s = s + static_cast<float>(std::exp(-x * x / twoSigmaSquared));
  }
  kernel[size_t(half)] = s / 51;

  float sum = 0;
  for (float k : kernel) sum += k;
  for (float& k : kernel) k = k / sum;
  return len;
}

std::vector<float> PxImage::BuildKernelTable(const float* kernel, LONG length) {
  std::vector<float> table(size_t(length) * 256);
  for (LONG k = 0; k < length; ++k)
    for (int v = 0; v < 256; ++v) table[size_t(k) * 256 + size_t(v)] = float(v) * kernel[k];
  return table;
}

void PxImage::BlurLine(const float* table, const float* kernel, LONG length, const BYTE* src,
                       BYTE* dst, LONG n, LONG bytes) {
  const LONG half = length / 2;
  const size_t b = size_t(bytes);
  // Pixel p from the taps first..last that lie inside the line, divided by
  // the sum of their weights.
  auto partial = [&](LONG p, LONG first, LONG last) {
    float scale = 0;
    for (LONG q = first; q <= last; ++q) scale += kernel[q - p + half];
    for (size_t c = 0; c < b; ++c) {
      float value = 0;
      for (LONG q = first; q <= last; ++q) value += src[size_t(q) * b + c] * kernel[q - p + half];
      dst[size_t(p) * b + c] = RoundToByte(value / scale);
    }
  };

  if (length > n) {
    for (LONG p = 0; p < n; ++p) partial(p, std::max(LONG{0}, p - half), std::min(n - 1, p + half));
    return;
  }
  for (LONG p = 0; p < half; ++p) partial(p, 0, p + half);
  for (LONG p = half; p < n - half; ++p) {
    const BYTE* first = src + size_t(p - half) * b;
    for (size_t c = 0; c < b; ++c) {
      float value = 0;
      for (LONG k = 0; k < length; ++k) value += table[size_t(k) * 256 + first[size_t(k) * b + c]];
      dst[size_t(p) * b + c] = RoundToByte(value);
    }
  }
  for (LONG p = std::max(half, n - half); p < n; ++p) partial(p, p - half, n - 1);
}

bool PxImage::GaussianBlur(float radius, PxImage* dest) {
  if (!m_Dib) return false;
  std::vector<float> kernel;
  const LONG length = BuildBlurKernel(radius, kernel);
  if (length == 0) {
    SetLastError("GaussianBlur: radius out of range");
    return false;
  }

  // An 8-bit grey picture is blurred byte by byte. Any other palette picture
  // is raised to 24 bits on a private copy and mapped back onto its palette
  // at the end, so this picture never changes unless it takes the result.
  const DWORD bpp = m_Header.biBitCount;
  std::vector<RGBQUAD> palette;
  std::optional<PxImage> raised;
  PxImage* work = this;
  if (bpp != 24 && !(bpp == 8 && IsGrayScale())) {
    palette.assign(GetPalette(), GetPalette() + GetNumColors());
    raised.emplace(*this);
    if (!raised->GetBits(0) || !raised->IncreaseBpp(24)) {
      SetLastError(raised->GetLastError());
      return false;
    }
    work = &*raised;
  }

  PxImage across(*work, false, true, true);
  if (!pxfilter::CopyMade(*this, across, "GaussianBlur")) return false;
  const std::vector<float> table = BuildKernelTable(kernel.data(), length);
  const LONG bytes = LONG(work->GetBpp() / 8);
  const LONG width = LONG(work->GetWidth()), height = LONG(work->GetHeight());

  PxRowIterator fromRows(work), toRows(&across);
  for (LONG y = 0; y < height; ++y) {
    if (GetEscape()) break;
    SetProgress(static_cast<LONG>(y * (50.0 / height)));
    BlurLine(table.data(), kernel.data(), length, fromRows.GetRowPointerAt(y),
             toRows.GetRowPointerAt(y), width, bytes);
  }

  PxImage result(across, false, true, true);
  if (!pxfilter::CopyMade(*this, result, "GaussianBlur")) return false;
  std::vector<BYTE> in(size_t(bytes) * size_t(height)), out(in.size());
  PxRowIterator fromColumns(&across), toColumns(&result);
  for (LONG x = 0; x < width; ++x) {
    if (GetEscape()) break;
    SetProgress(static_cast<LONG>(x * (50.0 / width) + 50.0));
    fromColumns.ReadColumn(in.data(), DWORD(x));
    BlurLine(table.data(), kernel.data(), length, in.data(), out.data(), height, bytes);
    toColumns.WriteColumn(out.data(), DWORD(x));
  }

  // The blur runs over everything; unselected pixels get their colours back.
  if (work->SelectionIsValid()) {
    for (LONG y = 0; y < height; ++y)
      for (LONG x = 0; x < width; ++x)
        if (!work->SelectionIsInsideStrict(x, y))
          result.SetPixelColorStrict(x, y, work->GetPixelColorStrict(x, y, true), false);
  }
  if (!palette.empty()) result.DecreaseBpp(bpp, false, palette, 0);
  return HandOver(dest ? *dest : *this, result, "GaussianBlur");
}
