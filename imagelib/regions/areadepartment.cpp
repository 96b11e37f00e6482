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

// Buffers of one split, reused from region to region.
struct SplitWork {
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
  uint32_t edges;   // pixels with fewer than four neighbours of the run's colour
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
  if (RunBefore(runs[a], runs[b]))
    runs[b].parent = a;
  else
    runs[a].parent = b;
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

// The runs of a band of rows, linked among themselves, and the band's square
// map rows computed as if no square reached below the band.
struct RunBand {
  LONG first = 0;
  LONG last = 0;
  std::vector<Run> runs;
  std::vector<uint32_t> rowFirst;  // per row of the band, its first run
};

bool ScanBand(const PxImage& pic, const ColourKeys& keys, uint16_t* squares, RunBand& band) {
  const Grid g = GridOf(pic);
  std::vector<uint32_t> below(size_t(g.w)), row(size_t(g.w)), above(size_t(g.w));
  if (band.first > 0) keys.Row(band.first - 1, g.w, below.data());
  keys.Row(band.first, g.w, row.data());
  band.rowFirst.assign(size_t(band.last - band.first) + 1, 0);
  std::vector<Run>& runs = band.runs;
  for (LONG y = band.first; y < band.last; ++y) {
    if (pic.GetEscape()) return false;
    if (y + 1 < g.h) keys.Row(y + 1, g.w, above.data());
    const bool border = y == 0 || y == g.h - 1;
    const uint32_t rowStart = uint32_t(runs.size());
    band.rowFirst[size_t(y - band.first)] = rowStart;
    for (LONG x = 0; x < g.w;) {
      const uint32_t key = row[x];
      LONG end = x + 1;
      while (end < g.w && row[end] == key) ++end;
      // Both ends of a run border another colour or the picture's side.
      uint32_t edges = end - x == 1 ? 1 : 2;
      if (border) {
        edges = uint32_t(end - x);
      } else {
        for (LONG k = x + 1; k < end - 1; ++k) edges += (below[k] != key) | (above[k] != key);
      }
      runs.push_back(Run{x, end, y, key, uint32_t(runs.size()), edges});
      x = end;
    }
    uint16_t* out = squares + g.At(0, y);
    SquareRow(row.data(), below.data(), y > band.first ? out - g.w : nullptr, g.w, out);
    if (y > band.first) {
      const uint32_t belowStart = band.rowFirst[size_t(y - 1 - band.first)];
      UniteRows(runs.data(), belowStart, rowStart, rowStart, uint32_t(runs.size()));
    }
    std::swap(below, row);
    std::swap(row, above);
  }
  band.rowFirst.back() = uint32_t(runs.size());
  return true;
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

// Floods a region from its seed in breadth-first order, as the column scan
// started it: its pixels read i + 1 until reached, then i. Lists every pixel
// once in the order reached, each edge pixel once more right after its
// neighbours were looked at; `pixels` and `edges` size the lists exactly.
// The pixel reached last, where the label search starts.
POINT Flood(const PxImage& pic, DWORD* labels, PxArea& area, POINT seed, size_t pixels,
            size_t edges, SplitWork& work) {
  const Grid g = GridOf(pic);
  const DWORD i = area.GetAreaIndex();
  PxPointList& points = area.GetAreaPtList();
  PxPointList& edgePoints = area.GetEdgePoints();
  points.reserve(pixels + edges);
  edgePoints.reserve(edges);
  PointQueue& queue = work.queue;
  queue.Clear();
  queue.Push(seed);
  points.push_back(seed);
  StoreLabel(labels, g.At(seed.x, seed.y), i);
  POINT last = seed;
  for (size_t head = 0; !queue.Empty(); ++head) {
    if (head % kEscapeStride == kEscapeStride - 1 && pic.GetEscape()) break;
    const POINT c = queue.Pop();
    int same = 0;
    for (const POINT& off : kNeighbours4) {
      const POINT n{c.x + off.x, c.y + off.y};
      if (!g.Inside(n.x, n.y)) continue;
      const size_t at = g.At(n.x, n.y);
      const DWORD label = LoadLabel(labels, at);
      if (label == i) {
        ++same;
      } else if (label == i + 1) {
        ++same;
        StoreLabel(labels, at, i);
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
    auto labelMap = std::make_unique_for_overwrite<DWORD[]>(count);
    auto squareMap = std::make_unique_for_overwrite<uint16_t[]>(count);
    DWORD* labels = labelMap.get();
    SetProgress(0);

    // The runs of every row, joined into regions band by band on every core.
    std::mutex bandsLock;
    std::vector<RunBand> bands;
    std::atomic<bool> outOfMemory{false};
    RunInRowBands(size_t(g.h), size_t(g.w), [&](size_t first, size_t last) {
      try {
        RunBand band;
        band.first = LONG(first);
        band.last = LONG(last);
        if (!ScanBand(*this, keys, squareMap.get(), band)) return;
        const std::lock_guard<std::mutex> hold(bandsLock);
        bands.push_back(std::move(band));
      } catch (const std::bad_alloc&) {
        outOfMemory = true;
      }
    });
    if (outOfMemory) throw std::bad_alloc();
    if (GetEscape()) {
      SetLastError("Cancelled");
      return false;
    }
    std::sort(bands.begin(), bands.end(),
              [](const RunBand& a, const RunBand& b) { return a.first < b.first; });

    // One list of runs, then the joins across the bands' borders.
    size_t runCount = 0;
    for (const RunBand& band : bands) runCount += band.runs.size();
    if (runCount > 0xFFFFFFFFu) throw std::bad_alloc();
    std::vector<Run> runs(runCount);
    std::vector<uint32_t> rowFirst(size_t(g.h) + 1);
    {
      uint32_t offset = 0;
      for (RunBand& band : bands) {
        for (size_t k = 0; k < band.runs.size(); ++k) {
          Run r = band.runs[k];
          r.parent += offset;
          runs[offset + k] = r;
        }
        for (LONG y = band.first; y < band.last; ++y)
          rowFirst[size_t(y)] = band.rowFirst[size_t(y - band.first)] + offset;
        offset += uint32_t(band.runs.size());
        std::vector<Run>().swap(band.runs);
      }
      rowFirst[size_t(g.h)] = offset;
    }
    for (size_t b = 1; b < bands.size(); ++b) {
      const size_t y = size_t(bands[b].first);
      UniteRows(runs.data(), rowFirst[y - 1], rowFirst[y], rowFirst[y], rowFirst[y + 1]);
      MendSquares(keys, g, bands[b].first, bands[b].last, squareMap.get());
    }
    bands.clear();
    SetProgress(5);

    // The regions in the order the column-by-column scan meets their first
    // pixels; each takes its index in that order, as if started by the scan.
    std::vector<uint32_t> regionOf(runCount);
    struct Region {
      POINT seed;
      DWORD index;
      uint32_t pixels;
      uint32_t edges;
    };
    std::vector<uint32_t> roots;
    for (uint32_t r = 0; r < runCount; ++r) {
      runs[r].parent = FindRoot(runs.data(), r);
      if (runs[r].parent == r) roots.push_back(r);
    }
    std::sort(roots.begin(), roots.end(),
              [&](uint32_t a, uint32_t b) { return RunBefore(runs[a], runs[b]); });
    std::vector<Region> regions(roots.size());
    for (size_t k = 0; k < roots.size(); ++k) {
      regionOf[roots[k]] = uint32_t(k);
      regions[k] = Region{POINT{runs[roots[k]].x0, runs[roots[k]].y}, 0, 0, 0};
    }
    for (uint32_t r = 0; r < runCount; ++r) {
      const uint32_t k = regionOf[runs[r].parent];  // parents are roots now
      regionOf[r] = k;
      regions[k].pixels += uint32_t(runs[r].x1 - runs[r].x0);
      regions[k].edges += runs[r].edges;
    }
    std::vector<std::unique_ptr<PxArea>> areas(regions.size());
    for (size_t k = 0; k < regions.size(); ++k) {
      auto area = std::make_unique<PxArea>();
      // An index whose three label values would run through 0 is skipped.
      while (area->GetAreaIndex() == 0 || area->GetAreaIndex() >= 0xFFFFFFFEu)
        area = std::make_unique<PxArea>();
      regions[k].index = area->GetAreaIndex();
      area->m_Color = src->GetPixelColor(regions[k].seed.x, regions[k].seed.y, true);
      // One pixel gives two area points; such regions are not kept.
      if (regions[k].pixels >= 2) areas[k] = std::move(area);
    }

    // Every pixel starts as its region's i + 1: "not reached yet" to the
    // region's flooding, which marks what it reaches i.
    RunInRowBands(size_t(g.h), size_t(g.w), [&](size_t first, size_t last) {
      for (size_t y = first; y < last; ++y) {
        DWORD* row = labels + y * size_t(g.w);
        for (uint32_t r = rowFirst[y]; r < rowFirst[y + 1]; ++r)
          std::fill(row + runs[r].x0, row + runs[r].x1, regions[regionOf[r]].index + 1);
      }
    });
    std::vector<Run>().swap(runs);
    std::vector<uint32_t>().swap(regionOf);
    std::vector<uint32_t>().swap(rowFirst);
    SetProgress(10);

    // Each region is flooded, searched and traced on its own pixels' labels
    // only (i, i + 1, i + 2; no other region's labels ever fall among them),
    // so regions are done on every core, each taking the next one not
    // started, with the result of the scan's order.
    std::atomic<size_t> nextArea{0}, doneAreas{0};
    std::mutex progressLock;
    // Progress runs from 10 to where the column scan left it, at its last column.
    const LONG finalProgress = LONG(10 + int64_t(g.w - 1) * 90 / g.w);
    LONG shown = 10;
    const size_t total = regions.size();
    const size_t workers = std::max(1u, std::thread::hardware_concurrency());
    RunInRowBands(workers, count / workers + 1, [&](size_t, size_t) {
      try {
        SplitWork own;
        own.squares = squareMap.get();
        for (;;) {
          const size_t k = nextArea.fetch_add(1, std::memory_order_relaxed);
          if (k >= total || GetEscape() || outOfMemory) return;
          if (areas[k]) {
            PxArea& area = *areas[k];
            const POINT last = Flood(*this, labels, area, regions[k].seed, regions[k].pixels,
                                     regions[k].edges, own);
            if (GetEscape()) return;
            FindLabel(*this, labels, area, last, own);
            if (!GetEscape()) TraceEdges(*this, labels, area, own);
          }
          const size_t done = doneAreas.fetch_add(1, std::memory_order_relaxed) + 1;
          const LONG percent = LONG(10 + done * size_t(finalProgress - 10) / total);
          if (percent > shown) {
            const std::lock_guard<std::mutex> hold(progressLock);
            if (percent > shown) {
              shown = percent;
              SetProgress(percent);
            }
          }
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
    SetProgress(finalProgress);
    size_t kept = 0;
    for (const auto& area : areas) kept += area != nullptr;
    auto list = std::make_unique<PxArea*[]>(kept);
    size_t n = 0;
    for (auto& area : areas)
      if (area) list[n++] = area.release();
    SetAreaList(list.release(), int(kept));
    return true;
  } catch (const std::bad_alloc&) {
    SetLastError("PxImage::AreaDepartment : can't allocate memory");
    return false;
  }
}
