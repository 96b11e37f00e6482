// PxArea: the record of one region.

#include "imagelib/regions/pxarea.h"

#include <cmath>
#include <unordered_set>

std::atomic<uint32_t> PxArea::AreaCount{3};

namespace {

bool SamePoint(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

uint64_t PointKey(POINT p) { return (uint64_t(uint32_t(p.x)) << 32) | uint32_t(p.y); }

}  // namespace

PxArea::PxArea() : m_Index(AreaCount.fetch_add(3, std::memory_order_relaxed)) {}

PxArea::PxArea(const PxArea& other) = default;

PxArea& PxArea::operator=(const PxArea& other) = default;

PxArea::~PxArea() {
  m_AreaPoints.clear();
  ClearEdgesData();
}

void PxArea::SetCenter(POINT p, int32_t r) {
  if ((p.x < 0 || p.y < 0) && !m_AreaPoints.empty()) {
    m_Center = m_AreaPoints.front();
    m_Radius = 1;
    return;
  }
  m_Center = p;
  m_Radius = static_cast<DWORD>(r);
}

void PxArea::GetCenter(POINT& p, DWORD& r) const {
  p = m_Center;
  r = m_Radius;
}

void PxArea::AddNewEdge(std::vector<POINT>& stack) {
  PxEdgeChain chain(stack.rbegin(), stack.rend());
  stack.clear();
  m_EdgeList.push_back(std::move(chain));
}

void PxArea::GetRect(RECT& rect, bool recompute) {
  if (recompute) UpdateRect();
  rect = m_Rect;
}

void PxArea::UpdateRect() {
  m_Rect = RECT{0, 0, 0, 0};
  if (m_AreaPoints.empty()) return;
  LONG minX = 999999999, minY = 999999999, maxX = -1, maxY = -1;
  for (const POINT& p : m_AreaPoints) {
    if (p.x < minX) minX = p.x;
    if (p.y < minY) minY = p.y;
    if (p.x > maxX) maxX = p.x;
    if (p.y > maxY) maxY = p.y;
  }
  m_Rect = RECT{minX, minY, maxX, maxY};
}

void PxArea::ClearEdgesData() {
  // Swapping with empty lists gives the memory back, not only the elements.
  PxEdgeList().swap(m_EdgeList);
  PxPointList().swap(m_EdgePoints);
}

void PxArea::CloneQueen(const PxPointList& source, PxPointList& destination) {
  if (&source != &destination) destination = source;
}

bool PxArea::IsPtInQueen(const PxPointList& queue, POINT p) {
  for (const POINT& q : queue)
    if (SamePoint(q, p)) return true;
  return false;
}

bool PxArea::IsPtEdgePoint(const PxPointList& queue, POINT p) {
  const POINT neighbours[4] = {{p.x - 1, p.y}, {p.x, p.y - 1}, {p.x + 1, p.y}, {p.x, p.y + 1}};
  int count = 0;
  for (const POINT& q : queue) {
    for (const POINT& n : neighbours) {
      if (SamePoint(q, n)) {
        if (++count >= 4) return true;
        break;
      }
    }
  }
  return false;
}

float PxArea::Get2PtDistance(POINT a, POINT b) {
  const double dx = double(a.x) - b.x;
  const double dy = double(a.y) - b.y;
  return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

void PxArea::UpdateEdgeData2() {
  ClearEdgesData();
  for (const POINT& p : m_AreaPoints)
    if (IsPtEdgePoint(m_AreaPoints, p)) m_EdgePoints.push_back(p);
}

void PxArea::UpdateAreaData() { UpdateEdgeData2(); }

void PxArea::UpdateEdgeData() {
  ClearEdgesData();
  PxPointList candidates;
  for (const POINT& p : m_AreaPoints)
    if (IsPtEdgePoint(m_AreaPoints, p)) candidates.push_back(p);
  std::vector<bool> taken(candidates.size(), false);

  // A chain grows by its nearest untaken point while that point touches the
  // chain's end (8-neighbourhood); a repeat of the end point is used up
  // without being added; anything farther starts the next chain.
  for (size_t start = 0; start < candidates.size(); ++start) {
    if (taken[start]) continue;
    taken[start] = true;
    PxEdgeChain chain{candidates[start]};
    for (;;) {
      float best = 1.0e9f;
      size_t bestIndex = candidates.size();
      for (size_t i = 0; i < candidates.size(); ++i) {
        if (taken[i]) continue;
        const float d = Get2PtDistance(chain.back(), candidates[i]);
        if (d < best) {
          best = d;
          bestIndex = i;
        }
      }
      if (bestIndex == candidates.size() || best > 1.5f) break;
      taken[bestIndex] = true;
      if (best > 0.0f) chain.push_back(candidates[bestIndex]);
    }
    m_EdgeList.push_back(std::move(chain));
  }
}

void PxArea::UpdateCenterData() {
  m_Center = POINT{0, 0};
  m_Radius = 0;
  std::unordered_set<uint64_t> inside;
  inside.reserve(m_AreaPoints.size());
  for (const POINT& p : m_AreaPoints) inside.insert(PointKey(p));

  constexpr double kPi = 3.1415926;
  double cosA[8], sinA[8];
  for (int k = 0; k < 8; ++k) {
    cosA[k] = std::cos(k * kPi / 4);
    sinA[k] = std::sin(k * kPi / 4);
  }
  for (const POINT& p : m_AreaPoints) {
    DWORD r = 1;
    for (;; ++r) {
      bool all = true;
      for (int k = 0; k < 8 && all; ++k) {
        const POINT q{static_cast<LONG>(cosA[k] * r + p.x), static_cast<LONG>(sinA[k] * r + p.y)};
        all = inside.count(PointKey(q)) != 0;
      }
      if (!all) break;
    }
    if (r > m_Radius) {
      m_Center = p;
      m_Radius = r;
    }
  }
}
