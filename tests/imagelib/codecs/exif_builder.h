#pragma once
// Builds EXIF data by hand in either byte order: TIFF header, directories
// placed wherever the test wants them, and the APP1 section around it.

#include <cstdint>
#include <string>
#include <vector>

namespace exiftest {

struct Tag {
  uint16_t tag = 0;
  uint16_t format = 0;
  uint32_t count = 0;
  std::vector<uint8_t> value;  // count * size of format bytes, in file order
  // When set, written into the entry's value field in place of an offset or
  // inline value (for links and hostile offsets).
  bool rawField = false;
  uint32_t field = 0;
};

class ExifBuilder {
 public:
  explicit ExifBuilder(bool motorola) : m_Motorola(motorola) {
    m_Tiff = {uint8_t(motorola ? 'M' : 'I'), uint8_t(motorola ? 'M' : 'I')};
    Put16(m_Tiff, 42);
    Put32(m_Tiff, 8);
  }

  // Value makers.
  Tag Short(uint16_t tag, uint16_t v) const { return Make(tag, 3, 1, Bytes16(v)); }
  Tag Long(uint16_t tag, uint32_t v) const { return Make(tag, 4, 1, Bytes32(v)); }
  Tag SignedLong(uint16_t tag, int32_t v) const { return Make(tag, 9, 1, Bytes32(uint32_t(v))); }
  Tag Rational(uint16_t tag, uint32_t num, uint32_t den, uint16_t format = 5) const {
    std::vector<uint8_t> b = Bytes32(num);
    const std::vector<uint8_t> d = Bytes32(den);
    b.insert(b.end(), d.begin(), d.end());
    return Make(tag, format, 1, b);
  }
  Tag Ascii(uint16_t tag, const std::string& text, bool terminate = true) const {
    std::vector<uint8_t> b(text.begin(), text.end());
    if (terminate) b.push_back(0);
    return Make(tag, 2, uint32_t(b.size()), b);
  }
  Tag Undefined(uint16_t tag, const std::vector<uint8_t>& bytes) const {
    return Make(tag, 7, uint32_t(bytes.size()), bytes);
  }
  // An entry whose value field holds `field` as it is.
  static Tag Raw(uint16_t tag, uint16_t format, uint32_t count, uint32_t field) {
    Tag t;
    t.tag = tag;
    t.format = format;
    t.count = count;
    t.rawField = true;
    t.field = field;
    return t;
  }

  // Appends a directory (and after it the values longer than 4 bytes);
  // returns its offset from the TIFF header.
  uint32_t AddDirectory(const std::vector<Tag>& tags, uint32_t next = 0) {
    const uint32_t at = uint32_t(m_Tiff.size());
    uint32_t data = at + 2 + 12 * uint32_t(tags.size()) + 4;
    std::vector<uint8_t> extra;
    Put16(m_Tiff, uint16_t(tags.size()));
    for (const Tag& t : tags) {
      Put16(m_Tiff, t.tag);
      Put16(m_Tiff, t.format);
      Put32(m_Tiff, t.count);
      if (t.rawField) {
        Put32(m_Tiff, t.field);
      } else if (t.value.size() <= 4) {
        std::vector<uint8_t> v = t.value;
        v.resize(4, 0);
        m_Tiff.insert(m_Tiff.end(), v.begin(), v.end());
      } else {
        Put32(m_Tiff, data + uint32_t(extra.size()));
        extra.insert(extra.end(), t.value.begin(), t.value.end());
      }
    }
    Put32(m_Tiff, next);
    m_Tiff.insert(m_Tiff.end(), extra.begin(), extra.end());
    return at;
  }

  // The next-directory link of the directory at `dir`.
  void SetNext(uint32_t dir, uint32_t next) {
    const uint32_t n = Get16(dir);
    Set32(dir + 2 + 12 * n, next);
  }
  void SetFirst(uint32_t offset) { Set32(4, offset); }
  void Append(const std::vector<uint8_t>& bytes) { m_Tiff.insert(m_Tiff.end(), bytes.begin(), bytes.end()); }
  uint32_t Size() const { return uint32_t(m_Tiff.size()); }
  std::vector<uint8_t>& Tiff() { return m_Tiff; }

  // "Exif", two zero bytes, then the TIFF data.
  std::vector<uint8_t> Body() const {
    std::vector<uint8_t> b = {'E', 'x', 'i', 'f', 0, 0};
    b.insert(b.end(), m_Tiff.begin(), m_Tiff.end());
    return b;
  }
  // The whole APP1 section with its marker.
  std::vector<uint8_t> Segment() const { return Section(0xE1, Body()); }

  static std::vector<uint8_t> Section(uint8_t marker, const std::vector<uint8_t>& body) {
    const size_t len = body.size() + 2;
    std::vector<uint8_t> s = {0xFF, marker, uint8_t(len >> 8), uint8_t(len)};
    s.insert(s.end(), body.begin(), body.end());
    return s;
  }

  std::vector<uint8_t> Bytes16(uint16_t v) const {
    return m_Motorola ? std::vector<uint8_t>{uint8_t(v >> 8), uint8_t(v)}
                      : std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8)};
  }
  std::vector<uint8_t> Bytes32(uint32_t v) const {
    return m_Motorola ? std::vector<uint8_t>{uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}
                      : std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  }

 private:
  static Tag Make(uint16_t tag, uint16_t format, uint32_t count, std::vector<uint8_t> value) {
    Tag t;
    t.tag = tag;
    t.format = format;
    t.count = count;
    t.value = std::move(value);
    return t;
  }
  void Put16(std::vector<uint8_t>& out, uint16_t v) const {
    const auto b = Bytes16(v);
    out.insert(out.end(), b.begin(), b.end());
  }
  void Put32(std::vector<uint8_t>& out, uint32_t v) const {
    const auto b = Bytes32(v);
    out.insert(out.end(), b.begin(), b.end());
  }
  uint32_t Get16(uint32_t at) const {
    return m_Motorola ? uint32_t(m_Tiff[at] << 8 | m_Tiff[at + 1]) : uint32_t(m_Tiff[at + 1] << 8 | m_Tiff[at]);
  }
  void Set32(uint32_t at, uint32_t v) {
    const auto b = Bytes32(v);
    for (int i = 0; i < 4; ++i) m_Tiff[at + i] = b[i];
  }

  bool m_Motorola;
  std::vector<uint8_t> m_Tiff;
};

}  // namespace exiftest
