#pragma once
// The eight trace directions shared by region splitting, outline paths and
// mask tracing. Each one is a step clockwise (as displayed, y growing
// upwards) from the one before; the numbering is part of the traced data
// (a walk turns by adding to it), so every tracer uses this one table.

#include "platform/pxtypes.h"

#include <cstdint>

inline constexpr POINT kTraceDirections[8] = {
    {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}};

// The first direction k with from + kTraceDirections[k] == to, or -1.
constexpr int32_t TraceDirectionOf(POINT from, POINT to) {
  for (int32_t k = 0; k < 8; ++k) {
    if (from.x + kTraceDirections[k].x == to.x && from.y + kTraceDirections[k].y == to.y) {
      return k;
    }
  }
  return -1;
}

// Turning a direction by a number of steps, wrapping round the eight.
constexpr int32_t TurnTraceDirection(int32_t dir, int32_t steps) {
  return ((dir + steps) % 8 + 8) % 8;
}
