#pragma once
#include <cstddef>
#include <memory>
#include <string>

#include "imagelib/core/pximage.h"
#include "platform/pxtypes.h"

namespace benchutil {
// Peak resident set size of this process so far, in bytes (VmHWM).
std::size_t PeakRssBytes();
// Current resident set size, in bytes (VmRSS).
std::size_t CurrentRssBytes();

// A real photograph: the first of skimage's astronaut, coffee and chelsea
// found in the fetched test data ($CHROMELA_TESTDATA, else the build's
// testdata folder), decoded with the picture library's codecs and resampled
// (bilinear) to a 24-bit width x height picture, 12 megapixels by default.
// Null when no photo is there or it cannot be read.
std::unique_ptr<PxImage> LoadBenchPhoto(LONG width = 4240, LONG height = 2832);

// LoadBenchPhoto at width x height, or without the test data a 24-bit
// synthetic pattern of that size, so that the benchmark still runs.
PxImage PhotoOrPattern(DWORD w, DWORD h);

// Path of a file in the fetched test data ($CHROMELA_TESTDATA, else the
// build's testdata folder), relative to that folder; empty when it is not there.
std::string TestDataFile(const char* relative);

// Starts the peak over at the current size, so that a benchmark reports its own.
void ResetPeakRss();
}  // namespace benchutil
