#include "imagelib/codecs/jascomponents.h"

#include <algorithm>
#include <cstring>

#include "imagelib/core/pxfile.h"

namespace jas {

Format Detect(const BYTE* h, size_t n) {
  static const BYTE kJp2[12] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
  static const BYTE kJpc[4] = {0xFF, 0x4F, 0xFF, 0x51};
  static const BYTE kRas[4] = {0x59, 0xA6, 0x6A, 0x95};
  auto isSpace = [](BYTE c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  if (n >= 12 && std::memcmp(h, kJp2, 12) == 0) return Format::Jp2;
  if (n >= 4 && std::memcmp(h, kJpc, 4) == 0) return Format::Jpc;
  if (n >= 4 && std::memcmp(h, kRas, 4) == 0) return Format::Ras;
  if (n >= 3 && h[0] == 'P' && h[1] == 'G' && isSpace(h[2])) return Format::Pgx;
  if (n >= 3 && h[0] == 'P' && h[1] >= '1' && h[1] <= '6' && (isSpace(h[2]) || h[2] == '#')) return Format::Pnm;
  return Format::Unknown;
}

ByteSource::ByteSource(PxFile* file) : m_File(file), m_Buffer(65536) {
  const long pos = file->Tell();
  const long size = file->Size();
  m_FileLeft = (pos >= 0 && size > pos) ? uint64_t(size - pos) : 0;
}

bool ByteSource::Fill() {
  if (m_Pos < m_End) return true;
  if (m_FileLeft == 0) return false;
  const size_t want = size_t(std::min<uint64_t>(m_Buffer.size(), m_FileLeft));
  const size_t got = m_File->Read(m_Buffer.data(), 1, unsigned(want));
  m_Pos = 0;
  m_End = got;
  // A stream that ends early has nothing more to give.
  m_FileLeft = got < want ? 0 : m_FileLeft - got;
  return got > 0;
}

int ByteSource::Get() {
  if (!Fill()) return -1;
  return m_Buffer[m_Pos++];
}

int ByteSource::Peek() {
  if (!Fill()) return -1;
  return m_Buffer[m_Pos];
}

size_t ByteSource::Read(BYTE* out, size_t n) {
  size_t done = 0;
  while (done < n && Fill()) {
    const size_t k = std::min(n - done, m_End - m_Pos);
    std::memcpy(out + done, m_Buffer.data() + m_Pos, k);
    m_Pos += k;
    done += k;
  }
  return done;
}

bool ReadDecimal(ByteSource& src, uint32_t& out) {
  uint64_t v = 0;
  int digits = 0;
  for (int c = src.Peek(); c >= '0' && c <= '9'; c = src.Peek()) {
    src.Get();
    v = v * 10 + uint64_t(c - '0');
    if (v > 0x7FFFFFFF) return false;
    ++digits;
  }
  out = uint32_t(v);
  return digits > 0;
}

}  // namespace jas
