#pragma once
// Byte streams of the picture library: every codec reads and writes through
// PxFile, over a stdio stream (PxIOFile) or a growable memory block (PxMemFile).

#include <cstdint>
#include <cstdio>

#include "platform/pxtypes.h"

class PxFile {
 public:
  PxFile() = default;
  virtual ~PxFile() {}
  PxFile(const PxFile&) = delete;
  PxFile& operator=(const PxFile&) = delete;

  virtual bool Close() = 0;
  virtual unsigned int Read(void* buffer, unsigned int size, unsigned int count) = 0;
  virtual unsigned int Write(const void* buffer, unsigned int size, unsigned int count) = 0;
  // origin: 0 from the start, 1 from the current position, 2 from the end.
  virtual bool Seek(long offset, int origin) = 0;
  virtual long Tell() = 0;
  virtual long Size() = 0;
  virtual bool Flush() = 0;
  virtual bool Eof() = 0;
  virtual long Error() = 0;
  virtual bool PutC(unsigned char c) { return Write(&c, 1, 1) == 1; }
  virtual long GetC() = 0;
  virtual char* GetS(char* buffer, int n) = 0;
  virtual long Scanf(const char* format, void* output) = 0;
};

class PxIOFile : public PxFile {
 public:
  // A stream handed in is never closed by the object.
  explicit PxIOFile(FILE* fp = nullptr);
  ~PxIOFile() override;

  bool Open(const char* name, const char* mode);

  bool Close() override;
  unsigned int Read(void* buffer, unsigned int size, unsigned int count) override;
  unsigned int Write(const void* buffer, unsigned int size, unsigned int count) override;
  bool Seek(long offset, int origin) override;
  long Tell() override;
  long Size() override;
  bool Flush() override;
  bool Eof() override;
  long Error() override;
  bool PutC(unsigned char c) override;
  long GetC() override;
  char* GetS(char* buffer, int n) override;
  long Scanf(const char* format, void* output) override;

 protected:
  FILE* m_fp;
  bool m_bCloseFile;
};

class PxMemFile : public PxFile {
 public:
  // A buffer handed in is read (or overwritten within its length) in place and
  // never freed or reallocated; growing past it moves the data into an owned copy.
  explicit PxMemFile(BYTE* buffer = nullptr, DWORD size = 0);
  ~PxMemFile() override;

  // Starts an empty owned buffer; false when a buffer is attached already.
  bool Open();
  // With detach the caller owns the block from then on and frees it with free().
  BYTE* GetBuffer(bool detach = true);
  void Discard() { Close(); }

  bool Close() override;
  unsigned int Read(void* buffer, unsigned int size, unsigned int count) override;
  unsigned int Write(const void* buffer, unsigned int size, unsigned int count) override;
  bool Seek(long offset, int origin) override;
  long Tell() override;
  long Size() override;
  bool Flush() override;
  bool Eof() override;
  long Error() override;
  bool PutC(unsigned char c) override;
  long GetC() override;
  char* GetS(char* buffer, int n) override;
  long Scanf(const char* format, void* output) override;

 protected:
  // Makes room for n bytes in an owned buffer; a failure keeps the old buffer.
  bool Grow(size_t n);
  // Zeroes the gap left by a seek past the end before data lands behind it.
  void FillGap();

  BYTE* m_pBuffer;
  int32_t m_Size;
  bool m_bFreeOnClose;
  // May lie past the data, as far as a file's position may.
  int64_t m_Position;
  DWORD m_Edge;  // bytes allocated
};
