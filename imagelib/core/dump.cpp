// PxImage: the whole picture in one memory block (header, information
// record, pixel block, planes, nested layers and frames) and back.
//
// Every field is written at its fixed offset in the host's byte order, so
// the block does not depend on how the compiler lays out the structures.
// The pointer fields keep their four bytes but are written as zero and
// never read back.

#include <cstdint>
#include <cstring>
#include <new>

#include "imagelib/core/pximage.h"

namespace {

constexpr size_t kHeaderSize = 40;
constexpr size_t kInfoSize = 448;
constexpr int kMaxNesting = 16;

class Writer {
 public:
  explicit Writer(BYTE* at) : m_At(at) {}
  template <class T>
  void Put(const T& v, size_t offset) {
    std::memcpy(m_At + offset, &v, sizeof v);
  }
  void PutBytes(const void* p, size_t n, size_t offset) { std::memcpy(m_At + offset, p, n); }

 private:
  BYTE* m_At;
};

// Reads fields of a block at known offsets from a base, never past the end.
class Reader {
 public:
  Reader(const BYTE* data, size_t size) : m_Data(data), m_Size(size) {}
  bool Has(size_t pos, size_t n) const { return pos <= m_Size && n <= m_Size - pos; }
  template <class T>
  T Get(size_t pos) const {
    T v;
    std::memcpy(&v, m_Data + pos, sizeof v);
    return v;
  }
  const BYTE* At(size_t pos) const { return m_Data + pos; }
  size_t Size() const { return m_Size; }

 private:
  const BYTE* m_Data;
  size_t m_Size;
};

void WriteInfo(Writer w, const PxImageInfo& i) {
  const uint32_t noPointer = 0;
  w.Put(uint32_t(i.RowBytes), 0);
  w.Put(noPointer, 4);
  w.Put(noPointer, 8);
  w.Put(noPointer, 12);
  w.Put(uint32_t(i.Type), 16);
  w.PutBytes(i.LastError, 256, 20);
  w.Put(i.Progress, 276);
  w.Put(i.Escape, 280);
  w.Put(i.TransparentIndex, 284);
  w.Put(i.TransparentColor, 288);
  w.Put(i.JpegQuality, 292);
  w.Put(i.JpegScale, 296);
  w.Put(i.FrameNumber, 300);
  w.Put(i.FrameCount, 304);
  w.Put(uint32_t(i.FrameDelay), 308);
  w.Put(i.XDpi, 312);
  w.Put(i.YDpi, 316);
  w.Put(i.SelectionBox, 320);
  w.Put(i.AlphaMax, 336);
  w.Put(BYTE(i.PaletteAlpha), 337);
  w.Put(BYTE(i.Enabled), 338);
  w.Put(i.XOffset, 340);
  w.Put(i.YOffset, 344);
  w.PutBytes(i.CodecOptions, sizeof i.CodecOptions, 348);
  w.Put(i.NearestColor, 428);
  w.Put(i.NearestIndex, 432);
  w.Put(BYTE(i.NearestValid), 433);
  w.Put(i.LayerCount, 436);
  w.Put(uint32_t(i.Flags), 440);
  w.Put(i.DisposalMethod, 444);
  w.Put(BYTE(i.RetrieveAllFrames), 445);
  w.Put(BYTE(i.LittleEndianHost), 446);
}

// The record's fields over `i`; the pointers, progress and escape of `i`
// stay its own (a stored cancel request must not stop the new picture).
void ReadInfo(const Reader& r, size_t base, PxImageInfo& i) {
  i.RowBytes = r.Get<uint32_t>(base + 0);
  i.Type = r.Get<uint32_t>(base + 16);
  std::memcpy(i.LastError, r.At(base + 20), 256);
  i.LastError[255] = 0;
  i.TransparentIndex = r.Get<int32_t>(base + 284);
  i.TransparentColor = r.Get<RGBQUAD>(base + 288);
  i.JpegQuality = r.Get<float>(base + 292);
  i.JpegScale = r.Get<BYTE>(base + 296);
  i.FrameNumber = r.Get<int32_t>(base + 300);
  i.FrameCount = r.Get<int32_t>(base + 304);
  i.FrameDelay = r.Get<uint32_t>(base + 308);
  i.XDpi = r.Get<int32_t>(base + 312);
  i.YDpi = r.Get<int32_t>(base + 316);
  i.SelectionBox = r.Get<RECT>(base + 320);
  i.AlphaMax = r.Get<BYTE>(base + 336);
  i.PaletteAlpha = r.Get<BYTE>(base + 337) != 0;
  i.Enabled = r.Get<BYTE>(base + 338) != 0;
  i.XOffset = r.Get<int32_t>(base + 340);
  i.YOffset = r.Get<int32_t>(base + 344);
  std::memcpy(i.CodecOptions, r.At(base + 348), sizeof i.CodecOptions);
  i.NearestColor = r.Get<RGBQUAD>(base + 428);
  i.NearestIndex = r.Get<BYTE>(base + 432);
  i.NearestValid = r.Get<BYTE>(base + 433) != 0;
  i.LayerCount = r.Get<int32_t>(base + 436);
  i.Flags = r.Get<uint32_t>(base + 440);
  i.DisposalMethod = r.Get<BYTE>(base + 444);
  i.RetrieveAllFrames = r.Get<BYTE>(base + 445) != 0;
  i.LittleEndianHost = r.Get<BYTE>(base + 446) != 0;
}

}  // namespace

DWORD PxImage::GetDumpSize() const {
  if (!m_Dib) return 0;
  const uint64_t plane = uint64_t{GetWidth()} * GetHeight();
  uint64_t n = kHeaderSize + kInfoSize + GetSize();
  n += m_Alpha ? 1 + plane : 1;
  n += m_Selection ? 1 + plane : 1;
  // Every layer and frame needs a dump of its own: one without pixels has
  // none, and then neither has this picture.
  const auto nested = [&](PxImage* const* array, LONG count) {
    n += 1;
    for (LONG i = 0; array && i < count; ++i) {
      const DWORD part = array[i] ? array[i]->GetDumpSize() : 0;
      if (part == 0) return false;
      n += part;
    }
    return true;
  };
  if (!nested(m_Layers, m_Info.LayerCount) || !nested(m_Frames, m_Info.FrameCount)) return 0;
  return n > 0xFFFFFFFFu ? 0 : DWORD(n);
}

DWORD PxImage::DumpToBuffer(BYTE* dst) const {
  if (!dst || !m_Dib) return 0;
  const DWORD total = GetDumpSize();
  if (total == 0) return 0;
  Writer w(dst);
  w.Put(m_Header, 0);
  WriteInfo(Writer(dst + kHeaderSize), m_Info);
  size_t pos = kHeaderSize + kInfoSize;
  w.PutBytes(m_Dib, GetSize(), pos);
  pos += GetSize();
  const size_t plane = size_t(GetWidth()) * GetHeight();
  for (const BYTE* p : {m_Alpha, m_Selection}) {
    dst[pos++] = p ? 1 : 0;
    if (p) {
      std::memcpy(dst + pos, p, plane);
      pos += plane;
    }
  }
  const auto nested = [&](PxImage* const* array, LONG count) {
    dst[pos++] = array ? 1 : 0;
    if (!array) return;
    for (LONG i = 0; i < count; ++i)
      if (array[i]) pos += array[i]->DumpToBuffer(dst + pos);
  };
  nested(m_Layers, m_Info.LayerCount);
  nested(m_Frames, m_Info.FrameCount);
  return total;
}

DWORD PxImage::LoadFromDump(const BYTE* src, DWORD size) { return LoadDumpAt(src, size, 0); }

DWORD PxImage::LoadDumpAt(const BYTE* src, size_t size, int depth) {
  if (!src) return 0;
  if (!Destroy() || !DestroyFrames()) return 0;
  const Reader r(src, size);
  const auto damaged = [&]() {
    SetLastError("LoadFromDump: damaged or unknown dump");
    return DWORD{0};
  };
  if (depth > kMaxNesting || !r.Has(0, kHeaderSize + kInfoSize)) return damaged();

  const BITMAPINFOHEADER h = r.Get<BITMAPINFOHEADER>(0);
  if (h.biSize != kHeaderSize || h.biWidth <= 0 || h.biHeight <= 0 ||
      (h.biBitCount != 1 && h.biBitCount != 4 && h.biBitCount != 8 && h.biBitCount != 24))
    return damaged();
  PxImageInfo info = m_Info;
  ReadInfo(r, kHeaderSize, info);
  if (!Create(DWORD(h.biWidth), DWORD(h.biHeight), h.biBitCount, info.Type)) return 0;
  // The block must be the one this picture makes of the header.
  size_t pos = kHeaderSize + kInfoSize;
  if (info.RowBytes != m_Info.RowBytes || !r.Has(pos, GetSize()) ||
      std::memcmp(r.At(pos), &m_Header, 16) != 0) {
    Destroy();
    return damaged();
  }
  BYTE* const bits = m_Info.Bits;
  info.Bits = bits;
  info.Owner = nullptr;
  info.Parent = m_Info.Parent;
  const int32_t layers = info.LayerCount, frames = info.FrameCount;
  info.LayerCount = 0;
  AssignInfo(m_Info, info, true);
  std::memcpy(m_Dib, r.At(pos), GetSize());
  // The sizes stay those Create worked out; the rest of the stored header
  // only where it cannot point past the block.
  m_Header.biXPelsPerMeter = h.biXPelsPerMeter;
  m_Header.biYPelsPerMeter = h.biYPelsPerMeter;
  m_Header.biClrImportant = h.biClrImportant <= m_Header.biClrUsed ? h.biClrImportant : 0;
  std::memcpy(m_Dib, &m_Header, sizeof m_Header);
  pos += GetSize();

  const size_t plane = size_t(GetWidth()) * GetHeight();
  for (int which = 0; which < 2; ++which) {
    if (!r.Has(pos, 1)) return damaged();
    if (src[pos++] == 0) continue;
    if (!r.Has(pos, plane)) return damaged();
    if (which == 0) {
      if (AlphaCreate()) std::memcpy(m_Alpha, r.At(pos), plane);
    } else {
      const RECT box = m_Info.SelectionBox;
      if (SelectionCreate()) {
        m_Info.SelectionBox = box;
        std::memcpy(m_Selection, r.At(pos), plane);
      }
    }
    pos += plane;
  }

  // Nested pictures: each reads its own dump and says how long it was.
  const auto nested = [&](PxImage**& array, int32_t count, bool layer) -> bool {
    if (!r.Has(pos, 1)) return false;
    if (src[pos++] == 0) return true;
    const size_t smallest = kHeaderSize + kInfoSize + 4;
    if (count < 0 || uint64_t(count) * smallest > r.Size() - pos) return false;
    array = new (std::nothrow) PxImage*[size_t(count) + 1]();
    if (!array) return false;
    for (int32_t i = 0; i < count; ++i) {
      auto* p = new (std::nothrow) PxImage(DWORD{0});
      if (!p) return false;
      array[i] = p;
      if (layer) {
        m_Info.LayerCount = i + 1;
        p->m_Info.Parent = this;
      }
      const DWORD used = p->LoadDumpAt(r.At(pos), r.Size() - pos, depth + 1);
      if (used == 0) return false;
      pos += used;
    }
    return true;
  };
  if (!nested(m_Layers, layers, true)) {
    Destroy();
    return damaged();
  }
  if (!nested(m_Frames, frames, false)) {
    Destroy();
    DestroyFrames();
    return damaged();
  }
  return DWORD(pos);
}
