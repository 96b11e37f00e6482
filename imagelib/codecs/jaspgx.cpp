// PGX: one component of 1 to 16 bits, signed or unsigned, big-endian ("ML")
// or little-endian ("LM"), behind a one-line text header.

#include <cstdio>
#include <vector>

#include "imagelib/codecs/jascomponents.h"
#include "imagelib/core/pxfile.h"

namespace jas {
namespace {

bool IsBlank(int c) { return c == ' ' || c == '\t'; }
bool IsSpace(int c) { return IsBlank(c) || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

class PgxReader : public Reader {
 public:
  explicit PgxReader(PxFile* file) : m_Src(file) {}

  bool ReadHeader(Image& image) override {
    if (m_Src.Get() != 'P' || m_Src.Get() != 'G') return false;
    if (!SkipBlanks(true)) return false;
    const int a = m_Src.Get();
    const int b = m_Src.Get();
    if (a == 'M' && b == 'L') {
      m_BigEndian = true;
    } else if (a == 'L' && b == 'M') {
      m_BigEndian = false;
    } else {
      return false;
    }
    SkipBlanks(false);
    if (m_Src.Peek() == '+' || m_Src.Peek() == '-') {
      m_Signed = m_Src.Get() == '-';
      SkipBlanks(false);
    }
    uint32_t depth, width, height;
    if (!Number(depth) || !SkipBlanks(true) || !Number(width) || !SkipBlanks(true) || !Number(height)) return false;
    if (depth < 1 || depth > 16 || width == 0 || height == 0) return false;
    // The line ends with one whitespace byte (a newline, or a carriage return and a newline).
    SkipBlanks(false);
    const int end = m_Src.Get();
    if (!IsSpace(end)) return false;
    if (end == '\r' && m_Src.Peek() == '\n') m_Src.Get();

    m_Bytes = depth > 8 ? 2 : 1;
    image.space = ColourSpace::Grey;
    image.comps.assign(1, Component{});
    Component& c = image.comps[0];
    c.width = width;
    c.height = height;
    c.precision = int(depth);
    c.sgnd = m_Signed;
    return true;
  }

  bool ReadSamples(Image& image) override {
    Component& c = image.comps[0];
    if (MulSat(c.Count(), m_Bytes) > m_Src.Left()) return false;
    c.samples.resize(size_t(c.Count()));
    std::vector<BYTE> row(size_t(c.width) * m_Bytes);
    int32_t* out = c.samples.data();
    for (uint32_t y = 0; y < c.height; ++y) {
      if (m_Src.Read(row.data(), row.size()) != row.size()) return false;
      const BYTE* p = row.data();
      for (uint32_t x = 0; x < c.width; ++x, p += m_Bytes) {
        uint32_t v = m_Bytes == 1 ? p[0] : m_BigEndian ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]);
        if (m_Signed) {
          *out++ = m_Bytes == 1 ? int32_t(int8_t(v)) : int32_t(int16_t(v));
        } else {
          *out++ = int32_t(v);
        }
      }
    }
    return true;
  }

 private:
  // Skips spaces and tabs; with `required`, false when there are none.
  bool SkipBlanks(bool required) {
    bool any = false;
    while (IsBlank(m_Src.Peek())) {
      m_Src.Get();
      any = true;
    }
    return any || !required;
  }

  bool Number(uint32_t& out) { return ReadDecimal(m_Src, out); }

  ByteSource m_Src;
  bool m_BigEndian = true;
  bool m_Signed = false;
  int m_Bytes = 1;
};

}  // namespace

std::unique_ptr<Reader> MakePgxReader(PxFile* file) { return std::make_unique<PgxReader>(file); }

bool WritePgx(const Image& image, PxFile* file) {
  if (image.comps.size() != 1) return false;
  const Component& c = image.comps[0];
  char head[64];
  const int n = std::snprintf(head, sizeof head, "PG ML + 8 %u %u\n", c.width, c.height);
  if (file->Write(head, 1, unsigned(n)) != unsigned(n)) return false;
  std::vector<BYTE> row(c.width);
  for (uint32_t y = 0; y < c.height; ++y) {
    for (uint32_t x = 0; x < c.width; ++x) row[x] = BYTE(c.At(x, y));
    if (file->Write(row.data(), 1, unsigned(row.size())) != row.size()) return false;
  }
  return true;
}

}  // namespace jas
