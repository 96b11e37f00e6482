// PxImage: attributes (size, type, transparency, resolution, codec options,
// JPEG settings, progress and escape, frames, flags), the last-error text,
// byte order and the format id tables.

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "imagelib/core/pximage.h"

// Progress and escape are read and written from other threads through
// std::atomic_ref, which needs them naturally aligned.
static_assert(offsetof(PxImageInfo, Progress) % alignof(int32_t) == 0);
static_assert(offsetof(PxImageInfo, Escape) % alignof(int32_t) == 0);
static_assert(std::atomic_ref<int32_t>::required_alignment <= alignof(int32_t));

namespace {

std::atomic_ref<int32_t> Shared(const int32_t& field) {
  return std::atomic_ref<int32_t>(const_cast<int32_t&>(field));
}

// floor(dpi * 10000 / 254 + 0.5), kept inside the header's signed field.
LONG PelsPerMeter(LONG dpi) {
  const double v = std::floor(double(dpi) * 10000.0 / 254.0 + 0.5);
  return v >= 2147483647.0 ? LONG{2147483647} : static_cast<LONG>(v);
}

// Stores one direction's resolution in the info block, the header and, when
// there is one, the pixel block's own header (at `offset`).
void SetResolution(LONG dpi, int32_t& field, LONG& pelsPerMeter, BYTE* dib, size_t offset) {
  if (dpi <= 0) dpi = 96;
  field = dpi;
  pelsPerMeter = PelsPerMeter(dpi);
  if (dib) std::memcpy(dib + offset, &pelsPerMeter, sizeof pelsPerMeter);
}

struct ExtensionId {
  const char* ext;
  DWORD id;
};

// First match wins; only the first three characters of an extension count.
constexpr ExtensionId kExtensions[] = {
    {"bmp", 1},  {"jpg", 3},  {"jpe", 3},  {"jfi", 3},  {"gif", 2},  {"png", 4},  {"ico", 5},
    {"cur", 5},  {"tif", 6},  {"tga", 7},  {"pcx", 8},  {"wbm", 9},  {"wmf", 10}, {"emf", 10},
    {"jp2", 11}, {"j2k", 11}, {"jpc", 12}, {"j2c", 12}, {"pgx", 13}, {"ras", 15}, {"pnm", 14},
    {"pgm", 14}, {"ppm", 14}, {"mng", 17}, {"jng", 17}, {"ska", 18}, {"nef", 19}, {"crw", 19},
    {"cr2", 19}, {"dng", 19}, {"arw", 19}, {"erf", 19}, {"3fr", 19}, {"dcr", 19}, {"raw", 19},
    {"x3f", 19}, {"mef", 19}, {"raf", 19}, {"mrw", 19}, {"pef", 19}, {"sr2", 19}, {"orf", 19},
};

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

WORD Swap16(WORD w) { return static_cast<WORD>((w >> 8) | (w << 8)); }

DWORD Swap32(DWORD d) {
  return (d >> 24) | ((d >> 8) & 0xFF00u) | ((d << 8) & 0xFF0000u) | (d << 24);
}

}  // namespace

DWORD PxImage::GetWidth() const { return DWORD(m_Header.biWidth); }
DWORD PxImage::GetHeight() const { return DWORD(m_Header.biHeight); }
DWORD PxImage::GetBpp() const { return m_Header.biBitCount; }
DWORD PxImage::GetNumColors() const { return m_Header.biClrUsed; }
DWORD PxImage::GetRowBytes() const { return m_Info.RowBytes; }
BYTE* PxImage::GetDIB() const { return m_Dib; }
DWORD PxImage::GetType() const { return m_Info.Type; }
bool PxImage::IsValid() const { return m_Dib != nullptr; }
bool PxImage::IsIndexed() const { return m_Header.biClrUsed != 0; }

bool PxImage::SetType(DWORD type) {
  if (GetTypeIndexFromId(type) != 0) {
    m_Info.Type = type;
    return true;
  }
  m_Info.Type = 0;
  return false;
}

BYTE PxImage::GetColorType() const {
  if (m_Alpha) return 4;
  return m_Header.biBitCount > 8 ? 2 : 1;
}

LONG PxImage::GetTransparentIndex() const { return m_Info.TransparentIndex; }

bool PxImage::IsTransparent() const { return m_Info.TransparentIndex >= 0; }

void PxImage::SetTransparentIndex(LONG index) {
  m_Info.TransparentIndex = int64_t{index} < int64_t{m_Header.biClrUsed} ? index : 0;
}

RGBQUAD PxImage::GetTransparentColor() const {
  if (m_Header.biBitCount < 24 && m_Info.TransparentIndex >= 0)
    return GetPaletteColor(static_cast<BYTE>(m_Info.TransparentIndex));
  return m_Info.TransparentColor;
}

void PxImage::SetTransparentColor(RGBQUAD c) {
  c.rgbReserved = 0;
  m_Info.TransparentColor = c;
}

LONG PxImage::GetXDPI() const { return m_Info.XDpi; }
LONG PxImage::GetYDPI() const { return m_Info.YDpi; }

void PxImage::SetXDPI(LONG dpi) {
  SetResolution(dpi, m_Info.XDpi, m_Header.biXPelsPerMeter, m_Dib,
                offsetof(BITMAPINFOHEADER, biXPelsPerMeter));
}

void PxImage::SetYDPI(LONG dpi) {
  SetResolution(dpi, m_Info.YDpi, m_Header.biYPelsPerMeter, m_Dib,
                offsetof(BITMAPINFOHEADER, biYPelsPerMeter));
}

DWORD PxImage::GetCodecOption(DWORD type) const {
  DWORD i = GetTypeIndexFromId(type);
  if (i == 0) i = GetTypeIndexFromId(m_Info.Type);
  return m_Info.CodecOptions[i];
}

bool PxImage::SetCodecOption(DWORD option, DWORD type) {
  DWORD i = GetTypeIndexFromId(type);
  if (i == 0) i = GetTypeIndexFromId(m_Info.Type);
  m_Info.CodecOptions[i] = option;
  return true;
}

BYTE PxImage::GetJpegQuality() const {
  // Truncated, then kept to 8 bits; fmod keeps huge values defined.
  const double q = std::trunc(double(m_Info.JpegQuality) + 0.5);
  return static_cast<BYTE>(static_cast<int>(std::fmod(q, 256.0)));
}

float PxImage::GetJpegQualityFloat() const { return m_Info.JpegQuality; }

void PxImage::SetJpegQuality(BYTE q) { m_Info.JpegQuality = float(q); }

void PxImage::SetJpegQualityFloat(float q) { m_Info.JpegQuality = q > 0.0f ? q : 0.0f; }

BYTE PxImage::GetJpegScale() const { return m_Info.JpegScale; }

void PxImage::SetJpegScale(BYTE scale) { m_Info.JpegScale = scale; }

LONG PxImage::GetProgress() const {
  return Shared(m_Info.Progress).load(std::memory_order_relaxed);
}

void PxImage::SetProgress(LONG progress) {
  Shared(m_Info.Progress).store(progress, std::memory_order_relaxed);
}

LONG PxImage::GetEscape() const { return Shared(m_Info.Escape).load(std::memory_order_relaxed); }

void PxImage::SetEscape(LONG escape) {
  Shared(m_Info.Escape).store(escape, std::memory_order_relaxed);
}

LONG PxImage::GetNumFrames() const { return m_Info.FrameCount; }
LONG PxImage::GetFrameNumber() const { return m_Info.FrameNumber; }
void PxImage::SetFrameNumber(LONG frame) { m_Info.FrameNumber = frame; }
DWORD PxImage::GetFrameDelay() const { return m_Info.FrameDelay; }
void PxImage::SetFrameDelay(DWORD delay) { m_Info.FrameDelay = delay; }

PxImage* PxImage::GetFrame(LONG i) const {
  if (!m_Frames || m_Info.FrameCount <= 0 || i >= m_Info.FrameCount) return nullptr;
  if (i < 0) i = m_Info.FrameCount - 1;
  return m_Frames[i];
}

void PxImage::SetDisposalMethod(BYTE method) { m_Info.DisposalMethod = method; }
BYTE PxImage::GetDisposalMethod() const { return m_Info.DisposalMethod; }
void PxImage::SetRetrieveAllFrames(bool all) { m_Info.RetrieveAllFrames = all; }
bool PxImage::GetRetrieveAllFrames() const { return m_Info.RetrieveAllFrames; }

void PxImage::SetOffset(LONG x, LONG y) {
  m_Info.XOffset = x;
  m_Info.YOffset = y;
}

void PxImage::GetOffset(LONG* x, LONG* y) const {
  if (x) *x = m_Info.XOffset;
  if (y) *y = m_Info.YOffset;
}

bool PxImage::IsEnabled() const { return m_Info.Enabled; }
void PxImage::Enable(bool enable) { m_Info.Enabled = enable; }
DWORD PxImage::GetFlags() const { return m_Info.Flags; }

void PxImage::SetFlags(DWORD flags, bool lockReserved) {
  m_Info.Flags = lockReserved ? (flags & 0xFFFFu) : flags;
}

const char* PxImage::GetLastError() const { return m_Info.LastError; }

void PxImage::SetLastError(const char* text) {
  if (!text || !*text || text == m_Info.LastError) return;
  const size_t n = strnlen(text, sizeof m_Info.LastError - 1);
  std::memmove(m_Info.LastError, text, n);
  m_Info.LastError[n] = '\0';
}

WORD PxImage::LittleEndian16(WORD w) const { return m_Info.LittleEndianHost ? w : Swap16(w); }

DWORD PxImage::LittleEndian32(DWORD d) const { return m_Info.LittleEndianHost ? d : Swap32(d); }

void PxImage::LittleEndianHeader(BITMAPINFOHEADER* h) const {
  if (!h || m_Info.LittleEndianHost) return;
  h->biSize = Swap32(h->biSize);
  h->biWidth = static_cast<LONG>(Swap32(DWORD(h->biWidth)));
  h->biHeight = static_cast<LONG>(Swap32(DWORD(h->biHeight)));
  h->biPlanes = Swap16(h->biPlanes);
  h->biBitCount = Swap16(h->biBitCount);
  h->biCompression = Swap32(h->biCompression);
  h->biSizeImage = Swap32(h->biSizeImage);
  h->biXPelsPerMeter = static_cast<LONG>(Swap32(DWORD(h->biXPelsPerMeter)));
  h->biYPelsPerMeter = static_cast<LONG>(Swap32(DWORD(h->biYPelsPerMeter)));
  h->biClrUsed = Swap32(h->biClrUsed);
  h->biClrImportant = Swap32(h->biClrImportant);
}

const char* PxImage::GetVersion() { return "PxImage 1.0.0"; }

float PxImage::GetVersionNumber() { return 1.0f; }

DWORD PxImage::GetNumTypes() { return 19; }

DWORD PxImage::GetTypeIdFromExtension(const char* ext) {
  if (!ext) return 0;
  char key[3];
  for (int i = 0; i < 3; ++i) {
    if (ext[i] == '\0') return 0;
    key[i] = AsciiLower(ext[i]);
  }
  for (const ExtensionId& e : kExtensions)
    if (std::memcmp(key, e.ext, 3) == 0) return e.id;
  return 0;
}

DWORD PxImage::GetTypeIdFromIndex(DWORD index) {
  if (index >= 1 && index <= 15) return index;
  if (index >= 16 && index <= 18) return index + 1;
  return 0;
}

DWORD PxImage::GetTypeIndexFromId(DWORD id) {
  if (id >= 1 && id <= 15) return id;
  if (id >= 17 && id <= 19) return id - 1;
  return 0;
}
