// Region splitting: one PxArea per 4-connected region of one colour, with its
// pixels, edge pixels, label position and raw edge chains.
//
// Label map: a region with index i writes i on its pixels, the label search
// turns the pixels it visits into i + 1 and the edge tracing the pixels its
// walks pass into i + 2; 0 means "no region yet".
//
// The regions come out as a scan down the columns would start them, one
// after another; they are found instead from the rows' runs of one colour,
// joined band by band on every core, each region's first run in the scan
// taking its index in scan order. Then the regions are flooded, searched
// and traced on every core, each on labels that no other region takes for
// its own.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_set>
#include <utility>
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

// Label maps as the region of index i sees them: Rel gives a pixel's label
// minus i (0, 1 or 2 on the region's pixels, anything above 2 elsewhere),
// Mark sets it to i + d. A map covers a rectangle of the picture
// (left <= x < right, bottom <= y < top), rows `stride` entries apart:
// the whole picture (LabelView) or the region's bounding rectangle
// (OwnView). Outside the rectangle nothing belongs to the region, so its
// searches and walks read the same from either.
struct LabelView {
  DWORD* base;  // entry of (left, bottom)
  LONG left;
  LONG bottom;
  LONG right;
  LONG top;
  size_t stride;
  DWORD i;
  bool Inside(LONG x, LONG y) const { return x >= left && y >= bottom && x < right && y < top; }
  DWORD* At(LONG x, LONG y) const {
    return base + size_t(y - bottom) * stride + size_t(x - left);
  }
  DWORD Rel(LONG x, LONG y) const { return LoadLabel(At(x, y), 0) - i; }
  bool Empty(LONG x, LONG y) const { return LoadLabel(At(x, y), 0) == 0; }
  void Mark(LONG x, LONG y, DWORD d) const { StoreLabel(At(x, y), 0, i + d); }
};

// A region's own map, a byte per pixel: 0 for pixels of other regions,
// label - i + 1 for the region's labels i, i + 1 and i + 2. Only the
// region's own job uses it.
struct OwnView {
  BYTE* base;  // entry of (left, bottom)
  LONG left;
  LONG bottom;
  LONG right;
  LONG top;
  size_t stride;
  bool Inside(LONG x, LONG y) const { return x >= left && y >= bottom && x < right && y < top; }
  BYTE* At(LONG x, LONG y) const { return base + size_t(y - bottom) * stride + size_t(x - left); }
  DWORD Rel(LONG x, LONG y) const { return DWORD(*At(x, y)) - 1; }
  bool Empty(LONG x, LONG y) const { return *At(x, y) == 0; }
  void Mark(LONG x, LONG y, DWORD d) const { *At(x, y) = BYTE(d + 1); }
};

LabelView WholeView(const PxImage& pic, DWORD* labels, DWORD i) {
  const Grid g = GridOf(pic);
  return LabelView{labels, 0, 0, g.w, g.h, size_t(g.w), i};
}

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

  // Keys of row y, width w.
  void Row(LONG y, LONG w, uint32_t* out) const {
    const BYTE* row = m_Bits + size_t(y) * m_RowBytes;
    if (!m_Indexed) {
      for (LONG x = 0; x < w; ++x, row += 3)
        out[x] = uint32_t(row[0]) | (uint32_t(row[1]) << 8) | (uint32_t(row[2]) << 16);
      return;
    }
    switch (m_Bpp) {
      case 8:
        for (LONG x = 0; x < w; ++x) out[x] = m_Palette[row[x]];
        return;
      default:
        for (LONG x = 0; x < w; ++x) out[x] = At(x, y);
        return;
    }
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

// Ring of the label search: sixteen angles k * pi / 8 with pi as 3.1415926.
struct Ring {
  double cosA[16];
  double sinA[16];
  static const Ring& Angles() {
    static const Ring ring;
    return ring;
  }
  Ring() {
    for (int k = 0; k < 16; ++k) {
      const double a = k * 3.1415926 / 8;
      cosA[k] = std::cos(a);
      sinA[k] = std::sin(a);
    }
  }
};

// The ring at one radius as label-map offsets from its centre, for centres
// at least the radius away from every side of the picture. There
// trunc(c + x) is x + floor(c) for a ring coordinate c, unless rounding the
// sum may reach an integer that c lies just below; the points with such a
// coordinate (bits of `exact` clear) are computed as written.
struct RingStep {
  uint32_t exact = 0;
  LONG dx[16];
  LONG dy[16];
};

class RingSteps {
 public:
  const RingStep& At(LONG r) {
    while (m_Steps.size() <= size_t(r)) m_Steps.push_back(Make(LONG(m_Steps.size())));
    return m_Steps[size_t(r)];
  }

 private:
  // Below 2^24 a sum's rounding error stays under 2^-30.
  static bool Safe(double c) { return c == std::floor(c) || std::ceil(c) - c > 1e-9; }

  static RingStep Make(LONG r, const Ring& ring = Ring::Angles()) {
    RingStep step;
    for (int k = 0; k < 16; ++k) {
      const double cx = ring.cosA[k] * r, cy = ring.sinA[k] * r;
      if (Safe(cx) && Safe(cy)) step.exact |= 1u << k;
      step.dx[k] = LONG(std::floor(cx));
      step.dy[k] = LONG(std::floor(cy));
    }
    return step;
  }

  std::vector<RingStep> m_Steps;
};

// Buffers of one split, reused from region to region.
struct SplitWork {
  RingSteps rings;
  // Side of the largest one-colour square whose top-right pixel (largest x
  // and y) is the entry's pixel; null outside a split.
  const uint16_t* squares = nullptr;
  PointQueue queue;
  std::vector<POINT> stack;
};

// The side of the largest square of one colour whose top-right pixel is
// (x, y), for row y from the keys of rows y and y - 1 and the sides of row
// y - 1 (null at the first row of a band: no square reaches below it).
void SquareRow(const uint32_t* row, const uint32_t* below, const uint16_t* prev, LONG w,
               uint16_t* out) {
  out[0] = 1;
  for (LONG x = 1; x < w; ++x) {
    uint32_t side = 1;
    if (prev && row[x] == row[x - 1] && row[x] == below[x] && row[x] == below[x - 1])
      side = 1u + std::min({uint32_t(out[x - 1]), uint32_t(prev[x]), uint32_t(prev[x - 1])});
    out[x] = uint16_t(std::min<uint32_t>(side, 0xFFFF));
  }
}

// A horizontal run of one colour: pixels [x0, x1) of row y. Runs are the
// nodes of the search for the regions (4-connected sets of one colour).
struct Run {
  LONG x0;
  LONG x1;
  LONG y;
  uint32_t key;
  uint32_t parent;  // union-find link; a root is its region's first run
  // Over the run's tree, whole at a root: pixels, pixels with fewer than four
  // neighbours of the run's colour, and the bounding rectangle
  // (left <= x < right, top <= y < bottom).
  uint32_t pixels;
  uint32_t edges;
  RECT box;
};

// A region's first pixel in the split's column-by-column order comes first.
bool RunBefore(const Run& a, const Run& b) { return a.x0 < b.x0 || (a.x0 == b.x0 && a.y < b.y); }

uint32_t FindRoot(Run* runs, uint32_t a) {
  while (runs[a].parent != a) {
    runs[a].parent = runs[runs[a].parent].parent;
    a = runs[a].parent;
  }
  return a;
}

void Unite(Run* runs, uint32_t a, uint32_t b) {
  a = FindRoot(runs, a);
  b = FindRoot(runs, b);
  if (a == b) return;
  if (!RunBefore(runs[a], runs[b])) std::swap(a, b);
  Run& root = runs[a];
  const Run& joined = runs[b];
  runs[b].parent = a;
  root.pixels += joined.pixels;
  root.edges += joined.edges;
  root.box.left = std::min(root.box.left, joined.box.left);
  root.box.top = std::min(root.box.top, joined.box.top);
  root.box.right = std::max(root.box.right, joined.box.right);
  root.box.bottom = std::max(root.box.bottom, joined.box.bottom);
}

// Joins the runs of one colour that touch between two neighbouring rows.
void UniteRows(Run* runs, uint32_t belowFirst, uint32_t belowEnd, uint32_t first, uint32_t end) {
  uint32_t a = belowFirst, b = first;
  while (a < belowEnd && b < end) {
    if (runs[a].x0 < runs[b].x1 && runs[b].x0 < runs[a].x1 && runs[a].key == runs[b].key)
      Unite(runs, a, b);
    if (runs[a].x1 <= runs[b].x1)
      ++a;
    else
      ++b;
  }
}

// The number of runs in rows [first, last), row by row. False when cancelled.
bool CountRuns(const PxImage& pic, const ColourKeys& keys, LONG first, LONG last,
               uint32_t* rowRuns) {
  const Grid g = GridOf(pic);
  std::vector<uint32_t> row(size_t(g.w));
  for (LONG y = first; y < last; ++y) {
    if (pic.GetEscape()) return false;
    keys.Row(y, g.w, row.data());
    uint32_t n = 1;
    for (LONG x = 1; x < g.w; ++x) n += row[x] != row[x - 1];
    rowRuns[y] = n;
  }
  return true;
}

// Lists the runs of rows [first, last) at their places in the picture's list
// of runs, joined and linked among themselves, and the band's square map
// rows computed as if no square reached below the band.
void ScanBand(const PxImage& pic, const ColourKeys& keys, LONG first, LONG last,
              const uint32_t* rowFirst, Run* runs, uint16_t* squares) {
  const Grid g = GridOf(pic);
  std::vector<uint32_t> below(size_t(g.w)), row(size_t(g.w)), above(size_t(g.w));
  if (first > 0) keys.Row(first - 1, g.w, below.data());
  keys.Row(first, g.w, row.data());
  for (LONG y = first; y < last; ++y) {
    if (y + 1 < g.h) keys.Row(y + 1, g.w, above.data());
    const bool border = y == 0 || y == g.h - 1;
    uint32_t r = rowFirst[y];
    for (LONG x = 0; x < g.w; ++r) {
      const uint32_t key = row[x];
      LONG end = x + 1;
      while (end < g.w && row[end] == key) ++end;
      // Both ends of a run border another colour or the picture's side.
      uint32_t edges = end - x == 1 ? 1 : 2;
      if (border) {
        edges = uint32_t(end - x);
      } else {
        for (LONG k = x + 1; k < end - 1; ++k) edges += uint32_t(below[k] != key) | uint32_t(above[k] != key);
      }
      runs[r] = Run{x, end, y, key, r, uint32_t(end - x), edges, RECT{x, y, end, y + 1}};
      x = end;
    }
    uint16_t* out = squares + g.At(0, y);
    SquareRow(row.data(), below.data(), y > first ? out - g.w : nullptr, g.w, out);
    if (y > first) UniteRows(runs, rowFirst[y - 1], rowFirst[y], rowFirst[y], rowFirst[y + 1]);
    std::swap(below, row);
    std::swap(row, above);
  }
}

// Carries the squares of the band below into a band's first rows, until a
// row comes out as the band computed it.
void MendSquares(const ColourKeys& keys, const Grid& g, LONG first, LONG last, uint16_t* squares) {
  std::vector<uint32_t> below(size_t(g.w)), row(size_t(g.w));
  std::vector<uint16_t> side(size_t(g.w));
  keys.Row(first - 1, g.w, below.data());
  for (LONG y = first; y < last; ++y) {
    keys.Row(y, g.w, row.data());
    uint16_t* out = squares + g.At(0, y);
    SquareRow(row.data(), below.data(), out - g.w, g.w, side.data());
    if (std::equal(side.begin(), side.end(), out)) return;
    std::copy(side.begin(), side.end(), out);
    std::swap(below, row);
  }
}

template <class View>
void FindLabel(const PxImage& pic, const View& view, PxArea& area, POINT start,
               SplitWork& work) {
  const Ring& ring = Ring::Angles();
  const Grid g = GridOf(pic);
  // Centres whose rings stay inside the picture at radius r, for RingSteps.
  const bool smallGrid = g.w < (LONG(1) << 24) && g.h < (LONG(1) << 24);
  // Labelled i or i + 1: a pixel of this region.
  auto own = [&](LONG x, LONG y) { return view.Inside(x, y) && view.Rel(x, y) <= 1; };
  // Any order of the sixteen points gives the same answer; opposite points
  // first find a border sooner.
  static constexpr int kRingOrder[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
  auto ringFits = [&](POINT n, LONG r) {
    // Offsets from the centre hold where no coordinate sum can go negative.
    const RingStep* step = smallGrid && n.x >= r && n.y >= r ? &work.rings.At(r) : nullptr;
    const bool within = n.x - r >= view.left && n.y - r >= view.bottom &&
                        int64_t(n.x) + r < view.right && int64_t(n.y) + r < view.top;
    for (const int k : kRingOrder) {
      LONG x, y;
      if (step && ((step->exact >> k) & 1)) {
        x = n.x + step->dx[k];
        y = n.y + step->dy[k];
      } else {
        x = LONG(ring.cosA[k] * r + n.x);
        y = LONG(ring.sinA[k] * r + n.y);
      }
      if (!within && !view.Inside(x, y)) return false;
      if (view.Rel(x, y) > 1) return false;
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
  // trunc(sqrt(q)) >= D holds exactly when q >= D * D: below 2^24 no square
  // root of an integer rounds up to the next integer.
  int64_t bestD2 = bestD * bestD;
  POINT best{-1, -1};

  PointQueue& queue = work.queue;
  queue.Clear();
  if (view.Inside(start.x, start.y)) queue.Push(start);
  for (size_t head = 0; !queue.Empty() && bestR <= 60; ++head) {
    if (head % kEscapeStride == kEscapeStride - 1 && pic.GetEscape()) return;
    const POINT p = queue.Pop();
    for (const POINT& off : kNeighbours4) {
      const POINT n{p.x + off.x, p.y + off.y};
      if (!view.Inside(n.x, n.y) || view.Rel(n.x, n.y) != 0) continue;
      queue.Push(n);
      view.Mark(n.x, n.y, 1);

      // The candidate takes the best place when it lies nearer the middle
      // and passes the first ring, or when its radius exceeds the best by
      // more than 2: every radius from the first up to best + 2 passes both
      // tests. Farther candidates (most of them) are tested from best + 2
      // down, where they mostly fail at once.
      const LONG first = std::max<LONG>(bestR - 2, 1);
      auto passes = [&](LONG r) {
        return ringFits(n, r) && squareFits(n, std::max<LONG>(LONG(r * 0.707), 1));
      };
      const double dx = double(n.x - cx), dy = double(n.y - cy);
      const double q = dx * dx + dy * dy;
      const bool nearer = smallGrid ? q < double(bestD2) : int64_t(std::sqrt(q)) < bestD;
      LONG r = first;
      bool ringPassed = false;
      if (!nearer) {
        bool wider = true;
        for (LONG t = bestR + 2; t >= first && wider; --t) wider = passes(t);
        if (!wider) continue;
        r = bestR + 3;
      } else {
        if (!ringFits(n, r)) continue;
        ringPassed = true;
      }
      // Grow r while the ring and the square fit.
      for (;; ++r, ringPassed = false) {
        if (!ringPassed && !ringFits(n, r)) break;
        if (!squareFits(n, std::max<LONG>(LONG(r * 0.707), 1))) break;
      }
      best = n;
      bestD = int64_t(std::sqrt(q));
      bestD2 = bestD * bestD;
      bestR = r;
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

template <class View>
void TraceEdges(const PxImage& pic, const View& view, PxArea& area, SplitWork& work) {
  const Grid g = GridOf(pic);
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
    if (!view.Inside(start.x, start.y) || view.Rel(start.x, start.y) == 2) continue;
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
      if (!view.Inside(cand.x, cand.y) || view.Rel(cand.x, cand.y) > 2) {
        dir = (dir + 1) % 8;
        if (++failures == 8) break;
        continue;
      }
      cur = cand;
      bool end = false;
      if (view.Rel(cur.x, cur.y) == 2) {
        ++revisits;
        if (stack.size() > 10 && int64_t(stack.size()) - revisits < 5) end = true;
      }
      view.Mark(cur.x, cur.y, 2);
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

// A region as its runs give it: first pixel in the column scan, pixel and
// edge-pixel counts and bounding rectangle (left <= x < right,
// top <= y < bottom).
struct SplitRegion {
  POINT seed;
  uint32_t pixels;
  uint32_t edges;
  RECT box;
};

// A map of its own for regions whose rectangle is mostly theirs: clearing
// it costs no more than a few times the region's own work.
bool OwnMapFits(const SplitRegion& region) {
  const uint64_t area = uint64_t(region.box.right - region.box.left) *
                        uint64_t(region.box.bottom - region.box.top);
  return area <= (uint64_t(1) << 26) && area <= 8 * uint64_t(region.pixels) + 65536;
}

// Regions of this many pixels are worked first.
constexpr uint32_t kLargeRegion = 1u << 16;

// Own maps up to this many bytes stay with their thread for the next region.
constexpr size_t kKeptOwnMap = size_t(1) << 20;

// Floods a region from its seed in breadth-first order, as the column scan
// started it, marking what it reaches i: a neighbour of the seed's colour
// not marked yet is the region's (no other region touches it in that
// colour). Lists every pixel once in the order reached, each edge pixel
// once more right after its neighbours were looked at; `pixels` and `edges`
// size the lists exactly. The pixel reached last, where the label search
// starts.
template <class View>
POINT Flood(const PxImage& pic, const View& view, const ColourKeys& keys, PxArea& area,
            POINT seed, size_t pixels, size_t edges, SplitWork& work) {
  const uint32_t seedKey = keys.At(seed.x, seed.y);
  PxPointList& points = area.GetAreaPtList();
  PxPointList& edgePoints = area.GetEdgePoints();
  points.reserve(pixels + edges);
  edgePoints.reserve(edges);
  PointQueue& queue = work.queue;
  queue.Clear();
  queue.Push(seed);
  points.push_back(seed);
  view.Mark(seed.x, seed.y, 0);
  POINT last = seed;
  for (size_t head = 0; !queue.Empty(); ++head) {
    if (head % kEscapeStride == kEscapeStride - 1 && pic.GetEscape()) break;
    const POINT c = queue.Pop();
    int same = 0;
    for (const POINT& off : kNeighbours4) {
      const POINT n{c.x + off.x, c.y + off.y};
      if (!view.Inside(n.x, n.y)) continue;
      if (view.Rel(n.x, n.y) == 0) {
        ++same;
      } else if (view.Empty(n.x, n.y) && keys.At(n.x, n.y) == seedKey) {
        ++same;
        view.Mark(n.x, n.y, 0);
        queue.Push(n);
        last = n;
        points.push_back(n);
      }
    }
    if (same < 4) {
      edgePoints.push_back(c);
      points.push_back(c);
    }
  }
  return last;
}

}  // namespace

int32_t PxImage::GetDirecntion(POINT from, POINT to) { return TraceDirectionOf(from, to); }

void PxImage::AreaCenter(DWORD* labels, PxArea* area, POINT start) {
  if (!labels || !area || !m_Dib) return;
  SplitWork work;
  FindLabel(*this, WholeView(*this, labels, area->GetAreaIndex()), *area, start, work);
}

void PxImage::AreaEdge(DWORD* labels, PxImage* /*source*/, PxArea* area, POINT /*unused*/) {
  if (!labels || !area || !m_Dib) return;
  SplitWork work;
  TraceEdges(*this, WholeView(*this, labels, area->GetAreaIndex()), *area, work);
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

  // The worker threads' scratch lists are freed into their own heaps, which
  // would keep them from the steps after the split; hand them back once
  // everything of this call has gone.
  struct TrimOnReturn {
    ~TrimOnReturn() { ReleaseFreeMemory(); }
  } trim;
  try {
    const ColourKeys keys(*src);
    auto squareMap = std::make_unique_for_overwrite<uint16_t[]>(count);
    SetProgress(0);

    // The runs of every row, counted, then listed and joined into regions
    // band by band on every core, in one list allocated here. A failed
    // allocation in a band reaches this thread through the band runner.
    std::atomic<bool> outOfMemory{false}, cancelled{false};
    std::vector<uint32_t> rowFirst(size_t(g.h) + 1, 0);
    RunInRowBands(size_t(g.h), size_t(g.w), [&](size_t first, size_t last) {
      if (!CountRuns(*this, keys, LONG(first), LONG(last), rowFirst.data() + 1)) cancelled = true;
    });
    if (cancelled || GetEscape()) {
      SetLastError("Cancelled");
      return false;
    }
    for (size_t y = 0; y < size_t(g.h); ++y) rowFirst[y + 1] += rowFirst[y];
    const size_t runCount = rowFirst.back();
    auto runList = std::make_unique_for_overwrite<Run[]>(runCount);
    Run* const runs = runList.get();
    std::mutex bandsLock;
    std::vector<LONG> bandStarts;
    RunInRowBands(size_t(g.h), size_t(g.w), [&](size_t first, size_t last) {
      ScanBand(*this, keys, LONG(first), LONG(last), rowFirst.data(), runs, squareMap.get());
      const std::lock_guard<std::mutex> hold(bandsLock);
      bandStarts.push_back(LONG(first));
    });
    // The joins across the bands' borders; the squares reaching across them.
    std::sort(bandStarts.begin(), bandStarts.end());
    for (size_t b = 1; b < bandStarts.size(); ++b) {
      const size_t y = size_t(bandStarts[b]);
      UniteRows(runs, rowFirst[y - 1], rowFirst[y], rowFirst[y], rowFirst[y + 1]);
      const LONG last = b + 1 < bandStarts.size() ? bandStarts[b + 1] : g.h;
      MendSquares(keys, g, bandStarts[b], last, squareMap.get());
    }
    // Roots of the runs' trees are the regions' first runs in scan order.
    std::vector<uint32_t> roots;
    for (uint32_t r = 0; r < runCount; ++r)
      if (runs[r].parent == r) roots.push_back(r);
    SetProgress(5);

    // The regions in the order the column-by-column scan meets their first
    // pixels; each takes its index in that order, as if started by the scan.
    std::sort(roots.begin(), roots.end(),
              [&](uint32_t a, uint32_t b) { return RunBefore(runs[a], runs[b]); });
    // One pixel gives two area points; such regions take their index but
    // are not kept.
    std::vector<std::unique_ptr<PxArea>> areas;
    std::vector<SplitRegion> regions;
    for (const uint32_t r : roots) {
      const Run& root = runs[r];
      auto area = std::make_unique<PxArea>();
      // An index whose three label values would run through 0 is skipped.
      while (area->GetAreaIndex() == 0 || area->GetAreaIndex() >= 0xFFFFFFFEu)
        area = std::make_unique<PxArea>();
      if (root.pixels < 2) continue;
      area->m_Color = src->GetPixelColor(root.x0, root.y, true);
      areas.push_back(std::move(area));
      regions.push_back(SplitRegion{POINT{root.x0, root.y}, root.pixels, root.edges, root.box});
    }
    SetProgress(10);

    const size_t total = areas.size();
    const size_t workers = std::max(1u, std::thread::hardware_concurrency());
    runList.reset();
    std::vector<uint32_t>().swap(roots);
    std::vector<uint32_t>().swap(rowFirst);

    // Each region is flooded, searched and traced on its own labels only,
    // 0 elsewhere. A region whose bounding rectangle is not much more than
    // its pixels gets a map of that rectangle of its own, a byte a pixel,
    // which the cache holds; the others share one map of the whole picture,
    // in which no other region's labels ever fall among i, i + 1 and i + 2
    // (pages that no such region touches cost nothing). So regions are done
    // on every core, each thread taking the next region not started, with
    // the result of the scan's order.
    std::unique_ptr<DWORD[], void (*)(void*)> sharedMap(
        static_cast<DWORD*>(std::calloc(count, sizeof(DWORD))), std::free);
    if (!sharedMap) throw std::bad_alloc();

    std::atomic<size_t> doneAreas{0};
    std::mutex progressLock;
    // Progress runs from 10 to where the column scan left it, at its last column.
    const LONG finalProgress = LONG(10 + int64_t(g.w - 1) * 90 / g.w);
    std::atomic<LONG> shown{10};
    std::vector<SplitWork> works(workers);
    std::vector<std::vector<BYTE>> ownMaps(workers);
    // Large regions first, so that none of them is left for one thread at
    // the end; each region's result is its own, whatever the order.
    std::vector<uint32_t> order(total);
    {
      size_t n = 0;
      for (size_t k = 0; k < total; ++k)
        if (regions[k].pixels >= kLargeRegion) order[n++] = uint32_t(k);
      for (size_t k = 0; k < total; ++k)
        if (regions[k].pixels < kLargeRegion) order[n++] = uint32_t(k);
    }
    std::atomic<size_t> nextArea{0};
    auto job = [&](size_t k, size_t thread) {
      const SplitRegion& region = regions[k];
      SplitWork& own = works[thread];
      own.squares = squareMap.get();
      PxArea& area = *areas[k];
      const DWORD i = area.GetAreaIndex();
      // Floods, searches and traces the region on one kind of map.
      auto work = [&](const auto& view) {
        const POINT last =
            Flood(*this, view, keys, area, region.seed, region.pixels, region.edges, own);
        if (GetEscape()) return false;
        FindLabel(*this, view, area, last, own);
        if (!GetEscape()) TraceEdges(*this, view, area, own);
        return !GetEscape();
      };
      bool going;
      if (OwnMapFits(region)) {
        const RECT& b = region.box;
        const size_t stride = size_t(b.right - b.left);
        const size_t size = stride * size_t(b.bottom - b.top);
        std::vector<BYTE>& map = ownMaps[thread];
        if (map.size() < size) map.resize(size);
        std::fill_n(map.begin(), size, BYTE(0));
        going = work(OwnView{map.data(), b.left, b.top, b.right, b.bottom, stride});
        // A large map goes back at once; the next regions are mostly small.
        if (size > kKeptOwnMap) std::vector<BYTE>().swap(map);
      } else {
        going = work(WholeView(*this, sharedMap.get(), i));
      }
      if (!going) return false;
      const size_t done = doneAreas.fetch_add(1, std::memory_order_relaxed) + 1;
      const LONG percent = LONG(10 + done * size_t(finalProgress - 10) / total);
      if (percent > shown.load(std::memory_order_relaxed)) {
        const std::lock_guard<std::mutex> hold(progressLock);
        if (percent > shown.load(std::memory_order_relaxed)) {
          shown.store(percent, std::memory_order_relaxed);
          SetProgress(percent);
        }
      }
      return true;
    };
    RunInRowBands(workers, count / workers + 1, [&](size_t thread, size_t) {
      try {
        for (;;) {
          const size_t next = nextArea.fetch_add(1, std::memory_order_relaxed);
          if (next >= total || outOfMemory) return;
          if (GetEscape() || !job(order[next], thread)) {
            cancelled = true;
            return;
          }
        }
      } catch (const std::bad_alloc&) {
        outOfMemory = true;
      }
    });
    if (outOfMemory) throw std::bad_alloc();
    if (cancelled || GetEscape()) {
      SetLastError("Cancelled");
      return false;
    }
    SetProgress(finalProgress);
    auto list = std::make_unique<PxArea*[]>(total);
    for (size_t k = 0; k < total; ++k) list[k] = areas[k].release();
    SetAreaList(list.release(), int(total));
    return true;
  } catch (const std::bad_alloc&) {
    SetLastError("PxImage::AreaDepartment : can't allocate memory");
    return false;
  }
}
