#pragma once
// PxWatershed: flooding of a relief of levels 0..255 into labelled regions, a
// watershed by immersion, each level grown from the basins below it one
// breadth-first wavefront at a time. It draws no watershed lines: every pixel
// ends in a region, and a pixel reached from two basins in one wavefront takes
// the label of its first neighbour labelled in an earlier wavefront, in the
// order left, right, up (previous row), down.

#include <cstddef>
#include <cstdint>

#include "imagelib/regions/taskcontrol.h"
#include "platform/pxtypes.h"

class PxWatershed {
 public:
  // sorted: the width * height pixel indices (x + y * width) ordered by level
  // and, within a level, in scan order; levelIndex: 257 entries, entry h the
  // position of the first pixel of level h, entry 256 = width * height.
  // Floods levels firstLevel..lastLevel (within 0..255) into labels (one per
  // pixel; pixels of other levels get -2) and sets regionCount to the highest
  // label; labels are 1..regionCount without gaps. False when cancelled
  // (labels unfinished), when the grid does not fit the 32-bit indices or
  // when the list does not name every pixel of the grid once.
  static bool FloodRegions(const uint32_t* sorted, const size_t* levelIndex, int firstLevel,
                           int lastLevel, size_t width, size_t height, int32_t* labels,
                           int32_t* regionCount, const PxTaskControl& control = {});

  // The same for a caller that has the level of every pixel (row-major), as
  // the list was sorted from it.
  static bool FloodLevels(const BYTE* levels, const uint32_t* sorted, const size_t* levelIndex,
                          int firstLevel, int lastLevel, size_t width, size_t height,
                          int32_t* labels, int32_t* regionCount,
                          const PxTaskControl& control = {});
};
