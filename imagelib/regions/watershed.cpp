#include "imagelib/regions/watershed.h"

#include <algorithm>
#include <memory>
#include <vector>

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
  // level, 0 watershed (never made by this variant), 1 and up regions.
  std::fill(labels, labels + n, -2);
  std::vector<int32_t> dist(n, 0);  // wavefront number of a waiting pixel
  PixelQueue queue;
  int32_t count = 0;

  // Left, right, up (index - width), down (index + width), where inside.
  auto forNeighbours = [width, n](uint32_t p, auto&& visit) {
    const size_t x = p % width;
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

    // Mark the level; pixels touching a labelled one start the first wavefront.
    for (size_t i = begin; i < end; ++i) {
      const uint32_t p = sorted[i];
      labels[p] = -1;
      bool touches = false;
      forNeighbours(p, [&](uint32_t q) { touches = touches || labels[q] >= 0; });
      if (touches) {
        dist[p] = 1;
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
        const int32_t lq = labels[q];
        if ((dist[q] < current && lq > 0) || lq == 0) {
          int32_t& lp = labels[p];
          if (lq > 0 && (lp == -1 || lp == 0))
            lp = lq;
          else if (lq == 0 && lp == -1)
            lp = 0;
        } else if (lq == -1 && dist[q] == 0) {
          dist[q] = current + 1;
          queue.Push(q);
        }
      });
    }

    // What is still waiting starts new regions (4-connected fills).
    for (size_t i = begin; i < end; ++i) {
      const uint32_t p = sorted[i];
      dist[p] = 0;
      if (labels[p] != -1) continue;
      labels[p] = ++count;
      queue.Push(p);
      while (!queue.Empty()) {
        const uint32_t r = queue.Pop();
        forNeighbours(r, [&](uint32_t s) {
          if (labels[s] == -1) {
            labels[s] = count;
            queue.Push(s);
          }
        });
      }
    }
  }
  control.Report(1, 1);
  *regionCount = count;
  return true;
}
