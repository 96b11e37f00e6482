// Outline paths: the raw edge chains of every region become paths in which
// each border between two regions is drawn once, by the region that comes
// first in the area list, cut with pen-up markers (-1, -1) wherever the
// neighbour changes and joined at key points the neighbouring outlines share.
//
// Owner map: k + 1 on the pixels of the region at list position k, 0 on
// pixels of no region; a key point has its entry negated.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "imagelib/core/pximage.h"
#include "imagelib/regions/pxarea.h"
#include "imagelib/regions/rowbands.h"
#include "imagelib/regions/tracedirections.h"

namespace {

// Window of a key-point search: the inner ring, then the outer ring.
constexpr POINT kKeyWindow[24] = {
    {1, 0},  {1, 1},   {0, 1},   {-1, 1}, {-1, 0}, {-1, -1}, {0, -1},  {1, -1},
    {2, 0},  {2, 1},   {2, 2},   {1, 2},  {0, 2},  {-1, 2},  {-2, 2},  {-2, 1},
    {-2, 0}, {-2, -1}, {-2, -2}, {-1, -2}, {0, -2}, {1, -2},  {2, -2},  {2, -1}};

constexpr POINT kEndMarker{-2, -2};
constexpr POINT kPenUp{-1, -1};

bool Same(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }
bool IsMarker(POINT p) { return p.x < 0 && p.y < 0; }
bool IsReal(POINT p) { return p.x >= 0 && p.y >= 0; }

// One chain's walk; the owner map and the done flags are shared by all.
class PathBuilder {
 public:
  PathBuilder(const PxImage& pic, int32_t* owners, const std::vector<uint8_t>& done)
      : m_Pic(pic), m_W(LONG(pic.GetWidth())), m_H(LONG(pic.GetHeight())), m_Owners(owners),
        m_Done(done) {}

  // The outline path of region `self` from one raw chain (at least two
  // points); empty when it would hold fewer than two real points.
  PxEdgeChain Build(const PxEdgeChain& chain, int32_t self) {
    std::vector<POINT>& stack = m_Stack;
    stack.assign(1, kEndMarker);
    size_t next = 2;
    // The chain followed by the end marker, point by point.
    auto take = [&]() { return next < chain.size() ? chain[next++] : (++next, kEndMarker); };
    POINT prev = chain[0];
    POINT cur = chain[1];
    int32_t nb = -1;
    auto advance = [&]() {
      prev = cur;
      cur = take();
    };
    auto nbDone = [&]() { return nb >= 0 && m_Done[size_t(nb)]; };

    while (cur.x != -2 && cur.y != -2) {
      if (Same(prev, cur)) {
        cur = take();
        continue;
      }
      // Points outside the picture (none in a raw chain) are passed over.
      if (!Inside(prev)) {
        advance();
        continue;
      }
      if (prev.x == 0 || prev.y == 0 || prev.x == m_W - 1 || prev.y == m_H - 1) {
        if (!nbDone()) stack.push_back(prev);
        advance();
        continue;
      }
      const int32_t d = TraceDirectionOf(prev, cur);
      if (d < 0) {
        advance();
        continue;
      }
      const POINT& step = kTraceDirections[(d + 2) % 8];
      const int32_t a = std::abs(m_Owners[At({prev.x + step.x, prev.y + step.y})]) - 1;
      if (a == -1 || a == self) {
        advance();
        continue;
      }
      if (nb < 0) {
        nb = a;
        if (!m_Done[size_t(a)]) {
          if (IsMarker(stack.back())) SnapOrMark(prev);
          stack.push_back(prev);
        }
      } else if (a == nb) {
        if (!nbDone()) stack.push_back(prev);
      } else {
        if (!nbDone()) {
          stack.push_back(prev);
          const POINT joint = SnapOrMark(prev);
          stack.push_back(kPenUp);
          stack.push_back(joint);
        } else {
          // The stretch along the done neighbour is taken back.
          while (!stack.empty() && !IsMarker(stack.back())) stack.pop_back();
          if (Same(SnapOrMark(prev), prev)) stack.push_back(prev);
        }
        nb = a;
      }
      advance();
    }

    const POINT top = stack.back();
    const POINT key = m_Pic.GetNearestKeyPoint(top, -10, m_Owners);
    if (key.x > 0 && key.y > 0) {
      stack.push_back(key);
    } else if (IsReal(top)) {
      MakeKey(top);
    }

    PxEdgeChain path;
    size_t real = 0;
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
      if (Same(*it, kEndMarker)) continue;
      path.push_back(*it);
      real += IsReal(*it);
    }
    if (real < 2) path.clear();
    return path;
  }

 private:
  bool Inside(POINT p) const { return p.x >= 0 && p.y >= 0 && p.x < m_W && p.y < m_H; }
  size_t At(POINT p) const { return size_t(p.x) + size_t(p.y) * size_t(m_W); }
  void MakeKey(POINT p) {
    if (!Inside(p)) return;
    int32_t& entry = m_Owners[At(p)];
    entry = -std::abs(entry);
  }
  // Pushes the key point near p when there is one, else makes p a key point;
  // returns the joint (the key point or p).
  POINT SnapOrMark(POINT p) {
    const POINT key = m_Pic.GetNearestKeyPoint(p, -10, m_Owners);
    if (key.x >= 0) {
      m_Stack.push_back(key);
      return key;
    }
    MakeKey(p);
    return p;
  }

  const PxImage& m_Pic;
  LONG m_W;
  LONG m_H;
  int32_t* m_Owners;
  const std::vector<uint8_t>& m_Done;
  std::vector<POINT> m_Stack;
};

}  // namespace

POINT PxImage::GetNearestKeyPoint(POINT p, int32_t code, const int32_t* owners) const {
  if (!owners) return kPenUp;
  const size_t w = GetWidth();
  for (const POINT& off : kKeyWindow) {
    const LONG x = p.x + off.x, y = p.y + off.y;
    if (!IsInside(x, y)) continue;
    const int32_t entry = owners[size_t(x) + size_t(y) * w];
    if (code < 0 ? entry < 0 : entry == -(code + 1)) return POINT{x, y};
  }
  return kPenUp;
}

bool PxImage::GetAreaPath() {
  if (m_AreaCount <= 0 || !m_AreaList) return true;
  if (!m_Dib) {
    SetLastError("PxImage::GetAreaPath : no picture");
    return false;
  }
  const size_t w = GetWidth(), h = GetHeight();
  const size_t regions = size_t(m_AreaCount);
  try {
    // Written on every core: the map is cleared in row bands, then regions
    // are entered in ranges of the list. Where regions share a pixel (a
    // region list read from a file may), the later one in the list owns it,
    // as if they were entered one after the other.
    std::unique_ptr<int32_t[]> ownerMap(new int32_t[w * h]);
    int32_t* const owners = ownerMap.get();
    RunInRowBands(h, w, [&](size_t first, size_t last) {
      std::fill(owners + first * w, owners + last * w, 0);
    });
    size_t points = 0;
    for (size_t k = 0; k < regions; ++k)
      if (m_AreaList[k]) points += m_AreaList[k]->GetAreaPtList().size();
    std::atomic<bool> cancelled{false};
    RunInRowBands(regions, points / regions + 1, [&](size_t first, size_t last) {
      for (size_t k = first; k < last; ++k) {
        if (GetEscape()) {
          cancelled = true;
          return;
        }
        if (!m_AreaList[k]) continue;
        const int32_t owner = int32_t(k + 1);
        for (const POINT& p : m_AreaList[k]->GetAreaPtList()) {
          if (!IsInside(p.x, p.y)) continue;
          std::atomic_ref<int32_t> entry(owners[size_t(p.x) + size_t(p.y) * w]);
          int32_t seen = entry.load(std::memory_order_relaxed);
          while (seen < owner &&
                 !entry.compare_exchange_weak(seen, owner, std::memory_order_relaxed)) {
          }
        }
      }
    });
    if (cancelled) {
      SetLastError("Cancelled");
      return false;
    }
    std::vector<uint8_t> done(regions, 0);

    // The new paths are filed only when every chain is done, so a cancelled
    // rebuild leaves the raw chains.
    std::vector<PxEdgeList> paths(regions);
    PathBuilder builder(*this, owners, done);
    for (size_t i = 0; i < regions; ++i) {
      if (!m_AreaList[i]) continue;
      for (const PxEdgeChain& chain : m_AreaList[i]->GetEdgeList()) {
        if (GetEscape()) {
          SetLastError("Cancelled");
          return false;
        }
        if (chain.size() < 2) continue;
        PxEdgeChain path = builder.Build(chain, int32_t(i));
        done[i] = 1;
        if (!path.empty()) paths[i].push_back(std::move(path));
      }
    }
    for (size_t i = 0; i < regions; ++i) {
      if (m_AreaList[i]) m_AreaList[i]->GetEdgeList().swap(paths[i]);
    }
    return true;
  } catch (const std::bad_alloc&) {
    SetLastError("PxImage::GetAreaPath : can't allocate memory");
    return false;
  }
}
