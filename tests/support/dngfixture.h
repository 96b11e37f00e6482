#pragma once
// A small camera raw file for the tests: a DNG with an RGGB mosaic of 12-bit
// samples, written by libtiff. Header-only, for any test executable that
// links libtiff through the picture library.

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/scratchdir.h"

namespace testsupport {

struct DngSpec {
  uint32_t width = 32;
  uint32_t height = 24;
  uint16_t orientation = ORIENTATION_TOPLEFT;
  // Sensor value at (x, y), y counted from the top; 0..4095.
  std::function<uint16_t(uint32_t, uint32_t)> value = [](uint32_t, uint32_t) -> uint16_t { return 1000; };
  // Pixel data written: all rows, or only this many bytes (a header that
  // promises more than the file holds).
  size_t dataBytes = SIZE_MAX;
};

inline std::vector<uint8_t> WriteDng(const DngSpec& spec) {
  ScratchDir dir;
  const std::string path = dir.File("shot.dng");
  TIFF* t = TIFFOpen(path.c_str(), "w");
  if (!t) return {};
  TIFFSetField(t, TIFFTAG_SUBFILETYPE, 0);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, spec.width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, spec.height);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_CFA);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_ORIENTATION, spec.orientation);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, spec.height);
  TIFFSetField(t, TIFFTAG_MAKE, "Chromela");
  TIFFSetField(t, TIFFTAG_MODEL, "Bench Camera");
  const uint16_t patternDim[2] = {2, 2};
  TIFFSetField(t, TIFFTAG_CFAREPEATPATTERNDIM, patternDim);
  const uint8_t pattern[4] = {0, 1, 1, 2};  // red, green / green, blue
  TIFFSetField(t, TIFFTAG_CFAPATTERN, 4, pattern);
  const uint8_t version[4] = {1, 4, 0, 0};
  TIFFSetField(t, TIFFTAG_DNGVERSION, version);
  TIFFSetField(t, TIFFTAG_UNIQUECAMERAMODEL, "Chromela Bench Camera");
  const uint32_t white = 4095;
  TIFFSetField(t, TIFFTAG_WHITELEVEL, 1, &white);
  const float matrix[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
  TIFFSetField(t, TIFFTAG_COLORMATRIX1, 9, matrix);
  const float neutral[3] = {1.0f, 1.0f, 1.0f};
  TIFFSetField(t, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);

  // Only the samples that are written are made: a large promised size costs nothing.
  const size_t count = std::min(size_t(spec.width) * spec.height, spec.dataBytes / 2 + 1);
  std::vector<uint16_t> samples(count);
  for (size_t i = 0; i < count; ++i) samples[i] = spec.value(uint32_t(i % spec.width), uint32_t(i / spec.width));
  TIFFWriteRawStrip(t, 0, samples.data(), tmsize_t(std::min(count * 2, spec.dataBytes)));
  TIFFClose(t);
  return ReadFileBytes(path);
}

}  // namespace testsupport
