#include "chromela/doc/archive.h"

#include <algorithm>
#include <cstring>
#include <utility>

CArchiveWriter::CArchiveWriter(Sink sink, Rewriter rewrite, size_t pieceSize)
    : m_sink(std::move(sink)), m_rewrite(std::move(rewrite)), m_pieceSize(pieceSize > 0 ? pieceSize : 1) {
  m_data.reserve(m_pieceSize);
}

void CArchiveWriter::Deliver(const void* data, size_t size) {
  if (!m_failed && size > 0 && !m_sink(data, size)) m_failed = true;
  m_delivered += size;
}

size_t CArchiveWriter::ReserveDword() {
  const size_t at = Position();
  WriteDword(0);
  return at;
}

void CArchiveWriter::PatchDword(size_t at, DWORD value) {
  const BYTE bytes[4] = {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)};
  if (m_failed || at + sizeof bytes > Position()) return;
  // What was handed on already is rewritten in place; the rest is still here.
  size_t i = 0;
  if (at < m_delivered) {
    const size_t n = std::min(sizeof bytes, m_delivered - at);
    if (!m_rewrite || !m_rewrite(at, bytes, n)) m_failed = true;
    i = n;
  }
  for (; i < sizeof bytes; ++i) m_data[at + i - m_delivered] = bytes[i];
}

bool CArchiveWriter::Flush() {
  if (m_sink) {
    Deliver(m_data.data(), m_data.size());
    m_data.clear();
  }
  return !m_failed;
}

void CArchiveWriter::WriteByte(BYTE value) { WriteBytes(&value, 1); }

void CArchiveWriter::WriteWord(WORD value) {
  const BYTE bytes[2] = {BYTE(value), BYTE(value >> 8)};
  WriteBytes(bytes, sizeof bytes);
}

void CArchiveWriter::WriteDword(DWORD value) {
  const BYTE bytes[4] = {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)};
  WriteBytes(bytes, sizeof bytes);
}

void CArchiveWriter::WriteBytes(const void* data, size_t size) {
  if (size == 0) return;
  const BYTE* p = static_cast<const BYTE*>(data);
  if (m_sink) {
    if (m_failed) return;
    if (m_data.size() + size > m_pieceSize) {
      Deliver(m_data.data(), m_data.size());
      m_data.clear();
    }
    if (size >= m_pieceSize) {
      Deliver(p, size);
      return;
    }
  }
  m_data.insert(m_data.end(), p, p + size);
}

void CArchiveWriter::WriteString(std::string_view bytes) {
  const size_t length = bytes.size();
  if (length < 0xFF) {
    WriteByte(BYTE(length));
  } else if (length < 0xFFFE) {
    WriteByte(0xFF);
    WriteWord(WORD(length));
  } else {
    WriteByte(0xFF);
    WriteWord(0xFFFF);
    WriteDword(DWORD(length));
  }
  WriteBytes(bytes.data(), length);
}

bool CArchiveReader::ReadBlock(size_t size, std::span<const BYTE>& block) {
  if (size > Remaining()) return false;
  block = m_data.subspan(m_pos, size);
  m_pos += size;
  return true;
}

bool CArchiveReader::ReadBytes(void* out, size_t size) {
  std::span<const BYTE> block;
  if (!ReadBlock(size, block)) return false;
  if (size) std::memcpy(out, block.data(), size);
  return true;
}

bool CArchiveReader::ReadByte(BYTE& value) { return ReadBytes(&value, 1); }

bool CArchiveReader::ReadWord(WORD& value) {
  BYTE b[2];
  if (!ReadBytes(b, sizeof b)) return false;
  value = WORD(b[0] | (b[1] << 8));
  return true;
}

bool CArchiveReader::ReadDword(DWORD& value) {
  BYTE b[4];
  if (!ReadBytes(b, sizeof b)) return false;
  value = DWORD(b[0]) | (DWORD(b[1]) << 8) | (DWORD(b[2]) << 16) | (DWORD(b[3]) << 24);
  return true;
}

bool CArchiveReader::ReadLong(LONG& value) {
  DWORD d;
  if (!ReadDword(d)) return false;
  value = static_cast<LONG>(d);
  return true;
}

bool CArchiveReader::ReadStringLength(size_t& length, bool& wide) {
  wide = false;
  BYTE b;
  if (!ReadByte(b)) return false;
  if (b < 0xFF) {
    length = b;
    return true;
  }
  WORD w;
  if (!ReadWord(w)) return false;
  if (w == 0xFFFE) {
    // The wide marker; the length follows in the same forms.
    wide = true;
    if (!ReadByte(b)) return false;
    if (b < 0xFF) {
      length = b;
      return true;
    }
    if (!ReadWord(w) || w == 0xFFFE) return false;
  }
  if (w < 0xFFFE) {
    length = w;
    return true;
  }
  DWORD d;
  // 0xFFFFFFFF would announce a 64-bit length: longer than any data we hold.
  if (!ReadDword(d) || d == 0xFFFFFFFFu) return false;
  length = d;
  return true;
}

bool CArchiveReader::ReadString(CArchiveString& text) {
  size_t length;
  bool wide;
  if (!ReadStringLength(length, wide)) return false;
  text.wide = wide;
  text.narrow.clear();
  text.utf16.clear();
  // Checked before anything is allocated; the product cannot wrap.
  const uint64_t bytes = uint64_t(length) * (wide ? 2 : 1);
  std::span<const BYTE> block;
  if (bytes > Remaining() || !ReadBlock(size_t(bytes), block)) return false;
  if (!wide) {
    text.narrow.assign(reinterpret_cast<const char*>(block.data()), block.size());
    return true;
  }
  text.utf16.resize(length);
  for (size_t i = 0; i < length; ++i)
    text.utf16[i] = char16_t(block[2 * i] | (block[2 * i + 1] << 8));
  return true;
}
