#include "imagelib/regions/watershed.h"

#include <algorithm>
#include <array>
#include <functional>
#include <atomic>
#include <mutex>
#include <vector>

#include "imagelib/regions/rowbands.h"

namespace {

// Pixels between two escape tests inside one step of a level.
constexpr size_t kPixelsPerEscapeTest = size_t{1} << 20;

// Labels that other threads may read or write at the same time.
int32_t LoadLabel(int32_t* labels, size_t p) {
  return std::atomic_ref<int32_t>(labels[p]).load(std::memory_order_relaxed);
}
void StoreLabel(int32_t* labels, size_t p, int32_t value) {
  std::atomic_ref<int32_t>(labels[p]).store(value, std::memory_order_relaxed);
}

// Runs job(first, last, out) over bands of 0..count on several threads and
// returns what the bands appended to their `out`, in band order.
template <class Job>
void CollectInBands(size_t count, size_t cost, std::vector<uint32_t>& result, Job job) {
  result.clear();
  std::vector<std::pair<size_t, std::vector<uint32_t>>> bands;
  std::mutex bandsLock;
  RunInRowBands(count, cost, [&](size_t first, size_t last) {
    std::vector<uint32_t> out;
    job(first, last, out);
    const std::lock_guard<std::mutex> hold(bandsLock);
    bands.emplace_back(first, std::move(out));
  });
  std::sort(bands.begin(), bands.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  if (bands.size() == 1) {
    result.swap(bands[0].second);
    return;
  }
  for (const auto& band : bands) result.insert(result.end(), band.second.begin(), band.second.end());
}

// a mod d for 32-bit a by two multiplications instead of a division (exact
// for every 32-bit a and d; Lemire, Kaser and Kurz, "Faster remainder by
// direct computation").
class Modulo {
 public:
  explicit Modulo(uint32_t d) : m_M(UINT64_C(0xFFFFFFFFFFFFFFFF) / d + 1), m_D(d) {}
  uint32_t operator()(uint32_t a) const {
    const uint64_t low = m_M * a;
    return static_cast<uint32_t>((static_cast<unsigned __int128>(low) * m_D) >> 64);
  }

 private:
  uint64_t m_M;
  uint32_t m_D;
};

// Label values during the flooding besides the regions' 1 and up.
constexpr int32_t kNotReached = -2;   // a level outside the flooded ones
constexpr int32_t kQueued = -3;       // at the current level, in the next wavefront
constexpr int32_t kNoNeighbour = -4;  // taken from a wavefront without a labelled neighbour
// A pixel of level h not reached yet.
constexpr int32_t Waiting(int h) { return -16 - h; }

// The level lists and wavefronts are known ahead: their pixels' labels are
// fetched this many pixels early, the rows above and below too, as the
// neighbour tests read them.
constexpr size_t kPrefetchAhead = 16;

void Prefetch(const int32_t* labels, uint32_t p, size_t width, size_t n) {
  if (p >= n) return;
  __builtin_prefetch(&labels[p], 1);
  if (p >= width) __builtin_prefetch(&labels[p - width]);
  if (p + width < n) __builtin_prefetch(&labels[p + width]);
}

// Gives `label` to the 4-connected pixels labelled `waiting` around seed, row
// span by row span. The set is that of a breadth-first fill (only the order of
// the visits differs), at a fraction of its cache misses on large plateaus.
void FillSpans(uint32_t seed, int32_t label, int32_t waiting, int32_t* labels, size_t width,
               size_t n, const Modulo& column, std::vector<uint32_t>& stack) {
  stack.assign(1, seed);
  while (!stack.empty()) {
    const size_t p = stack.back();
    stack.pop_back();
    if (labels[p] != waiting) continue;
    const size_t rowStart = p - column(uint32_t(p)), rowEnd = rowStart + width;
    size_t left = p, right = p + 1;  // the span [left, right)
    while (left > rowStart && labels[left - 1] == waiting) --left;
    while (right < rowEnd && labels[right] == waiting) ++right;
    for (size_t q = left; q < right; ++q) labels[q] = label;
    // One seed per run of waiting pixels in the rows above and below.
    auto seedRow = [&](size_t from) {
      bool inRun = false;
      for (size_t q = from; q < from + (right - left); ++q) {
        const bool wait = labels[q] == waiting;
        if (wait && !inRun) stack.push_back(uint32_t(q));
        inRun = wait;
      }
    };
    if (rowStart >= width) seedRow(left - width);
    if (rowEnd < n) seedRow(left + width);
  }
}

// Numbers the 4-connected components of the pixels labelled `waiting` from
// count + 1 on, in the order of their first pixel in scan order, as fills
// started from those pixels in scan order would. Rows are cut into runs in
// bands on several threads, runs joined within a band and then across the
// bands' borders; a component is named by its first run.
bool LabelComponents(int32_t* labels, size_t width, size_t height, int32_t waiting,
                     int32_t& count, const PxTaskControl& control) {
  struct Run {
    uint32_t y, x0, x1;
  };
  struct Band {
    size_t first = 0, last = 0;
    std::vector<Run> runs;
    std::vector<uint32_t> parent;
  };
  // Union by the smaller id, so that a root is its component's first run.
  auto find = [](uint32_t* parent, uint32_t r) {
    while (parent[r] != r) {
      parent[r] = parent[parent[r]];
      r = parent[r];
    }
    return r;
  };
  auto unite = [&find](uint32_t* parent, uint32_t a, uint32_t b) {
    a = find(parent, a);
    b = find(parent, b);
    if (a < b) parent[b] = a;
    else if (b < a) parent[a] = b;
  };
  // Joins the runs [aBegin, aEnd) of one row with the overlapping runs
  // [bBegin, bEnd) of the next.
  auto joinRows = [&unite](const Run* runs, uint32_t* parent, size_t aBegin, size_t aEnd,
                           size_t bBegin, size_t bEnd) {
    for (size_t b = bBegin; b < bEnd; ++b) {
      while (aBegin < aEnd && runs[aBegin].x1 <= runs[b].x0) ++aBegin;
      for (size_t a = aBegin; a < aEnd && runs[a].x0 < runs[b].x1; ++a)
        unite(parent, uint32_t(a), uint32_t(b));
    }
  };

  std::vector<Band> bands;
  std::mutex bandsLock;
  RunInRowBands(height, width, [&](size_t first, size_t last) {
    Band band;
    band.first = first;
    band.last = last;
    size_t previous = 0;
    for (size_t y = first; y < last; ++y) {
      if (control.Cancelled()) return;
      const int32_t* row = labels + y * width;
      const size_t rowStart = band.runs.size();
      for (size_t x = 0; x < width;) {
        if (row[x] != waiting) {
          ++x;
          continue;
        }
        size_t x1 = x + 1;
        while (x1 < width && row[x1] == waiting) ++x1;
        band.parent.push_back(uint32_t(band.runs.size()));
        band.runs.push_back({uint32_t(y), uint32_t(x), uint32_t(x1)});
        x = x1;
      }
      if (y > first)
        joinRows(band.runs.data(), band.parent.data(), previous, rowStart, rowStart,
                 band.runs.size());
      previous = rowStart;
    }
    const std::lock_guard<std::mutex> hold(bandsLock);
    bands.push_back(std::move(band));
  });
  if (control.Cancelled()) return false;
  std::sort(bands.begin(), bands.end(),
            [](const Band& a, const Band& b) { return a.first < b.first; });

  // All runs in scan order, then the joins across the bands' borders.
  std::vector<size_t> offset(bands.size() + 1, 0);
  for (size_t k = 0; k < bands.size(); ++k) offset[k + 1] = offset[k] + bands[k].runs.size();
  const size_t total = offset.back();
  std::vector<Run> runs(total);
  std::vector<uint32_t> parent(total);
  for (size_t k = 0; k < bands.size(); ++k) {
    std::copy(bands[k].runs.begin(), bands[k].runs.end(), runs.begin() + ptrdiff_t(offset[k]));
    for (size_t i = 0; i < bands[k].parent.size(); ++i)
      parent[offset[k] + i] = uint32_t(offset[k] + bands[k].parent[i]);
    std::vector<Run>().swap(bands[k].runs);
    std::vector<uint32_t>().swap(bands[k].parent);
  }
  for (size_t k = 0; k + 1 < bands.size(); ++k) {
    // The runs of band k's last row and of band k + 1's first row.
    const uint32_t lastRow = uint32_t(bands[k].last - 1), firstRow = uint32_t(bands[k + 1].first);
    size_t aBegin = offset[k + 1];
    while (aBegin > offset[k] && runs[aBegin - 1].y == lastRow) --aBegin;
    size_t bEnd = offset[k + 1];
    while (bEnd < offset[k + 2] && runs[bEnd].y == firstRow) ++bEnd;
    joinRows(runs.data(), parent.data(), aBegin, offset[k + 1], offset[k + 1], bEnd);
  }

  // Numbers in order of the components' first runs, then the labels.
  std::vector<int32_t> number(total);
  for (size_t r = 0; r < total; ++r) {
    const uint32_t root = find(parent.data(), uint32_t(r));
    number[r] = root == r ? ++count : number[root];
  }
  RunInRowBands(total, 8, [&](size_t first, size_t last) {
    for (size_t r = first; r < last; ++r) {
      int32_t* row = labels + size_t(runs[r].y) * width;
      std::fill(row + runs[r].x0, row + runs[r].x1, number[r]);
    }
  });
  return true;
}

}  // namespace

bool PxWatershed::FloodRegions(const uint32_t* sorted, const size_t* levelIndex, int firstLevel,
                               int lastLevel, size_t width, size_t height, int32_t* labels,
                               int32_t* regionCount, const PxTaskControl& control) {
  const size_t n = width * height;
  *regionCount = 0;
  if (n == 0) return true;
  if (n > size_t(INT32_MAX)) return false;
  // The level of every pixel, from the list; it must name each pixel once.
  if (levelIndex[0] != 0 || levelIndex[256] != n) return false;
  std::vector<BYTE> levels(n);
  std::vector<bool> listed(n, false);
  for (int h = 0; h < 256; ++h) {
    if (levelIndex[h] > levelIndex[h + 1]) return false;
    for (size_t i = levelIndex[h]; i < levelIndex[h + 1]; ++i) {
      const uint32_t p = sorted[i];
      if (p >= n || listed[p]) return false;
      listed[p] = true;
      levels[p] = BYTE(h);
    }
  }
  return FloodLevels(levels.data(), sorted, levelIndex, firstLevel, lastLevel, width, height,
                     labels, regionCount, control);
}

bool PxWatershed::FloodLevels(const BYTE* levels, const uint32_t* sorted,
                              const size_t* levelIndex, int firstLevel, int lastLevel,
                              size_t width, size_t height, int32_t* labels, int32_t* regionCount,
                              const PxTaskControl& control) {
  const size_t n = width * height;
  *regionCount = 0;
  if (n == 0) return true;
  if (n > size_t(INT32_MAX)) return false;
  firstLevel = std::max(firstLevel, 0);
  lastLevel = std::min(lastLevel, 255);
  if (firstLevel > lastLevel) return true;
  const size_t listBegin = levelIndex[firstLevel], listEnd = levelIndex[lastLevel + 1];
  if (listBegin > listEnd || listEnd > n) return false;
  auto flooded = [&](BYTE level) { return level >= firstLevel && level <= lastLevel; };

  // The level lists must lie within the grid.
  std::atomic<bool> outside{false};
  RunInRowBands(listEnd - listBegin, 1, [&](size_t first, size_t last) {
    for (size_t i = listBegin + first; i < listBegin + last; ++i)
      if (sorted[i] >= n) outside = true;
  });
  if (outside) return false;

  // The flooding works in the label map itself: regions 1 and up, the
  // negative values above for the pixels not labelled yet. A pixel with a
  // neighbour of a lower flooded level is in its level's first wavefront,
  // as that neighbour is labelled when the level comes; the bands list
  // those pixels level by level (a wavefront's order does not matter).
  struct BandStarts {
    size_t first = 0;
    std::array<std::vector<uint32_t>, 256> atLevel;
  };
  std::vector<BandStarts> bandStarts;
  std::mutex bandsLock;
  RunInRowBands(height, width, [&](size_t first, size_t last) {
    BandStarts band;
    band.first = first;
    for (size_t y = first; y < last; ++y) {
      if (control.Cancelled()) return;
      for (size_t x = 0, p = y * width; x < width; ++x, ++p) {
        const BYTE h = levels[p];
        if (!flooded(h)) {
          labels[p] = kNotReached;
          continue;
        }
        auto lower = [&](size_t q) { return levels[q] < h && levels[q] >= firstLevel; };
        if ((x > 0 && lower(p - 1)) || (x + 1 < width && lower(p + 1)) ||
            (y > 0 && lower(p - width)) || (y + 1 < height && lower(p + width))) {
          labels[p] = kQueued;
          band.atLevel[h].push_back(uint32_t(p));
        } else {
          labels[p] = Waiting(h);
        }
      }
    }
    const std::lock_guard<std::mutex> hold(bandsLock);
    bandStarts.push_back(std::move(band));
  });
  if (control.Cancelled()) return false;
  std::sort(bandStarts.begin(), bandStarts.end(),
            [](const BandStarts& a, const BandStarts& b) { return a.first < b.first; });

  // Left, right, up (index - width), down (index + width), where inside.
  const Modulo column(static_cast<uint32_t>(width));
  auto forNeighbours = [width, n, &column](uint32_t p, auto&& visit) {
    const size_t x = column(p);
    if (x > 0) visit(p - 1);
    if (x + 1 < width) visit(p + 1);
    if (p >= width) visit(static_cast<uint32_t>(p - width));
    if (p + width < n) visit(static_cast<uint32_t>(p + width));
  };
  auto cancelledAt = [&control](size_t i) {
    return i % kPixelsPerEscapeTest == 0 && control.Cancelled();
  };

  // The steps of a level run on several threads where their result does not
  // depend on the order of the pixels: each wavefront (its labels are written
  // once the whole wavefront has taken them, so that a labelled pixel always
  // belongs to an earlier wavefront, and the pixels of the next are found in
  // any order) and the search for pixels left waiting. The fills that number
  // the new regions run in list order.
  std::vector<uint32_t> front, next, waiting, spans;
  std::vector<int32_t> frontLabels;
  int32_t count = 0;
  for (int h = firstLevel; h <= lastLevel; ++h) {
    if (control.Cancelled()) return false;
    control.Report(size_t(h - firstLevel), size_t(lastLevel - firstLevel + 1));
    const size_t begin = levelIndex[h], end = levelIndex[h + 1];
    if (begin > end || end > listEnd) return false;
    const uint32_t* level = sorted + begin;
    const size_t size = end - begin;
    const int32_t waitingHere = Waiting(h);

    front.clear();
    for (BandStarts& band : bandStarts) {
      front.insert(front.end(), band.atLevel[h].begin(), band.atLevel[h].end());
      std::vector<uint32_t>().swap(band.atLevel[h]);
    }

    // Grow the labelled basins into the level, one wavefront after another:
    // a pixel takes the label of its first neighbour labelled in an earlier
    // wavefront, and brings its waiting neighbours into the next one.
    size_t reached = 0;
    while (!front.empty()) {
      if (control.Cancelled()) return false;
      reached += front.size();
      frontLabels.resize(front.size());
      CollectInBands(front.size(), 4, next, [&](size_t first, size_t last, auto& out) {
        for (size_t k = first; k < last; ++k) {
          if (cancelledAt(k)) return;
          if (k + kPrefetchAhead < last) Prefetch(labels, front[k + kPrefetchAhead], width, n);
          int32_t lp = kNoNeighbour;
          forNeighbours(front[k], [&](uint32_t q) {
            int32_t lq = LoadLabel(labels, q);
            if (lq > 0) {
              if (lp == kNoNeighbour) lp = lq;
            } else if (lq == waitingHere &&
                       std::atomic_ref<int32_t>(labels[q]).compare_exchange_strong(
                           lq, kQueued, std::memory_order_relaxed)) {
              out.push_back(q);
            }
          });
          frontLabels[k] = lp;
        }
      });
      if (control.Cancelled()) return false;
      // Only levels that disagree with the list leave wavefront pixels
      // without a labelled neighbour; like the pixels never reached, they
      // start regions.
      RunInRowBands(front.size(), 1, [&](size_t first, size_t last) {
        for (size_t k = first; k < last; ++k)
          StoreLabel(labels, front[k],
                     frontLabels[k] == kNoNeighbour ? waitingHere : frontLabels[k]);
      });
      front.swap(next);
    }

    // What is still waiting starts new regions (4-connected fills), in list
    // order. At the first level, when its list is in scan order, that is
    // every pixel of the level, and the regions are its 4-connected
    // components numbered by their first pixel.
    const uint32_t* seeds = level;
    size_t seedCount = size;
    if (h == firstLevel && std::adjacent_find(level, level + size, std::greater_equal<>()) ==
                               level + size) {
      if (!LabelComponents(labels, width, height, waitingHere, count, control)) return false;
      seedCount = 0;
    } else if (reached == size) {
      seedCount = 0;
    } else if (reached > 0) {
      CollectInBands(size, 1, waiting, [&](size_t first, size_t last, auto& out) {
        for (size_t i = first; i < last; ++i) {
          if (i + kPrefetchAhead < last) __builtin_prefetch(&labels[level[i + kPrefetchAhead]]);
          if (labels[level[i]] == waitingHere) out.push_back(level[i]);
        }
      });
      seeds = waiting.data();
      seedCount = waiting.size();
    }
    for (size_t i = 0; i < seedCount; ++i) {
      if (cancelledAt(i + 1)) return false;
      const uint32_t p = seeds[i];
      if (i + kPrefetchAhead < seedCount) __builtin_prefetch(&labels[seeds[i + kPrefetchAhead]], 1);
      if (labels[p] == waitingHere) FillSpans(p, ++count, waitingHere, labels, width, n, column, spans);
    }
  }
  control.Report(1, 1);
  *regionCount = count;
  return true;
}
