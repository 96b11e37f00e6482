#pragma once
// The netpbm programs as independent readers and writers of the small
// formats: pictures go in and out as PNM, which is simple enough to read and
// write here without any of the codecs under test.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "imagelib/core/pximage.h"
#include "support/runcommand.h"
#include "support/scratchdir.h"

namespace netpbm {

// A PNM picture: 1 sample per pixel (PBM: 0 = white, 1 = black; PGM) or 3
// (PPM, red, green, blue), first row at the top, samples up to 255.
struct Pnm {
  uint32_t width = 0;
  uint32_t height = 0;
  int channels = 0;
  bool bitmap = false;
  std::vector<uint8_t> samples;
  const uint8_t* At(uint32_t x, uint32_t y) const {
    return samples.data() + size_t(channels) * (size_t(y) * width + x);
  }
};

inline bool ReadPnm(const std::vector<uint8_t>& b, Pnm& out) {
  size_t pos = 2;
  auto number = [&](uint32_t& v) {
    for (;;) {
      while (pos < b.size() && std::isspace(b[pos])) ++pos;
      if (pos < b.size() && b[pos] == '#') {
        while (pos < b.size() && b[pos] != '\n') ++pos;
        continue;
      }
      break;
    }
    if (pos >= b.size() || !std::isdigit(b[pos])) return false;
    v = 0;
    while (pos < b.size() && std::isdigit(b[pos])) v = v * 10 + (b[pos++] - '0');
    return true;
  };
  if (b.size() < 3 || b[0] != 'P') return false;
  const char kind = char(b[1]);
  uint32_t maxval = 1;
  if (!number(out.width) || !number(out.height)) return false;
  if (kind != '4' && (!number(maxval) || maxval > 255)) return false;
  ++pos;  // the single white space before the raster
  out.bitmap = kind == '4';
  out.channels = kind == '6' ? 3 : 1;
  const size_t n = size_t(out.width) * out.height * out.channels;
  out.samples.assign(n, 0);
  if (kind == '4') {
    const size_t rowBytes = (out.width + 7) / 8;
    if (pos + rowBytes * out.height > b.size()) return false;
    for (uint32_t y = 0; y < out.height; ++y)
      for (uint32_t x = 0; x < out.width; ++x)
        out.samples[size_t(y) * out.width + x] = (b[pos + y * rowBytes + x / 8] >> (7 - x % 8)) & 1;
    return true;
  }
  if ((kind != '5' && kind != '6') || pos + n > b.size()) return false;
  std::copy(b.begin() + long(pos), b.begin() + long(pos + n), out.samples.begin());
  return true;
}

// A PPM (P6) of the picture's colours, first row at the top.
inline std::vector<uint8_t> WritePpm(const PxImage& img) {
  const std::string head =
      "P6\n" + std::to_string(img.GetWidth()) + " " + std::to_string(img.GetHeight()) + "\n255\n";
  std::vector<uint8_t> out(head.begin(), head.end());
  for (LONG y = LONG(img.GetHeight()) - 1; y >= 0; --y)
    for (LONG x = 0; x < LONG(img.GetWidth()); ++x) {
      const RGBQUAD c = img.GetPixelColor(x, y, false);
      out.insert(out.end(), {c.rgbRed, c.rgbGreen, c.rgbBlue});
    }
  return out;
}

// Runs `command` with the file "in" written from `input` in a scratch folder
// and returns the bytes it leaves in "out" (empty when it failed).
inline std::vector<uint8_t> Convert(const std::vector<uint8_t>& input, const std::string& command) {
  testsupport::ScratchDir dir;
  testsupport::WriteFileBytes(dir.File("in"), input);
  const std::string line =
      "cd '" + dir.Path().string() + "' && (" + command + ") 2>/dev/null; echo $?";
  const std::string status = testsupport::RunCommand(line);
  if (status != "0\n") return {};
  return testsupport::ReadFileBytes(dir.File("out"));
}

// True when the tool runs at all on this machine.
inline bool HaveTool(const std::string& name) {
  return testsupport::RunCommand("command -v " + name + " >/dev/null && echo yes") == "yes\n";
}

}  // namespace netpbm

#define REQUIRE_TOOL(name) \
  if (!netpbm::HaveTool(name)) GTEST_SKIP() << "tool missing: " << (name)
