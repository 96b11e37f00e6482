#include "imagelib/regions/watershed.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "imagelib/regions/rowbands.h"

namespace {

// A first-in-first-out queue of pixel indices in a ring that grows by doubling.
class PixelQueue {
 public:
  PixelQueue() : m_Ring(size_t{1} << 12), m_Mask(m_Ring.size() - 1) {}

  bool Empty() const { return m_Count == 0; }

  void Push(uint32_t p) {
    if (m_Count == m_Ring.size()) Grow();
    m_Ring[(m_Head + m_Count) & m_Mask] = p;
    ++m_Count;
  }

  uint32_t Pop() {
    const uint32_t p = m_Ring[m_Head];
    m_Head = (m_Head + 1) & m_Mask;
    --m_Count;
    return p;
  }

 private:
  void Grow() {
    std::vector<uint32_t> bigger(m_Ring.size() * 2);
    for (size_t i = 0; i < m_Count; ++i) bigger[i] = m_Ring[(m_Head + i) & m_Mask];
    m_Ring.swap(bigger);
    m_Mask = m_Ring.size() - 1;
    m_Head = 0;
  }

  std::vector<uint32_t> m_Ring;
  size_t m_Mask;
  size_t m_Head = 0;
  size_t m_Count = 0;
};

// Pops between two escape tests inside one level.
constexpr size_t kPopsPerEscapeTest = size_t{1} << 20;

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

// The flooding's state of one pixel. Label and wavefront side by side: the
// flooding reads both of a neighbour, at scattered places.
struct FloodCell {
  int32_t label;  // -2 not reached yet, -1 waiting at the current level, 1 and up regions
  int32_t dist;   // wavefront number of a waiting pixel
};

// The level lists are known ahead: their pixels' cells are fetched this many
// pixels early, the rows above and below too, as the neighbour tests read them.
constexpr size_t kPrefetchAhead = 16;

void Prefetch(const FloodCell* cells, uint32_t p, size_t width, size_t n) {
  if (p >= n) return;
  __builtin_prefetch(&cells[p], 1);
  if (p >= width) __builtin_prefetch(&cells[p - width]);
  if (p + width < n) __builtin_prefetch(&cells[p + width]);
}

// Gives `label` to the 4-connected pixels labelled -1 around seed, row span
// by row span. The set is that of a breadth-first fill (only the order of
// the visits differs), at a fraction of its cache misses on large plateaus.
void FillSpans(uint32_t seed, int32_t label, FloodCell* cells, size_t width, size_t n,
               const Modulo& column, std::vector<uint32_t>& stack) {
  stack.assign(1, seed);
  while (!stack.empty()) {
    const size_t p = stack.back();
    stack.pop_back();
    if (cells[p].label != -1) continue;
    const size_t rowStart = p - column(uint32_t(p)), rowEnd = rowStart + width;
    size_t left = p, right = p + 1;  // the span [left, right)
    while (left > rowStart && cells[left - 1].label == -1) --left;
    while (right < rowEnd && cells[right].label == -1) ++right;
    for (size_t q = left; q < right; ++q) cells[q].label = label;
    // One seed per run of waiting pixels in the rows above and below.
    auto seedRow = [&](size_t from) {
      bool inRun = false;
      for (size_t q = from; q < from + (right - left); ++q) {
        const bool waiting = cells[q].label == -1;
        if (waiting && !inRun) stack.push_back(uint32_t(q));
        inRun = waiting;
      }
    };
    if (rowStart >= width) seedRow(left - width);
    if (rowEnd < n) seedRow(left + width);
  }
}

}  // namespace

bool PxWatershed::FloodRegions(const uint32_t* sorted, const size_t* levelIndex, int firstLevel,
                               int lastLevel, size_t width, size_t height, int32_t* labels,
                               int32_t* regionCount, const PxTaskControl& control) {
  const size_t n = width * height;
  *regionCount = 0;
  if (n == 0) return true;
  if (n >= kWaveMarker || n > size_t(INT32_MAX)) return false;
  firstLevel = std::max(firstLevel, 0);
  lastLevel = std::min(lastLevel, 255);

  // Labels during the flooding: -2 not reached yet, -1 waiting at the current
  // level, 0 watershed (never made by this variant), 1 and up regions. They
  // go to `labels` at the end.
  std::unique_ptr<FloodCell[]> cellStore(new FloodCell[n]);
  FloodCell* const cells = cellStore.get();
  RunInRowBands(height, width, [&](size_t first, size_t last) {
    std::fill(cells + first * width, cells + last * width, FloodCell{-2, 0});
  });
  PixelQueue queue;
  std::vector<uint32_t> spans;
  int32_t count = 0;

  // Left, right, up (index - width), down (index + width), where inside.
  const Modulo column(static_cast<uint32_t>(width));
  auto forNeighbours = [width, n, &column](uint32_t p, auto&& visit) {
    const size_t x = column(p);
    if (x > 0) visit(p - 1);
    if (x + 1 < width) visit(p + 1);
    if (p >= width) visit(static_cast<uint32_t>(p - width));
    if (p + width < n) visit(static_cast<uint32_t>(p + width));
  };

  size_t pops = 0;
  for (int h = firstLevel; h <= lastLevel; ++h) {
    if (control.Cancelled()) return false;
    control.Report(size_t(h - firstLevel), size_t(lastLevel - firstLevel + 1));
    const size_t begin = levelIndex[h], end = levelIndex[h + 1];
    if (begin > end || end > n) return false;

    // Mark the level; pixels touching a labelled one start the first wavefront.
    for (size_t i = begin; i < end; ++i) {
      const uint32_t p = sorted[i];
      if (p >= n) return false;
      if (i + kPrefetchAhead < end) Prefetch(cells, sorted[i + kPrefetchAhead], width, n);
      cells[p].label = -1;
      bool touches = false;
      forNeighbours(p, [&](uint32_t q) { touches = touches || cells[q].label >= 0; });
      if (touches) {
        cells[p].dist = 1;
        queue.Push(p);
      }
    }

    // Grow the labelled basins into the level, one wavefront after another.
    queue.Push(kWaveMarker);
    int32_t current = 1;
    for (;;) {
      uint32_t p = queue.Pop();
      if (p == kWaveMarker) {
        if (queue.Empty()) break;
        queue.Push(kWaveMarker);
        ++current;
        p = queue.Pop();
      }
      if (++pops % kPopsPerEscapeTest == 0 && control.Cancelled()) return false;
      forNeighbours(p, [&](uint32_t q) {
        const int32_t lq = cells[q].label;
        if ((cells[q].dist < current && lq > 0) || lq == 0) {
          int32_t& lp = cells[p].label;
          if (lq > 0 && (lp == -1 || lp == 0))
            lp = lq;
          else if (lq == 0 && lp == -1)
            lp = 0;
        } else if (lq == -1 && cells[q].dist == 0) {
          cells[q].dist = current + 1;
          queue.Push(q);
        }
      });
    }

    // What is still waiting starts new regions (4-connected fills).
    for (size_t i = begin; i < end; ++i) {
      const uint32_t p = sorted[i];
      if (i + kPrefetchAhead < end && sorted[i + kPrefetchAhead] < n)
        __builtin_prefetch(&cells[sorted[i + kPrefetchAhead]], 1);
      cells[p].dist = 0;
      if (cells[p].label == -1) FillSpans(p, ++count, cells, width, n, column, spans);
    }
  }
  RunInRowBands(height, width, [&](size_t first, size_t last) {
    for (size_t p = first * width; p < last * width; ++p) labels[p] = cells[p].label;
  });
  control.Report(1, 1);
  *regionCount = count;
  return true;
}
