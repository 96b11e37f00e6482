// Region splitting: one PxArea per 4-connected region of one colour, with its
// pixels, edge pixels, label position and raw edge chains.
//
// Label map: a region with index i writes i on its pixels, the label search
// turns the pixels it visits into i + 1 and the edge tracing the pixels its
// walks pass into i + 2; 0 means "no region yet".

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <thread>
#include <unordered_set>
#include <vector>

#include "imagelib/core/pximage.h"
#include "imagelib/regions/pxarea.h"
#include "imagelib/regions/rowbands.h"
#include "imagelib/regions/tracedirections.h"

namespace {

constexpr POINT kNeighbours4[4] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};

// How often the long inner loops look at the escape flag.
constexpr size_t kEscapeStride = 4096;

struct Grid {
  LONG w;
  LONG h;
  bool Inside(LONG x, LONG y) const { return x >= 0 && y >= 0 && x < w && y < h; }
  size_t At(LONG x, LONG y) const { return size_t(x) + size_t(y) * size_t(w); }
};

// The label search and the edge tracing of one region read and write only
// the labels i, i + 1 and i + 2 of its own pixels; they look at the labels of
// neighbouring regions, which another thread may be rewriting among that
// region's own values, none of which ever equals this region's. Relaxed
// atomic access keeps those reads defined; it costs a plain load on the
// machines we build for.
DWORD LoadLabel(const DWORD* labels, size_t at) {
  return std::atomic_ref<DWORD>(const_cast<DWORD&>(labels[at])).load(std::memory_order_relaxed);
}
void StoreLabel(DWORD* labels, size_t at, DWORD value) {
  std::atomic_ref<DWORD>(labels[at]).store(value, std::memory_order_relaxed);
}

Grid GridOf(const PxImage& pic) { return Grid{LONG(pic.GetWidth()), LONG(pic.GetHeight())}; }

uint32_t ColourKey(RGBQUAD c) {
  return uint32_t(c.rgbBlue) | (uint32_t(c.rgbGreen) << 8) | (uint32_t(c.rgbRed) << 16);
}

// Pixel colours as blue-green-red keys read straight from the rows (the fourth
// byte never separates regions), with the pixel accessor's palette rules.
class ColourKeys {
 public:
  explicit ColourKeys(const PxImage& src)
      : m_Bits(src.GetBits(0)), m_RowBytes(src.GetRowBytes()), m_Bpp(src.GetBpp()),
        m_Indexed(src.GetNumColors() != 0) {
    for (int i = 0; i < 256; ++i) m_Palette[i] = ColourKey(src.GetPaletteColor(BYTE(i)));
  }

  uint32_t At(LONG x, LONG y) const {
    const BYTE* row = m_Bits + size_t(y) * m_RowBytes;
    if (!m_Indexed) {
      const BYTE* p = row + 3 * size_t(x);
      return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    }
    switch (m_Bpp) {
      case 8:
        return m_Palette[row[x]];
      case 4:
        return m_Palette[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15];
      case 1:
        return m_Palette[(row[x >> 3] >> (7 - (x & 7))) & 1];
      default:
        return m_Palette[0];
    }
  }

 private:
  const BYTE* m_Bits;
  DWORD m_RowBytes;
  DWORD m_Bpp;
  bool m_Indexed;
  uint32_t m_Palette[256];
};

// A first-in-first-out queue of points that drops what it has handed out
// once that is the larger part, so it holds about a breadth-first search's
// front rather than every point the search has reached.
class PointQueue {
 public:
  void Clear() {
    m_Points.clear();
    m_Head = 0;
  }
  bool Empty() const { return m_Head == m_Points.size(); }
  void Push(POINT p) { m_Points.push_back(p); }
  POINT Pop() {
    const POINT p = m_Points[m_Head++];
    if (m_Head >= kMinDrop && m_Head * 2 >= m_Points.size()) {
      m_Points.erase(m_Points.begin(), m_Points.begin() + std::ptrdiff_t(m_Head));
      m_Head = 0;
    }
    return p;
  }

 private:
  static constexpr size_t kMinDrop = 4096;
  std::vector<POINT> m_Points;
  size_t m_Head = 0;
};

// Buffers of one split, reused from region to region.
struct SplitWork {
  // Side of the largest one-colour square whose top-right pixel (largest x
  // and y) is the entry's pixel; null outside a split.
  const uint16_t* squares = nullptr;
  PointQueue queue;
  std::vector<POINT> stack;
};

// For every pixel the side of the largest square of one colour ending there,
// from the three squares ending at its lower and left neighbours. Inside a
// split a square of one colour that holds a region's pixel lies wholly in
// that region (it is 4-connected), so this answers the label search's square
// test in constant time. False when cancelled.
bool BuildSquareMap(PxImage& pic, const ColourKeys& keys, uint16_t* squares) {
  const Grid g = GridOf(pic);
  std::vector<uint32_t> below(size_t(g.w)), row(size_t(g.w));
  for (LONG y = 0; y < g.h; ++y) {
    pic.SetProgress(LONG(int64_t(y) * 10 / g.h));
    if (pic.GetEscape()) return false;
    for (LONG x = 0; x < g.w; ++x) row[x] = keys.At(x, y);
    uint16_t* out = squares + g.At(0, y);
    const uint16_t* prev = y > 0 ? out - g.w : nullptr;
    for (LONG x = 0; x < g.w; ++x) {
      uint32_t side = 1;
      if (x > 0 && y > 0 && row[x] == row[x - 1] && row[x] == below[x] &&
          row[x] == below[x - 1]) {
        side = 1u + std::min({uint32_t(out[x - 1]), uint32_t(prev[x]), uint32_t(prev[x - 1])});
      }
      out[x] = uint16_t(std::min<uint32_t>(side, 0xFFFF));
    }
    std::swap(row, below);
  }
  return true;
}

// Ring of the label search: sixteen angles k * pi / 8 with pi as 3.1415926.
struct Ring {
  double cosA[16];
  double sinA[16];
  Ring() {
    for (int k = 0; k < 16; ++k) {
      const double a = k * 3.1415926 / 8;
      cosA[k] = std::cos(a);
      sinA[k] = std::sin(a);
    }
  }
};

void FindLabel(const PxImage& pic, DWORD* labels, PxArea& area, POINT start, SplitWork& work) {
  static const Ring ring;
  const Grid g = GridOf(pic);
  const DWORD i = area.GetAreaIndex();
  // Labelled i or i + 1: a pixel of this region.
  auto own = [&](LONG x, LONG y) {
    return g.Inside(x, y) && DWORD(LoadLabel(labels, g.At(x, y)) - i) <= 1;
  };
  auto ringFits = [&](POINT n, LONG r) {
    for (int k = 0; k < 16; ++k) {
      if (!own(LONG(ring.cosA[k] * r + n.x), LONG(ring.sinA[k] * r + n.y))) return false;
    }
    return true;
  };
  auto squareFits = [&](POINT n, LONG s) {
    if (work.squares) {
      const int64_t right = int64_t(n.x) + s, top = int64_t(n.y) + s;
      if (n.x - int64_t(s) < 0 || n.y - int64_t(s) < 0 || right >= g.w || top >= g.h)
        return false;
      return int64_t(work.squares[g.At(LONG(right), LONG(top))]) >= 2 * int64_t(s) + 1;
    }
    for (LONG v = -s; v <= s; ++v)
      for (LONG u = -s; u <= s; ++u)
        if (!own(n.x + u, n.y + v)) return false;
    return true;
  };

  RECT rc;
  area.GetRect(rc, true);
  const int64_t cx = (int64_t(rc.left) + rc.right) / 2;
  const int64_t cy = (int64_t(rc.top) + rc.bottom) / 2;

  LONG bestR = 1;
  int64_t bestD = 99999999;
  POINT best{-1, -1};

  PointQueue& queue = work.queue;
  queue.Clear();
  if (g.Inside(start.x, start.y)) queue.Push(start);
  for (size_t head = 0; !queue.Empty() && bestR <= 60; ++head) {
    if (head % kEscapeStride == kEscapeStride - 1 && pic.GetEscape()) return;
    const POINT p = queue.Pop();
    for (const POINT& off : kNeighbours4) {
      const POINT n{p.x + off.x, p.y + off.y};
      if (!g.Inside(n.x, n.y) || LoadLabel(labels, g.At(n.x, n.y)) != i) continue;
      queue.Push(n);
      StoreLabel(labels, g.At(n.x, n.y), i + 1);

      LONG r = std::max<LONG>(bestR - 2, 1);
      bool found = false;
      for (;;) {
        if (!ringFits(n, r)) break;
        const bool square = squareFits(n, std::max<LONG>(LONG(r * 0.707), 1));
        found = true;
        if (!square) break;
        ++r;
      }
      if (found) {
        const double dx = double(n.x - cx), dy = double(n.y - cy);
        const int64_t d = int64_t(std::sqrt(dx * dx + dy * dy));
        if (std::abs(int64_t(r) - bestR) > 2 || d < bestD) {
          best = n;
          bestD = d;
          bestR = r;
        }
      }
      if (bestR > 60) break;
    }
  }
  area.SetCenter(best, bestR);
}

// Moves a walk makes before it starts looking for a repeated state: enough
// for an ordinary walk round a border (about one move per edge pixel, thin
// parts twice), so that only walks going round in circles pay for the look.
size_t CycleWatchStart(size_t edgePixels) { return 2 * edgePixels + 16; }

// The states a walk has been in: the pixel a move reached and the direction
// of that move (the two fix the next search). Keyed by label-map position.
class WalkStates {
 public:
  explicit WalkStates(const Grid& g) : m_Grid(g) {}

  void Clear() {
    m_Seen.clear();
    m_Recorded = 1;
  }

  // Records the states of stack[1..] not yet recorded; the stack position
  // of the first move that repeats a state of the walk, or 0.
  size_t RecordUpTo(const std::vector<POINT>& stack) {
    for (; m_Recorded < stack.size(); ++m_Recorded) {
      const POINT from = stack[m_Recorded - 1], to = stack[m_Recorded];
      const uint64_t key =
          uint64_t(m_Grid.At(to.x, to.y)) << 3 | uint64_t(TraceDirectionOf(from, to));
      if (!m_Seen.insert(key).second) return m_Recorded;
    }
    return 0;
  }

 private:
  const Grid& m_Grid;
  std::unordered_set<uint64_t> m_Seen;
  size_t m_Recorded = 1;
};

void TraceEdges(const PxImage& pic, DWORD* labels, PxArea& area, SplitWork& work) {
  const Grid g = GridOf(pic);
  const DWORD i = area.GetAreaIndex();
  const DWORD traced = i + 2;
  const PxPointList& edges = area.GetEdgePoints();
  const size_t points = area.GetAreaPtList().size();
  const size_t pixels = points > edges.size() ? points - edges.size() : 0;
  // Backstop only: a walk cannot make 8 moves per pixel without repeating a
  // state, and the watch below ends a walk at its first repeat.
  const uint64_t moveCap = 16 * uint64_t(pixels) + 16;
  const size_t watchStart = CycleWatchStart(edges.size());
  std::vector<POINT>& stack = work.stack;
  WalkStates states(g);

  for (const POINT start : edges) {
    if (!g.Inside(start.x, start.y) || LoadLabel(labels, g.At(start.x, start.y)) == traced)
      continue;
    if (pic.GetEscape()) return;

    int dir = 0;
    POINT cur = start;
    stack.clear();
    stack.push_back(start);
    int64_t revisits = 0;
    int failures = 0;
    uint64_t moves = 0;
    bool watching = false;
    for (;;) {
      const POINT cand{cur.x + kTraceDirections[dir].x, cur.y + kTraceDirections[dir].y};
      if (!g.Inside(cand.x, cand.y) || DWORD(LoadLabel(labels, g.At(cand.x, cand.y)) - i) > 2) {
        dir = (dir + 1) % 8;
        if (++failures == 8) break;
        continue;
      }
      cur = cand;
      const size_t at = g.At(cur.x, cur.y);
      bool end = false;
      if (LoadLabel(labels, at) == traced) {
        ++revisits;
        if (stack.size() > 10 && int64_t(stack.size()) - revisits < 5) end = true;
      }
      StoreLabel(labels, at, traced);
      stack.push_back(cur);
      const int32_t back = TraceDirectionOf(cur, start);
      if ((cur.x == start.x && cur.y == start.y) || back == dir || back == (dir + 3) % 8)
        end = true;
      if (++moves >= moveCap) end = true;
      if (moves % kEscapeStride == 0 && pic.GetEscape()) return;
      if (end) break;
      // Which pixel a search steps onto never depends on the marks (i, i + 1
      // and i + 2 are all open), so a repeated state repeats every move after
      // it, none of which ended the walk. Once five of its moves have reached
      // pixels not yet on a chain, the revisit rule cannot end it either (the
      // count never falls): it would circle for ever. It ends as if closed
      // where the circle first closed; the moves dropped after that only
      // passed marked pixels, so the marks stay as they are.
      if (!watching && moves >= watchStart) {
        watching = true;
        states.Clear();
      }
      const int64_t freshMoves = int64_t(stack.size()) - 1 - revisits;
      if (watching && freshMoves >= 5) {
        if (const size_t repeat = states.RecordUpTo(stack)) {
          revisits -= int64_t(stack.size() - 1 - repeat);
          stack.resize(repeat + 1);
          break;
        }
      }
      dir = (dir + 6) % 8;
      failures = 0;
    }
    if (stack.size() > 1) stack.push_back(start);
    if (stack.size() >= 3 && int64_t(stack.size()) - revisits >= 3) area.AddNewEdge(stack);
  }
}

}  // namespace

int32_t PxImage::GetDirecntion(POINT from, POINT to) { return TraceDirectionOf(from, to); }

void PxImage::AreaCenter(DWORD* labels, PxArea* area, POINT start) {
  if (!labels || !area || !m_Dib) return;
  SplitWork work;
  FindLabel(*this, labels, *area, start, work);
}

void PxImage::AreaEdge(DWORD* labels, PxImage* /*source*/, PxArea* area, POINT /*unused*/) {
  if (!labels || !area || !m_Dib) return;
  SplitWork work;
  TraceEdges(*this, labels, *area, work);
}

bool PxImage::AreaDepartment(PxImage* source) {
  PxImage* src = source ? source : this;
  if (!m_Dib || !src->m_Dib) {
    SetLastError("PxImage::AreaDepartment : no picture");
    return false;
  }
  if (src->GetWidth() != GetWidth() || src->GetHeight() != GetHeight()) {
    SetLastError("PxImage::AreaDepartment : the colour source differs in size");
    return false;
  }
  const Grid g = GridOf(*this);
  const size_t count = size_t(g.w) * size_t(g.h);
  // Every region takes three label values; they must not run round to 0.
  if (count > (uint64_t(0xFFFFFFFFu) - 6) / 3) {
    SetLastError("PxImage::AreaDepartment : picture too large");
    return false;
  }

  try {
    const ColourKeys keys(*src);
    std::vector<DWORD> labelMap(count, 0);
    std::vector<uint16_t> squareMap(count);
    DWORD* labels = labelMap.data();
    if (!BuildSquareMap(*this, keys, squareMap.data())) {
      SetLastError("Cancelled");
      return false;
    }

    SplitWork work;
    std::vector<POINT> points, edges;
    // Every region kept, with the pixel its flooding reached last, where its
    // label search starts.
    std::vector<std::unique_ptr<PxArea>> areas;
    std::vector<POINT> searchStarts;
    // One bit per labelled pixel, column by column: the scan goes down the
    // columns, which the row-major label map serves badly.
    std::vector<uint64_t> taken((count + 63) / 64, 0);
    auto take = [&](LONG x, LONG y) {
      const size_t bit = size_t(x) * size_t(g.h) + size_t(y);
      taken[bit >> 6] |= uint64_t(1) << (bit & 63);
    };

    for (LONG x = 0; x < g.w; ++x) {
      SetProgress(LONG(10 + int64_t(x) * 90 / g.w));
      if (GetEscape()) {
        SetLastError("Cancelled");
        return false;
      }
      for (LONG y = 0; y < g.h; ++y) {
        const size_t bit = size_t(x) * size_t(g.h) + size_t(y);
        if ((taken[bit >> 6] >> (bit & 63)) & 1) continue;

        auto area = std::make_unique<PxArea>();
        // An index whose three label values would run through 0 is skipped.
        while (area->GetAreaIndex() == 0 || area->GetAreaIndex() >= 0xFFFFFFFEu)
          area = std::make_unique<PxArea>();
        const DWORD i = area->GetAreaIndex();
        const RGBQUAD seed = src->GetPixelColor(x, y, true);
        const uint32_t seedKey = ColourKey(seed);

        PointQueue& queue = work.queue;
        queue.Clear();
        points.clear();
        edges.clear();
        queue.Push({x, y});
        points.push_back({x, y});
        labels[g.At(x, y)] = i;
        take(x, y);
        POINT last{x, y};
        for (size_t head = 0; !queue.Empty(); ++head) {
          if (head % kEscapeStride == kEscapeStride - 1 && GetEscape()) {
            SetLastError("Cancelled");
            return false;
          }
          const POINT c = queue.Pop();
          int same = 0;
          for (const POINT& off : kNeighbours4) {
            const POINT n{c.x + off.x, c.y + off.y};
            if (!g.Inside(n.x, n.y)) continue;
            DWORD& label = labels[g.At(n.x, n.y)];
            // A labelled pixel is this region's (same colour) or another's
            // (another colour, or it would have joined that region).
            if (label == i) {
              ++same;
            } else if (label == 0 && keys.At(n.x, n.y) == seedKey) {
              ++same;
              label = i;
              take(n.x, n.y);
              queue.Push(n);
              last = n;
              points.push_back(n);
            }
          }
          if (same < 4) {
            edges.push_back(c);
            points.push_back(c);
          }
        }
        // Copied at their exact size: the lists stay for the life of the
        // split, and the work lists grow by doubling.
        area->GetAreaPtList().assign(points.begin(), points.end());
        area->GetEdgePoints().assign(edges.begin(), edges.end());
        area->m_Color = seed;
        // One pixel gives two area points; such regions are not kept, and
        // their own labels concern no other region.
        if (area->GetAreaPtList().size() < 4) continue;
        areas.push_back(std::move(area));
        searchStarts.push_back(last);
      }
    }

    // The label search and the edge tracing of a region read and mark only
    // its own pixels' labels (i, i + 1, i + 2; the labels of every other
    // region, set or not yet set, never fall among them), so regions are
    // done on every core, each taking the next one not started.
    std::atomic<size_t> nextArea{0};
    const size_t total = areas.size();
    const size_t workers = std::max(1u, std::thread::hardware_concurrency());
    // A failed allocation is said again on this thread, where the handler is.
    std::atomic<bool> outOfMemory{false};
    RunInRowBands(workers, count / workers + 1, [&](size_t, size_t) {
      try {
        SplitWork own;
        own.squares = squareMap.data();
        for (;;) {
          const size_t k = nextArea.fetch_add(1, std::memory_order_relaxed);
          if (k >= total || GetEscape() || outOfMemory) return;
          PxArea& area = *areas[k];
          FindLabel(*this, labels, area, searchStarts[k], own);
          if (!GetEscape()) TraceEdges(*this, labels, area, own);
        }
      } catch (const std::bad_alloc&) {
        outOfMemory = true;
      }
    });
    if (outOfMemory) throw std::bad_alloc();
    if (GetEscape()) {
      SetLastError("Cancelled");
      return false;
    }
    auto list = std::make_unique<PxArea*[]>(areas.size());
    for (size_t k = 0; k < areas.size(); ++k) list[k] = areas[k].release();
    SetAreaList(list.release(), int(areas.size()));
    return true;
  } catch (const std::bad_alloc&) {
    SetLastError("PxImage::AreaDepartment : can't allocate memory");
    return false;
  }
}
