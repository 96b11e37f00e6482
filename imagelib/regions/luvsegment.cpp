#include "imagelib/regions/luvsegment.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <thread>
#include <vector>

#include "imagelib/core/pximage.h"
#include "imagelib/regions/luv.h"
#include "imagelib/regions/rowbands.h"
#include "imagelib/regions/taskcontrol.h"
#include "imagelib/regions/watershed.h"

namespace {

// Squared gradient magnitudes reach 2 * 255 * 255.
constexpr size_t kMaxSquare = 2 * 255 * 255;

float Magnitude(int32_t square) { return static_cast<float>(std::sqrt(double(square))); }

// The flooding level of every squared magnitude: the float magnitude limited
// to 255 and truncated.
const std::array<BYTE, kMaxSquare + 1>& LevelTable() {
  static const std::array<BYTE, kMaxSquare + 1> table = [] {
    std::array<BYTE, kMaxSquare + 1> t{};
    for (size_t s = 0; s <= kMaxSquare; ++s)
      t[s] = static_cast<BYTE>(std::min(Magnitude(int32_t(s)), 255.0f));
    return t;
  }();
  return table;
}

// Pixels between two escape tests of the flat loops.
constexpr size_t kPixelsPerEscapeTest = size_t{1} << 20;

// Fewest pixels the level sort gives a thread.
constexpr size_t kPixelsPerChunk = size_t{1} << 18;

// out[y * width + x] = value(gx * gx + gy * gy) inside, borders copied.
template <class T, class Value>
bool Gradient(const BYTE* pixels, size_t width, size_t height, T* out, Value value,
              const PxTaskControl& control) {
  if (width < 3 || height < 3) {
    std::fill(out, out + width * height, value(0));
    return true;
  }
  auto green = [&](size_t x, size_t y) { return int32_t(pixels[(y * width + x) * 3 + 1]); };
  RunInRowBands(height - 2, width, [&](size_t first, size_t last) {
    for (size_t y = first + 1; y <= last; ++y) {
      if (control.Cancelled()) return;
      T* row = out + y * width;
      for (size_t x = 1; x + 1 < width; ++x) {
        const int32_t gx = (green(x + 1, y - 1) + green(x + 1, y) + green(x + 1, y + 1) -
                            green(x - 1, y - 1) - green(x - 1, y) - green(x - 1, y + 1)) / 3;
        const int32_t gy = (green(x - 1, y - 1) + green(x, y - 1) + green(x + 1, y - 1) -
                            green(x - 1, y + 1) - green(x, y + 1) - green(x + 1, y + 1)) / 3;
        row[x] = value(gx * gx + gy * gy);
      }
      row[0] = row[1];
      row[width - 1] = row[width - 2];
    }
  });
  std::copy(out + width, out + 2 * width, out);
  std::copy(out + (height - 2) * width, out + (height - 1) * width, out + (height - 1) * width);
  return !control.Cancelled();
}

uint32_t ColourKey(BYTE blue, BYTE green, BYTE red) {
  return uint32_t(blue) | uint32_t(green) << 8 | uint32_t(red) << 16;
}

// Pixel counts and sums of L, u and v (in double, in pixel order) of every
// region, pixels added a stretch at a time; Finish turns them into means.
class LuvSums {
 public:
  LuvSums(RegionStat* stats, int32_t regionCount)
      : m_Stats(stats), m_Regions(size_t(regionCount) + 1), m_Sums(m_Regions * 3, 0.0) {
    std::fill(stats, stats + m_Regions, RegionStat{0, 0, 0.0f, 0.0f, 0.0f});
  }

  // count pixels from pixel number `first` on; false when cancelled.
  bool Add(const int32_t* labels, const float* luv, size_t count, size_t first,
           const PxTaskControl& control) {
    for (size_t k = 0; k < count; ++k) {
      if ((first + k) % kPixelsPerEscapeTest == 0 && control.Cancelled()) return false;
      AddPixel(size_t(labels[k]), luv + 3 * k);
    }
    return true;
  }

  // The pixels of the regions that `owner` gives to `self`, colours from the
  // packed colour buffer.
  bool AddOwn(const int32_t* labels, const BYTE* colour, size_t count, const BYTE* owner,
              BYTE self, const PxTaskControl& control) {
    uint32_t lastKey = 0xFFFFFFFFu;
    float luv[3] = {};
    for (size_t p = 0; p < count; ++p) {
      if (p % kPixelsPerEscapeTest == 0 && control.Cancelled()) return false;
      const size_t r = size_t(labels[p]);
      if (owner[r] != self) continue;
      const BYTE* c = colour + 3 * p;
      const uint32_t key = ColourKey(c[0], c[1], c[2]);
      if (key != lastKey) {
        PxLuv::BgrToLuv(c[0], c[1], c[2], luv);
        lastKey = key;
      }
      AddPixel(r, luv);
    }
    return true;
  }

  void Finish() {
    for (size_t r = 1; r < m_Regions; ++r) {
      const int32_t n = m_Stats[r].count;
      if (n == 0) continue;
      m_Stats[r].L = static_cast<float>(m_Sums[3 * r] / n);
      m_Stats[r].u = static_cast<float>(m_Sums[3 * r + 1] / n);
      m_Stats[r].v = static_cast<float>(m_Sums[3 * r + 2] / n);
    }
  }

 private:
  void AddPixel(size_t r, const float* luv) {
    ++m_Stats[r].count;
    m_Sums[3 * r] += luv[0];
    m_Sums[3 * r + 1] += luv[1];
    m_Sums[3 * r + 2] += luv[2];
  }

  RegionStat* m_Stats;
  size_t m_Regions;
  std::vector<double> m_Sums;
};

// The region means of a labelled picture: every thread passes over all the
// labels and counts the regions of its own blocks of labels, so that each
// region's pixels are still added in pixel order. False when cancelled.
bool SumRegionColours(const int32_t* labels, const BYTE* colour, size_t n, RegionStat* stats,
                      int32_t regionCount, const PxTaskControl& control) {
  constexpr size_t kLabelsPerBlock = 64;
  const size_t regions = size_t(regionCount) + 1;
  const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 64);
  std::vector<BYTE> owner(regions);
  for (size_t r = 0; r < regions; ++r) owner[r] = BYTE(r / kLabelsPerBlock % threads);
  LuvSums sums(stats, regionCount);
  std::atomic<bool> stopped{false};
  RunInRowBands(threads, n, [&](size_t first, size_t last) {
    for (size_t t = first; t < last; ++t)
      if (!sums.AddOwn(labels, colour, n, owner.data(), BYTE(t), control)) stopped = true;
  });
  if (stopped) return false;
  sums.Finish();
  return true;
}

void Fail(PxImage& picture, const char* text) { picture.SetLastError(text); }

}  // namespace

bool PxLuvSegmenter::GradientMap(const BYTE* pixels, size_t width, size_t height,
                                 float* magnitude, const PxTaskControl& control) {
  return Gradient(pixels, width, height, magnitude, Magnitude, control);
}

bool PxLuvSegmenter::GradientLevels(const BYTE* pixels, size_t width, size_t height,
                                    BYTE* levels, const PxTaskControl& control) {
  const auto& table = LevelTable();
  return Gradient(
      pixels, width, height, levels, [&table](int32_t s) { return table[size_t(s)]; }, control);
}

bool PxLuvSegmenter::SortByLevel(const BYTE* levels, size_t count, uint32_t* sorted,
                                 size_t* levelIndex, const PxTaskControl& control) {
  // A counting sort in chunks on several threads: each chunk counts its
  // levels, then puts its pixels, in order, into its own stretch of every
  // level's part of the list.
  const size_t chunks = std::clamp<size_t>(
      std::min<size_t>(std::thread::hardware_concurrency(), count / kPixelsPerChunk), 1, 64);
  auto bound = [&](size_t k) { return count / chunks * k + std::min(k, count % chunks); };
  std::vector<std::array<size_t, 256>> at(chunks);
  std::atomic<bool> stopped{false};
  RunInRowBands(chunks, count / chunks, [&](size_t first, size_t last) {
    for (size_t k = first; k < last; ++k) {
      std::array<size_t, 256>& histogram = at[k];
      histogram.fill(0);
      for (size_t p = bound(k); p < bound(k + 1); ++p) {
        if (p % kPixelsPerEscapeTest == 0 && control.Cancelled()) {
          stopped = true;
          return;
        }
        ++histogram[levels[p]];
      }
    }
  });
  if (stopped) return false;
  levelIndex[0] = 0;
  for (size_t h = 0; h < 256; ++h) {
    size_t next = levelIndex[h];
    for (std::array<size_t, 256>& histogram : at) {
      const size_t n = histogram[h];
      histogram[h] = next;  // the chunk's first place at this level
      next += n;
    }
    levelIndex[h + 1] = next;
  }
  RunInRowBands(chunks, count / chunks, [&](size_t first, size_t last) {
    for (size_t k = first; k < last; ++k) {
      std::array<size_t, 256>& next = at[k];
      for (size_t p = bound(k); p < bound(k + 1); ++p) {
        if (p % kPixelsPerEscapeTest == 0 && control.Cancelled()) {
          stopped = true;
          return;
        }
        sorted[next[levels[p]]++] = static_cast<uint32_t>(p);
      }
    }
  });
  return !stopped;
}

bool PxLuvSegmenter::RegionMeans(const int32_t* labels, const float* luv, size_t count,
                                 RegionStat* stats, int32_t regionCount,
                                 const PxTaskControl& control) {
  LuvSums sums(stats, regionCount);
  if (!sums.Add(labels, luv, count, 0, control)) return false;
  sums.Finish();
  return true;
}

int32_t PxLuvSegmenter::CompactPalette(RGBQUAD* palette, int32_t* usage, int32_t count) {
  int32_t n = count;
  for (int32_t i = 0; i < n; ++i) {
    if (usage[i] != 0) continue;
    while (n - 1 >= 0 && usage[n - 1] == 0) --n;
    if (n - 1 <= i) break;
    std::swap(palette[i], palette[n - 1]);
    std::swap(usage[i], usage[n - 1]);
    --n;
  }
  return n;
}

int PxLuvSegmenter::NearestEntry(const RGBQUAD* palette, size_t searched, int red, int green,
                                 int blue) {
  long best = 200000;
  int nearest = 0;
  for (size_t i = 0; i < searched; ++i) {
    const long db = long(palette[i].rgbBlue) - blue;
    const long dg = long(palette[i].rgbGreen) - green;
    const long dr = long(palette[i].rgbRed) - red;
    const long d = db * db + dg * dg + dr * dr;
    if (d == 0) return int(i);
    if (d < best) {
      best = d;
      nearest = int(i);
    }
  }
  return nearest;
}

bool PxLuvSegmenter::WriteIndices(PxImage& picture, const BYTE* colour,
                                  const std::vector<RGBQUAD>& palette, size_t width,
                                  size_t height, PxImage& result) {
  if (picture.GetBpp() != 8 || picture.AlphaIsValid() || picture.AlphaPaletteIsValid() ||
      picture.SelectionIsValid() || picture.GetTransparentIndex() >= 0 ||
      picture.GetLayerCount() != 0)
    return false;
  PxImage indexed;
  if (!picture.CreateBeside(indexed, DWORD(width), DWORD(height), 8, "SegmentRegions"))
    return false;
  indexed.SetEscape(0);
  indexed.SetPalette(palette.data(),
                     DWORD(std::min<size_t>(indexed.GetNumColors(), palette.size())));
  // The entries a nearest-colour search looks at, and each colour's first.
  const DWORD important = indexed.GetClrImportant();
  const size_t searched =
      important ? std::min(indexed.GetNumColors(), important) : indexed.GetNumColors();
  const RGBQUAD* entries = indexed.GetPalette();
  if (!entries) return false;
  std::vector<std::pair<uint32_t, BYTE>> first;
  for (size_t i = 0; i < searched && i < 256; ++i)
    first.emplace_back(ColourKey(entries[i].rgbBlue, entries[i].rgbGreen, entries[i].rgbRed),
                       BYTE(i));
  std::stable_sort(first.begin(), first.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  first.erase(std::unique(first.begin(), first.end(),
                          [](const auto& a, const auto& b) { return a.first == b.first; }),
              first.end());

  std::atomic<bool> foreign{false};
  RunInRowBands(height, width, [&](size_t top, size_t bottom) {
    uint32_t lastKey = 0xFFFFFFFFu;
    BYTE lastIndex = 0;
    for (size_t y = top; y < bottom && !foreign.load(std::memory_order_relaxed); ++y) {
      BYTE* row = indexed.GetBits(DWORD(y));
      const BYTE* in = colour + y * width * 3;
      for (size_t x = 0; x < width; ++x, in += 3) {
        const uint32_t key = ColourKey(in[0], in[1], in[2]);
        if (key != lastKey) {
          const auto it = std::lower_bound(
              first.begin(), first.end(), key,
              [](const auto& entry, uint32_t k) { return entry.first < k; });
          if (it == first.end() || it->first != key) {
            foreign = true;
            return;
          }
          lastKey = key;
          lastIndex = it->second;
        }
        row[x] = lastIndex;
      }
    }
  });
  if (foreign) return false;
  result.Transfer(indexed, true);
  return true;
}

bool PxLuvSegmenter::SegmentRegions(PxImage& picture, int minSize) {
  if (!picture.IsValid()) {
    Fail(picture, "SegmentRegions: the picture has no pixels");
    return false;
  }
  if (picture.GetNumColors() == 0 || !picture.GetPalette()) {
    Fail(picture, "SegmentRegions: the picture has no palette");
    return false;
  }
  m_Width = picture.GetWidth();
  m_Height = picture.GetHeight();
  // Pixel indices and labels are 32-bit.
  if (m_Width * m_Height >= size_t(INT32_MAX)) {
    Fail(picture, "SegmentRegions: the picture is too large");
    return false;
  }
  try {
    return Run(picture, minSize);
  } catch (const std::bad_alloc&) {
    Fail(picture, "SegmentRegions: out of memory");
    return false;
  }
}

bool PxLuvSegmenter::Run(PxImage& picture, int minSize) {
  const PxTaskControl control(&picture);
  const size_t W = m_Width, H = m_Height, n = W * H;
  auto cancelled = [&] {
    if (!control.Cancelled()) return false;
    Fail(picture, "SegmentRegions: cancelled");
    return true;
  };
  control.Report(0, 1);

  // The palette as the colour cut left it. Only the entries counted as used
  // take part; a picture that does not say how many are used offers all.
  const size_t entries = std::min<size_t>(picture.GetNumColors(), 256);
  std::vector<RGBQUAD> palette(picture.GetPalette(), picture.GetPalette() + entries);
  size_t used = picture.GetPaletteUsedClrCount();
  if (used == 0 || used > entries) used = entries;
  const size_t important = picture.GetClrImportant();
  const size_t searched = important ? std::min(used, important) : used;

  // Colours, then the flooding levels of the green gradient sorted by level.
  // Each step below ends early when cancelled; the test after it says so.
  // Work buffers that their step writes whole are not cleared first. One
  // buffer holds the colours, then the sorted levels while the relief is
  // flooded, then the colours again, read anew from the unchanged picture;
  // it is let go while the regions merge, the step with most else in use.
  auto work = std::make_unique_for_overwrite<BYTE[]>(4 * n);
  BYTE* colour = work.get();
  picture.LoadDIBToBuf(colour);
  if (cancelled()) return false;
  control.Report(3, 100);

  std::array<size_t, 257> levelIndex{};
  auto levels = std::make_unique_for_overwrite<BYTE[]>(n);
  GradientLevels(colour, W, H, levels.get(), control);
  if (cancelled()) return false;
  control.Report(8, 100);
  uint32_t* const sorted = reinterpret_cast<uint32_t*>(work.get());
  SortByLevel(levels.get(), n, sorted, levelIndex.data(), control);
  if (cancelled()) return false;
  control.Report(10, 100);

  auto labels = std::make_unique_for_overwrite<int32_t[]>(n);
  int32_t regionCount = 0;
  if (!PxWatershed::FloodLevels(levels.get(), sorted, levelIndex.data(), 0, 255, W, H,
                                labels.get(), &regionCount, control.Part(10, 45))) {
    cancelled();
    return false;
  }
  levels.reset();
  picture.LoadDIBToBuf(colour);

  // Region means in L*u*v*.
  std::vector<RegionStat> stats(size_t(regionCount) + 1);
  control.Report(50, 100);
  SumRegionColours(labels.get(), colour, n, stats.data(), regionCount, control);
  if (cancelled()) return false;
  work.reset();
  control.Report(55, 100);

  // Merging, then every label's palette entry: the one nearest the mean of
  // the region it ends in.
  std::vector<int16_t> entryOf(size_t(regionCount) + 1, 0);
  {
    std::vector<int32_t> parent(size_t(regionCount) + 1, -1);
    if (!PxRegionMerger::MergeSmallRegions(stats.data(), regionCount, labels.get(), W, H, minSize,
                                           parent.data(), m_Math, control.Part(55, 80))) {
      cancelled();
      return false;
    }
    RunInRowBands(size_t(regionCount), 64, [&](size_t first, size_t last) {
      for (size_t r = first + 1; r <= last; ++r) {
        if (r % 4096 == 0 && control.Cancelled()) return;
        const RegionStat& s = stats[r];
        if (s.merged) continue;
        int red, green, blue;
        PxLuv::LuvToRgb(s.L, s.u, s.v, &red, &green, &blue);
        entryOf[r] = static_cast<int16_t>(NearestEntry(palette.data(), searched, red, green, blue));
      }
    });
    for (int32_t r = 1; r <= regionCount; ++r)
      if (stats[size_t(r)].merged)
        entryOf[size_t(r)] = entryOf[size_t(PxRegionMerger::FindRootRegion(parent.data(), r))];
  }
  std::vector<RegionStat>().swap(stats);
  if (cancelled()) return false;
  control.Report(82, 100);

  // Paint every pixel, the picture's edge too, in its region's entry and
  // count the entries used. The entries found lie below `searched`, which is
  // at most `used`.
  work = std::make_unique_for_overwrite<BYTE[]>(3 * n);
  colour = work.get();
  std::vector<int32_t> usage(used, 0);
  std::mutex usageLock;
  RunInRowBands(H, W, [&](size_t first, size_t last) {
    std::array<int32_t, 256> counts{};  // a palette has 256 entries at most
    for (size_t y = first; y < last; ++y) {
      if (control.Cancelled()) return;
      for (size_t x = 0; x < W; ++x) {
        const size_t p = y * W + x;
        const size_t e = size_t(entryOf[size_t(labels[p])]);
        ++counts[e];
        colour[3 * p] = palette[e].rgbBlue;
        colour[3 * p + 1] = palette[e].rgbGreen;
        colour[3 * p + 2] = palette[e].rgbRed;
      }
    }
    const std::lock_guard<std::mutex> hold(usageLock);
    for (size_t e = 0; e < used; ++e) usage[e] += counts[e];
  });
  labels.reset();
  if (cancelled()) return false;

  const int32_t inUse = CompactPalette(palette.data(), usage.data(), int32_t(used));
  control.Report(88, 100);

  // Write back on a new picture, so that the picture changes in one step; it
  // has an escape flag of its own, so nothing stops half-way.
  PxImage result;
  if (!WriteIndices(picture, colour, palette, W, H, result)) {
    // The way round through 24 bits, which any picture takes.
    result = PxImage(picture);
    if (!result.IsValid()) {
      Fail(picture, result.GetLastError());
      return false;
    }
    result.SetEscape(0);
    if (!result.IncreaseBpp(24) || !result.UpdateDIB(int(W), int(H), colour)) {
      Fail(picture, result.GetLastError());
      return false;
    }
    work.reset();
    control.Report(94, 100);
    if (!result.DecreaseBpp(8, true, std::span<const RGBQUAD>(palette), 0)) {
      Fail(picture, result.GetLastError());
      return false;
    }
  }
  work.reset();
  const LONG escape = picture.GetEscape();
  if (!picture.Transfer(result, true)) {
    Fail(picture, "SegmentRegions: the picture shares the buffers of another picture");
    return false;
  }
  picture.SetPaletteUsedClrCount(unsigned(inUse));
  if (escape) picture.SetEscape(escape);
  ReleaseFreeMemory();
  control.Report(1, 1);
  return true;
}
