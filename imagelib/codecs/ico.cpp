#include "imagelib/codecs/ico.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "imagelib/codecs/byteorder.h"
#include "imagelib/codecs/png.h"
#include "imagelib/codecs/remaining.h"
#include "imagelib/core/pxfile.h"

namespace {

struct IconDirEntry {
  BYTE width;
  BYTE height;
  BYTE colorCount;
  BYTE reserved;
  WORD planes;
  WORD bitCount;
  DWORD bytesInRes;
  DWORD imageOffset;
};

using byteorder::Le16;
using byteorder::Le32;
using byteorder::PutLe16;
using byteorder::PutLe32;

DWORD MaskRowBytes(DWORD width) { return ((width + 31) / 32) * 4; }

// Allocation that reports failure instead of throwing.
template <class T>
bool Allocate(std::vector<T>& v, size_t n) {
  try {
    v.assign(n, T{});
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------- decoding

bool PxImageICO::Decode(PxFile* hFile) {
  if (!hFile) return false;
  const long start = hFile->Tell();
  const LONG page = GetFrameNumber();

  BYTE head[6];
  if (hFile->Read(head, 1, 6) != 6) return false;
  const WORD reserved = Le16(head), type = Le16(head + 2), count = Le16(head + 4);
  if (reserved != 0 || (type != 1 && type != 2)) return false;
  m_Info.FrameCount = count;

  std::vector<BYTE> dir;
  if (!Allocate(dir, static_cast<size_t>(count) * 16)) return false;
  if (count && hFile->Read(dir.data(), 16, count) != count) return false;
  if (page < 0 || page >= count) return false;
  const BYTE* d = dir.data() + 16 * static_cast<size_t>(page);
  const IconDirEntry entry{d[0], d[1], d[2], d[3], Le16(d + 4), Le16(d + 6), Le32(d + 8), Le32(d + 12)};

  if (!hFile->Seek(start + static_cast<long>(entry.imageOffset), SEEK_SET)) return false;
  BYTE signature[8] = {};
  const bool png =
      (hFile->Read(signature, 1, 8) == 8 && std::memcmp(signature, PxImagePNG::kSignature, 8) == 0) ||
      (entry.width == 0 && entry.height == 0);
  hFile->Seek(start + static_cast<long>(entry.imageOffset), SEEK_SET);

  if (png) {
    // The entry's picture comes from the PNG codec, the rest of the info block stays ours.
    PxImage inner;
    if (GetEscape() == -1) inner.SetEscape(-1);
    if (!inner.Decode(hFile, PX_TYPE_PNG)) {
      SetLastError(inner.GetLastError());
      return false;
    }
    const PxImageInfo kept = m_Info;
    Transfer(inner, true);
    m_Info.FrameCount = count;
    m_Info.FrameNumber = kept.FrameNumber;
    m_Info.Escape = kept.Escape;
    m_Info.Type = PX_TYPE_ICO;
    return true;
  }

  // A size byte of 0 stands for 256: the bitmap's own header tells.
  BYTE raw[40];
  const bool haveHeader = hFile->Read(raw, 1, 40) == 40;
  BITMAPINFOHEADER bih{};
  if (haveHeader) {
    bih.biSize = Le32(raw);
    bih.biWidth = static_cast<LONG>(Le32(raw + 4));
    bih.biHeight = static_cast<LONG>(Le32(raw + 8));
    bih.biPlanes = Le16(raw + 12);
    bih.biBitCount = Le16(raw + 14);
    bih.biCompression = Le32(raw + 16);
    bih.biSizeImage = Le32(raw + 20);
    bih.biClrUsed = Le32(raw + 32);
  }
  DWORD width = entry.width, height = entry.height;
  if (width == 0) width = bih.biWidth > 0 ? static_cast<DWORD>(bih.biWidth) : 0;
  if (height == 0) height = bih.biHeight > 0 ? static_cast<DWORD>(bih.biHeight) / 2 : 0;

  if (GetEscape() == -1) {
    m_Header.biWidth = static_cast<LONG>(width);
    m_Header.biHeight = static_cast<LONG>(height);
    m_Info.Type = PX_TYPE_ICO;
    return true;
  }
  if (!haveHeader) {
    SetLastError("ICO: the icon's bitmap header is missing");
    return false;
  }

  const WORD c = bih.biBitCount;
  if (!Create(width, height, c, PX_TYPE_ICO)) return false;  // Create's text stays

  // Colour table; counts above the 256 entries of a table are stepped over.
  const DWORD tableEntries = bih.biClrUsed ? bih.biClrUsed : GetNumColors();
  const DWORD readEntries = std::min<DWORD>(tableEntries, 256);
  RGBQUAD table[256] = {};
  if (readEntries) hFile->Read(table, 4, readEntries);
  if (tableEntries > readEntries) {
    hFile->Seek(static_cast<long>(static_cast<uint64_t>(tableEntries - readEntries) * 4), SEEK_CUR);
  }
  for (RGBQUAD& q : table) q.rgbReserved = 0;
  SetPalette(table, GetNumColors());

  // The pixels: 32-bit rows (blue, green, red, alpha) and 16-bit rows (5 bits
  // a channel) are converted through a buffer no larger than one row and no
  // larger than what the stream still holds; every other depth is the
  // picture's own row layout, read in place. A header may claim far more
  // rows than the file holds: reading stops at the first short row, and the
  // rows after it stay as Create made them.
  bool fileAlpha = false;
  if (c > 24 || c == 16) {
    const size_t fileRow = c > 24 ? size_t{width} * 4 : size_t{(width + 1) / 2} * 4;
    const long left = StreamRemaining(hFile);
    std::vector<BYTE> row;
    std::vector<BYTE> alpha;  // of the pixels read, in the plane's order
    if (!Allocate(row, left < 0 ? fileRow : std::min(fileRow, (static_cast<size_t>(left) + 3) / 4 * 4))) {
      SetLastError("ICO: can't allocate memory");
      return false;
    }
    for (DWORD y = 0; y < height && !row.empty(); ++y) {
      const size_t got = hFile->Read(row.data(), 1, static_cast<unsigned>(row.size()));
      BYTE* dst = GetBits(y);
      if (c > 24) {
        const size_t n = (got + 3) / 4;
        std::fill(row.begin() + static_cast<long>(got), row.begin() + static_cast<long>(4 * n), BYTE{0});
        for (size_t x = 0; x < n; ++x) {
          std::memcpy(dst + 3 * x, &row[4 * x], 3);
          alpha.push_back(row[4 * x + 3]);
        }
      } else {
        const size_t n = std::min<size_t>((got + 1) / 2, width);
        if (got % 2) row[got] = 0;
        for (size_t x = 0; x < n; ++x) {
          const DWORD w = row[2 * x] | (DWORD{row[2 * x + 1]} << 8);
          dst[3 * x] = static_cast<BYTE>((w & 0x1F) << 3);
          dst[3 * x + 1] = static_cast<BYTE>(((w >> 5) & 0x1F) << 3);
          dst[3 * x + 2] = static_cast<BYTE>(((w >> 10) & 0x1F) << 3);
        }
      }
      if (got < fileRow) break;
    }
    // Pixels the file lacks have alpha 0.
    fileAlpha = std::any_of(alpha.begin(), alpha.end(), [](BYTE a) { return a != 0; });
    if (fileAlpha) {
      if (!AlphaCreateClear()) {
        SetLastError("ICO: can't allocate memory");
        return false;
      }
      std::copy(alpha.begin(), alpha.end(), AlphaGetPointer(0, 0));
    }
  } else {
    hFile->Read(GetBits(0), 1, m_Header.biSizeImage);
  }

  // A mask the stream cannot hold is as good as none.
  const DWORD m = MaskRowBytes(width);
  const uint64_t maskBytes = uint64_t{m} * height;
  const long left = StreamRemaining(hFile);
  if (left >= 0 && maskBytes > static_cast<uint64_t>(left)) return true;
  std::vector<BYTE> mask;
  if (!Allocate(mask, static_cast<size_t>(maskBytes))) {
    SetLastError("ICO: can't allocate memory");
    return false;
  }
  if (hFile->Read(mask.data(), 1, static_cast<unsigned>(mask.size())) != mask.size()) return true;
  // 32-bit icons that leave the fourth byte 0 everywhere draw through their
  // mask alone: opaque where it does not hide them (and, without a mask,
  // opaque everywhere, with no plane at all).
  if (c > 24 && !fileAlpha && !AlphaCreate()) {
    SetLastError("ICO: can't allocate memory");
    return false;
  }
  return DecodeMask(mask.data(), m, c);
}

// Turns the AND mask into transparency: alpha, one transparent colour or an
// unused palette index.
bool PxImageICO::DecodeMask(const BYTE* mask, DWORD m, WORD bitCount) {
  const LONG width = static_cast<LONG>(GetWidth());
  const LONG height = static_cast<LONG>(GetHeight());
  const bool fileAlpha = AlphaIsValid();
  const size_t maskBytes = static_cast<size_t>(m) * static_cast<size_t>(height);

  // A mask that hides everything draws the inverted picture; a picture with
  // its own alpha keeps it instead.
  if (!fileAlpha && std::all_of(mask, mask + maskBytes, [](BYTE b) { return b == 0xFF; })) {
    SetTransparentIndex(0);
    Negative();
    return true;
  }

  auto masked = [&](LONG x, LONG y) {
    return (mask[static_cast<size_t>(y) * m + static_cast<size_t>(x) / 8] >> (7 - x % 8)) & 1;
  };

  bool needAlpha = fileAlpha;
  if (!fileAlpha && !AlphaCreate()) {
    SetLastError("ICO: can't allocate memory");
    return false;
  }
  if (!fileAlpha) AlphaFill(255);
  bool anyMasked = false;
  for (LONG y = 0; y < height; ++y) {
    BYTE* alpha = AlphaGetPointer(0, y);
    for (LONG x = 0; x < width; ++x) {
      if (masked(x, y)) {
        alpha[x] = 0;
        anyMasked = true;
        needAlpha = true;
      }
    }
  }
  if (!needAlpha) AlphaDelete();
  if (fileAlpha || !anyMasked) return true;

  // One colour under the whole mask: that colour is the transparent one.
  bool first = true, oneColour = true;
  RGBQUAD colour{};
  BYTE index = 0;
  for (LONG y = 0; y < height && oneColour; ++y) {
    for (LONG x = 0; x < width; ++x) {
      if (!masked(x, y)) continue;
      const RGBQUAD c = GetPixelColor(x, y, false);
      if (first) {
        colour = c;
        index = GetPixelIndex(x, y);
        first = false;
      } else if (std::memcmp(&c, &colour, sizeof c) != 0) {
        oneColour = false;
        break;
      }
    }
  }
  if (oneColour) {
    SetTransparentColor(colour);
    SetTransparentIndex(index);
    AlphaDelete();
  }

  // Palette icons: the masked pixels take the highest index no pixel uses.
  if (bitCount <= 8 && GetPalette()) {
    bool used[256] = {};
    for (LONG y = 0; y < height; ++y)
      for (LONG x = 0; x < width; ++x) used[GetPixelIndex(x, y)] = true;
    for (LONG i = static_cast<LONG>(GetNumColors()) - 1; i >= 0; --i) {
      if (used[i]) continue;
      for (LONG y = 0; y < height; ++y)
        for (LONG x = 0; x < width; ++x)
          if (masked(x, y)) SetPixelIndex(x, y, static_cast<BYTE>(i));
      SetTransparentIndex(i);
      SetTransparentColor(GetPaletteColor(static_cast<BYTE>(i)));
      AlphaDelete();
      break;
    }
  }
  return true;
}

// ---------------------------------------------------------------- encoding

bool PxImageICO::Encode(PxFile* hFile, bool bAppend, int nPageCount) {
  if (EncodeArgsInvalid(hFile)) return false;
  if (GetBpp() <= 8 && !GetPalette()) return false;
  auto fail = [this](const char* text) {
    SetLastError(text);
    return false;
  };

  // The picture is only read: the one change the file needs (the
  // transparent palette entry written black) is made in a copy of the table.
  const PxImage& pic = *this;

  const DWORD width = pic.GetWidth();
  const DWORD height = pic.GetHeight();
  const DWORD m = MaskRowBytes(width);
  const uint64_t maskSize = static_cast<uint64_t>(m) * height;
  const bool rgba = !pic.GetPalette() && pic.AlphaIsValid();
  const WORD bitCount = static_cast<WORD>(rgba ? 32 : pic.GetBpp());
  const uint64_t imageSize = rgba ? static_cast<uint64_t>(width) * height * 4
                                   : static_cast<uint64_t>(pic.GetRowBytes()) * height;
  const DWORD paletteEntries = pic.GetPalette() ? pic.GetNumColors() : 0;

  const int pages = std::max(nPageCount, 1);
  if (!bAppend) m_NextImageOffset = 6 + 16 * static_cast<DWORD>(pages);
  uint64_t resourceSize = 40 + uint64_t{paletteEntries} * 4 + imageSize + maskSize;

  // Pictures beyond 255 pixels are stored as PNG streams.
  const bool png = width > 255 || height > 255;
  PxMemFile pngFile;
  if (png) {
    if (!pngFile.Open()) return fail("ICO: can't allocate memory");
    PxImage entry;
    entry.ShareBuffersOf(this);
    if (!entry.Encode(&pngFile, PX_TYPE_PNG)) return fail(entry.GetLastError());
    resourceSize = static_cast<uint64_t>(pngFile.Size());
  }
  if (resourceSize > 0xFFFFFFFFu || m_NextImageOffset + resourceSize > 0xFFFFFFFFu) {
    return fail("ICO: the picture is too large for the format");
  }

  if (!bAppend) {
    BYTE head[6];
    PutLe16(head, 0);
    PutLe16(head + 2, 1);
    PutLe16(head + 4, static_cast<WORD>(pages));
    if (hFile->Write(head, 6, 1) != 1) return fail("Error writing ICO file");
  }

  const LONG frames = GetNumFrames();
  if ((bAppend && nPageCount == frames) || (!bAppend && nPageCount == 0)) {
    BYTE e[16];
    e[0] = png ? 0 : static_cast<BYTE>(width);
    e[1] = png ? 0 : static_cast<BYTE>(height);
    e[2] = static_cast<BYTE>(paletteEntries >= 256 ? 0 : paletteEntries);
    e[3] = 0;
    PutLe16(e + 4, 0);
    PutLe16(e + 6, bitCount);
    PutLe32(e + 8, static_cast<DWORD>(resourceSize));
    PutLe32(e + 12, m_NextImageOffset);
    if (hFile->Write(e, 16, 1) != 1) return fail("Error writing ICO file");
    m_NextImageOffset += static_cast<DWORD>(resourceSize);
  }

  if ((bAppend && nPageCount < frames) || (!bAppend && nPageCount == 0)) {
    if (png) {
      const unsigned size = static_cast<unsigned>(pngFile.Size());
      if (hFile->Write(pngFile.GetBuffer(false), size, 1) != 1) return fail("Error writing ICO file");
    } else {
      BYTE info[40] = {};
      PutLe32(info, 40);
      PutLe32(info + 4, width);
      PutLe32(info + 8, 2 * height);
      PutLe16(info + 12, 1);
      PutLe16(info + 14, bitCount);
      PutLe32(info + 20, static_cast<DWORD>(imageSize));
      if (hFile->Write(info, 40, 1) != 1) return fail("Error writing ICO file");

      const LONG transparent = pic.GetTransparentIndex();
      bool paletteAlpha = false;
      if (paletteEntries) {
        RGBQUAD* pal = pic.GetPalette();
        for (DWORD i = 0; i < paletteEntries; ++i) paletteAlpha = paletteAlpha || pal[i].rgbReserved;
        // The transparent entry is written black: the screen shows through it.
        std::vector<RGBQUAD> written(pal, pal + paletteEntries);
        if (transparent >= 0 && static_cast<DWORD>(transparent) < paletteEntries) {
          written[static_cast<size_t>(transparent)] = RGBQUAD{0, 0, 0, 0};
        }
        if (hFile->Write(written.data(), 4, paletteEntries) != paletteEntries) {
          return fail("Error writing ICO file");
        }
      }

      if (rgba) {
        std::vector<BYTE> row(static_cast<size_t>(width) * 4);
        for (DWORD y = 0; y < height; ++y) {
          const BYTE* src = pic.GetBits(y);
          const BYTE* a = pic.AlphaGetPointer(0, static_cast<LONG>(y));
          for (DWORD x = 0; x < width; ++x) {
            std::memcpy(&row[4 * x], src + 3 * x, 3);
            row[4 * x + 3] = a[x];
          }
          if (hFile->Write(row.data(), static_cast<unsigned>(row.size()), 1) != 1) {
            return fail("Error writing ICO file");
          }
        }
      } else if (hFile->Write(pic.GetBits(0), static_cast<unsigned>(imageSize), 1) != 1) {
        return fail("Error writing ICO file");
      }

      std::vector<BYTE> mask;
      if (!Allocate(mask, static_cast<size_t>(maskSize))) return false;
      const bool alphaPlane = pic.AlphaIsValid();
      const RGBQUAD key = pic.GetTransparentColor();
      for (DWORD y = 0; y < height; ++y) {
        for (DWORD x = 0; x < width; ++x) {
          const LONG px = static_cast<LONG>(x), py = static_cast<LONG>(y);
          bool hidden = alphaPlane && pic.AlphaGetPixel(px, py) == 0;
          if (!hidden && paletteAlpha) hidden = pic.GetPixelColor(px, py, true).rgbReserved == 0;
          if (!hidden && transparent >= 0) {
            const RGBQUAD c = pic.GetPixelColor(px, py, false);
            hidden = c.rgbBlue == key.rgbBlue && c.rgbGreen == key.rgbGreen && c.rgbRed == key.rgbRed;
          }
          if (hidden) mask[static_cast<size_t>(y) * m + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
        }
      }
      if (!mask.empty() && hFile->Write(mask.data(), static_cast<unsigned>(mask.size()), 1) != 1) {
        return fail("Error writing ICO file");
      }
    }
  }
  if (hFile->Error()) return fail("Error writing ICO file");
  return true;
}

bool PxImageICO::Encode(PxFile* hFile, PxImage** pImages, int nPageCount) {
  auto fail = [this](const char* text) {
    SetLastError(text);
    return false;
  };
  if (!hFile) return fail("invalid file pointer");
  if (!pImages || nPageCount <= 0) return fail("multipage ICO, no images!");
  for (int i = 0; i < nPageCount; ++i) {
    if (!pImages[i]) return fail("Bad image pointer");
    if (!pImages[i]->IsValid()) return fail("Empty image");
  }

  // One alias walks the pictures; it carries the offset of the next image.
  PxImageICO part;
  auto use = [&](int i) {
    part.ShareBuffersOf(pImages[i]);
    part.m_Info.FrameCount = nPageCount;
  };
  for (int i = 0; i < nPageCount; ++i) {
    use(i);
    if (i == 0 && !part.Encode(hFile, false, nPageCount)) return fail("Error writing ICO file header");
    if (!part.Encode(hFile, true, nPageCount)) return fail("Error saving ICO image header");
  }
  for (int i = 0; i < nPageCount; ++i) {
    use(i);
    if (!part.Encode(hFile, true, i)) return fail("Error saving ICO body");
  }
  return true;
}
