#include "imagelib/codecs/tga.h"

#include <cstring>
#include <vector>

#include "imagelib/core/pxfile.h"

namespace {

constexpr BYTE kNoLeftover = 255;

// 5-5-5 word (bit 15 unused) to blue, green, red.
void Put555(BYTE* dst, WORD w) {
  dst[0] = static_cast<BYTE>((w & 0x1F) << 3);
  dst[1] = static_cast<BYTE>(((w >> 5) & 0x1F) << 3);
  dst[2] = static_cast<BYTE>(((w >> 10) & 0x1F) << 3);
}

bool IsRle(BYTE imageType) { return imageType >= 9; }

// Grey files of 16 bits a pixel hold a grey byte and an alpha byte.
bool IsGreyAlpha(const TgaHeader& h) {
  return (h.ImageType == 3 || h.ImageType == 11) && h.PixelDepth == 16;
}

// Bytes of one pixel in the picture's rows.
DWORD StoredPixelBytes(const TgaHeader& h) {
  return h.PixelDepth == 8 || IsGreyAlpha(h) ? 1 : 3;
}

}  // namespace

void PxImageTGA::SwapHeaderOrder(TgaHeader& h) const {
  h.CmapIndex = LittleEndian16(h.CmapIndex);
  h.CmapLength = LittleEndian16(h.CmapLength);
  h.X_Origin = LittleEndian16(h.X_Origin);
  h.Y_Origin = LittleEndian16(h.Y_Origin);
  h.ImageWidth = LittleEndian16(h.ImageWidth);
  h.ImageHeight = LittleEndian16(h.ImageHeight);
}

void PxImageTGA::ReadRawPixels(BYTE* pDest, const TgaHeader& header, PxFile* hFile, DWORD count,
                               LONG y, DWORD x0) {
  switch (header.PixelDepth) {
    case 8:
      hFile->Read(pDest, 1, count);
      break;
    case 24:
      hFile->Read(pDest, 3, count);
      break;
    case 15:
    case 16:
    case 32: {
      // Whole runs of file pixels at once; what the file lacks reads as 0.
      const DWORD bytes = header.PixelDepth == 32 ? 4 : 2;
      const bool greyAlpha = IsGreyAlpha(header);
      std::vector<BYTE> buf(static_cast<size_t>(count) * bytes, 0);
      hFile->Read(buf.data(), bytes, count);
      for (DWORD i = 0; i < count; ++i) {
        const BYTE* p = buf.data() + static_cast<size_t>(i) * bytes;
        if (greyAlpha) {
          pDest[i] = p[0];
          AlphaSetPixel(static_cast<LONG>(x0 + i), y, p[1]);
        } else if (bytes == 2) {
          Put555(pDest + 3 * i, static_cast<WORD>(p[0] | (p[1] << 8)));
        } else {
          std::memcpy(pDest + 3 * i, p, 3);
          AlphaSetPixel(static_cast<LONG>(x0 + i), y, p[3]);
        }
      }
      break;
    }
  }
}

BYTE PxImageTGA::ReadRleRow(BYTE* pDest, const TgaHeader& header, PxFile* hFile, DWORD width,
                            LONG y, BYTE rleLeftover) {
  const DWORD pixelBytes = StoredPixelBytes(header);
  const bool greyAlpha = IsGreyAlpha(header);
  DWORD x = 0;
  while (x < width) {
    long packet;
    if (rleLeftover != kNoLeftover) {
      packet = rleLeftover;
      rleLeftover = kNoLeftover;
    } else {
      packet = hFile->GetC();
      if (packet < 0) break;  // the end-of-file test of the next row ends the picture
    }
    DWORD count;
    if (packet & 0x80) {
      count = static_cast<DWORD>(packet) - 127;
      long valuePos = -1;
      if (x + count > width) {
        // The rest of the run continues the next row, which reads the value again.
        rleLeftover = static_cast<BYTE>(127 + (count - (width - x)));
        valuePos = hFile->Tell();
        count = width - x;
      }
      BYTE value[4] = {0, 0, 0, 0};
      BYTE colour[3] = {0, 0, 0};
      switch (header.PixelDepth) {
        case 8:
          hFile->Read(value, 1, 1);
          colour[0] = value[0];
          break;
        case 15:
        case 16:
          hFile->Read(value, 1, 2);
          if (greyAlpha) {
            colour[0] = value[0];
          } else {
            Put555(colour, static_cast<WORD>(value[0] | (value[1] << 8)));
          }
          break;
        default:
          hFile->Read(value, 1, header.PixelDepth / 8);
          std::memcpy(colour, value, 3);
          break;
      }
      for (DWORD i = 0; i < count; ++i) {
        std::memcpy(pDest + pixelBytes * i, colour, pixelBytes);
        if (header.PixelDepth == 32) AlphaSetPixel(static_cast<LONG>(x + i), y, value[3]);
        if (greyAlpha) AlphaSetPixel(static_cast<LONG>(x + i), y, value[1]);
      }
      if (valuePos >= 0) hFile->Seek(valuePos, SEEK_SET);
    } else {
      count = static_cast<DWORD>(packet) + 1;
      if (x + count > width) {
        // A literal header for the pixels that belong to the next row.
        rleLeftover = static_cast<BYTE>(count - (width - x) - 1);
        count = width - x;
      }
      ReadRawPixels(pDest, header, hFile, count, y, x);
    }
    pDest += pixelBytes * count;
    x += count;
  }
  return rleLeftover;
}

bool PxImageTGA::Decode(PxFile* hFile) {
  if (!hFile) return false;
  auto fail = [this](const char* text) {
    SetLastError(text);
    return false;
  };

  TgaHeader h;
  if (hFile->Read(&h, sizeof h, 1) != 1) return fail("Not a TGA");
  SwapHeaderOrder(h);

  switch (h.ImageType) {
    case 1: case 2: case 3: case 9: case 10: case 11:
      break;
    default:
      return fail("Unknown TGA image type");
  }
  if (h.ImageWidth == 0 || h.ImageHeight == 0 || h.PixelDepth == 0 || h.CmapLength > 256) {
    return fail("bad TGA header");
  }
  if (h.PixelDepth != 8 && h.PixelDepth != 15 && h.PixelDepth != 16 && h.PixelDepth != 24 &&
      h.PixelDepth != 32) {
    return fail("bad TGA header");
  }

  if (GetEscape() == -1) {
    m_Header.biWidth = h.ImageWidth;
    m_Header.biHeight = h.ImageHeight;
    m_Info.Type = PX_TYPE_TGA;
    return true;
  }

  if (h.IdLength > 0) hFile->Seek(h.IdLength, SEEK_CUR);

  // Grey with alpha becomes 8-bit grey and the alpha plane. The plane is
  // made clear and each row is made opaque as it is reached: a file that
  // ends long before its last row costs no more than it holds.
  const bool greyAlpha = IsGreyAlpha(h);
  const bool withAlpha = h.PixelDepth == 32 || greyAlpha;
  Create(h.ImageWidth, h.ImageHeight, greyAlpha ? 8 : h.PixelDepth, PX_TYPE_TGA);
  if (withAlpha) AlphaCreateClear();
  if (!IsValid() || (withAlpha && !AlphaIsValid())) return fail("TGA Create failed");
  if (GetEscape()) return fail("Cancelled");

  if (h.CmapType != 0) {
    // Entries are read or stepped over by their own size.
    const DWORD entryBytes = (h.CmapEntrySize + 7u) / 8u;
    for (DWORD i = 0; i < h.CmapLength; ++i) {
      BYTE e[4] = {0, 0, 0, 0};
      if (entryBytes > 4) {
        hFile->Seek(static_cast<long>(entryBytes), SEEK_CUR);
        continue;
      }
      hFile->Read(e, 1, entryBytes);
      if (entryBytes == 2) {
        BYTE bgr[3];
        Put555(bgr, static_cast<WORD>(e[0] | (e[1] << 8)));
        SetPaletteColor(static_cast<BYTE>(i), bgr[2], bgr[1], bgr[0]);
      } else if (entryBytes >= 3) {
        SetPaletteColor(static_cast<BYTE>(i), e[2], e[1], e[0]);
      }
    }
  }
  if (h.ImageType == 3 || h.ImageType == 11) SetGrayPalette();

  const bool mirrored = (h.ImageDescriptor & 0x10) != 0;
  const bool topDown = (h.ImageDescriptor & 0x20) != 0;
  const DWORD height = h.ImageHeight;
  BYTE leftover = kNoLeftover;
  for (DWORD y = 0; y < height; ++y) {
    if (GetEscape()) return fail("Cancelled");
    if (hFile->Eof()) return fail("corrupted TGA");
    // Alpha goes straight into the stored row, so no flip of the plane follows.
    const LONG row = static_cast<LONG>(topDown ? height - 1 - y : y);
    BYTE* dest = GetBits(static_cast<DWORD>(row));
    if (withAlpha) std::memset(AlphaGetPointer(0, row), 255, h.ImageWidth);
    if (IsRle(h.ImageType)) {
      leftover = ReadRleRow(dest, h, hFile, h.ImageWidth, row, leftover);
    } else {
      ReadRawPixels(dest, h, hFile, h.ImageWidth, row, 0);
    }
  }

  if (mirrored) Mirror(false, true);
  return true;
}

bool PxImageTGA::Encode(PxFile* hFile) {
  if (EncodeArgsInvalid(hFile)) return false;
  if (GetBpp() < 8) {
    SetLastError("Bit depth must be 8 or 24");
    return false;
  }
  auto fail = [this](const char* text) {
    SetLastError(text);
    return false;
  };
  const DWORD width = GetWidth();
  const DWORD height = GetHeight();
  // The header holds 16-bit sizes.
  if (width > 0xFFFF || height > 0xFFFF) return fail("TGA: the picture is too large for the format");

  const bool palette = GetBpp() == 8;
  const bool withAlpha = !palette && AlphaIsValid();
  TgaHeader h{};
  h.CmapType = palette ? 1 : 0;
  h.ImageType = palette ? 1 : 2;
  h.CmapLength = palette ? 256 : 0;
  h.CmapEntrySize = palette ? 24 : 0;
  h.ImageWidth = static_cast<WORD>(width);
  h.ImageHeight = static_cast<WORD>(height);
  h.PixelDepth = static_cast<BYTE>(withAlpha ? 32 : GetBpp());
  SwapHeaderOrder(h);
  if (hFile->Write(&h, sizeof h, 1) != 1) return fail("Error writing TGA file");

  if (palette) {
    BYTE map[256 * 3];
    for (int i = 0; i < 256; ++i) {
      const RGBQUAD c = GetPaletteColor(static_cast<BYTE>(i));
      map[3 * i] = c.rgbBlue;
      map[3 * i + 1] = c.rgbGreen;
      map[3 * i + 2] = c.rgbRed;
    }
    if (hFile->Write(map, sizeof map, 1) != 1) return fail("Error writing TGA file");
  }

  if (!withAlpha) {
    const unsigned rowBytes = width * (GetBpp() / 8);
    for (DWORD y = 0; y < height; ++y) {
      if (hFile->Write(GetBits(y), rowBytes, 1) != 1) return fail("Error writing TGA file");
    }
  } else {
    std::vector<BYTE> row(static_cast<size_t>(width) * 4);
    for (DWORD y = 0; y < height; ++y) {
      for (DWORD x = 0; x < width; ++x) {
        const RGBQUAD c = GetPixelColorStrict(static_cast<LONG>(x), static_cast<LONG>(y), false);
        row[4 * x] = c.rgbBlue;
        row[4 * x + 1] = c.rgbGreen;
        row[4 * x + 2] = c.rgbRed;
        row[4 * x + 3] = AlphaGetPixel(static_cast<LONG>(x), static_cast<LONG>(y));
      }
      if (hFile->Write(row.data(), static_cast<unsigned>(row.size()), 1) != 1) {
        return fail("Error writing TGA file");
      }
    }
  }
  if (hFile->Error()) return fail("Error writing TGA file");
  return true;
}
