#pragma once
// Small byte helpers that sit beside the colour cut in the library's
// interface. The cut itself is a set of PxImage members.

#include <cstdint>
#include <vector>

#include "platform/pxtypes.h"

// Sum of `length` bytes; the largest and smallest byte go to the pointers
// that are not null (0 and 255 when there are no bytes).
int64_t GetByteStatistics(const BYTE* data, int length, BYTE* maximum, BYTE* minimum);

// Sum of `length` bytes divided by `divisor` (integer division); 0 when the
// divisor is 0. `reserved` is not used.
int GetByteMean(const BYTE* data, int length, int reserved, int divisor);

// With ascending levels, finds the pair previous <= value < level (previous
// starting at 0); when none holds, both ends are the last level (0 for no
// levels). A value of 0 gives 0 and 0.
void FindLevelBracket(std::vector<BYTE> levels, BYTE value, BYTE* low, BYTE* high);
