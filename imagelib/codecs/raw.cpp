#include "imagelib/codecs/raw.h"

#include <libraw/libraw.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "imagelib/core/pxfile.h"

// LibRaw reads the picture's stream through PxRawStream, from the position
// where the decoder was called, so a raw file embedded in another stream
// reads as well as a file of its own. LibRaw reports its failures by return
// codes (it catches its own exceptions); its default error handlers would
// print, so quiet ones replace them.

namespace {

// A LibRaw data stream over the rest of a PxFile. Positions count from where
// the stream stood when it was bound.
class PxRawStream : public LibRaw_abstract_datastream {
 public:
  explicit PxRawStream(PxFile* file) : m_File(file) {
    m_Base = file->Tell();
    const long size = file->Size();
    m_Size = (m_Base >= 0 && size > m_Base) ? size - m_Base : 0;
  }

  int valid() override { return m_Base >= 0 ? 1 : 0; }

  int read(void* buffer, size_t size, size_t count) override {
    if (size == 0 || count == 0 || !buffer) return 0;
    size_t total;
    if (__builtin_mul_overflow(size, count, &total)) return 0;
    // PxFile counts in unsigned ints: read large blocks in pieces.
    size_t done = 0;
    BYTE* out = static_cast<BYTE*>(buffer);
    while (done < total) {
      const unsigned piece = static_cast<unsigned>(std::min<size_t>(total - done, 1u << 30));
      const unsigned got = m_File->Read(out + done, 1, piece);
      done += got;
      if (got < piece) break;
    }
    const size_t items = done / size;
    // A whole item read back partly is not read: leave the position after the last whole one.
    if (done % size) m_File->Seek(-static_cast<long>(done % size), SEEK_CUR);
    return items > INT_MAX ? INT_MAX : static_cast<int>(items);
  }

  int seek(INT64 offset, int origin) override {
    INT64 target;
    switch (origin) {
      case SEEK_SET: target = offset; break;
      case SEEK_CUR: target = tell() + offset; break;
      case SEEK_END: target = m_Size + offset; break;
      default: return -1;
    }
    if (target < 0 || target > INT64(LONG_MAX) - m_Base) return -1;
    return m_File->Seek(static_cast<long>(m_Base + target), SEEK_SET) ? 0 : -1;
  }

  INT64 tell() override { return m_File->Tell() - m_Base; }
  INT64 size() override { return m_Size; }
  int get_char() override { return static_cast<int>(m_File->GetC()); }
  char* gets(char* buffer, int n) override { return m_File->GetS(buffer, n); }
  int scanf_one(const char* format, void* output) override {
    return static_cast<int>(m_File->Scanf(format, output));
  }
  int eof() override { return m_File->Eof() ? 1 : 0; }
  // No JPEG-2000 inside raw files.
  void* make_jas_stream() override { return nullptr; }

  // LibRaw's parallel loaders take the stream in turns.
  int lock() override {
    m_Lock.lock();
    return 1;
  }
  void unlock() override { m_Lock.unlock(); }

 private:
  PxFile* m_File;
  long m_Base = 0;
  INT64 m_Size = 0;
  std::mutex m_Lock;
};

// LibRaw's own handlers write to the console; the return codes tell the rest.
void QuietMemoryError(void*, const char*, const char*) {}
void QuietDataError(void*, const char*, const int) {}

// Any escape value but the dimensions-only one stops LibRaw between its stages.
int CancelCheck(void* data, enum LibRaw_progress, int, int) {
  const LONG escape = static_cast<const PxImage*>(data)->GetEscape();
  return (escape != 0 && escape != -1) ? 1 : 0;
}

struct ProcessedImageRelease {
  void operator()(libraw_processed_image_t* p) const { LibRaw::dcraw_clear_mem(p); }
};

// LibRaw's text for a failure code; a cancel is told as every decoder tells it.
void SetLibRawError(PxImage& img, int code) {
  if (code == LIBRAW_CANCELLED_BY_CALLBACK) {
    img.SetLastError("Cancelled");
    return;
  }
  char text[256];
  std::snprintf(text, sizeof text, "PxImageRAW: %s", libraw_strerror(code));
  img.SetLastError(text);
}

// Bytes of the 24-bit rows of a width x height picture, in 64 bits.
uint64_t RowsSize(uint64_t width, uint64_t height) { return ((width * 24 + 31) / 32) * 4 * height; }

}  // namespace

bool PxImageRAW::Decode(PxFile* hFile) {
  if (!hFile) return false;
  try {
    auto raw = std::make_unique<LibRaw>(LIBRAW_OPIONS_NO_MEMERR_CALLBACK |
                                        LIBRAW_OPIONS_NO_DATAERR_CALLBACK);
    return DecodeWithLibrary(*raw, hFile);
  } catch (const std::bad_alloc&) {
    SetLastError("PxImageRAW: not enough memory");
  } catch (...) {
    SetLastError("PxImageRAW: decoding failed");
  }
  return false;
}

bool PxImageRAW::DecodeWithLibrary(LibRaw& raw, PxFile* hFile) {
  auto failWith = [this](const char* text) {
    SetLastError(text);
    return false;
  };
  auto libraryFailure = [this](int code) {
    SetLibRawError(*this, code);
    return false;
  };

  raw.set_memerror_handler(QuietMemoryError, nullptr);
  raw.set_dataerror_handler(QuietDataError, nullptr);
  raw.set_progress_handler(CancelCheck, static_cast<PxImage*>(this));

  libraw_output_params_t& params = raw.imgdata.params;
  params.user_qual = static_cast<int>(GetCodecOption(PX_TYPE_RAW) & 3);
  params.output_bps = 8;
  // LibRaw's buffer for the sensor data stays within what one picture may take.
  params.max_raw_memory_mb = PXIMAGE_MAX_MEMORY >> 20;

  PxRawStream stream(hFile);
  if (!stream.valid()) return failWith("PxImageRAW: not a raw image");
  // LibRaw lets go of the stream before the stream ends.
  struct Recycle {
    LibRaw& raw;
    ~Recycle() { raw.recycle(); }
  } recycle{raw};
  int code = raw.open_datastream(&stream);
  // A stream too short for LibRaw's first look is no raw file either.
  if (code == LIBRAW_FILE_UNSUPPORTED || code == LIBRAW_IO_ERROR) {
    return failWith("PxImageRAW: not a raw image");
  }
  if (code != LIBRAW_SUCCESS) return libraryFailure(code);

  const libraw_image_sizes_t& sizes = raw.imgdata.sizes;
  if (GetEscape() == -1) {
    m_Header.biWidth = sizes.width;
    m_Header.biHeight = sizes.height;
    m_Info.Type = PX_TYPE_RAW;
    SetLastError("output dimensions returned");
    return true;
  }
  if (sizes.width == 0 || sizes.height == 0) {
    return failWith("PxImage::Create : width and height must be greater than zero");
  }
  if (RowsSize(sizes.width, sizes.height) > PXIMAGE_MAX_MEMORY) {
    return failWith("PXIMAGE_MAX_MEMORY exceeded");
  }

  code = raw.unpack();
  if (code == LIBRAW_FILE_UNSUPPORTED) return failWith("PxImageRAW: missing raw decoder");
  if (code != LIBRAW_SUCCESS) return libraryFailure(code);
  code = raw.dcraw_process();
  if (code != LIBRAW_SUCCESS) return libraryFailure(code);
  return TakeProcessedImage(raw);
}

bool PxImageRAW::TakeProcessedImage(LibRaw& raw) {
  int code = LIBRAW_SUCCESS;
  std::unique_ptr<libraw_processed_image_t, ProcessedImageRelease> out(
      raw.dcraw_make_mem_image(&code));
  if (!out) {
    SetLibRawError(*this, code);
    return false;
  }
  const DWORD width = out->width;
  const DWORD height = out->height;
  const DWORD colors = out->colors;
  if (out->type != LIBRAW_IMAGE_BITMAP || out->bits != 8 || (colors != 1 && colors != 3) ||
      uint64_t(out->data_size) < uint64_t(width) * height * colors) {
    SetLastError("PxImageRAW: unexpected output format");
    return false;
  }
  if (!Create(width, height, 24, PX_TYPE_RAW)) return false;  // Create's text stays

  // LibRaw's rows run from the top, ours from the bottom.
  const size_t srcRow = size_t(width) * colors;
  for (DWORD r = 0; r < height; ++r) {
    const BYTE* src = out->data + srcRow * r;
    BYTE* dst = GetBits(height - 1 - r);
    if (colors == 3) {
      for (DWORD x = 0; x < width; ++x, src += 3, dst += 3) {
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
      }
    } else {
      for (DWORD x = 0; x < width; ++x, dst += 3) dst[0] = dst[1] = dst[2] = src[x];
    }
  }
  return true;
}

// The format is read only.
bool PxImageRAW::Encode(PxFile* hFile) {
  if (!hFile) return false;
  SetLastError("Save RAW not supported");
  return false;
}
