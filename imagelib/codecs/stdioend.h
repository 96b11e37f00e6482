#pragma once
// A stream whose end is seen as a stdio file sees it: Eof only once a read
// has come up short, until the next seek. A memory stream is at its end as
// soon as its last byte is read; decoders read through this, so that a file
// and the same bytes in memory give the same picture.

#include "imagelib/core/pxfile.h"

class StdioEndFile : public PxFile {
 public:
  explicit StdioEndFile(PxFile* file) : m_File(file) {}

  // The stream belongs to the caller.
  bool Close() override { return true; }
  unsigned int Read(void* buffer, unsigned int size, unsigned int count) override {
    const unsigned int n = m_File->Read(buffer, size, count);
    if (size && n < count) m_Ended = true;
    return n;
  }
  unsigned int Write(const void* buffer, unsigned int size, unsigned int count) override {
    return m_File->Write(buffer, size, count);
  }
  bool Seek(long offset, int origin) override {
    if (!m_File->Seek(offset, origin)) return false;
    m_Ended = false;
    return true;
  }
  long Tell() override { return m_File->Tell(); }
  long Size() override { return m_File->Size(); }
  bool Flush() override { return m_File->Flush(); }
  bool Eof() override { return m_Ended; }
  long Error() override { return m_File->Error(); }
  bool PutC(unsigned char c) override { return m_File->PutC(c); }
  long GetC() override {
    const long c = m_File->GetC();
    if (c < 0) m_Ended = true;
    return c;
  }
  // As fgets: at most n - 1 bytes, up to and with a line feed; null when the
  // end comes before any byte.
  char* GetS(char* buffer, int n) override {
    if (!buffer || n <= 0) return nullptr;
    int i = 0;
    while (i < n - 1) {
      const long c = GetC();
      if (c < 0) break;
      buffer[i++] = static_cast<char>(c);
      if (c == '\n') break;
    }
    if (i == 0 && n > 1) return nullptr;
    buffer[i] = 0;
    return buffer;
  }
  long Scanf(const char* format, void* output) override { return m_File->Scanf(format, output); }

 private:
  PxFile* m_File;
  bool m_Ended = false;
};
