// Outline paths: the raw edge chains of every region become paths in which
// each border between two regions is drawn once, by the region that comes
// first in the area list, cut with pen-up markers (-1, -1) wherever the
// neighbour changes and joined at key points the neighbouring outlines share.
//
// Four passes, three of them on all cores. The owner map (k + 1 on the
// pixels of the region at list position k, 0 on pixels of no region; 16 bits
// a pixel while the list is short enough) is filled in row bands. Every
// chain is then walked against it and drafted: its path with stand-ins for
// what the key-point searches will give, and those searches in order. Only
// the searches depend on the chains before, so they alone run on one thread,
// in list order, on a bit map of the key points (a sixteenth of the owner
// map, it stays in the cache). Last the drafts become the paths.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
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

// The first pixel of the window round p (inside the w x h picture) that
// isKey(x, y) accepts, or (-1, -1).
template <class IsKey>
POINT SearchKeyWindow(POINT p, LONG w, LONG h, IsKey isKey) {
  for (const POINT& off : kKeyWindow) {
    const LONG x = p.x + off.x, y = p.y + off.y;
    if (x < 0 || y < 0 || x >= w || y >= h) continue;
    if (isKey(x, y)) return POINT{x, y};
  }
  return kPenUp;
}

// Calls step(prev, cur) for every step of a raw chain's walk (two points or
// more), in order: repeated points are passed over, and the walk ends at
// the first point with a coordinate of -2 (at the latest after the last).
template <class Step>
void WalkChain(const PxEdgeChain& chain, Step step) {
  size_t next = 2;
  POINT prev = chain[0];
  POINT cur = chain[1];
  while (cur.x != -2 && cur.y != -2) {
    if (!Same(prev, cur)) {
      step(prev, cur);
      prev = cur;
    }
    cur = next < chain.size() ? chain[next++] : kEndMarker;
  }
}

// One bit a pixel.
class PixelBits {
 public:
  PixelBits(size_t width, size_t height) : m_Width(width), m_Bits((width * height + 63) / 64, 0) {}
  bool Test(LONG x, LONG y) const {
    const size_t i = At(x, y);
    return (m_Bits[i / 64] >> (i % 64)) & 1;
  }
  void Set(LONG x, LONG y) {
    const size_t i = At(x, y);
    m_Bits[i / 64] |= uint64_t{1} << (i % 64);
  }
  // Whether any of the 5 x 5 pixels round (x, y), all inside, is set.
  bool AnyAround(LONG x, LONG y) const {
    uint64_t any = 0;
    for (LONG r = y - 2; r <= y + 2; ++r) {
      const size_t i = At(x - 2, r), word = i / 64, shift = i % 64;
      uint64_t bits = m_Bits[word] >> shift;
      if (shift > 59) bits |= m_Bits[word + 1] << (64 - shift);
      any |= bits & 31;
    }
    return any != 0;
  }

 private:
  size_t At(LONG x, LONG y) const { return size_t(x) + size_t(y) * m_Width; }
  size_t m_Width;
  std::vector<uint64_t> m_Bits;
};

// A key search the walk asks for at a point: the key point found, or
// (-1, -1) after the point became a key point itself (unless it lies on no
// region's pixel).
struct KeyAsk {
  POINT at;
  bool owned;
  POINT key;
};

// Stand-ins in a drafted path for what key search j gives: the key point
// or nothing, and the key point or the point searched round.
constexpr LONG kKeyOrNothing = -3;
constexpr LONG kKeyOrPoint = -4;
bool IsStandIn(POINT p) { return p.x == kKeyOrNothing || p.x == kKeyOrPoint; }

// A chain's path before the key points are known: the walk's stack (its
// top last) with stand-ins, and the key searches in the order asked.
struct PathDraft {
  std::vector<POINT> stack;
  std::vector<KeyAsk> asks;
  bool topOwned = false;  // whether a real point at the top lies on a region's pixel
  POINT end = kPenUp;     // the key point put on top at the end, or (-1, -1)
};

// Drafts every chain's path: the walk with the owner map (k + 1 on the
// pixels of the region at list position k, 0 on pixels of no region).
// Whether a neighbour is done does not depend on the key points: region a
// is done for region k when a < k and a has a chain to walk.
template <class Owner>
void DraftPaths(const Owner* owners, LONG w, LONG h, PxArea* const* areas, size_t k,
                const std::vector<uint8_t>& walked, std::vector<PathDraft>& drafts) {
  const size_t width = size_t(w);
  const int32_t self = int32_t(k);
  auto owned = [&](POINT p) { return owners[size_t(p.x) + size_t(p.y) * width] != 0; };
  auto done = [&](int32_t a) { return a < self && walked[size_t(a)]; };
  for (const PxEdgeChain& chain : areas[k]->GetEdgeList()) {
    if (chain.size() < 2) continue;
    PathDraft& draft = drafts.emplace_back();
    std::vector<POINT>& stack = draft.stack;
    stack.push_back(kEndMarker);
    auto ask = [&](POINT p) {
      draft.asks.push_back(KeyAsk{p, owned(p), kPenUp});
      return LONG(draft.asks.size() - 1);
    };
    int32_t nb = -1;
    auto nbDone = [&]() { return nb >= 0 && done(nb); };

    WalkChain(chain, [&](POINT prev, POINT cur) {
      // Points outside the picture (none in a raw chain) are passed over.
      if (prev.x < 0 || prev.y < 0 || prev.x >= w || prev.y >= h) return;
      if (prev.x == 0 || prev.y == 0 || prev.x == w - 1 || prev.y == h - 1) {
        if (!nbDone()) stack.push_back(prev);
        return;
      }
      const int32_t d = TraceDirectionOf(prev, cur);
      if (d < 0) return;
      const POINT& across = kTraceDirections[(d + 2) % 8];
      const int32_t a =
          int32_t(owners[size_t(prev.x + across.x) + size_t(prev.y + across.y) * width]) - 1;
      if (a == -1 || a == self) return;
      if (nb < 0) {
        nb = a;
        if (!done(a)) {
          // Only edge points lie below: the back is known now.
          if (IsMarker(stack.back())) stack.push_back(POINT{kKeyOrNothing, ask(prev)});
          stack.push_back(prev);
        }
      } else if (a == nb) {
        if (!nbDone()) stack.push_back(prev);
      } else {
        if (!nbDone()) {
          stack.push_back(prev);
          const LONG j = ask(prev);
          stack.push_back(POINT{kKeyOrNothing, j});
          stack.push_back(kPenUp);
          stack.push_back(POINT{kKeyOrPoint, j});
        } else {
          // The stretch along the done neighbour is taken back (stand-ins
          // are real points or nothing, never markers).
          while (!IsMarker(stack.back())) stack.pop_back();
          stack.push_back(POINT{kKeyOrPoint, ask(prev)});
        }
        nb = a;
      }
    });
    const POINT top = stack.back();
    draft.topOwned = IsReal(top) && owned(top);
  }
}

// The order-dependent part: every draft's key searches, in list order,
// against the key points the chains before it made.
class KeyPoints {
 public:
  KeyPoints(LONG w, LONG h) : m_W(w), m_H(h), m_Keys(size_t(w), size_t(h)) {}

  void Settle(PathDraft& draft) {
    for (KeyAsk& ask : draft.asks) {
      ask.key = Nearest(ask.at);
      if (ask.key.x < 0 && ask.owned) Make(ask.at);
    }
    // The top: a stand-in for a key or the point searched is one of them.
    POINT top = draft.stack.back();
    bool owned = draft.topOwned;
    if (IsStandIn(top)) {
      const KeyAsk& ask = draft.asks[size_t(top.y)];
      top = ask.key.x >= 0 ? ask.key : ask.at;
      owned = ask.key.x >= 0 || ask.owned;
    }
    const POINT key = Nearest(top);
    if (key.x > 0 && key.y > 0) {
      draft.end = key;
    } else if (IsReal(top) && owned) {
      Make(top);
    }
  }

 private:
  POINT Nearest(POINT p) const {
    // Most windows hold no key point: five reads tell.
    if (p.x >= 2 && p.y >= 2 && p.x < m_W - 2 && p.y < m_H - 2 && !m_Keys.AnyAround(p.x, p.y))
      return kPenUp;
    return SearchKeyWindow(p, m_W, m_H, [this](LONG x, LONG y) { return m_Keys.Test(x, y); });
  }
  void Make(POINT p) {
    if (p.x >= 0 && p.y >= 0 && p.x < m_W && p.y < m_H) m_Keys.Set(p.x, p.y);
  }

  LONG m_W;
  LONG m_H;
  PixelBits m_Keys;
};

// Turns a settled draft's stack into its path, in place: stand-ins
// resolved, the bottom marker dropped, the end key put on top, the whole
// turned round. Empty when it holds fewer than two real points.
void FinishPath(PathDraft& draft, PxEdgeChain& path) {
  std::vector<POINT>& stack = draft.stack;
  size_t kept = 0, real = 0;
  for (const POINT p : stack) {
    POINT q = p;
    if (IsStandIn(p)) {
      const KeyAsk& ask = draft.asks[size_t(p.y)];
      if (ask.key.x >= 0) {
        q = ask.key;
      } else if (p.x == kKeyOrPoint) {
        q = ask.at;
      } else {
        continue;
      }
    } else if (Same(p, kEndMarker)) {
      continue;
    }
    stack[kept++] = q;
    real += IsReal(q);
  }
  stack.resize(kept);
  if (draft.end.x >= 0) {
    stack.push_back(draft.end);
    ++real;
  }
  if (real < 2) {
    path.clear();
    return;
  }
  std::reverse(stack.begin(), stack.end());
  path.swap(stack);
}

// Fills the owner map in bands of rows; false when cancelled. Each band
// enters, in list order, the regions whose rows reach it, so where regions
// share a pixel (a list read from a file may) the later one owns it. The
// rows come from the regions' bounding boxes, which the band holding a
// box's top row checks against every point: when one is stale (a list
// changed since its boxes were made), the rows are found from the points
// and the map filled again.
template <class Owner>
bool FillOwners(const PxImage& pic, PxArea* const* areas, size_t regions, Owner* owners) {
  const LONG w = LONG(pic.GetWidth()), h = LONG(pic.GetHeight());
  const size_t width = size_t(w);
  std::vector<std::pair<LONG, LONG>> rows(regions, {0, -1});
  size_t points = 0;
  for (size_t k = 0; k < regions; ++k) {
    if (!areas[k] || areas[k]->GetAreaPtList().empty()) continue;
    RECT box{};
    areas[k]->GetRect(box, false);
    rows[k] = {box.top, box.bottom};
    points += areas[k]->GetAreaPtList().size();
  }
  std::atomic<bool> cancelled{false}, stale{false};
  auto fill = [&](bool check) {
    RunInRowBands(size_t(h), width + points / size_t(h), [&](size_t first, size_t last) {
      const LONG top = LONG(first), bottom = LONG(last);
      std::fill(owners + first * width, owners + last * width, Owner{0});
      for (size_t k = 0; k < regions; ++k) {
        if (!areas[k] || areas[k]->GetAreaPtList().empty()) continue;
        const auto [low, high] = rows[k];
        const LONG home = std::clamp<LONG>(low, 0, h - 1);
        const bool checks = check && home >= top && home < bottom;
        if (!checks && (high < top || low >= bottom)) continue;
        if (pic.GetEscape()) {
          cancelled = true;
          return;
        }
        const Owner owner = Owner(k + 1);
        bool outside = high < low;
        for (const POINT& p : areas[k]->GetAreaPtList()) {
          if (p.x < 0 || p.x >= w || p.y < 0 || p.y >= h) continue;
          outside |= p.y < low || p.y > high;
          if (p.y >= top && p.y < bottom) owners[size_t(p.x) + size_t(p.y) * width] = owner;
        }
        if (checks && outside) stale = true;
      }
    });
  };
  fill(true);
  if (cancelled) return false;
  if (!stale) return true;
  RunInRowBands(regions, points / regions + 1, [&](size_t first, size_t last) {
    for (size_t k = first; k < last; ++k) {
      if (!areas[k] || areas[k]->GetAreaPtList().empty()) continue;
      LONG low = h, high = -1;
      for (const POINT& p : areas[k]->GetAreaPtList()) {
        if (p.x < 0 || p.x >= w || p.y < 0 || p.y >= h) continue;
        low = std::min(low, p.y);
        high = std::max(high, p.y);
      }
      rows[k] = {low, high};
    }
  });
  fill(false);
  return !cancelled;
}

// Drafts the paths of every region, on all cores; false when cancelled or
// out of memory (outOfMemory then set).
template <class Owner>
bool DraftAllPaths(const PxImage& pic, PxArea* const* areas, size_t regions,
                   const std::vector<uint8_t>& walked, std::vector<std::vector<PathDraft>>& drafts,
                   bool& outOfMemory) {
  const LONG w = LONG(pic.GetWidth()), h = LONG(pic.GetHeight());
  std::unique_ptr<Owner[]> map(new Owner[size_t(w) * size_t(h)]);
  if (!FillOwners(pic, areas, regions, map.get())) return false;

  // Ranges of the list with about equal numbers of chain points.
  std::vector<size_t> upTo(regions + 1, 0);
  for (size_t k = 0; k < regions; ++k) {
    size_t n = 0;
    if (areas[k])
      for (const PxEdgeChain& chain : areas[k]->GetEdgeList()) n += chain.size();
    upTo[k + 1] = upTo[k] + n;
  }
  constexpr size_t kRanges = 256;
  std::vector<size_t> bounds{0};
  for (size_t k = 0; k < regions; ++k)
    if (upTo[k + 1] * kRanges >= upTo[regions] * bounds.size()) bounds.push_back(k + 1);
  if (bounds.back() != regions) bounds.push_back(regions);

  std::atomic<bool> cancelled{false}, failed{false};
  RunInRowBands(bounds.size() - 1, upTo[regions] / kRanges + 1, [&](size_t first, size_t last) {
    try {
      for (size_t k = bounds[first]; k < bounds[last]; ++k) {
        if (!areas[k]) continue;
        if (pic.GetEscape()) {
          cancelled = true;
          return;
        }
        DraftPaths(map.get(), w, h, areas, k, walked, drafts[k]);
      }
    } catch (const std::bad_alloc&) {
      failed = true;
    }
  });
  outOfMemory = failed;
  return !cancelled && !failed;
}

}  // namespace

POINT PxImage::GetNearestKeyPoint(POINT p, int32_t code, const int32_t* owners) const {
  if (!owners) return kPenUp;
  const size_t w = GetWidth();
  return SearchKeyWindow(p, LONG(GetWidth()), LONG(GetHeight()), [&](LONG x, LONG y) {
    const int32_t entry = owners[size_t(x) + size_t(y) * w];
    return code < 0 ? entry < 0 : entry == -(code + 1);
  });
}

bool PxImage::GetAreaPath() {
  if (m_AreaCount <= 0 || !m_AreaList) return true;
  if (!m_Dib) {
    SetLastError("PxImage::GetAreaPath : no picture");
    return false;
  }
  const LONG w = LONG(GetWidth()), h = LONG(GetHeight());
  const size_t regions = size_t(m_AreaCount);
  try {
    // Regions with a chain to walk: done once their turn has passed.
    std::vector<uint8_t> walked(regions, 0);
    for (size_t k = 0; k < regions; ++k) {
      if (!m_AreaList[k]) continue;
      for (const PxEdgeChain& chain : m_AreaList[k]->GetEdgeList()) walked[k] |= chain.size() >= 2;
    }
    std::vector<std::vector<PathDraft>> drafts(regions);
    bool outOfMemory = false;
    const bool drafted =
        regions < 0xFFFF
            ? DraftAllPaths<uint16_t>(*this, m_AreaList, regions, walked, drafts, outOfMemory)
            : DraftAllPaths<uint32_t>(*this, m_AreaList, regions, walked, drafts, outOfMemory);
    if (outOfMemory) throw std::bad_alloc();
    if (!drafted) {
      SetLastError("Cancelled");
      return false;
    }

    KeyPoints keys(w, h);
    for (size_t k = 0; k < regions; ++k) {
      for (PathDraft& draft : drafts[k]) {
        if (GetEscape()) {
          SetLastError("Cancelled");
          return false;
        }
        keys.Settle(draft);
      }
    }

    // The new paths are filed only when every chain is done, so a cancelled
    // rebuild leaves the raw chains.
    std::vector<PxEdgeList> paths(regions);
    std::atomic<bool> failed{false};
    RunInRowBands(regions, 64, [&](size_t first, size_t last) {
      try {
        for (size_t k = first; k < last; ++k) {
          for (PathDraft& draft : drafts[k]) {
            PxEdgeChain path;
            FinishPath(draft, path);
            if (!path.empty()) paths[k].push_back(std::move(path));
          }
          std::vector<PathDraft>().swap(drafts[k]);
        }
      } catch (const std::bad_alloc&) {
        failed = true;
      }
    });
    if (failed) throw std::bad_alloc();
    for (size_t k = 0; k < regions; ++k) {
      if (m_AreaList[k]) m_AreaList[k]->GetEdgeList().swap(paths[k]);
    }
    // The raw chains and the drafts were freed in the heaps of several
    // threads, in pieces among blocks still in use: their pages are given
    // back, or they would stay with the process while the sheet raster that
    // follows needs the room (some 3 bytes a pixel on a camera photo).
    std::vector<PxEdgeList>().swap(paths);
    std::vector<std::vector<PathDraft>>().swap(drafts);
    ReleaseFreeMemory();
    return true;
  } catch (const std::bad_alloc&) {
    SetLastError("PxImage::GetAreaPath : can't allocate memory");
    return false;
  }
}
