#include "imagelib/codecs/wmf.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "imagelib/codecs/byteorder.h"
#include "imagelib/codecs/remaining.h"
#include "imagelib/core/pxcanvas.h"
#include "imagelib/core/pxfile.h"

namespace {

constexpr size_t kPlaceableSize = 22;
constexpr size_t kStandardHeaderSize = 18;
constexpr size_t kEnhancedHeaderSize = 108;
constexpr DWORD kEmrHeader = 1;
constexpr DWORD kEmrEof = 14;

using byteorder::Le16;
using byteorder::Le32;

// Reads exactly n bytes into a new buffer; empty when the stream has fewer
// or memory runs out.
std::vector<BYTE> ReadBytes(PxFile* f, size_t n) {
  std::vector<BYTE> bytes;
  try {
    bytes.resize(n);
  } catch (const std::bad_alloc&) {
    return {};
  }
  if (n > 0 && f->Read(bytes.data(), 1, static_cast<unsigned int>(n)) != n) return {};
  return bytes;
}

std::unique_ptr<PlayableMetafile> AskPlayer(MetafileKind kind, std::vector<BYTE> bytes) {
  const MetafilePlayer* player = GetMetafilePlayer();
  if (!player) return nullptr;
  return player->Load(kind, std::move(bytes));
}

}  // namespace

bool PxImageWMF::ParsePlaceableHeader(const BYTE* data, size_t size, WmfPlaceableHeader& h) {
  if (!data || size < kPlaceableSize) return false;
  h.key = Le32(data);
  h.hmf = Le16(data + 4);
  h.left = static_cast<int16_t>(Le16(data + 6));
  h.top = static_cast<int16_t>(Le16(data + 8));
  h.right = static_cast<int16_t>(Le16(data + 10));
  h.bottom = static_cast<int16_t>(Le16(data + 12));
  h.inch = Le16(data + 14);
  h.reserved = Le32(data + 16);
  h.checksum = Le16(data + 20);
  return true;
}

bool PxImageWMF::ParseEnhancedHeader(const BYTE* data, size_t size, EmfHeader& h) {
  if (!data || size < kEnhancedHeaderSize) return false;
  h.type = Le32(data);
  h.size = Le32(data + 4);
  h.boundsLeft = static_cast<LONG>(Le32(data + 8));
  h.boundsTop = static_cast<LONG>(Le32(data + 12));
  h.boundsRight = static_cast<LONG>(Le32(data + 16));
  h.boundsBottom = static_cast<LONG>(Le32(data + 20));
  h.signature = Le32(data + 40);
  h.bytes = Le32(data + 48);
  return true;
}

bool PxImageWMF::CheckPlaceableHeader(const WmfPlaceableHeader& h) {
  if (h.key != kPlaceableKey) return false;
  // The checksum is the XOR of the ten words in front of it.
  const WORD words[10] = {WORD(h.key & 0xFFFF),      WORD(h.key >> 16),  h.hmf,
                          WORD(h.left),              WORD(h.top),        WORD(h.right),
                          WORD(h.bottom),            h.inch,             WORD(h.reserved & 0xFFFF),
                          WORD(h.reserved >> 16)};
  WORD sum = 0;
  for (WORD w : words) sum ^= w;
  return sum == h.checksum && h.inch > 0 && h.inch <= 2540;
}

bool PxImageWMF::CheckStandardRecords(const BYTE* data, size_t size) {
  if (!data || size < kStandardHeaderSize) return false;
  size_t at = kStandardHeaderSize;
  while (size - at >= 6) {
    const uint64_t bytes = uint64_t(Le32(data + at)) * 2;
    if (bytes < 6 || bytes > size - at) return false;
    if (Le16(data + at + 4) == 0) return true;  // the end record
    at += static_cast<size_t>(bytes);
  }
  return true;
}

bool PxImageWMF::CheckEnhancedRecords(const BYTE* data, size_t size) {
  if (!data || size < 8 || Le32(data) != kEmrHeader) return false;
  size_t at = 0;
  while (size - at >= 8) {
    const DWORD bytes = Le32(data + at + 4);
    if (bytes < 8 || bytes % 4 != 0 || bytes > size - at) return false;
    if (Le32(data + at) == kEmrEof) return true;
    at += bytes;
  }
  return false;
}

std::unique_ptr<PlayableMetafile> PxImageWMF::LoadPlaceableAsEnhanced(PxFile* f,
                                                                      WmfPlaceableHeader* header) {
  if (!f || !header) return nullptr;
  const long remaining = StreamRemaining(f);
  if (remaining < long(kPlaceableSize + kStandardHeaderSize)) return nullptr;

  BYTE head[kPlaceableSize + kStandardHeaderSize];
  if (f->Read(head, 1, sizeof(head)) != sizeof(head)) return nullptr;
  ParsePlaceableHeader(head, kPlaceableSize, *header);
  if (!CheckPlaceableHeader(*header)) return nullptr;

  const BYTE* standard = head + kPlaceableSize;
  const WORD type = Le16(standard);
  if (type != 1 && type != 2) return nullptr;
  const uint64_t length = uint64_t(Le32(standard + 6)) * 2;
  if (length < kStandardHeaderSize || length > uint64_t(remaining) - kPlaceableSize) return nullptr;

  // The player receives the placeable header with the metafile behind it.
  std::vector<BYTE> bytes;
  try {
    bytes.resize(static_cast<size_t>(kPlaceableSize + length));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  std::memcpy(bytes.data(), head, sizeof(head));
  const size_t rest = bytes.size() - sizeof(head);
  if (rest > 0 && f->Read(bytes.data() + sizeof(head), 1, static_cast<unsigned int>(rest)) != rest)
    return nullptr;
  if (!CheckStandardRecords(bytes.data() + kPlaceableSize, bytes.size() - kPlaceableSize))
    return nullptr;
  return AskPlayer(MetafileKind::Placeable, std::move(bytes));
}

std::unique_ptr<PlayableMetafile> PxImageWMF::LoadEnhanced(PxFile* f, EmfHeader* header) {
  if (!f || !header) return nullptr;
  const long pos = f->Tell();
  const long remaining = StreamRemaining(f);
  if (remaining < long(kEnhancedHeaderSize)) return nullptr;

  BYTE head[kEnhancedHeaderSize];
  if (f->Read(head, 1, sizeof(head)) != sizeof(head)) return nullptr;
  ParseEnhancedHeader(head, sizeof(head), *header);
  if (header->type != kEmrHeader || header->signature != kEnhancedSignature) return nullptr;

  // The metafile is as long as its header says, and no longer than the stream.
  const uint64_t length = std::min<uint64_t>(header->bytes, uint64_t(remaining));
  if (length < kEnhancedHeaderSize || !f->Seek(pos, 0)) return nullptr;
  std::vector<BYTE> bytes = ReadBytes(f, static_cast<size_t>(length));
  if (bytes.size() != length || !CheckEnhancedRecords(bytes.data(), bytes.size())) return nullptr;
  return AskPlayer(MetafileKind::Enhanced, std::move(bytes));
}

void PxImageWMF::ShrinkToLimit(LONG& width, LONG& height) {
  if (width > kSizeLimit) {
    height = LONG(int64_t(height) * kSizeLimit / width);
    width = kSizeLimit;
  }
  if (height > kSizeLimit) {
    width = LONG(int64_t(width) * kSizeLimit / height);
    height = kSizeLimit;
  }
}

bool PxImageWMF::Decode(PxFile* hFile, LONG nForceWidth, LONG nForceHeight) {
  if (!hFile) return false;
  const long start = hFile->Tell();

  int64_t width = 0;
  int64_t height = 0;
  WmfPlaceableHeader placeable;
  std::unique_ptr<PlayableMetafile> metafile = LoadPlaceableAsEnhanced(hFile, &placeable);
  if (metafile) {
    const int64_t inch = placeable.inch;
    width = (inch / 2 + (int64_t(placeable.right) - placeable.left) * kScreenDpi) / inch;
    height = (inch / 2 + (int64_t(placeable.bottom) - placeable.top) * kScreenDpi) / inch;
  } else {
    EmfHeader enhanced;
    if (hFile->Seek(start, 0)) metafile = LoadEnhanced(hFile, &enhanced);
    if (!metafile) {
      SetLastError("corrupted WMF");
      return false;
    }
    width = int64_t(enhanced.boundsRight) - enhanced.boundsLeft;
    height = int64_t(enhanced.boundsBottom) - enhanced.boundsTop;
  }

  if (GetEscape() == -1) {
    m_Header.biWidth = static_cast<LONG>(std::clamp<int64_t>(width, INT32_MIN, INT32_MAX));
    m_Header.biHeight = static_cast<LONG>(std::clamp<int64_t>(height, INT32_MIN, INT32_MAX));
    m_Info.Type = PX_TYPE_WMF;
    SetLastError("output dimensions returned");
    return true;
  }
  // Bounds turned around give no picture either.
  if (width <= 0 || height <= 0) {
    SetLastError("empty WMF");
    return false;
  }

  // Both sizes are positive and, clamped to the limit, fit a LONG.
  LONG w = static_cast<LONG>(std::min<int64_t>(width, INT32_MAX));
  LONG h = static_cast<LONG>(std::min<int64_t>(height, INT32_MAX));
  if (nForceWidth > 0) w = nForceWidth;
  if (nForceHeight > 0) h = nForceHeight;
  ShrinkToLimit(w, h);
  if (w <= 0 || h <= 0) {
    SetLastError("empty WMF");
    return false;
  }

  // The off-screen surface, in the window background colour.
  PxCanvas surface(w, h);
  if (!surface.IsValid()) return false;
  surface.Fill(RGBQUAD{255, 255, 255, 0});

  const bool played = metafile->Play(surface, [this] { return GetEscape() != 0; });
  metafile.reset();
  if (GetEscape() != 0) {
    SetLastError("Cancelled");
    return false;
  }
  if (!played) {
    SetLastError("corrupted WMF");
    return false;
  }

  if (!Create(static_cast<DWORD>(w), static_cast<DWORD>(h), 24, PX_TYPE_WMF)) return false;
  // The surface's rows run from the top, the picture's from the bottom.
  for (LONG y = 0; y < h; ++y) {
    const BYTE* src = surface.GetRow(y);
    BYTE* dst = GetBits(static_cast<DWORD>(h - 1 - y));
    for (LONG x = 0; x < w; ++x, src += 4, dst += 3) std::memcpy(dst, src, 3);
  }
  return true;
}

// The format is read only.
bool PxImageWMF::Encode(PxFile* hFile) {
  if (!hFile) return false;
  SetLastError("Save WMF not supported");
  return false;
}
