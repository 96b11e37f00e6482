// PxImage: construction, creation, destruction, copying, moving and sharing,
// row addressing, and the picture's area list.

#include <cstdlib>
#include <cstring>
#include <new>

#include "imagelib/core/pximage.h"
#include "imagelib/regions/pxarea.h"

namespace {

bool HostIsLittleEndian() {
  const WORD one = 1;
  BYTE first;
  std::memcpy(&first, &one, 1);
  return first == 1;
}

// Deletes a frames array and its pictures.
void DeletePictures(PxImage**& array, int32_t& count) {
  if (!array) return;
  for (int32_t i = 0; i < count; ++i) delete array[i];
  delete[] array;
  array = nullptr;
  count = 0;
}

}  // namespace

PxImage::PxImage(DWORD type) { InitDefaults(type); }

PxImage::PxImage(DWORD width, DWORD height, DWORD bpp, DWORD type) {
  InitDefaults(type);
  Create(width, height, bpp, type);
}

PxImage::PxImage(const PxImage& src, bool copypixels, bool copyselection, bool copyalpha) {
  InitDefaults(src.m_Info.Type);
  Copy(src, copypixels, copyselection, copyalpha);
}

PxImage::~PxImage() {
  DestroyFrames();
  Destroy();
}

PxImage& PxImage::operator=(const PxImage& src) {
  if (this != &src) Copy(src, true, true, true);
  return *this;
}

void PxImage::InitDefaults(DWORD type) {
  m_Dib = nullptr;
  m_Selection = nullptr;
  m_Alpha = nullptr;
  m_Layers = nullptr;
  m_Frames = nullptr;
  std::memset(&m_Header, 0, sizeof m_Header);
  std::memset(&m_Info, 0, sizeof m_Info);
  m_Info.Type = type;
  m_Info.JpegQuality = 90.0f;
  m_Info.AlphaMax = 255;
  m_Info.TransparentIndex = -1;
  m_Info.Enabled = true;
  m_Info.XDpi = 96;
  m_Info.YDpi = 96;
  m_Header.biXPelsPerMeter = 3780;
  m_Header.biYPelsPerMeter = 3780;
  m_Info.LittleEndianHost = HostIsLittleEndian();
  m_AreaList = nullptr;
  m_AreaCount = 0;
  m_PaletteUsedCount = 0;
}

void* PxImage::Create(DWORD width, DWORD height, DWORD bpp, DWORD type) {
  if (!Destroy()) return nullptr;
  if (width == 0 || height == 0) {
    SetLastError("PxImage::Create : width and height must be greater than zero");
    return nullptr;
  }
  if (bpp <= 1) bpp = 1;
  else if (bpp <= 4) bpp = 4;
  else if (bpp <= 8) bpp = 8;
  else bpp = 24;

  // The rows (fill bytes included) must fit the limit, and the size must fit
  // the header's signed fields. Computed in 64 bits: no product can wrap.
  const uint64_t rowBytes = ((uint64_t{bpp} * width + 31) >> 5) << 2;
  if (width > 0x7FFFFFFFu || height > 0x7FFFFFFFu || rowBytes > PXIMAGE_MAX_MEMORY ||
      rowBytes * height > PXIMAGE_MAX_MEMORY) {
    SetLastError("PXIMAGE_MAX_MEMORY exceeded");
    return nullptr;
  }

  const DWORD entries = bpp == 1 ? 2 : bpp == 4 ? 16 : bpp == 8 ? 256 : 0;
  m_Header.biClrUsed = entries;
  m_PaletteUsedCount = entries;
  m_Info.RowBytes = static_cast<DWORD>(rowBytes);
  m_Info.Type = type;

  m_Header.biSize = sizeof(BITMAPINFOHEADER);
  m_Header.biWidth = static_cast<LONG>(width);
  m_Header.biHeight = static_cast<LONG>(height);
  m_Header.biPlanes = 1;
  m_Header.biBitCount = static_cast<WORD>(bpp);
  m_Header.biCompression = BI_RGB;
  m_Header.biSizeImage = static_cast<DWORD>(rowBytes * height);

  // Zeroed: palette and rows start black (index 0).
  m_Dib = static_cast<BYTE*>(std::calloc(GetSize(), 1));
  if (!m_Dib) {
    SetLastError("PxImage::Create can't allocate memory");
    return nullptr;
  }
  m_Info.NearestValid = false;

  std::free(m_Selection);
  m_Selection = nullptr;
  std::free(m_Alpha);
  m_Alpha = nullptr;

  std::memcpy(m_Dib, &m_Header, sizeof m_Header);
  m_Info.Bits = GetBits(0);
  return m_Dib;
}

bool PxImage::ReleaseBuffers() {
  if (IsAlias()) return false;
  LayerRemoveAll();
  std::free(m_Selection);
  m_Selection = nullptr;
  std::free(m_Alpha);
  m_Alpha = nullptr;
  std::free(m_Dib);
  m_Dib = nullptr;
  return true;
}

bool PxImage::Destroy() {
  ClearAreaList();
  return ReleaseBuffers();
}

bool PxImage::DestroyFrames() {
  if (IsAlias()) return false;
  DeletePictures(m_Frames, m_Info.FrameCount);
  return true;
}

void PxImage::AdoptInfo(const PxImageInfo& info) {
  const int32_t layers = m_Info.LayerCount;
  const int32_t frames = m_Info.FrameCount;
  m_Info = info;
  m_Info.LayerCount = m_Layers ? layers : 0;
  // Without an array the frame count only tells how many frames the file has.
  if (m_Frames) m_Info.FrameCount = frames;
}

void PxImage::Copy(const PxImage& src, bool copypixels, bool copyselection, bool copyalpha) {
  if (&src == this) return;
  if (IsAlias()) {
    // Borrowed buffers are never freed here: drop them and become independent.
    m_Dib = nullptr;
    m_Selection = nullptr;
    m_Alpha = nullptr;
    m_Layers = nullptr;
    m_Frames = nullptr;
    m_Info.Owner = nullptr;
    m_Info.LayerCount = 0;
    m_Info.FrameCount = 0;
  }
  // Layers and frames are not copied; the old ones must not be described by
  // the source's counts.
  Destroy();
  DestroyFrames();

  if (src.IsAlias()) {
    ShareBuffersOf(&src);
    return;
  }

  AdoptInfo(src.m_Info);
  m_Header = src.m_Header;
  if (!src.m_Dib) {
    m_Info.Bits = nullptr;
    return;
  }

  Create(static_cast<DWORD>(src.m_Header.biWidth), static_cast<DWORD>(src.m_Header.biHeight),
         src.m_Header.biBitCount, src.m_Info.Type);
  if (copypixels && m_Dib && src.m_Dib) {
    std::memcpy(m_Dib, src.m_Dib, GetSize());
  } else {
    SetPalette(src.GetPalette(), 256);
  }

  const size_t n = size_t(DWORD(m_Header.biWidth)) * DWORD(m_Header.biHeight);
  auto copyPlane = [n](BYTE*& own, const BYTE* theirs) {
    std::free(own);
    own = static_cast<BYTE*>(std::malloc(n));
    if (own) std::memcpy(own, theirs, n);
  };
  if (copyselection && src.m_Selection) copyPlane(m_Selection, src.m_Selection);
  if (copyalpha && src.m_Alpha) copyPlane(m_Alpha, src.m_Alpha);
}

void PxImage::CopyInfo(const PxImage& src) {
  if (m_Dib || &src == this) return;
  AdoptInfo(src.m_Info);
}

bool PxImage::Transfer(PxImage& from, bool frames) {
  if (&from == this) return true;
  if (!Destroy()) return false;
  DestroyFrames();

  m_Header = from.m_Header;
  m_Info = from.m_Info;
  m_Dib = from.m_Dib;
  m_Selection = from.m_Selection;
  m_Alpha = from.m_Alpha;
  m_Layers = from.m_Layers;
  for (int32_t i = 0; m_Layers && i < m_Info.LayerCount; ++i)
    if (m_Layers[i]) m_Layers[i]->m_Info.Parent = this;
  if (frames) {
    m_Frames = from.m_Frames;
    from.m_Frames = nullptr;
  }

  // The source keeps its frames when they stay behind, and with them their count.
  const int32_t fromFrames = from.m_Info.FrameCount;
  std::memset(&from.m_Header, 0, sizeof from.m_Header);
  std::memset(&from.m_Info, 0, sizeof from.m_Info);
  from.m_Info.LittleEndianHost = HostIsLittleEndian();
  if (from.m_Frames) from.m_Info.FrameCount = fromFrames;
  from.m_Dib = nullptr;
  from.m_Selection = nullptr;
  from.m_Alpha = nullptr;
  from.m_Layers = nullptr;
  return true;
}

void PxImage::ShareBuffersOf(const PxImage* from) {
  if (!from || from == this) return;
  ReleaseBuffers();
  DestroyFrames();
  m_Header = from->m_Header;
  m_Info = from->m_Info;
  m_Dib = from->m_Dib;
  m_Selection = from->m_Selection;
  m_Alpha = from->m_Alpha;
  m_Layers = from->m_Layers;
  m_Frames = from->m_Frames;
  m_Info.Owner = const_cast<PxImage*>(from);
}

namespace {

int CountBits16(DWORD mask) {
  int n = 0;
  for (int i = 0; i < 16; ++i) n += (mask >> i) & 1;
  return n;
}

// Right shift for s >= 0, left shift for s < 0.
DWORD ShiftRight(DWORD v, int s) {
  if (s >= 32 || s <= -32) return 0;
  return s >= 0 ? v >> s : v << -s;
}

int ByteNumber(DWORD mask) {
  int n = 0;
  for (int i = 8; i <= 24; i += 8)
    if (mask >> i) ++n;
  return n;
}

}  // namespace

void PxImage::BitfieldsToRGB(BYTE* src, DWORD red, DWORD green, DWORD blue, BYTE bpp) {
  if (!m_Dib || !src || m_Header.biBitCount != 24) return;
  const LONG width = m_Header.biWidth;
  const LONG height = m_Header.biHeight;
  const size_t rowBytes = m_Info.RowBytes;
  BYTE* const bits = m_Info.Bits;

  if (bpp == 16) {
    const int nr = CountBits16(red), ng = CountBits16(green), nb = CountBits16(blue);
    const int sb = 8 - nr;
    const int sg = nr + ng - 8;
    const int sr = nr + ng + nb - 8;
    const size_t srcRow = size_t((width + 1) / 2) * 4;
    for (LONG y = height - 1; y >= 0; --y) {
      const BYTE* s = src + srcRow * size_t(y);
      BYTE* d = bits + rowBytes * size_t(y);
      for (LONG x = width - 1; x >= 0; --x) {
        const DWORD w = DWORD(s[2 * x]) | (DWORD(s[2 * x + 1]) << 8);
        d[3 * x] = static_cast<BYTE>(ShiftRight(w & blue, -sb));
        d[3 * x + 1] = static_cast<BYTE>(ShiftRight(w & green, sg));
        d[3 * x + 2] = static_cast<BYTE>(ShiftRight(w & red, sr));
      }
    }
  } else if (bpp == 32) {
    const int rb = ByteNumber(red), gb = ByteNumber(green), bb = ByteNumber(blue);
    const size_t srcRow = size_t(width) * 4;
    for (LONG y = height - 1; y >= 0; --y) {
      const BYTE* s = src + srcRow * size_t(y);
      BYTE* d = bits + rowBytes * size_t(y);
      for (LONG x = width - 1; x >= 0; --x) {
        const BYTE* p = s + 4 * size_t(x);
        const BYTE b = p[bb], g = p[gb], r = p[rb];
        d[3 * x] = b;
        d[3 * x + 1] = g;
        d[3 * x + 2] = r;
      }
    }
  }
}

BYTE* PxImage::GetBits(DWORD row) const {
  if (!m_Dib) return nullptr;
  BITMAPINFOHEADER blockHeader;
  std::memcpy(&blockHeader, m_Dib, sizeof blockHeader);
  BYTE* const first = m_Dib + blockHeader.biSize + size_t(GetPaletteSize());
  if (row == 0) return first;
  if (row < DWORD(m_Header.biHeight)) return first + size_t(row) * m_Info.RowBytes;
  return nullptr;
}

DWORD PxImage::GetSize() const {
  const uint64_t size =
      uint64_t{m_Header.biSize} + m_Header.biSizeImage + 4 * uint64_t{m_Header.biClrUsed};
  return static_cast<DWORD>(size);
}

bool PxImage::IsInside(LONG x, LONG y) const {
  return y >= 0 && y < m_Header.biHeight && x >= 0 && x < m_Header.biWidth;
}

void PxImage::Clear(BYTE value) {
  if (!m_Dib) return;
  if (m_Header.biBitCount == 1 && value) value = 255;
  if (m_Header.biBitCount == 4) value = static_cast<BYTE>((value & 15) * 17);
  std::memset(m_Info.Bits, value, m_Header.biSizeImage);
}

void PxImage::FreeBuffer(void* block) { std::free(block); }

int PxImage::GetAreaList(PxArea**& list) const {
  list = m_AreaList;
  return m_AreaCount;
}

void PxImage::SetAreaList(PxArea** list, int count) {
  if (list && list == m_AreaList) {
    m_AreaCount = count < 0 ? 0 : count;
    return;
  }
  ClearAreaList();
  m_AreaList = list;
  m_AreaCount = list && count > 0 ? count : 0;
}

void PxImage::ClearAreaList() {
  if (m_AreaCount > 0) {
    for (int i = 0; i < m_AreaCount; ++i) delete m_AreaList[i];
  }
  delete[] m_AreaList;
  m_AreaList = nullptr;
  m_AreaCount = 0;
}

unsigned int PxImage::GetPaletteUsedClrCount() const { return m_PaletteUsedCount; }

void PxImage::SetPaletteUsedClrCount(unsigned int count) { m_PaletteUsedCount = count; }

PxPathList& PxImage::GetPathList() { return m_PathList; }

const PxPathList& PxImage::GetPathList() const { return m_PathList; }
