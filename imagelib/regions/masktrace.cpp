// PxImage: vectorising a mask picture into the path list: the borders
// between its colour areas from the junctions where three colours meet, and
// one-pixel lines drawn in pure red.

#include "imagelib/regions/masktrace.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "imagelib/regions/colortally.h"
#include "imagelib/regions/tracedirections.h"

const POINT Loffset[4] = {{0, 0}, {0, -1}, {-1, -1}, {-1, 0}};
const POINT Uoffset[4] = {{0, 0}, {-1, 0}, {-1, 1}, {0, 1}};
const POINT Roffset[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
const POINT Doffset[4] = {{0, 0}, {1, 0}, {1, -1}, {0, -1}};

namespace {

const POINT* Quadrant(int32_t q) {
  static const POINT* const tables[4] = {Loffset, Uoffset, Roffset, Doffset};
  return tables[((q % 4) + 4) % 4];
}

size_t At(LONG x, LONG y, const PxImage& p) { return size_t(x) + size_t(y) * p.GetWidth(); }

RGBQUAD ColourAt(const PxImage& mask, LONG x, LONG y) { return mask.GetPixelColor(x, y, false); }

bool OnBorder(const PxImage& p, POINT q) {
  return q.x == 0 || q.y == 0 || q.x == LONG(p.GetWidth()) - 1 || q.y == LONG(p.GetHeight()) - 1;
}

bool SameSize(const PxImage& a, const PxImage* b) {
  return b && a.IsValid() && b->IsValid() && a.GetWidth() == b->GetWidth() &&
         a.GetHeight() == b->GetHeight();
}

// No walk on a picture of n pixels needs more moves than this.
size_t MoveLimit(const PxImage& p) { return size_t(p.GetWidth()) * p.GetHeight() * 8 + 16; }

}  // namespace

bool IsSameRGB(RGBQUAD a, RGBQUAD b) {
  return a.rgbBlue == b.rgbBlue && a.rgbGreen == b.rgbGreen && a.rgbRed == b.rgbRed;
}

int32_t CountQuadColours(LONG x, LONG y, int32_t quadrant, const PxImage& mask,
                         std::vector<RGBQUAD>& list) {
  PxColorTally tally;
  for (int i = 0; i < 4; ++i) {
    const POINT o = Quadrant(quadrant)[i];
    if (mask.IsInside(x + o.x, y + o.y)) tally.AddColor(ColourAt(mask, x + o.x, y + o.y));
  }
  const int32_t n = int32_t(tally.GetColorCount());
  for (int32_t i = 0; i < n; ++i) list.push_back(tally.GetColorAt(i));
  return n;
}

POINT FindQuadColour(LONG x, LONG y, RGBQUAD colour, const PxImage& mask, int32_t& quadrant) {
  for (int i = 0; i < 4; ++i) {
    const POINT o = Quadrant(quadrant)[i];
    if (mask.IsInside(x + o.x, y + o.y) && IsSameRGB(ColourAt(mask, x + o.x, y + o.y), colour))
      return POINT{x + o.x, y + o.y};
  }
  quadrant = -1;
  return POINT{x, y};
}

void PushPathPoint(PxPath& path, LONG x, LONG y, bool flag) { path.push_back(PathPoint{POINT{x, y}, flag}); }

POINT StepToHigherMark(LONG x, LONG y, const int32_t* weights, const PxImage& picture,
                       int32_t& direction) {
  int32_t best = weights[At(x, y, picture)];
  int found = -1;
  for (int k = 0; k < 8; ++k) {
    const LONG nx = x + kTraceDirections[k].x, ny = y + kTraceDirections[k].y;
    if (!picture.IsInside(nx, ny)) continue;
    if (weights[At(nx, ny, picture)] > best) {
      best = weights[At(nx, ny, picture)];
      found = k;
    }
  }
  if (found < 0) {
    direction = 3;
    return POINT{x, y};
  }
  direction = (found + 4) % 8;
  return POINT{x + kTraceDirections[found].x, y + kTraceDirections[found].y};
}

bool TraceColourBoundary(const PxImage& mask, int32_t* weights, int32_t* counts, LONG x, LONG y,
                         int32_t direction, PxPath& path) {
  const RGBQUAD c = ColourAt(mask, x, y);
  const POINT start{x, y};
  int32_t startDirection = direction;
  PxPath run;
  POINT current = start;
  int attempts = 0;
  size_t moves = 0;
  const size_t limit = MoveLimit(mask);

  for (;;) {
    // Next step: the first direction from here that stays on the colour.
    int tried = 0;
    POINT next{};
    for (; tried < 8; ++tried) {
      next = POINT{current.x + kTraceDirections[direction].x, current.y + kTraceDirections[direction].y};
      if (mask.IsInside(next.x, next.y) && IsSameRGB(ColourAt(mask, next.x, next.y), c)) break;
      direction = (direction + 1) % 8;
    }
    if (tried == 8 || ++moves > limit) return false;
    current = next;

    bool finished = false;
    if (OnBorder(mask, current)) {
      PushPathPoint(path, current.x, current.y, true);
      finished = true;
    } else if (weights[At(current.x, current.y, mask)] <= 1) {
      PushPathPoint(run, current.x, current.y, false);
      weights[At(current.x, current.y, mask)] = 1;
    } else {
      int32_t unusedDirection = 0, quadrant = 2;
      const POINT u = StepToHigherMark(current.x, current.y, weights, mask, unusedDirection);
      const POINT v = FindQuadColour(u.x, u.y, c, mask, quadrant);
      if (counts[At(v.x, v.y, mask)] == 0 || counts[At(u.x, u.y, mask)] == 0) {
        // Abandon this attempt and leave the start in the next direction.
        run.clear();
        current = start;
        startDirection = (startDirection + 1) % 8;
        direction = startDirection;
        if (++attempts >= 8) return false;
        continue;
      }
      if (current.x == u.x && current.y == u.y) {
        --counts[At(u.x, u.y, mask)];
        PushPathPoint(run, u.x, u.y, true);
      } else {
        PushPathPoint(run, current.x, current.y, false);
        PushPathPoint(run, u.x, u.y, true);
        --counts[At(u.x, u.y, mask)];
        --counts[At(current.x, current.y, mask)];
      }
      finished = true;
    }
    if (current.x == start.x && current.y == start.y) finished = true;
    if (finished) break;
    direction = (direction + 7) % 8;
  }
  path.insert(path.end(), run.begin(), run.end());
  return true;
}

bool TraceQuadBoundary(const PxImage& mask, int32_t* weights, LONG x, LONG y, int32_t direction,
                       PxPath& path) {
  static const POINT kCrack[4] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}};
  const POINT start{x, y};
  POINT current = start;
  const size_t limit = MoveLimit(mask);
  for (size_t moves = 0; moves < limit; ++moves) {
    int tried = 0;
    for (; tried < 4; ++tried, direction = (direction + 1) % 4) {
      const POINT n{current.x + kCrack[direction].x, current.y + kCrack[direction].y};
      if (!mask.IsInside(n.x, n.y)) continue;
      std::vector<RGBQUAD> colours;
      const int32_t count = CountQuadColours(n.x, n.y, direction, mask, colours);
      if (count <= 1) {
        if (!OnBorder(mask, n)) continue;
        PushPathPoint(path, n.x, n.y, true);
        ++weights[At(current.x, current.y, mask)];
        return true;
      }
      current = n;
      if (count == 2) {
        PushPathPoint(path, n.x, n.y, false);
        ++weights[At(n.x, n.y, mask)];
        if (current.x == start.x && current.y == start.y) return true;
        direction = (direction + 3) % 4;
        break;
      }
      PushPathPoint(path, n.x, n.y, true);
      weights[At(n.x, n.y, mask)] = count - 1;
      return true;
    }
    if (tried == 4) return true;
  }
  return false;
}

bool IsPureRed(uint32_t colour) { return (colour & 0x00FFFFFFu) == 0x00FF0000u; }

bool IsPureRedAt(LONG x, LONG y, const PxImage& mask) {
  if (!mask.IsInside(x, y)) return false;
  const RGBQUAD c = ColourAt(mask, x, y);
  return c.rgbBlue == 0 && c.rgbGreen == 0 && c.rgbRed == 255;
}

int32_t CountRedNeighbours(LONG x, LONG y, const PxImage& mask, const int32_t* visit) {
  if (visit[At(x, y, mask)] != 0) return 0;
  int32_t n = 0;
  for (const POINT& d : kTraceDirections) n += IsPureRedAt(x + d.x, y + d.y, mask) ? 1 : 0;
  return n;
}

int32_t CollectRedNeighbours(LONG x, LONG y, int32_t back, const PxImage& mask, const int32_t* visit,
                             std::deque<_NeiPtState>& list) {
  list.clear();
  int32_t unvisited = 0;
  for (int k = 0; k < 8; ++k) {
    const int32_t dir = back < 0 ? (1 + k) % 8 : (back + 2 + k) % 8;
    if (dir == back) continue;
    const LONG nx = x + kTraceDirections[dir].x, ny = y + kTraceDirections[dir].y;
    if (!IsPureRedAt(nx, ny, mask)) continue;
    const int32_t mark = visit[At(nx, ny, mask)];
    list.push_back(_NeiPtState{x, y, nx, ny, (dir + 4) % 8, mark});
    if (mark == 0) ++unvisited;
  }
  return unvisited;
}

bool IsMarked(LONG x, LONG y, const PxImage& mask, const int32_t* marks) {
  return mask.IsInside(x, y) && marks[At(x, y, mask)] != 0;
}

void SetMark(LONG x, LONG y, int32_t value, const PxImage& mask, int32_t* marks) {
  if (mask.IsInside(x, y)) marks[At(x, y, mask)] = value;
}

bool FindStateByDirection(int32_t direction, _NeiPtState& out, std::deque<_NeiPtState>& list) {
  for (size_t i = 0, n = list.size(); i < n; ++i) {
    const _NeiPtState s = list.front();
    list.pop_front();
    list.push_back(s);
    if (s.back == direction) {
      out = s;
      return true;
    }
  }
  return false;
}

void MoveUnvisitedStates(std::deque<_NeiPtState>& list, std::vector<_NeiPtState>& stack,
                         int32_t* visit, const PxImage& mask) {
  while (!list.empty()) {
    const _NeiPtState s = list.front();
    list.pop_front();
    if (visit[At(s.x, s.y, mask)] != 0) continue;
    stack.push_back(s);
    visit[At(s.x, s.y, mask)] = 2;
  }
}

void PxImage::Nei4AreaEdge(PxImage* mask) {
  m_PathList.clear();
  if (!SameSize(*this, mask)) return;
  const LONG w = LONG(GetWidth()), h = LONG(GetHeight());
  std::vector<int32_t> weights(size_t(w) * size_t(h), 0), counts(weights.size(), 0);
  const auto at = [&](LONG x, LONG y) { return size_t(x) + size_t(y) * size_t(w); };

  for (LONG y = 1; y < h - 1; ++y) {
    SetProgress(LONG(int64_t{y} * 100 / (h - 1)));
    for (LONG x = 1; x < w - 1; ++x) {
      std::vector<RGBQUAD> colours;
      const int32_t t = CountQuadColours(x, y, 2, *mask, colours);
      if (t <= 2) continue;
      for (auto c = colours.rbegin(); c != colours.rend(); ++c) {
        int32_t quadrant = 2;
        const POINT p = FindQuadColour(x, y, *c, *mask, quadrant);
        weights[at(p.x, p.y)] = 3;
        counts[at(p.x, p.y)] = 1;
      }
      weights[at(x, y)] = t + 1;
      counts[at(x, y)] = t;
    }
  }

  for (LONG y = 1; y < h - 1; ++y) {
    SetProgress(LONG(int64_t{y} * 100 / (h - 1)));
    for (LONG x = 1; x < w - 1; ++x) {
      if (weights[at(x, y)] < 3 || counts[at(x, y)] == 0) continue;
      int32_t d = 0;
      const POINT u = StepToHigherMark(x, y, weights.data(), *this, d);
      if (d == 1) d = 7;
      else if (d == 2) d = 1;
      if (counts[at(u.x, u.y)] == 0) continue;
      --counts[at(u.x, u.y)];
      PxPath path;
      PushPathPoint(path, u.x, u.y, true);
      if (u.x != x && u.y != y) {
        PushPathPoint(path, x, y, false);
        --weights[at(x, y)];
      }
      d = (d + 7) % 8;
      if (TraceColourBoundary(*mask, weights.data(), counts.data(), x, y, d, path))
        m_PathList.push_back(std::move(path));
    }
  }
}

bool PxImage::DepartPath(PxImage* mask) {
  m_PathList.clear();
  if (!SameSize(*this, mask)) return true;
  mask->filterPathMask();
  const LONG w = LONG(GetWidth()), h = LONG(GetHeight());
  std::vector<int32_t> visit(size_t(w) * size_t(h), 0);
  int32_t* marks = visit.data();
  std::deque<_NeiPtState> list;
  std::vector<_NeiPtState> branches;

  for (LONG y = 0; y < h; ++y) {
    for (LONG x = 0; x < w; ++x) {
      if (marks[At(x, y, *mask)] != 0) continue;
      if (!IsPureRedAt(x, y, *mask)) {
        marks[At(x, y, *mask)] = 1;
        continue;
      }
      if (CountRedNeighbours(x, y, *mask, marks) == 0) continue;
      marks[At(x, y, *mask)] = 1;
      CollectRedNeighbours(x, y, -1, *mask, marks, list);
      MoveUnvisitedStates(list, branches, marks, *mask);

      while (!branches.empty()) {
        const _NeiPtState s = branches.back();
        branches.pop_back();
        if (marks[At(s.x, s.y, *mask)] == 1) continue;  // reached by another run meanwhile
        PxPath path;
        PushPathPoint(path, s.fromX, s.fromY, true);
        POINT current{s.x, s.y};
        int32_t back = s.back;
        for (;;) {
          const int32_t free = CollectRedNeighbours(current.x, current.y, back, *mask, marks, list);
          marks[At(current.x, current.y, *mask)] = 1;
          if (free == 1 && list.size() == 1) {
            PushPathPoint(path, current.x, current.y, false);
            current = POINT{list.front().x, list.front().y};
            back = list.front().back;
            continue;
          }
          // The run ends here (a dead end) or just past here (a branching).
          PushPathPoint(path, current.x, current.y, list.size() <= 1);
          if (list.size() > 1) {
            // A branching: the run ends on the candidate that goes straight
            // on, else the first; the unvisited ones start later runs.
            _NeiPtState end = list.front();
            FindStateByDirection(back, end, list);
            PushPathPoint(path, end.x, end.y, true);
            MoveUnvisitedStates(list, branches, marks, *mask);
          }
          break;
        }
        if (path.size() > 1) m_PathList.push_back(std::move(path));
      }
    }
  }
  return true;
}

void PxImage::filterPathMask() {
  if (!m_Dib) return;
  const LONG w = m_Header.biWidth, h = m_Header.biHeight;
  const auto red = [&](LONG x, LONG y) {
    const RGBQUAD c = GetPixelColorStrict(x, y, false);
    uint32_t v;
    std::memcpy(&v, &c, sizeof v);
    return IsPureRed(v);
  };
  for (LONG y = 1; y <= h - 3; ++y)
    for (LONG x = 1; x <= w - 2; ++x)
      if (red(x, y) && red(x + 1, y + 1) && red(x, y + 1)) SetPixelColorStrict(x, y + 1, RGBQUAD{0, 0, 0, 0});
}

bool PxImage::GetNearestEdgePt(const UINT* labels, UINT v, LONG& x, LONG& y) const {
  static const POINT kOffsets[4] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}};
  if (!labels) return false;
  for (const POINT& o : kOffsets) {
    const LONG nx = x + o.x, ny = y + o.y;
    if (!IsInside(nx, ny)) continue;
    const UINT label = labels[size_t(nx) + size_t(ny) * GetWidth()];
    if (label != 0 && label != v) {
      x = nx;
      y = ny;
      return true;
    }
  }
  return false;
}
