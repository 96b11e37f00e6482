// Scan-line coverage of polygons and pen lines (rules in rasterise.h).
// Polygon edges and one-pixel lines are computed exactly in integers; wide
// lines in double precision with values a hair from a whole number taken as
// that number, so that axis-parallel pens land exactly.

#include "imagelib/regions/rasterise.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace {

using Wide = __int128;

// Smallest integer >= num / den, den > 0.
int64_t CeilDiv(Wide num, Wide den) {
  Wide q = num / den;
  if (num % den > 0) ++q;
  return static_cast<int64_t>(q);
}

// Largest integer <= num / den, den > 0.
int64_t FloorDiv(Wide num, Wide den) {
  Wide q = num / den;
  if (num % den < 0) --q;
  return static_cast<int64_t>(q);
}

double Snap(double v) {
  const double r = std::nearbyint(v);
  return std::fabs(v - r) <= 1e-9 * std::max(1.0, std::fabs(r)) ? r : v;
}

// First pixel at or after a boundary at v (left or top edge).
int64_t FirstAt(double v) {
  const double c = std::ceil(Snap(v));
  constexpr double kLimit = 4.0e18;
  return static_cast<int64_t>(std::clamp(c, -kLimit, kLimit));
}

struct Edge {
  int64_t top, bottom;  // rows top <= y < bottom
  int64_t x0, y0;       // the end with the smaller y
  int64_t dx, dy;       // dy > 0
};

}  // namespace

PxRasterMask::PxRasterMask(const RasterWindow& window) : m_Window(window) {
  if (window.right <= window.left || window.bottom <= window.top) {
    m_Window = RasterWindow{0, 0, 0, 0};
    return;
  }
  const uint64_t w = uint64_t(window.right - window.left);
  const uint64_t h = uint64_t(window.bottom - window.top);
  // A window too large to hold stays empty: nothing is covered.
  if (w > (uint64_t{1} << 31) || h > (uint64_t{1} << 31) || w * h > (uint64_t{1} << 32)) {
    m_Window = RasterWindow{0, 0, 0, 0};
    return;
  }
  try {
    m_Bytes.assign(size_t(w * h), 0);
  } catch (const std::bad_alloc&) {
    m_Window = RasterWindow{0, 0, 0, 0};
    return;
  }
  m_Width = int64_t(w);
  m_Height = int64_t(h);
}

BYTE PxRasterMask::Get(int64_t x, int64_t y) const {
  if (x < m_Window.left || x >= m_Window.right || y < m_Window.top || y >= m_Window.bottom)
    return 0;
  return m_Bytes[size_t((y - m_Window.top) * m_Width + (x - m_Window.left))];
}

void PxRasterMask::SetSpan(int64_t y, int64_t x0, int64_t x1, BYTE value) {
  if (y < m_Window.top || y >= m_Window.bottom) return;
  x0 = std::max(x0, m_Window.left);
  x1 = std::min(x1, m_Window.right);
  if (x0 >= x1) return;
  BYTE* row = m_Bytes.data() + size_t((y - m_Window.top) * m_Width);
  std::fill(row + (x0 - m_Window.left), row + (x1 - m_Window.left), value);
}

void PxRasterMask::SetPixel(int64_t x, int64_t y, BYTE value) {
  if (x < m_Window.left || x >= m_Window.right || y < m_Window.top || y >= m_Window.bottom) return;
  m_Bytes[size_t((y - m_Window.top) * m_Width + (x - m_Window.left))] = value;
}

std::vector<std::span<const RasterPoint>> PxRasterMask::Rings(std::span<const RasterPoint> points,
                                                              std::span<const int64_t> counts) {
  std::vector<std::span<const RasterPoint>> rings;
  size_t at = 0;
  for (int64_t n : counts) {
    if (n <= 0) continue;
    if (at >= points.size()) break;
    const size_t take = std::min(size_t(n), points.size() - at);
    rings.push_back(points.subspan(at, take));
    at += take;
  }
  return rings;
}

void PxRasterMask::FillPolygon(std::span<const RasterPoint> points, BYTE value) {
  const int64_t count = int64_t(points.size());
  FillPolygons(points, std::span<const int64_t>(&count, 1), value);
}

void PxRasterMask::OutlinePolygon(std::span<const RasterPoint> points, BYTE value) {
  const int64_t count = int64_t(points.size());
  OutlinePolygons(points, std::span<const int64_t>(&count, 1), value);
}

void PxRasterMask::FillPolygons(std::span<const RasterPoint> points,
                                std::span<const int64_t> counts, BYTE value) {
  if (m_Bytes.empty()) return;
  // Horizontal edges cross no sample row; the others own the rows from their
  // upper end to just above their lower end.
  std::vector<Edge> edges;
  for (std::span<const RasterPoint> ring : Rings(points, counts)) {
    for (size_t i = 0; i < ring.size(); ++i) {
      RasterPoint p = ring[i];
      RasterPoint q = ring[(i + 1) % ring.size()];
      if (p.y == q.y) continue;
      if (p.y > q.y) std::swap(p, q);
      if (q.y <= m_Window.top || p.y >= m_Window.bottom) continue;
      edges.push_back(Edge{p.y, q.y, p.x, p.y, q.x - p.x, q.y - p.y});
    }
  }
  if (edges.empty()) return;
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.top < b.top; });

  int64_t y = std::max(m_Window.top, edges.front().top);
  size_t next = 0;
  std::vector<const Edge*> active;
  std::vector<int64_t> crossings;
  for (; y < m_Window.bottom; ++y) {
    while (next < edges.size() && edges[next].top <= y) active.push_back(&edges[next++]);
    std::erase_if(active, [y](const Edge* e) { return e->bottom <= y; });
    if (active.empty()) {
      if (next == edges.size()) break;
      continue;
    }
    // Each crossing as the first pixel at or right of it: a span then runs
    // from one such pixel to just before the next.
    crossings.clear();
    for (const Edge* e : active)
      crossings.push_back(e->x0 + CeilDiv(Wide(y - e->y0) * e->dx, e->dy));
    std::sort(crossings.begin(), crossings.end());
    for (size_t i = 0; i + 1 < crossings.size(); i += 2)
      SetSpan(y, crossings[i], crossings[i + 1], value);
  }
}

void PxRasterMask::OutlinePolygons(std::span<const RasterPoint> points,
                                   std::span<const int64_t> counts, BYTE value) {
  if (m_Bytes.empty()) return;
  for (std::span<const RasterPoint> ring : Rings(points, counts))
    for (size_t i = 0; i < ring.size(); ++i) Line(ring[i], ring[(i + 1) % ring.size()], value);
}

void PxRasterMask::Line(RasterPoint a, RasterPoint b, BYTE value) {
  if (m_Bytes.empty()) return;
  const int64_t dx = b.x - a.x;
  const int64_t dy = b.y - a.y;
  if (dx == 0 && dy == 0) return;
  const bool xMajor = (dx < 0 ? -Wide(dx) : Wide(dx)) >= (dy < 0 ? -Wide(dy) : Wide(dy));
  // Along the leading axis u the line runs from u0 towards u1 (excluded);
  // the other coordinate is v0 + (u - u0) * dv / du, rounded half up.
  const int64_t u0 = xMajor ? a.x : a.y;
  const int64_t v0 = xMajor ? a.y : a.x;
  const int64_t du = xMajor ? dx : dy;
  const int64_t dv = xMajor ? dy : dx;
  const int64_t lo = xMajor ? m_Window.left : m_Window.top;
  const int64_t hi = xMajor ? m_Window.right : m_Window.bottom;
  int64_t first, last;  // u range, last exclusive
  if (du > 0) {
    first = std::max(u0, lo);
    last = std::min(u0 + du, hi);
  } else {
    first = std::max(u0 + du + 1, lo);
    last = std::min(u0 + 1, hi);
  }
  const Wide den = du < 0 ? -Wide(du) : Wide(du);
  const Wide sign = du < 0 ? -1 : 1;
  for (int64_t u = first; u < last; ++u) {
    const Wide num = (Wide(v0) * du + Wide(u - u0) * dv) * sign;
    const int64_t v = FloorDiv(2 * num + den, 2 * den);
    if (xMajor)
      SetPixel(u, v, value);
    else
      SetPixel(v, u, value);
  }
}

void PxRasterMask::WideLine(RasterPoint a, RasterPoint b, int64_t width, EndCap cap, BYTE value) {
  if (m_Bytes.empty() || width <= 0) return;
  const double r = static_cast<double>(width) / 2;
  const double ax = static_cast<double>(a.x), ay = static_cast<double>(a.y);
  const double bx = static_cast<double>(b.x), by = static_cast<double>(b.y);
  const bool dot = a.x == b.x && a.y == b.y;
  if (dot && cap == CapFlat) return;

  // The body: the rectangle around the segment, corners in order.
  double corner[4][2] = {};
  if (!dot) {
    const double dx = bx - ax, dy = by - ay;
    const double len = std::sqrt(dx * dx + dy * dy);
    const double nx = -dy / len * r, ny = dx / len * r;
    const double c[4][2] = {
        {ax + nx, ay + ny}, {bx + nx, by + ny}, {bx - nx, by - ny}, {ax - nx, ay - ny}};
    std::copy(&c[0][0], &c[0][0] + 8, &corner[0][0]);
  }
  double top, bottom;
  if (cap == CapRound) {
    top = std::min(ay, by) - r;
    bottom = std::max(ay, by) + r;
  } else {
    top = std::min({corner[0][1], corner[1][1], corner[2][1], corner[3][1]});
    bottom = std::max({corner[0][1], corner[1][1], corner[2][1], corner[3][1]});
  }
  const int64_t firstRow = std::max(FirstAt(top), m_Window.top);
  const int64_t lastRow = std::min(FirstAt(bottom), m_Window.bottom);
  for (int64_t y = firstRow; y < lastRow; ++y) {
    const double fy = static_cast<double>(y);
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    auto take = [&](double x) {
      lo = std::min(lo, x);
      hi = std::max(hi, x);
    };
    if (cap == CapRound) {
      for (const double* centre : {&ax, &bx}) {
        const double cx = *centre, cy = centre == &ax ? ay : by;
        const double d = fy - cy;
        const double h2 = r * r - d * d;
        if (h2 < 0) continue;
        const double h = std::sqrt(h2);
        take(cx - h);
        take(cx + h);
      }
    }
    if (!dot) {
      for (int i = 0; i < 4; ++i) {
        const double* p = corner[i];
        const double* q = corner[(i + 1) % 4];
        const double py = Snap(p[1]), qy = Snap(q[1]);
        if (py == qy) {
          if (py == fy) {
            take(p[0]);
            take(q[0]);
          }
          continue;
        }
        if (fy < std::min(py, qy) || fy > std::max(py, qy)) continue;
        take(p[0] + (fy - p[1]) * (q[0] - p[0]) / (q[1] - p[1]));
      }
    }
    if (lo <= hi) SetSpan(y, FirstAt(lo), FirstAt(hi), value);
  }
}
