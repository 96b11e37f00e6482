#pragma once
// The archive stream of project files: little-endian fixed-width numbers, raw
// byte blocks and the framework's length-prefixed strings, written into a
// growing buffer or handed on in large pieces, and read back through a cursor
// that never passes the end of its data.
//
// String form: a length byte below 0xFF is the length; otherwise 0xFF and a
// 16-bit length below 0xFFFE, or 0xFF 0xFFFF and a 32-bit length. 0xFF 0xFFFE
// ahead of the length marks a UTF-16 string, whose length counts code units.

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pxtypes.h"

class CArchiveWriter {
 public:
  // Receives the stream piece by piece; false once a piece could not be taken.
  using Sink = std::function<bool(const void* data, size_t size)>;
  // Puts bytes over ones handed on before, at an offset from the start.
  using Rewriter = std::function<bool(size_t offset, const void* data, size_t size)>;
  static constexpr size_t kPieceSize = size_t{1} << 20;

  // Keeps the whole stream in memory (Data).
  CArchiveWriter() = default;
  // Hands the stream on to the sink in pieces of pieceSize bytes; blocks of
  // that size or more go on directly, without a copy. After a failed piece
  // everything else is dropped and Flush answers false.
  explicit CArchiveWriter(Sink sink, Rewriter rewrite = {}, size_t pieceSize = kPieceSize);

  // Each write appends; a failed allocation throws std::bad_alloc, which the
  // caller turns into a failure of its own.
  void WriteByte(BYTE value);
  void WriteWord(WORD value);
  void WriteDword(DWORD value);
  void WriteLong(LONG value) { WriteDword(static_cast<DWORD>(value)); }
  void WriteBytes(const void* data, size_t size);
  // A narrow string (bytes of the ANSI code page) in its shortest length form.
  void WriteString(std::string_view bytes);

  // A number known only later: four bytes now, PatchDword puts it there.
  size_t ReserveDword();
  void PatchDword(size_t at, DWORD value);
  // Bytes written so far.
  size_t Position() const { return m_delivered + m_data.size(); }

  // Hands on what is still held (with a sink); false when any piece failed.
  bool Flush();

  // The stream so far (without a sink), or what waits for the next piece.
  const std::vector<BYTE>& Data() const { return m_data; }

 private:
  void Deliver(const void* data, size_t size);

  Sink m_sink;
  Rewriter m_rewrite;
  size_t m_pieceSize = 0;
  size_t m_delivered = 0;  // bytes handed on: m_data starts there
  bool m_failed = false;
  std::vector<BYTE> m_data;
};

// One string as the archive holds it.
struct CArchiveString {
  bool wide = false;
  std::string narrow;    // the bytes of a narrow string
  std::u16string utf16;  // the code units of a wide one
};

class CArchiveReader {
 public:
  // The data must outlive the reader.
  explicit CArchiveReader(std::span<const BYTE> data) : m_data(data) {}

  // Each read fails, consuming nothing, when the data ends before the value.
  bool ReadByte(BYTE& value);
  bool ReadWord(WORD& value);
  bool ReadDword(DWORD& value);
  bool ReadLong(LONG& value);
  bool ReadBytes(void* out, size_t size);
  // The next size bytes, in place.
  bool ReadBlock(size_t size, std::span<const BYTE>& block);
  // False when the length form is unknown or the string runs past the end;
  // the position is then unspecified.
  bool ReadString(CArchiveString& text);

  size_t Position() const { return m_pos; }
  size_t Remaining() const { return m_data.size() - m_pos; }

 private:
  bool ReadStringLength(size_t& length, bool& wide);

  std::span<const BYTE> m_data;
  size_t m_pos = 0;
};
