// PxImage: the colour cut (an edge-preserving surface blur, then reduction to
// N colours or onto a given palette), the quantising depth reduction, and
// the variants and byte helpers that sit beside them.

#include "imagelib/regions/colourcut.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>
#include <span>
#include <thread>
#include <vector>

#include "imagelib/core/pximage.h"
#include "imagelib/core/pximage_handover.h"
#include "imagelib/filters/neighbourhood.h"
#include "imagelib/regions/pxarea.h"
#include "imagelib/regions/quantizer.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define CHROMELA_BLUR_AVX2 1
#endif

namespace {

// Shares of the cut's progress: the surface blur, then the reduction.
constexpr LONG kCutBlurEnd = 70;

// Where a running step reports to: progress in [from, to] of `picture`, and
// the escape flag of `picture` when `watchEscape` is set.
struct Report {
  PxImage* picture;
  LONG from, to;
  bool watchEscape;

  bool Stopped() const { return watchEscape && picture->GetEscape() != 0; }
  LONG At(int64_t done, int64_t total) const {
    return LONG(from + (to - from) * done / std::max<int64_t>(total, 1));
  }
};

// Runs rowFn(y) for y = 0 .. rows-1 on every core, each row whole on one
// thread. rowFn returns false to stop the others too.
template <class F>
void ForEachRowInParallel(LONG rows, F rowFn) {
  std::atomic<LONG> next{0};
  std::atomic<bool> stop{false};
  auto worker = [&] {
    while (!stop.load(std::memory_order_relaxed)) {
      const LONG y = next.fetch_add(1, std::memory_order_relaxed);
      if (y >= rows) return;
      if (!rowFn(y)) stop.store(true, std::memory_order_relaxed);
    }
  };
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const unsigned count = unsigned(std::min<int64_t>(cores, std::max<LONG>(rows, 1)));
  std::vector<std::thread> helpers;
  try {
    for (unsigned i = 1; i < count; ++i) helpers.emplace_back(worker);
  } catch (...) {
    // Fewer threads only make it slower.
  }
  worker();
  for (std::thread& t : helpers) t.join();
}

// The radius truncated, at least 1. Nothing beyond the picture's larger side
// matters: a wider window only adds places outside the picture.
int WindowRadius(double radius, LONG width, LONG height) {
  if (!(radius >= 1)) return 1;
  return int(std::min<double>(radius, std::max(width, height)));
}

// The surface blur's weight of a channel difference d, at index d + 255:
// 1 - |d| / (2.5 * threshold), at least 0. A threshold of 0 or below keeps
// only equal values (the limit of the formula as the threshold falls to 0).
std::array<double, 511> SurfaceWeights(int threshold) {
  std::array<double, 511> w{};
  for (int d = -255; d <= 255; ++d) {
    double v = d == 0 ? 1.0 : 0.0;
    if (threshold > 0) v = std::max(0.0, 1 - std::abs(d) / (2.5 * threshold));
    w[size_t(d + 255)] = v;
  }
  return w;
}

// Blue, green, red bytes of a picture, rows of `stride` bytes, row 0 first.
struct Bgr {
  const BYTE* bits;
  size_t stride;
};

struct SurfaceBlurJob {
  Bgr src;
  BYTE* dst;
  size_t dstStride;
  LONG width, height;
  int r;
  const double* weight;  // weight of difference d at weight[d]

  // One pixel with its window clipped to the picture. Neighbours are summed
  // column by column (x offset outer, y offset inner), per channel.
  void Pixel(LONG x, LONG y) const {
    const BYTE* c0 = src.bits + size_t(y) * src.stride + 3 * size_t(x);
    double s[3] = {0, 0, 0}, t[3] = {0, 0, 0};
    const LONG x0 = std::max(0, x - r), x1 = std::min(width - 1, x + r);
    const LONG y0 = std::max(0, y - r), y1 = std::min(height - 1, y + r);
    for (LONG nx = x0; nx <= x1; ++nx)
      for (LONG ny = y0; ny <= y1; ++ny) {
        const BYTE* p = src.bits + size_t(ny) * src.stride + 3 * size_t(nx);
        for (int k = 0; k < 3; ++k) {
          const double w = weight[p[k] - c0[k]];
          s[k] += w;
          t[k] += w * p[k];
        }
      }
    BYTE* out = dst + size_t(y) * dstStride + 3 * size_t(x);
    for (int k = 0; k < 3; ++k) out[k] = static_cast<BYTE>(t[k] / s[k]);
  }

  // Pixels x0 .. x1-1 of row y, whose windows lie wholly inside; R is the
  // radius, fixed so that the loops unroll.
  template <int R>
  void Interior(LONG y, LONG x0, LONG x1) const {
    constexpr int n = 2 * R + 1;
    const BYTE* rows[n];
    for (int j = 0; j < n; ++j) rows[j] = src.bits + size_t(y - R + j) * src.stride;
    BYTE* out = dst + size_t(y) * dstStride;
    for (LONG x = x0; x < x1; ++x) {
      const BYTE* c0 = rows[R] + 3 * size_t(x);
      const int b0 = c0[0], g0 = c0[1], r0 = c0[2];
      double sb = 0, sg = 0, sr = 0, tb = 0, tg = 0, tr = 0;
      for (int i = 0; i < n; ++i) {
        const size_t col = 3 * size_t(x - R + i);
        for (int j = 0; j < n; ++j) {
          const BYTE* p = rows[j] + col;
          const double wb = weight[p[0] - b0], wg = weight[p[1] - g0], wr = weight[p[2] - r0];
          sb += wb;
          tb += wb * p[0];
          sg += wg;
          tg += wg * p[1];
          sr += wr;
          tr += wr * p[2];
        }
      }
      out[3 * size_t(x)] = static_cast<BYTE>(tb / sb);
      out[3 * size_t(x) + 1] = static_cast<BYTE>(tg / sg);
      out[3 * size_t(x) + 2] = static_cast<BYTE>(tr / sr);
    }
  }

#if defined(CHROMELA_BLUR_AVX2)
  // Interior<3> four pixels at a time: every lane adds its taps in the same
  // order with the same double operations (no fused multiply-add), so the
  // bytes are those of the loop above. A tap's four pixels come from one
  // 16-byte load; the pixels whose loads would pass the row's end are left.
  // Returns the first pixel left to do.
  __attribute__((target("avx2"))) LONG InteriorAvx2(LONG y, LONG x0, LONG x1) const {
    constexpr int R = 3, n = 2 * R + 1;
    const BYTE* rows[n];
    for (int j = 0; j < n; ++j) rows[j] = src.bits + size_t(y - R + j) * src.stride;
    BYTE* out = dst + size_t(y) * dstStride;
    const __m128i pick[3] = {
        _mm_setr_epi8(0, -1, -1, -1, 3, -1, -1, -1, 6, -1, -1, -1, 9, -1, -1, -1),
        _mm_setr_epi8(1, -1, -1, -1, 4, -1, -1, -1, 7, -1, -1, -1, 10, -1, -1, -1),
        _mm_setr_epi8(2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1)};
    const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    LONG x = x0;
    // The farthest load starts at pixel x + R.
    for (; x + 3 < x1 && 3 * size_t(x + R) + 16 <= 3 * size_t(width); x += 4) {
      const __m128i centre =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[R] + 3 * size_t(x)));
      __m128i c0[3];
      __m256d s[3], t[3];
      for (int k = 0; k < 3; ++k) {
        c0[k] = _mm_shuffle_epi8(centre, pick[k]);
        s[k] = _mm256_setzero_pd();
        t[k] = _mm256_setzero_pd();
      }
      for (int i = 0; i < n; ++i) {
        const size_t col = 3 * size_t(x - R + i);
        for (int j = 0; j < n; ++j) {
          const __m128i taps = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[j] + col));
          for (int k = 0; k < 3; ++k) {
            const __m128i p = _mm_shuffle_epi8(taps, pick[k]);
            const __m256d w = _mm256_mask_i32gather_pd(_mm256_setzero_pd(), weight,
                                                        _mm_sub_epi32(p, c0[k]), all, 8);
            s[k] = _mm256_add_pd(s[k], w);
            t[k] = _mm256_add_pd(t[k], _mm256_mul_pd(w, _mm256_cvtepi32_pd(p)));
          }
        }
      }
      for (int k = 0; k < 3; ++k) {
        alignas(16) int32_t v[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(v),
                        _mm256_cvttpd_epi32(_mm256_div_pd(t[k], s[k])));
        for (int l = 0; l < 4; ++l) out[3 * size_t(x + l) + size_t(k)] = static_cast<BYTE>(v[l]);
      }
    }
    return x;
  }
#endif

  void Row(LONG y) const {
    if (r != 3 || y < r || y >= height - r || width <= 2 * r) {
      for (LONG x = 0; x < width; ++x) Pixel(x, y);
      return;
    }
    for (LONG x = 0; x < r; ++x) Pixel(x, y);
    LONG x = r;
#if defined(CHROMELA_BLUR_AVX2)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) x = InteriorAvx2(y, r, width - r);
#endif
    Interior<3>(y, x, width - r);
    for (LONG x = width - r; x < width; ++x) Pixel(x, y);
  }
};

// Surface blur of `picture` into its full copy `out`; false when stopped
// through the report's escape flag or short of memory (with a text). Every read comes from the
// unchanged picture. A palette picture is read and written through its palette.
bool SurfaceBlurInto(const PxImage& picture, PxImage& out, float radius, int threshold,
                     const Report& report) {
  const LONG width = LONG(picture.GetWidth()), height = LONG(picture.GetHeight());
  const int r = WindowRadius(radius, width, height);
  const std::array<double, 511> weights = SurfaceWeights(threshold);

  const bool direct = picture.GetBpp() == 24;
  std::vector<BYTE> packedIn, packedOut;
  if (!direct) {
    try {
      packedIn.resize(size_t(width) * size_t(height) * 3);
      packedOut.resize(packedIn.size());
    } catch (const std::bad_alloc&) {
      report.picture->SetLastError("surface blur: not enough memory");
      return false;
    }
    for (LONG y = 0; y < height; ++y)
      for (LONG x = 0; x < width; ++x) {
        const RGBQUAD c = picture.GetPixelColorStrict(x, y, false);
        BYTE* p = &packedIn[(size_t(y) * size_t(width) + size_t(x)) * 3];
        p[0] = c.rgbBlue;
        p[1] = c.rgbGreen;
        p[2] = c.rgbRed;
      }
  }
  const SurfaceBlurJob job{direct ? Bgr{picture.GetBits(0), picture.GetRowBytes()}
                                  : Bgr{packedIn.data(), size_t(width) * 3},
                           direct ? out.GetBits(0) : packedOut.data(),
                           direct ? size_t(out.GetRowBytes()) : size_t(width) * 3,
                           width,
                           height,
                           r,
                           weights.data() + 255};

  std::atomic<int64_t> rowsDone{0};
  std::atomic<LONG> shown{report.from};
  ForEachRowInParallel(height, [&](LONG y) {
    if (report.Stopped()) return false;
    job.Row(y);
    const LONG progress = report.At(rowsDone.fetch_add(1) + 1, height);
    // Only ever forward, whichever thread finishes a row first.
    LONG old = shown.load();
    while (progress > old && !shown.compare_exchange_weak(old, progress)) {
    }
    if (progress > old) report.picture->SetProgress(progress);
    return true;
  });
  if (report.Stopped()) return false;

  if (!direct) {
    for (LONG y = 0; y < height; ++y)
      for (LONG x = 0; x < width; ++x) {
        const BYTE* p = &packedOut[(size_t(y) * size_t(width) + size_t(x)) * 3];
        out.SetPixelColorStrict(x, y, RGBQUAD{p[0], p[1], p[2], 0}, false);
      }
  }
  return true;
}

// While one step runs on the cut's working copy, whose information block is
// its own, passes the source's escape flag on to the copy and shows the
// copy's progress in the source's range [from, to].
class StepRelay {
 public:
  StepRelay(PxImage& source, PxImage& work, LONG from, LONG to)
      : m_Source(source), m_Work(work), m_From(from), m_To(to) {
    try {
      m_Thread = std::thread([this] { Run(); });
    } catch (...) {
      // Without the relay the step still runs; it is only slower to stop.
    }
  }
  ~StepRelay() {
    {
      std::lock_guard<std::mutex> lock(m_Mutex);
      m_Done = true;
    }
    m_Wake.notify_all();
    if (m_Thread.joinable()) m_Thread.join();
  }
  StepRelay(const StepRelay&) = delete;
  StepRelay& operator=(const StepRelay&) = delete;

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(m_Mutex);
    while (!m_Wake.wait_for(lock, std::chrono::milliseconds(5), [this] { return m_Done; })) {
      if (const LONG escape = m_Source.GetEscape()) m_Work.SetEscape(escape);
      m_Source.SetProgress(m_From +
                           (m_To - m_From) * std::clamp<LONG>(m_Work.GetProgress(), 0, 100) / 100);
    }
  }

  PxImage& m_Source;
  PxImage& m_Work;
  LONG m_From, m_To;
  std::mutex m_Mutex;
  std::condition_variable m_Wake;
  bool m_Done = false;
  std::thread m_Thread;
};

// A weighted mean, truncated. The weights of the Gaussian variants add up
// only to rounding, and a flat area must keep its level: hence the nudge.
BYTE MeanByte(double weightedSum, double totalWeight) {
  return BYTE(std::clamp(weightedSum / totalWeight + 1e-9, 0.0, 255.0));
}

RGBQUAD MeanColour(const double sum[3], double total) {
  return RGBQUAD{MeanByte(sum[0], total), MeanByte(sum[1], total), MeanByte(sum[2], total), 0};
}

}  // namespace

bool PxImage::Cutout_Mox(PxImage* src, int minSize, int edgeFidelity, int colourCount,
                         const RGBQUAD* palette) {
  if (!src || !src->GetBits(0) || colourCount < 1 || colourCount > 255 || minSize < 1 ||
      minSize > 1000)
    return false;
  const Report report{src, 0, kCutBlurEnd, true};

  // All the colour work happens on a full copy; src changes only when the
  // cut completes. (Smoothing src itself, as a gate, would only be thrown
  // away: the copy is taken before it and replaces src's pixels.) The blur
  // reads src, which equals the copy, and writes into the copy.
  src->SetProgress(0);
  PxImage work(*src);
  if (!pxfilter::CopyMade(*src, work, "Cutout_Mox") || report.Stopped()) return false;
  if (!SurfaceBlurInto(*src, work, 3.0f, 20, report)) return false;

  // The reduction keeps a picture's depth when it is already 8 bits but cannot
  // raise one: a 1- or 4-bit picture goes to 8 bits first, indices unchanged.
  if (work.GetBpp() < 8) work.IncreaseBpp(8);
  {
    StepRelay relay(*src, work, kCutBlurEnd, 100);
    if (palette)
      work.DecreaseBpp(8, true, std::span<const RGBQUAD>(palette, size_t(colourCount)),
                       DWORD(colourCount));
    else
      work.QuantizeColors(8, 1, false, colourCount);
  }
  if (report.Stopped()) return false;

  src->SetPaletteUsedClrCount(UINT(colourCount));
  if (!HandOver(*src, work, "Cutout_Mox")) return false;
  src->SetProgress(100);
  return true;
}

bool PxImage::Cutout_GIMP(PxImage* src, int colourCount, int radius) {
  if (!src || !src->GetBits(0) || colourCount < 1 || colourCount > 31 || radius < 1 || radius > 10)
    return false;
  src->GaussianBlur(float(radius));
  src->QuantizeColors(8, 1, false, colourCount);
  return true;
}

bool PxImage::SurfaceBlur_Photoshop(float radius, int threshold) {
  if (!m_Dib) return false;
  PxImage copy(*this);
  if (!pxfilter::CopyMade(*this, copy, "SurfaceBlur_Photoshop")) return false;
  if (!SurfaceBlurInto(*this, copy, radius, threshold, Report{this, 0, 100, false})) return false;
  return HandOver(*this, copy, "SurfaceBlur_Photoshop");
}

bool PxImage::GaussianSurfaceBlur(float radius, int threshold) {
  if (!m_Dib) return false;
  PxImage copy(*this);
  if (!pxfilter::CopyMade(*this, copy, "GaussianSurfaceBlur")) return false;
  const LONG width = m_Header.biWidth, height = m_Header.biHeight;
  const int r = WindowRadius(radius, width, height);
  const double sigma = std::isfinite(radius) ? 4.0 * radius : 0.0;
  // Neighbours closer in every channel than the limit bring their colour,
  // the others the centre's.
  const int limit = threshold > 0 ? 256 / threshold : 0;

  for (LONG x = 0; x < width; ++x) {
    SetProgress(LONG(int64_t{x} * 100 / width));
    for (LONG y = 0; y < height; ++y) {
      const RGBQUAD c0 = GetPixelColorStrict(x, y, true);
      double sum[3] = {0, 0, 0}, total = 0;
      for (int dx = -r; dx <= r; ++dx)
        for (int dy = -r; dy <= r; ++dy) {
          const LONG nx = x + dx, ny = y + dy;
          if (!IsInside(nx, ny)) continue;
          RGBQUAD c = GetPixelColorStrict(nx, ny, true);
          if (std::abs(c.rgbRed - c0.rgbRed) >= limit ||
              std::abs(c.rgbGreen - c0.rgbGreen) >= limit ||
              std::abs(c.rgbBlue - c0.rgbBlue) >= limit)
            c = c0;
          const double d2 = double(dx) * dx + double(dy) * dy;
          const double w = sigma != 0 ? std::exp(-d2 / (2 * sigma * sigma)) : 1.0;
          sum[0] += w * c.rgbBlue;
          sum[1] += w * c.rgbGreen;
          sum[2] += w * c.rgbRed;
          total += w;
        }
      copy.SetPixelColorStrict(x, y, MeanColour(sum, total), false);
    }
  }
  return HandOver(*this, copy, "GaussianSurfaceBlur");
}

bool PxImage::Surface_Blur(int radius, float sigmaSpace, float sigmaColour) {
  if (sigmaSpace == 0 || sigmaColour == 0) return false;
  if (std::isnan(sigmaSpace) || std::isnan(sigmaColour)) return false;
  if (!m_Dib) return false;
  PxImage copy(*this);
  if (!pxfilter::CopyMade(*this, copy, "Surface_Blur")) return false;
  const LONG width = m_Header.biWidth, height = m_Header.biHeight;
  const int r = std::min(std::max(radius, 0), std::max(width, height));
  const double twoSpace = 2.0 * double(sigmaSpace) * sigmaSpace;
  const double twoColour = 2.0 * double(sigmaColour) * sigmaColour;

  for (LONG x = 0; x < width; ++x) {
    SetProgress(LONG(int64_t{x} * 100 / width));
    for (LONG y = 0; y < height; ++y) {
      const RGBQUAD c0 = GetPixelColorStrict(x, y, true);
      double s[3] = {0, 0, 0}, t[3] = {0, 0, 0};
      for (int dx = -r; dx <= r; ++dx)
        for (int dy = -r; dy <= r; ++dy) {
          const LONG nx = x + dx, ny = y + dy;
          if (!IsInside(nx, ny)) continue;
          const RGBQUAD c = GetPixelColorStrict(nx, ny, true);
          const double space = std::exp(-double(dx * dx + dy * dy) / twoSpace);
          const BYTE* pc = &c.rgbBlue;
          const BYTE* p0 = &c0.rgbBlue;
          for (int k = 0; k < 3; ++k) {
            const double d = double(pc[k]) - p0[k];
            const double w = space * std::exp(-d * d / twoColour);
            s[k] += w;
            t[k] += w * pc[k];
          }
        }
      RGBQUAD out;
      BYTE* po = &out.rgbBlue;
      for (int k = 0; k < 3; ++k) po[k] = MeanByte(t[k], s[k]);
      out.rgbReserved = 0;
      copy.SetPixelColorStrict(x, y, out, false);
    }
  }
  return HandOver(*this, copy, "Surface_Blur");
}

bool PxImage::QuantizeColors(int nbit, int method, bool errorDiffusion, int colourCount) {
  if (!m_Dib) return false;
  const RGBQUAD transparent = GetTransparentColor();

  bool ok;
  if (method == 1 && (nbit == 8 || nbit == 4)) {
    // The table holds what the target depth holds; larger requests are bounded.
    const int entries = nbit == 8 ? 256 : 16;
    if (colourCount < 1) {
      SetLastError("QuantizeColors: the colour count must be at least 1");
      return false;
    }
    const int n = std::min(colourCount, entries);
    std::array<RGBQUAD, 256> table{};
    {
      CQuantizer quantizer(UINT(n), nbit == 8 && n > 16 ? 7 : 8);
      quantizer.ProcessImage(GetDIB());
      quantizer.SetColorTable(table.data());
    }
    // All n entries are offered, also when the quantizer made fewer colours:
    // the rest are black, which near-black pixels match best.
    ok = DecreaseBpp(DWORD(nbit), errorDiffusion,
                     std::span<const RGBQUAD>(table.data(), size_t(entries)), DWORD(n));
  } else if (method == 1) {
    ok = DecreaseBpp(DWORD(nbit), errorDiffusion, {}, DWORD(colourCount));
  } else {
    ok = DecreaseBpp(DWORD(nbit), errorDiffusion, {}, 0);
  }

  if (!AlphaPaletteIsValid()) AlphaPaletteEnable(false);
  if (IsTransparent()) SetTransparentIndex(GetNearestIndex(transparent));
  return ok;
}

bool PxImage::IsAreaBorderPixel(LONG x, LONG y, const PxArea* area, const UINT* labelMap) const {
  if (!area || !labelMap) return false;
  const DWORD index = area->GetAreaIndex();
  static constexpr int kOffsets[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
  int same = 0;
  for (const auto& o : kOffsets) {
    const LONG nx = x + o[0], ny = y + o[1];
    if (!IsInside(nx, ny)) continue;
    const UINT label = labelMap[size_t(ny) * DWORD(m_Header.biWidth) + size_t(nx)];
    if (label == index + 1 || label == index + 2) ++same;
  }
  return same < 4;
}

int64_t GetByteStatistics(const BYTE* data, int length, BYTE* maximum, BYTE* minimum) {
  int64_t sum = 0;
  BYTE hi = 0, lo = 255;
  for (int i = 0; data && i < length; ++i) {
    sum += data[i];
    hi = std::max(hi, data[i]);
    lo = std::min(lo, data[i]);
  }
  if (maximum) *maximum = hi;
  if (minimum) *minimum = lo;
  return sum;
}

int GetByteMean(const BYTE* data, int length, int reserved, int divisor) {
  if (divisor == 0) return 0;
  return int(GetByteStatistics(data, length, nullptr, nullptr) / divisor);
}

void FindLevelBracket(std::vector<BYTE> levels, BYTE value, BYTE* low, BYTE* high) {
  BYTE lo = 0, hi = 0;
  if (value != 0) {
    lo = hi = levels.empty() ? 0 : levels.back();
    BYTE previous = 0;
    for (BYTE level : levels) {
      if (previous <= value && value < level) {
        lo = previous;
        hi = level;
        break;
      }
      previous = level;
    }
  }
  if (low) *low = lo;
  if (high) *high = hi;
}
