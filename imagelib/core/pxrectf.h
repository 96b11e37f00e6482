#pragma once
// Float point and rectangle of the sampling code (positions between pixels,
// areas covered by a scaled-down destination pixel).

#include <algorithm>
#include <cmath>

struct PxPointF {
  float x = 0.0f;
  float y = 0.0f;

  PxPointF() = default;
  PxPointF(float px, float py) : x(px), y(py) {}

  float Distance(const PxPointF& p) const { return Distance(p.x, p.y); }
  float Distance(float px, float py) const {
    const double dx = static_cast<double>(px) - x;
    const double dy = static_cast<double>(py) - y;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
  }
};

// Low corner first: (left, bottom) has the smaller coordinates.
struct PxRectF {
  float left = 0.0f;
  float bottom = 0.0f;
  float right = 0.0f;
  float top = 0.0f;

  PxRectF() = default;
  PxRectF(float lowX, float lowY, float highX, float highY)
      : left(lowX), bottom(lowY), right(highX), top(highY) {}

  float Width() const { return right - left; }
  float Height() const { return top - bottom; }
  float Area() const {
    return static_cast<float>(static_cast<double>(right - left) * static_cast<double>(top - bottom));
  }
  PxPointF Center() const {
    return PxPointF(static_cast<float>((static_cast<double>(left) + right) / 2),
                    static_cast<float>((static_cast<double>(bottom) + top) / 2));
  }
  // The common part; the all-zero rectangle when the two do not meet.
  // Touching rectangles give a valid rectangle of zero width or height.
  PxRectF Intersect(const PxRectF& o) const {
    PxRectF r(std::max(left, o.left), std::max(bottom, o.bottom), std::min(right, o.right),
              std::min(top, o.top));
    if (r.right < r.left || r.top < r.bottom) return PxRectF();
    return r;
  }
};
