#pragma once
// Builds small bitmap files byte by byte, so that tests can show exactly the
// header, table and data layout a decoder has to cope with.

#include <cstdint>
#include <vector>

namespace testsupport {

struct BmpLayout {
  bool fileHeader = true;
  uint32_t headerSize = 40;  // 12, 40, 52, 56, 64, 108, 124, ...
  int32_t width = 2;
  int32_t height = 2;
  uint16_t planes = 1;
  uint16_t bitCount = 24;
  uint32_t compression = 0;
  uint32_t sizeImage = 0;
  int32_t xPelsPerMeter = 3780;
  int32_t yPelsPerMeter = 3780;
  uint32_t clrUsed = 0;
  // Bit-field masks written after a 40-byte header, or inside a larger one.
  std::vector<uint32_t> masks;
  // Table entries (blue, green, red[, reserved]) as raw bytes.
  std::vector<uint8_t> table;
  std::vector<uint8_t> data;
  // 0: the data follows the table; otherwise the file header's offset field.
  uint32_t offBits = 0;
  // Bytes between the table and the data (reached through offBits).
  uint32_t gap = 0;
};

class ByteWriter {
 public:
  void U8(uint8_t v) { bytes.push_back(v); }
  void U16(uint16_t v) {
    U8(uint8_t(v));
    U8(uint8_t(v >> 8));
  }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(uint8_t(v >> (8 * i)));
  }
  void Append(const std::vector<uint8_t>& v) { bytes.insert(bytes.end(), v.begin(), v.end()); }
  std::vector<uint8_t> bytes;
};

inline std::vector<uint8_t> MakeBmp(const BmpLayout& s) {
  ByteWriter info;
  if (s.headerSize == 12) {
    info.U32(12);
    info.U16(uint16_t(s.width));
    info.U16(uint16_t(s.height));
    info.U16(s.planes);
    info.U16(s.bitCount);
  } else {
    info.U32(s.headerSize);
    info.U32(uint32_t(s.width));
    info.U32(uint32_t(s.height));
    info.U16(s.planes);
    info.U16(s.bitCount);
    info.U32(s.compression);
    info.U32(s.sizeImage);
    info.U32(uint32_t(s.xPelsPerMeter));
    info.U32(uint32_t(s.yPelsPerMeter));
    info.U32(s.clrUsed);
    info.U32(0);
    size_t inside = 0;
    if (s.headerSize > 40) {
      for (uint32_t m : s.masks) {
        if (40 + 4 * (inside + 1) > s.headerSize) break;
        info.U32(m);
        ++inside;
      }
    }
    while (info.bytes.size() < s.headerSize) info.U8(0);
    if (s.headerSize == 40) {
      for (uint32_t m : s.masks) info.U32(m);
    }
  }
  info.Append(s.table);
  for (uint32_t i = 0; i < s.gap; ++i) info.U8(0xEE);

  ByteWriter file;
  if (s.fileHeader) {
    const uint32_t off = s.offBits ? s.offBits : uint32_t(14 + info.bytes.size());
    file.U16(0x4D42);
    file.U32(uint32_t(14 + info.bytes.size() + s.data.size()));
    file.U16(0);
    file.U16(0);
    file.U32(off);
  }
  file.Append(info.bytes);
  file.Append(s.data);
  return file.bytes;
}

}  // namespace testsupport
