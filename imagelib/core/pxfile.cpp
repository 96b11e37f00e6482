#include "imagelib/core/pxfile.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

// ---------------------------------------------------------------- PxIOFile

PxIOFile::PxIOFile(FILE* fp) : m_fp(fp), m_bCloseFile(fp == nullptr) {}

PxIOFile::~PxIOFile() { Close(); }

bool PxIOFile::Open(const char* name, const char* mode) {
  if (m_fp || !name || !mode) return false;
  m_fp = std::fopen(name, mode);
  if (!m_fp) return false;
  m_bCloseFile = true;
  return true;
}

bool PxIOFile::Close() {
  if (m_fp && m_bCloseFile) {
    int r = std::fclose(m_fp);
    m_fp = nullptr;
    return r == 0;
  }
  return true;
}

unsigned int PxIOFile::Read(void* buffer, unsigned int size, unsigned int count) {
  if (!m_fp || !buffer) return 0;
  return static_cast<unsigned int>(std::fread(buffer, size, count, m_fp));
}

unsigned int PxIOFile::Write(const void* buffer, unsigned int size, unsigned int count) {
  if (!m_fp || !buffer) return 0;
  return static_cast<unsigned int>(std::fwrite(buffer, size, count, m_fp));
}

bool PxIOFile::Seek(long offset, int origin) {
  return m_fp && std::fseek(m_fp, offset, origin) == 0;
}

long PxIOFile::Tell() { return m_fp ? std::ftell(m_fp) : 0; }

long PxIOFile::Size() {
  if (!m_fp) return -1;
  long pos = std::ftell(m_fp);
  std::fseek(m_fp, 0, SEEK_END);
  long size = std::ftell(m_fp);
  std::fseek(m_fp, pos, SEEK_SET);
  return size;
}

bool PxIOFile::Flush() { return m_fp && std::fflush(m_fp) == 0; }

bool PxIOFile::Eof() { return !m_fp || std::feof(m_fp) != 0; }

long PxIOFile::Error() { return m_fp ? std::ferror(m_fp) : -1; }

bool PxIOFile::PutC(unsigned char c) {
  return m_fp && std::fputc(c, m_fp) == c;
}

long PxIOFile::GetC() { return m_fp ? std::getc(m_fp) : -1; }

char* PxIOFile::GetS(char* buffer, int n) {
  if (!m_fp || !buffer) return nullptr;
  return std::fgets(buffer, n, m_fp);
}

long PxIOFile::Scanf(const char* format, void* output) {
  if (!m_fp || !format) return -1;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  return std::fscanf(m_fp, format, output);
#pragma GCC diagnostic pop
}

// --------------------------------------------------------------- PxMemFile

namespace {
// Largest data size a memory stream holds (its size is signed 32-bit).
constexpr size_t kMaxMemSize = INT32_MAX;
}  // namespace

PxMemFile::PxMemFile(BYTE* buffer, DWORD size)
    : m_pBuffer(buffer),
      m_Size(0),
      m_bFreeOnClose(buffer == nullptr),
      m_Position(0),
      m_Edge(0) {
  if (buffer && size > kMaxMemSize) m_pBuffer = nullptr;  // cannot be addressed
  if (m_pBuffer) {
    m_Size = static_cast<int32_t>(size);
    m_Edge = size;
  }
}

PxMemFile::~PxMemFile() { Close(); }

bool PxMemFile::Open() {
  if (m_pBuffer) return false;
  m_Size = 0;
  m_Edge = 0;
  m_Position = 0;
  m_pBuffer = static_cast<BYTE*>(std::malloc(1));
  m_bFreeOnClose = true;
  return m_pBuffer != nullptr;
}

BYTE* PxMemFile::GetBuffer(bool detach) {
  if (detach) m_bFreeOnClose = false;
  return m_pBuffer;
}

bool PxMemFile::Close() {
  if (m_pBuffer && m_bFreeOnClose) {
    std::free(m_pBuffer);
    m_pBuffer = nullptr;
    m_Size = 0;
    m_Edge = 0;
    m_Position = 0;
  }
  return true;
}

unsigned int PxMemFile::Read(void* buffer, unsigned int size, unsigned int count) {
  if (!buffer || !m_pBuffer || m_Position >= m_Size) return 0;
  const size_t want = static_cast<size_t>(size) * count;
  if (want == 0) return 0;
  const size_t left = static_cast<size_t>(m_Size - m_Position);
  const size_t n = want < left ? want : left;
  std::memcpy(buffer, m_pBuffer + m_Position, n);
  m_Position += static_cast<int64_t>(n);
  return static_cast<unsigned int>(n / size);
}

void PxMemFile::FillGap() {
  if (m_Position > m_Size) {
    std::memset(m_pBuffer + m_Size, 0, static_cast<size_t>(m_Position - m_Size));
  }
}

unsigned int PxMemFile::Write(const void* buffer, unsigned int size, unsigned int count) {
  if (!m_pBuffer || !buffer) return 0;
  const size_t n = static_cast<size_t>(size) * count;
  if (n == 0) return 0;
  const size_t pos = static_cast<size_t>(m_Position);
  if (pos > kMaxMemSize || n > kMaxMemSize - pos) return 0;
  const size_t end = pos + n;
  if (end > m_Edge && !Grow(end)) return 0;
  FillGap();
  std::memcpy(m_pBuffer + m_Position, buffer, n);
  m_Position = static_cast<int64_t>(end);
  if (m_Position > m_Size) m_Size = static_cast<int32_t>(m_Position);
  return count;
}

bool PxMemFile::Seek(long offset, int origin) {
  if (!m_pBuffer) return false;
  long long base;
  switch (origin) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = m_Position; break;
    case SEEK_END: base = m_Size; break;
    default: return false;
  }
  // As on a file, any position past the end may be reached; reads there
  // give nothing and writes beyond what a stream can hold fail.
  long long pos;
  if (__builtin_add_overflow(base, static_cast<long long>(offset), &pos)) return false;
  if (pos < 0) pos = 0;
  m_Position = pos;
  return true;
}

long PxMemFile::Tell() { return m_pBuffer ? static_cast<long>(m_Position) : -1; }

long PxMemFile::Size() { return m_pBuffer ? m_Size : -1; }

bool PxMemFile::Flush() { return m_pBuffer != nullptr; }

bool PxMemFile::Eof() { return !m_pBuffer || m_Position >= m_Size; }

long PxMemFile::Error() {
  if (!m_pBuffer) return -1;
  return m_Position > m_Size ? 1 : 0;
}

bool PxMemFile::PutC(unsigned char c) {
  if (!m_pBuffer) return false;
  if (static_cast<size_t>(m_Position) >= kMaxMemSize) return false;
  const size_t end = static_cast<size_t>(m_Position) + 1;
  if (static_cast<size_t>(m_Position) >= m_Edge && !Grow(end)) return false;
  FillGap();
  m_pBuffer[m_Position++] = c;
  if (m_Position > m_Size) m_Size = static_cast<int32_t>(m_Position);
  return true;
}

long PxMemFile::GetC() {
  if (Eof()) return -1;
  return m_pBuffer[m_Position++];
}

char* PxMemFile::GetS(char* buffer, int n) {
  if (!buffer || n <= 0) return nullptr;
  int i = 0;
  while (i < n - 1) {
    long c = GetC();
    if (c < 0) return nullptr;
    buffer[i++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[i] = 0;
  return buffer;
}

long PxMemFile::Scanf(const char*, void*) { return 0; }

bool PxMemFile::Grow(size_t n) {
  if (n <= m_Edge) return m_pBuffer != nullptr;
  if (n > kMaxMemSize) return false;
  // Steps of 64 KiB, but at least twice what is held: a stream written a row
  // at a time would otherwise be copied whole for every 64 KiB.
  const size_t edge = std::max<size_t>(((n >> 16) + 1) << 16, std::min<size_t>(size_t{m_Edge} * 2, kMaxMemSize));
  BYTE* grown;
  if (m_bFreeOnClose || !m_pBuffer) {
    grown = static_cast<BYTE*>(std::realloc(m_pBuffer, edge));
    if (!grown) return false;  // the old block stays as it was
  } else {
    // Never reallocate a caller's block: move its data into an owned one.
    grown = static_cast<BYTE*>(std::malloc(edge));
    if (!grown) return false;
    std::memcpy(grown, m_pBuffer, static_cast<size_t>(m_Size));
  }
  m_pBuffer = grown;
  m_bFreeOnClose = true;
  m_Edge = static_cast<DWORD>(edge);
  return true;
}
