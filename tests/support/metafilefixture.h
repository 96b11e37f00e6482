#pragma once
// Builds small Windows and enhanced metafiles record by record: a picture
// whose middle half (in both directions) is a red rectangle with a thin
// black outline on an unpainted ground, and headers that tests bend.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "support/bmpfixture.h"

namespace testsupport {

struct WmfLayout {
  int16_t left = 0;
  int16_t top = 0;
  int16_t right = 1440;
  int16_t bottom = 1440;
  uint16_t inch = 1440;
  uint32_t key = 0x9AC6CDD7;
  uint16_t checksumFlip = 0;  // XORed into the right checksum
  uint16_t type = 1;          // of the standard header
  std::optional<uint32_t> sizeWords;  // of the standard header; default: the true size
  // Records after the standard header; default: the red rectangle and the end record.
  std::optional<std::vector<uint8_t>> records;
};

// One standard-metafile record: size in words, function, 16-bit parameters.
inline std::vector<uint8_t> WmfRecord(uint16_t function, std::initializer_list<int16_t> params) {
  ByteWriter w;
  w.U32(uint32_t(3 + params.size()));
  w.U16(function);
  for (int16_t p : params) w.U16(uint16_t(p));
  return w.bytes;
}

inline std::vector<uint8_t> WmfRedRectangle(const WmfLayout& s) {
  const int w = s.right - s.left;
  const int h = s.bottom - s.top;
  ByteWriter r;
  r.Append(WmfRecord(0x020B, {s.top, s.left}));                       // window origin
  r.Append(WmfRecord(0x020C, {int16_t(h), int16_t(w)}));              // window extent
  r.Append(WmfRecord(0x02FC, {0, 0x00FF, 0x0000, 0}));                // solid red brush
  r.Append(WmfRecord(0x012D, {0}));                                   // select it
  r.Append(WmfRecord(0x041B, {int16_t(s.top + 3 * h / 4), int16_t(s.left + 3 * w / 4),
                              int16_t(s.top + h / 4), int16_t(s.left + w / 4)}));  // rectangle
  r.Append(WmfRecord(0x0000, {}));                                    // end
  return r.bytes;
}

inline std::vector<uint8_t> MakeWmf(const WmfLayout& s) {
  const std::vector<uint8_t> records = s.records ? *s.records : WmfRedRectangle(s);
  ByteWriter f;
  f.U32(s.key);
  f.U16(0);
  f.U16(uint16_t(s.left));
  f.U16(uint16_t(s.top));
  f.U16(uint16_t(s.right));
  f.U16(uint16_t(s.bottom));
  f.U16(s.inch);
  f.U32(0);
  uint16_t sum = 0;
  for (size_t i = 0; i < 20; i += 2) sum ^= uint16_t(f.bytes[i] | (f.bytes[i + 1] << 8));
  f.U16(uint16_t(sum ^ s.checksumFlip));
  f.U16(s.type);
  f.U16(9);
  f.U16(0x0300);
  f.U32(s.sizeWords ? *s.sizeWords : uint32_t((18 + records.size()) / 2));
  f.U16(1);
  // The largest record, in words: readers check every record against it.
  uint32_t largest = 3;
  for (size_t at = 0; at + 4 <= records.size();) {
    const uint32_t words = uint32_t(records[at] | (records[at + 1] << 8) | (records[at + 2] << 16) |
                                    (uint32_t(records[at + 3]) << 24));
    if (words == 0) break;
    largest = std::max(largest, words);
    at += size_t(words) * 2;
  }
  f.U32(largest);
  f.U16(0);
  f.Append(records);
  return f.bytes;
}

struct EmfLayout {
  int32_t left = 0;  // bounds, device pixels, inclusive
  int32_t top = 0;
  int32_t right = 99;
  int32_t bottom = 99;
  uint32_t type = 1;
  uint32_t signature = 0x464D4520;
  std::optional<uint32_t> bytes;  // of the header; default: the true size
  // Records after the header; default: the red rectangle and the end record.
  std::optional<std::vector<uint8_t>> records;
};

inline std::vector<uint8_t> EmfRecord(uint32_t type, std::initializer_list<int32_t> params) {
  ByteWriter w;
  w.U32(type);
  w.U32(uint32_t(8 + 4 * params.size()));
  for (int32_t p : params) w.U32(uint32_t(p));
  return w.bytes;
}

inline std::vector<uint8_t> EmfRedRectangle(const EmfLayout& s) {
  const int32_t w = s.right - s.left;
  const int32_t h = s.bottom - s.top;
  ByteWriter r;
  r.Append(EmfRecord(39, {1, 0, 0x0000FF, 0}));  // solid red brush as object 1
  r.Append(EmfRecord(37, {1}));                  // select it
  r.Append(EmfRecord(43, {s.left + w / 4, s.top + h / 4, s.left + 3 * w / 4,
                          s.top + 3 * h / 4}));  // rectangle
  r.Append(EmfRecord(14, {0, 16, 20}));          // end
  return r.bytes;
}

inline std::vector<uint8_t> MakeEmf(const EmfLayout& s) {
  const std::vector<uint8_t> records = s.records ? *s.records : EmfRedRectangle(s);
  const uint32_t total = uint32_t(108 + records.size());
  ByteWriter f;
  f.U32(s.type);
  f.U32(108);
  for (int32_t v : {s.left, s.top, s.right, s.bottom}) f.U32(uint32_t(v));
  // The frame in hundredths of a millimetre, at 96 pixels per inch.
  for (int32_t v : {s.left, s.top, s.right + 1, s.bottom + 1}) f.U32(uint32_t(v * 2540 / 96));
  f.U32(s.signature);
  f.U32(0x10000);
  f.U32(s.bytes ? *s.bytes : total);
  f.U32(5);      // records, the header included
  f.U16(2);      // handles
  f.U16(0);
  f.U32(0);      // description
  f.U32(0);
  f.U32(0);      // palette entries
  f.U32(1920);   // reference device in pixels and millimetres
  f.U32(1080);
  f.U32(508);
  f.U32(286);
  f.U32(0);      // pixel format
  f.U32(0);
  f.U32(0);      // OpenGL
  f.U32(508000); // reference device in micrometres
  f.U32(285750);
  f.Append(records);
  return f.bytes;
}

}  // namespace testsupport
