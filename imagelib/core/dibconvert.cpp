// PxImage: to and from packed device-independent bitmaps in memory, from a
// caller's pixel rows, from an icon's two bitmaps, and out to a canvas.
//
// Every read from a caller's packed bitmap is bounded by its size; run-length
// data never writes outside the picture's rows.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "imagelib/core/pxcanvas.h"
#include "imagelib/core/pximage.h"

namespace {

constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3;

uint16_t Get16(const BYTE* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Get32(const BYTE* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Run-length data of 8-bit (nibbles = false) or 4-bit indices into the rows.
void DecodeRle(PxImage& img, const BYTE* p, const BYTE* end, bool nibbles) {
  const LONG w = LONG(img.GetWidth()), h = LONG(img.GetHeight());
  LONG x = 0, y = 0;
  const auto put = [&](BYTE index) {
    if (x < w && y < h) img.SetPixelIndex(x, y, index);
    ++x;
  };
  while (end - p >= 2 && y < h) {
    const BYTE count = p[0], value = p[1];
    p += 2;
    if (count > 0) {
      for (int i = 0; i < count && x < w; ++i) put(nibbles ? BYTE(i % 2 ? value & 0x0F : value >> 4) : value);
      continue;
    }
    if (value == 0) {  // end of row
      x = 0;
      ++y;
    } else if (value == 1) {  // end of picture
      break;
    } else if (value == 2) {  // move right and up
      if (end - p < 2) break;
      x += p[0];
      y += p[1];
      p += 2;
    } else {  // literal entries, padded to an even byte count
      const size_t bytes = nibbles ? (size_t(value) + 1) / 2 : value;
      if (size_t(end - p) < bytes) break;
      for (int i = 0; i < value && x < w; ++i)
        put(nibbles ? BYTE(i % 2 ? p[i / 2] & 0x0F : p[i / 2] >> 4) : p[i]);
      p += bytes + (bytes & 1);
    }
  }
}

}  // namespace

std::vector<BYTE> PxImage::CopyToGlobalMemory() const {
  if (!m_Dib) return {};
  return std::vector<BYTE>(m_Dib, m_Dib + GetSize());
}

std::unique_ptr<PxCanvas> PxImage::MakeDibSection() const {
  if (!m_Dib) return nullptr;
  const LONG w = m_Header.biWidth, h = m_Header.biHeight;
  auto canvas = std::make_unique<PxCanvas>(w, h);
  if (!canvas->IsValid()) return nullptr;
  for (LONG y = 0; y < h; ++y) {
    BYTE* row = canvas->GetRow(h - 1 - y);
    for (LONG x = 0; x < w; ++x) {
      const RGBQUAD c = GetPixelColor(x, y, false);
      row[4 * x] = c.rgbBlue;
      row[4 * x + 1] = c.rgbGreen;
      row[4 * x + 2] = c.rgbRed;
      row[4 * x + 3] = 0;
    }
  }
  return canvas;
}

bool PxImage::CreateFromGlobalMemory(const BYTE* dib, size_t size) {
  if (!Destroy() || !dib || size == 0) return false;
  if (size < 12) return false;
  const uint32_t headerSize = Get32(dib);
  LONG width, height;
  WORD bpp;
  uint32_t compression = kBiRgb, clrUsed = 0;
  LONG xppm = 0, yppm = 0;
  if (headerSize == 12) {
    // The old core header: 16-bit sizes, three-byte palette entries.
    width = Get16(dib + 4);
    height = Get16(dib + 6);
    bpp = Get16(dib + 10);
  } else {
    if (headerSize < 40 || size < 40 || headerSize > size) return false;
    width = LONG(Get32(dib + 4));
    height = LONG(Get32(dib + 8));
    bpp = Get16(dib + 14);
    compression = Get32(dib + 16);
    xppm = LONG(Get32(dib + 24));
    yppm = LONG(Get32(dib + 28));
    clrUsed = Get32(dib + 32);
  }
  const bool flip = height < 0;
  if (height == INT32_MIN || width <= 0) return false;
  height = std::abs(height);
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  if (!Create(DWORD(width), DWORD(height), bpp, 0)) return false;
  SetXDPI(LONG(std::floor(xppm * 254.0 / 10000.0 + 0.5)));
  SetYDPI(LONG(std::floor(yppm * 254.0 / 10000.0 + 0.5)));

  // The palette, bounded by what the picture holds and what the block holds.
  size_t pos = headerSize;
  DWORD entries = 0;
  if (GetPalette()) {
    entries = clrUsed ? clrUsed : (bpp <= 8 ? 1u << bpp : 0);
    entries = std::min<DWORD>(entries, GetPaletteSize());
    const size_t entryBytes = headerSize == 12 ? 3 : 4;
    entries = DWORD(std::min<size_t>(entries, (size - pos) / entryBytes));
    for (DWORD i = 0; i < entries; ++i) {
      const BYTE* e = dib + pos + i * entryBytes;
      SetPaletteColor(BYTE(i), RGBQUAD{e[0], e[1], e[2], 0});
    }
    pos += size_t(entries) * entryBytes;
  }

  const BYTE* end = dib + size;
  if (compression == kBiRle8 || compression == kBiRle4) {
    if (bpp > 8 || (compression == kBiRle8) != (bpp == 8)) {
      Destroy();
      return false;
    }
    Clear(0);
    DecodeRle(*this, dib + pos, end, compression == kBiRle4);
  } else if (bpp == 16 || bpp == 32) {
    DWORD masks[3] = {bpp == 16 ? 0x7C00u : 0xFF0000u, bpp == 16 ? 0x03E0u : 0xFF00u,
                      bpp == 16 ? 0x001Fu : 0xFFu};
    if (compression == kBiBitfields) {
      if (size - pos < 12) {
        Destroy();
        return false;
      }
      for (int i = 0; i < 3; ++i) masks[i] = Get32(dib + pos + 4 * i);
      pos += 12;
    } else if (compression != kBiRgb) {
      Destroy();
      return false;
    }
    const size_t srcRow = bpp == 16 ? size_t((width + 1) / 2) * 4 : size_t(width) * 4;
    const size_t need = srcRow * size_t(height);
    if (size - pos < need) {
      Destroy();
      return false;
    }
    BitfieldsToRGB(const_cast<BYTE*>(dib + pos), masks[0], masks[1], masks[2], BYTE(bpp));
  } else if (compression == kBiRgb) {
    const size_t rows = size_t(m_Info.RowBytes) * size_t(height);
    const size_t have = std::min(rows, size - std::min(pos, size));
    std::memcpy(m_Info.Bits, dib + std::min(pos, size), have);
  } else {
    Destroy();
    return false;
  }
  if (flip) Flip(false, true);
  return true;
}

bool PxImage::CreateFromBuffer(const BYTE* array, DWORD width, DWORD height, DWORD bpp, DWORD pitch,
                               bool flip) {
  if (!array) return false;
  std::vector<const BYTE*> rows(height);
  for (DWORD y = 0; y < height; ++y) rows[y] = array + size_t(pitch) * y;
  return CreateFromRowPointers(rows.data(), width, height, bpp, pitch, flip);
}

bool PxImage::CreateFromRowPointers(const BYTE* const* rows, DWORD width, DWORD height, DWORD bpp,
                                    DWORD pitch, bool flip) {
  if (!rows || (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)) return false;
  if (!Create(width, height, bpp, 0)) return false;
  if (bpp < 24) SetGrayPalette();
  if (bpp == 32 && !AlphaCreate()) return false;
  for (DWORD y = 0; y < height; ++y) {
    const BYTE* s = rows[y];
    if (!s) continue;
    const DWORD to = flip ? height - 1 - y : y;
    BYTE* d = GetBits(to);
    if (bpp == 32) {
      for (DWORD x = 0; x < width; ++x) {
        d[3 * x] = s[4 * x];
        d[3 * x + 1] = s[4 * x + 1];
        d[3 * x + 2] = s[4 * x + 2];
        m_Alpha[size_t(to) * width + x] = s[4 * x + 3];
      }
    } else {
      std::memcpy(d, s, std::min<size_t>(m_Info.RowBytes, pitch));
    }
  }
  return true;
}

bool PxImage::CreateFromIcon(const PxIconBitmaps& icon) {
  if (!Destroy() || !icon.colour || icon.width <= 0 || icon.height <= 0) return false;
  const LONG w = icon.width, h = icon.height;
  if (icon.bpp == 32) return CreateFromBuffer(icon.colour, DWORD(w), DWORD(h), 32, DWORD(icon.colourStride), false);
  if (icon.bpp != 24 || !CreateFromRaster(icon.colour, w, h, icon.colourStride, RasterBGR24, false)) return false;
  if (!icon.mask) return true;
  // The mask's set bits are transparent.
  if (!AlphaCreate()) return false;
  for (LONG y = 0; y < h; ++y) {
    const BYTE* m = icon.mask + size_t(icon.maskStride) * size_t(y);
    for (LONG x = 0; x < w; ++x) AlphaSetPixel(x, y, (m[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255);
  }
  return true;
}
