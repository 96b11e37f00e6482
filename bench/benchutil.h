#pragma once
#include <cstddef>

namespace benchutil {
// Peak resident set size of this process so far, in bytes (VmHWM).
std::size_t PeakRssBytes();
// Current resident set size, in bytes (VmRSS).
std::size_t CurrentRssBytes();
// Starts the peak over at the current size, so that a benchmark reports its own.
void ResetPeakRss();
}  // namespace benchutil
