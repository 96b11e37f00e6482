// libmng's headers need the C stdio declarations first.
#include <cstdio>

#include <libmng.h>
#include <zlib.h>

#include "imagelib/codecs/mng.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_set>
#include <vector>

#include "imagelib/codecs/byteorder.h"
#include "imagelib/codecs/png.h"
#include "imagelib/core/pxfile.h"

// Decoding lets libmng display the stream onto a canvas of our own (8-bit
// RGB rows with a separate alpha canvas) and counts the frames as libmng
// pauses between them; the requested frame is copied into the picture when
// it is on the canvas. Encoding writes one RGB image inside MHDR ... MEND,
// its pixel data compressed here with zlib.

using byteorder::Be32;
using byteorder::PutBe32;

// Hands libmng the stream unchanged, except that nothing repeats: every
// LOOP chunk runs its section once and a TERM chunk that asks to start over
// asks to keep the last frame instead. Repeat counts up to 2^31 (nested, or
// around nothing at all) and a restart after frames that show nothing would
// keep libmng busy inside one call for ever. The frame count is then the
// number of frames the file holds.
class PxImageMNG::StreamReader {
 public:
  explicit StreamReader(PxFile* file) : m_File(file) {}

  uint32_t Read(BYTE* out, uint32_t length) {
    uint32_t done = 0;
    while (done < length) {
      if (m_PendingPos < m_Pending.size()) {
        const size_t n = std::min<size_t>(m_Pending.size() - m_PendingPos, length - done);
        std::memcpy(out + done, m_Pending.data() + m_PendingPos, n);
        m_PendingPos += n;
        done += static_cast<uint32_t>(n);
        continue;
      }
      if (m_PassThrough > 0) {
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(m_PassThrough, length - done));
        const uint32_t got = m_File->Read(out + done, 1, n);
        done += got;
        m_PassThrough -= got;
        if (got < n) break;
        continue;
      }
      if (!NextUnit()) break;
    }
    return done;
  }

 private:
  // Reads the signature or the next chunk's header (and a LOOP or TERM chunk
  // whole) into the pending bytes, or sets up a pass-through of the chunk's body.
  bool NextUnit() {
    m_Pending.clear();
    m_PendingPos = 0;
    const size_t headerSize = 8;  // the signature, or a chunk's length and type
    m_Pending.resize(headerSize);
    const uint32_t got = m_File->Read(m_Pending.data(), 1, headerSize);
    m_Pending.resize(got);
    if (got < headerSize || !m_SignatureDone) {
      m_SignatureDone = true;
      return got > 0;
    }
    const uint32_t length = Be32(m_Pending.data());
    const bool loop = std::memcmp(m_Pending.data() + 4, "LOOP", 4) == 0 && length >= 5;
    const bool term = std::memcmp(m_Pending.data() + 4, "TERM", 4) == 0 && length >= 1;
    if ((!loop && !term) || length > 1024) {
      m_PassThrough = uint64_t{length} + 4;  // data and CRC
      return true;
    }
    m_Pending.resize(headerSize + length + 4);
    const uint32_t body = m_File->Read(m_Pending.data() + headerSize, 1, length + 4);
    m_Pending.resize(headerSize + body);
    if (body < length + 4) return true;  // a cut stream: libmng says so
    BYTE* type = m_Pending.data() + 4;
    BYTE* data = type + 4;
    const bool crcValid = crc32(0, type, 4 + length) == Be32(data + length);
    if (loop) {
      PutBe32(data + 1, 1);  // iteration count
      if (length >= 14) {
        data[5] = 0;  // deterministic
        PutBe32(data + 6, 1);
        PutBe32(data + 10, 1);
      }
    } else if (data[0] == 3) {
      data[0] = 0;  // repeat becomes: show the last frame
    }
    // A damaged chunk stays damaged.
    if (crcValid) PutBe32(data + length, static_cast<uint32_t>(crc32(0, type, 4 + length)));
    return true;
  }

  PxFile* m_File;
  std::vector<BYTE> m_Pending;
  size_t m_PendingPos = 0;
  uint64_t m_PassThrough = 0;
  bool m_SignatureDone = false;
};

namespace {

using Data = PxImageMNG::CallbackData;

// Pauses of libmng after which reading stops, however long the animation:
// a looping stream would otherwise never end.
constexpr int kMaxDisplayCalls = 100000;
// Canvas bytes libmng may draw in one decoding before drawing is stopped.
constexpr uint64_t kDrawingBudget = uint64_t{16} * PXIMAGE_MAX_MEMORY;
// libmng keeps objects with up to 8 bytes a pixel.
constexpr size_t kLargestBlock = size_t{4} * PXIMAGE_MAX_MEMORY;

// The written stream: compressed pixel data in chunks of at most this size,
// and an MHDR that declares MNG-LC with simple features (the DEFI chunk) and
// no transparency.
constexpr uLongf kIdatChunkBytes = 256 * 1024;
constexpr mng_uint32 kSimplicityProfile = 0x0003;

Data& DataOf(mng_handle h) { return *static_cast<Data*>(mng_get_userdata(h)); }

// The blocks of the codec whose libmng calls run on this thread. libmng
// forgets a few blocks on some error paths; they are freed with the handle.
thread_local std::unordered_set<void*>* t_Blocks = nullptr;

// libmng checks every allocation; a block larger than any picture could
// need is refused before it is touched.
mng_ptr MNG_DECL Alloc(mng_size_t size) {
  if (size > kLargestBlock) return nullptr;
  void* p = std::calloc(1, size);
  if (p && t_Blocks) {
    try {
      t_Blocks->insert(p);
    } catch (...) {
      std::free(p);
      return nullptr;
    }
  }
  return p;
}

void MNG_DECL Free(mng_ptr p, mng_size_t) {
  if (t_Blocks) t_Blocks->erase(p);
  std::free(p);
}

// Makes a codec's block list the one its libmng calls allocate into.
class BlockScope {
 public:
  explicit BlockScope(std::unordered_set<void*>& blocks) : m_Previous(t_Blocks) { t_Blocks = &blocks; }
  ~BlockScope() { t_Blocks = m_Previous; }
  BlockScope(const BlockScope&) = delete;
  BlockScope& operator=(const BlockScope&) = delete;

 private:
  std::unordered_set<void*>* m_Previous;
};

// libmng stops on any error; the codec reads the error from the handle afterwards.
mng_bool MNG_DECL ErrorProc(mng_handle, mng_int32, mng_int8, mng_chunkid, mng_uint32, mng_int32,
                            mng_int32, mng_pchar) {
  return MNG_FALSE;
}

// The stream belongs to the caller: nothing to open or close.
mng_bool MNG_DECL OpenStream(mng_handle) { return MNG_TRUE; }
mng_bool MNG_DECL CloseStream(mng_handle) { return MNG_TRUE; }

mng_bool MNG_DECL ReadData(mng_handle h, mng_ptr buffer, mng_uint32 length, mng_uint32p read) {
  *read = DataOf(h).reader->Read(static_cast<BYTE*>(buffer), length);
  return MNG_TRUE;
}

mng_bool MNG_DECL WriteData(mng_handle h, mng_ptr buffer, mng_uint32 length, mng_uint32p written) {
  *written = DataOf(h).file->Write(buffer, 1, length);
  return *written == length ? MNG_TRUE : MNG_FALSE;
}

void FreeCanvases(Data& d) {
  std::free(d.canvas);
  std::free(d.alphaCanvas);
  d.canvas = nullptr;
  d.alphaCanvas = nullptr;
}

// The frame size is known: make the canvases (one spare row each, for lines
// outside the frame) and ask for 8-bit RGB with a separate alpha canvas.
mng_bool MNG_DECL ProcessHeader(mng_handle h, mng_uint32 width, mng_uint32 height) {
  Data& d = DataOf(h);
  FreeCanvases(d);
  if (width == 0 || height == 0) {
    d.failure = "PxImageMNG::Decode cannot create image";
    return MNG_FALSE;
  }
  const uint64_t rowSize = (uint64_t{width} * 24 + 31) / 32 * 4;
  const uint64_t canvasBytes = rowSize * height;
  if (canvasBytes > PXIMAGE_MAX_MEMORY || uint64_t{width} * height > PXIMAGE_MAX_MEMORY) {
    d.failure = "PXIMAGE_MAX_MEMORY exceeded";
    return MNG_FALSE;
  }
  d.width = width;
  d.height = height;
  d.bpp = 24;
  d.rowSize = static_cast<uint32_t>(rowSize);
  if (mng_get_usebkgd(h)) {
    mng_uint16 red = 0, green = 0, blue = 0;
    mng_get_bgcolor(h, &red, &green, &blue);
    d.transparentIndex = 0;
    d.transparentColour = RGBQUAD{static_cast<BYTE>(blue >> 8), static_cast<BYTE>(green >> 8),
                                  static_cast<BYTE>(red >> 8), 0};
  }
  d.canvas = static_cast<BYTE*>(std::calloc(canvasBytes + rowSize, 1));
  d.alphaCanvas = static_cast<BYTE*>(std::calloc(uint64_t{width} * (uint64_t{height} + 1), 1));
  if (!d.canvas || !d.alphaCanvas) {
    FreeCanvases(d);
    d.failure = "could not allocate memory for MNG";
    return MNG_FALSE;
  }
  return mng_set_canvasstyle(h, MNG_CANVAS_RGB8_A8) == MNG_NOERROR ? MNG_TRUE : MNG_FALSE;
}

// The canvases are stored bottom row first; a line outside the frame lands
// in the spare row.
mng_ptr MNG_DECL GetCanvasLine(mng_handle h, mng_uint32 line) {
  Data& d = DataOf(h);
  ++d.linesDrawn;
  const uint64_t row = line < d.height ? d.height - 1 - line : d.height;
  return d.canvas + row * d.rowSize;
}

mng_ptr MNG_DECL GetAlphaLine(mng_handle h, mng_uint32 line) {
  Data& d = DataOf(h);
  const uint64_t row = line < d.height ? d.height - 1 - line : d.height;
  return d.alphaCanvas + row * d.width;
}

// Nothing is shown; a refresh only tells that the canvas changed. Drawing
// beyond the budget is refused, which ends the decoding.
mng_bool MNG_DECL Refresh(mng_handle h, mng_uint32, mng_uint32, mng_uint32, mng_uint32) {
  Data& d = DataOf(h);
  d.refreshed = true;
  if (d.linesDrawn > d.linesAllowed) {
    d.failure = "MNG animation too long";
    return MNG_FALSE;
  }
  return MNG_TRUE;
}

mng_uint32 MNG_DECL GetTicks(mng_handle) {
  using namespace std::chrono;
  return static_cast<mng_uint32>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

mng_bool MNG_DECL SetTimer(mng_handle h, mng_uint32 msecs) {
  DataOf(h).delay = msecs;
  return MNG_TRUE;
}

bool SetDecodeCallbacks(mng_handle h) {
  return mng_setcb_errorproc(h, ErrorProc) == MNG_NOERROR &&
         mng_setcb_openstream(h, OpenStream) == MNG_NOERROR &&
         mng_setcb_closestream(h, CloseStream) == MNG_NOERROR &&
         mng_setcb_readdata(h, ReadData) == MNG_NOERROR &&
         mng_setcb_processheader(h, ProcessHeader) == MNG_NOERROR &&
         mng_setcb_getcanvasline(h, GetCanvasLine) == MNG_NOERROR &&
         mng_setcb_refresh(h, Refresh) == MNG_NOERROR &&
         mng_setcb_gettickcount(h, GetTicks) == MNG_NOERROR &&
         mng_setcb_settimer(h, SetTimer) == MNG_NOERROR &&
         mng_setcb_getalphaline(h, GetAlphaLine) == MNG_NOERROR;
}

// libmng reads plain PNG streams too. One whose data cannot fill its picture
// is left alone, as the PNG codec leaves it: libmng would make and paint the
// whole canvas before it ran out of data.
bool PlainPngFits(PxFile* f) {
  const long start = f->Tell();
  BYTE head[8 + 8 + 13];  // the signature and the header chunk's length, type and data
  bool fits = true;
  if (f->Read(head, 1, sizeof head) == sizeof head && std::memcmp(head, PxImagePNG::kSignature, 8) == 0 &&
      Be32(head + 8) == 13 && std::memcmp(head + 12, "IHDR", 4) == 0) {
    const BYTE depth = head[24];
    int channels = 0;  // colour types libpng knows; the others are libmng's to refuse
    switch (head[25]) {
      case 0: case 3: channels = 1; break;
      case 2: channels = 3; break;
      case 4: channels = 2; break;
      case 6: channels = 4; break;
    }
    // Everything after the header chunk's checksum counts.
    if (channels && f->Seek(start + long{sizeof head} + 4, SEEK_SET))
      fits = PxImagePNG::ImageDataFits(f, Be32(head + 16), Be32(head + 20), depth * channels);
  }
  f->Seek(start, SEEK_SET);
  return fits;
}

bool SetEncodeCallbacks(mng_handle h) {
  return mng_setcb_errorproc(h, ErrorProc) == MNG_NOERROR &&
         mng_setcb_openstream(h, OpenStream) == MNG_NOERROR &&
         mng_setcb_closestream(h, CloseStream) == MNG_NOERROR &&
         mng_setcb_writedata(h, WriteData) == MNG_NOERROR;
}

}  // namespace

PxImageMNG::PxImageMNG() : PxImage(PX_TYPE_MNG) {
  m_Info.TransparentIndex = -1;
}

PxImageMNG::~PxImageMNG() { ReleaseLibrary(); }

// Called inside a BlockScope, so that the handle's blocks are counted.
bool PxImageMNG::StartLibrary() {
  m_Handle = mng_initialize(&m_Data, Alloc, Free, MNG_NULL);
  if (!m_Handle) {
    SetLastError("could not initialize libmng");
    return false;
  }
  return true;
}

void PxImageMNG::ReleaseLibrary() {
  if (m_Handle) {
    BlockScope scope(m_Blocks);
    mng_handle h = static_cast<mng_handle>(m_Handle);
    mng_cleanup(&h);
    m_Handle = nullptr;
  }
  for (void* p : m_Blocks) std::free(p);
  m_Blocks.clear();
  FreeCanvases(m_Data);
  m_Data.reader = nullptr;
  m_Reader.reset();
}

void PxImageMNG::SetSpeed(float speed) {
  m_Data.speed = speed > 10.0f ? 10.0f : (speed < 0.1f ? 0.1f : speed);
}

void PxImageMNG::SetLibraryError(const char* fallback) {
  if (m_Data.failure) {
    SetLastError(m_Data.failure);
    return;
  }
  mng_int8 severity = 0;
  mng_chunkid chunk = 0;
  mng_uint32 sequence = 0;
  mng_int32 extra1 = 0, extra2 = 0;
  mng_pchar text = nullptr;
  if (m_Handle) {
    mng_getlasterror(static_cast<mng_handle>(m_Handle), &severity, &chunk, &sequence, &extra1,
                     &extra2, &text);
  }
  SetLastError(text && *text ? text : fallback);
}

// ---------------------------------------------------------------- decoding

bool PxImageMNG::Decode(FILE* hFile) {
  if (!hFile) return false;
  PxIOFile file(hFile);
  return Decode(&file);
}

bool PxImageMNG::Load(const char* path) {
  if (!path) return false;
  FILE* fp = std::fopen(path, "rb");
  if (!fp) return false;
  const bool ok = Decode(fp);
  std::fclose(fp);
  return ok;
}

bool PxImageMNG::TakeCanvas() {
  if (!m_Data.canvas || !m_Data.alphaCanvas) {
    SetLastError("PxImageMNG::Decode cannot create image");
    return false;
  }
  if (!IsValid() || GetWidth() != m_Data.width || GetHeight() != m_Data.height) {
    if (!Create(m_Data.width, m_Data.height, 24, PX_TYPE_MNG)) {
      SetLastError("PxImageMNG::Decode cannot create image");
      return false;
    }
  }
  const DWORD width = m_Data.width;
  for (DWORD y = 0; y < m_Data.height; ++y) {
    const BYTE* src = m_Data.canvas + size_t(y) * m_Data.rowSize;
    BYTE* dst = GetBits(y);
    for (DWORD x = 0; x < width; ++x, src += 3, dst += 3) {
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
    }
  }
  if (AlphaCreate()) {
    std::memcpy(AlphaGetPointer(0, 0), m_Data.alphaCanvas, size_t(width) * m_Data.height);
  }
  return true;
}

bool PxImageMNG::AfterDisplayCall(int32_t result, int32_t& frames) {
  if (result != MNG_NOERROR && result != MNG_NEEDTIMERWAIT) {
    SetLibraryError("Error in MNG file");
    return false;
  }
  if (!m_Data.refreshed) return true;
  m_Data.refreshed = false;
  // The canvas now shows frame `frames`.
  if (frames == GetFrameNumber() && !TakeCanvas()) return false;
  ++frames;
  return true;
}

bool PxImageMNG::Decode(PxFile* hFile) {
  if (!hFile) return false;
  if (GetEscape() != -1 && !PlainPngFits(hFile)) {
    SetLastError("PNG: the file is too short for its picture size");
    return false;
  }
  ReleaseLibrary();
  const float speed = m_Data.speed;
  m_Data = CallbackData{};
  m_Data.speed = speed;
  m_Data.file = hFile;
  m_Reader = std::make_unique<StreamReader>(hFile);
  m_Data.reader = m_Reader.get();
  m_Data.linesAllowed = kDrawingBudget;  // in lines once the row size is known

  BlockScope scope(m_Blocks);
  if (!StartLibrary()) return false;
  mng_handle h = static_cast<mng_handle>(m_Handle);
  if (mng_set_srgb(h, MNG_TRUE) != MNG_NOERROR ||
      mng_set_bgcolor(h, 0xFFFF, 0xFFFF, 0xFFFF) != MNG_NOERROR ||
      mng_set_usebkgd(h, MNG_TRUE) != MNG_NOERROR ||
      mng_set_storechunks(h, MNG_FALSE) != MNG_NOERROR ||
      mng_set_suspensionmode(h, MNG_FALSE) != MNG_NOERROR ||
      // A refresh then means a whole frame: no breaks inside a large image.
      mng_set_doprogressive(h, MNG_FALSE) != MNG_NOERROR || !SetDecodeCallbacks(h)) {
    SetLastError("could not initialize libmng");
    return false;
  }

  int32_t frames = 0;
  const mng_retcode first = mng_readdisplay(h);
  if (first != MNG_NOERROR && first != MNG_NEEDTIMERWAIT) {
    SetLibraryError("Error in MNG file");
    return false;
  }
  if (GetEscape() == -1) {
    m_Header.biWidth = static_cast<LONG>(mng_get_imagewidth(h));
    m_Header.biHeight = static_cast<LONG>(mng_get_imageheight(h));
    m_Info.Type = PX_TYPE_MNG;
    return true;
  }
  if (m_Data.rowSize) m_Data.linesAllowed = kDrawingBudget / m_Data.rowSize;
  if (!AfterDisplayCall(first, frames)) return false;

  // Read the rest of the stream, frame after frame. A drawing budget used up
  // ends the reading with the frames seen so far.
  for (int calls = 0; mng_status_reading(h) && calls < kMaxDisplayCalls; ++calls) {
    const mng_retcode result = mng_display_resume(h);
    if (m_Data.linesDrawn > m_Data.linesAllowed) break;
    if (!AfterDisplayCall(result, frames)) return false;
  }
  m_Data.failure = nullptr;
  m_Data.animation = frames > 1 ? 1 : 0;
  if (frames < 1) frames = 1;
  m_Info.FrameCount = frames;

  if (GetFrameNumber() < 0 || GetFrameNumber() >= frames) {
    SetLastError("Error: frame not present in MNG file");
    return false;
  }
  // Nothing drawn at all: the canvas as it stands is the only frame.
  if (!IsValid() && !TakeCanvas()) return false;
  if (m_Data.transparentIndex >= 0) {
    SetTransparentIndex(m_Data.transparentIndex);
    SetTransparentColor(m_Data.transparentColour);
  }
  return true;
}

bool PxImageMNG::Resume() {
  if (!m_Handle) return false;
  BlockScope scope(m_Blocks);
  m_Data.refreshed = false;
  const mng_retcode result = mng_display_resume(static_cast<mng_handle>(m_Handle));
  if (result == MNG_NEEDTIMERWAIT && m_Data.refreshed && TakeCanvas()) return true;
  if (result != MNG_NOERROR && result != MNG_NEEDTIMERWAIT) SetLibraryError("Error in MNG file");
  m_Data.animationEnabled = 0;
  return false;
}

// ---------------------------------------------------------------- encoding

bool PxImageMNG::Encode(PxFile* hFile) {
  if (EncodeArgsInvalid(hFile)) return false;
  if (GetPalette() || GetBpp() != 24) {
    SetLastError("MNG encoder can save only RGB images");
    return false;
  }
  const DWORD width = GetWidth();
  const DWORD height = GetHeight();

  // Filter byte 0 and red, green, blue for each row, the top row first; the
  // stored rows' padding is not written.
  const size_t lineBytes = 1 + size_t(width) * 3;
  const uint64_t rawBytes = uint64_t(lineBytes) * height;
  if (rawBytes > UINT32_MAX / 2) {
    SetLastError("could not allocate memory for MNG");
    return false;
  }
  const uLong rawLength = static_cast<uLong>(rawBytes);
  uLongf packedLength = compressBound(rawLength);
  std::unique_ptr<BYTE[]> raw(new (std::nothrow) BYTE[rawLength]);
  std::unique_ptr<BYTE[]> packed(new (std::nothrow) BYTE[packedLength]);
  if (!raw || !packed) {
    SetLastError("could not allocate memory for MNG");
    return false;
  }
  for (DWORD r = 0; r < height; ++r) {
    BYTE* line = raw.get() + lineBytes * r;
    line[0] = 0;
    std::memcpy(line + 1, GetBits(height - 1 - r), lineBytes - 1);
    SwapRedBlueInRow(line + 1, static_cast<int>(lineBytes - 1));
  }
  if (compress2(packed.get(), &packedLength, raw.get(), rawLength, 9) != Z_OK) {
    SetLastError("could not allocate memory for MNG");
    return false;
  }
  raw.reset();

  ReleaseLibrary();
  m_Data = CallbackData{};
  m_Data.file = hFile;
  m_Data.bpp = static_cast<int16_t>(GetBpp());
  m_Data.rowSize = GetRowBytes();
  m_Data.width = width;
  m_Data.height = height;
  BlockScope scope(m_Blocks);
  if (!StartLibrary()) return false;
  mng_handle h = static_cast<mng_handle>(m_Handle);
  if (!SetEncodeCallbacks(h)) {
    SetLastError("could not initialize libmng");
    return false;
  }
  bool written =
      mng_create(h) == MNG_NOERROR &&
      mng_putchunk_mhdr(h, width, height, 1000, 1, 1, 0, kSimplicityProfile) == MNG_NOERROR &&
      mng_putchunk_defi(h, 0, 0, 0, MNG_TRUE, 0, 0, MNG_FALSE, 0, 0, 0, 0) == MNG_NOERROR &&
      mng_putchunk_ihdr(h, width, height, 8, 2, 0, 0, 0) == MNG_NOERROR;
  // Readers refuse chunks of tens of megabytes; they join IDAT chunks.
  for (uLongf done = 0; written && done < packedLength; done += kIdatChunkBytes) {
    const uLongf n = std::min<uLongf>(kIdatChunkBytes, packedLength - done);
    written = mng_putchunk_idat(h, static_cast<mng_uint32>(n), packed.get() + done) == MNG_NOERROR;
  }
  written = written && mng_putchunk_iend(h) == MNG_NOERROR && mng_putchunk_mend(h) == MNG_NOERROR &&
            mng_write(h) == MNG_NOERROR;
  if (!written) {
    SetLibraryError("Error writing MNG file");
    return false;
  }
  return true;
}
