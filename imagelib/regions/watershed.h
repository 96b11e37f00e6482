#pragma once
// PxWatershed: flooding of a relief of levels 0..255 into labelled regions, a
// watershed by immersion with a first-in-first-out queue and a wavefront
// marker. It draws no watershed lines: every pixel ends in a region, and a
// pixel reached from two basins in one wavefront takes the label of its first
// labelled neighbour in the order left, right, up (previous row), down.

#include <cstddef>
#include <cstdint>

#include "imagelib/regions/taskcontrol.h"

class PxWatershed {
 public:
  // Marks the end of a wavefront in the queue.
  static constexpr uint32_t kWaveMarker = 0xFFFFFFFFu;

  // sorted: the width * height pixel indices (x + y * width) ordered by level
  // and, within a level, in scan order; levelIndex: 257 entries, entry h the
  // position of the first pixel of level h, entry 256 = width * height.
  // Floods levels firstLevel..lastLevel (within 0..255) into labels (one per
  // pixel) and sets regionCount to the highest label; labels are
  // 1..regionCount without gaps. False when cancelled (labels unfinished) or
  // when the grid does not fit the 32-bit indices.
  static bool FloodRegions(const uint32_t* sorted, const size_t* levelIndex, int firstLevel,
                           int lastLevel, size_t width, size_t height, int32_t* labels,
                           int32_t* regionCount, const PxTaskControl& control = {});
};
