#pragma once
// FNV-1a checksums of results that must stay byte for byte the same.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/pxtypes.h"

namespace testsupport {

class Checksum {
 public:
  void Bytes(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) m_Hash = (m_Hash ^ p[i]) * 0x100000001b3ull;
  }
  void Int(int64_t v) { Bytes(&v, sizeof v); }
  void Points(const std::vector<POINT>& points) {
    Int(int64_t(points.size()));
    for (const POINT& p : points) Int(p.x), Int(p.y);
  }
  uint64_t Value() const { return m_Hash; }

 private:
  uint64_t m_Hash = 0xcbf29ce484222325ull;
};

}  // namespace testsupport
