#include "imagelib/codecs/png.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "imagelib/codecs/remaining.h"
#include "imagelib/core/pxfile.h"

// Everything libpng may jump out of runs in DecodeWithLibrary and
// EncodeWithLibrary. Their frames hold only plain data; the libpng
// structures and every buffer with a destructor live in a session object of
// the calling frame, which cleans up however the call ends.

namespace {

const char kSaveError[] = "Error saving PNG file";

// Ancillary chunks are held in memory whole: each may take a few megabytes,
// and only so many are kept. Text, profiles, suggested palettes and EXIF
// data are of no use to the picture and are skipped unread.
constexpr png_alloc_size_t kChunkMallocMax = 4u << 20;
constexpr png_uint_32 kChunkCacheMax = 64;
constexpr png_byte kSkippedChunks[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf\0";
constexpr int kSkippedChunkCount = 6;

// Deflate gives at most 1032 bytes per byte it reads.
constexpr uint64_t kMaxInflateRatio = 1032;

PxFile* FileOf(png_structp png) { return static_cast<PxFile*>(png_get_io_ptr(png)); }

void ReadData(png_structp png, png_bytep data, size_t length) {
  PxFile* file = FileOf(png);
  if (!file || length > UINT_MAX || file->Read(data, 1, static_cast<unsigned>(length)) != length) {
    png_error(png, "Read Error");
  }
}

void WriteData(png_structp png, png_bytep data, size_t length) {
  PxFile* file = FileOf(png);
  if (!file || length > UINT_MAX || file->Write(data, 1, static_cast<unsigned>(length)) != length) {
    png_error(png, "Write Error");
  }
}

void FlushData(png_structp png) {
  PxFile* file = FileOf(png);
  if (!file || !file->Flush()) png_error(png, "Flush Error");
}

// Decoding: libpng's message becomes the picture's last-error text.
[[noreturn]] void DecodeErrorExit(png_structp png, png_const_charp message) {
  if (auto* image = static_cast<PxImage*>(png_get_error_ptr(png))) image->SetLastError(message);
  png_longjmp(png, 1);
}

// Encoding reports every failure with one text, set after the jump.
[[noreturn]] void EncodeErrorExit(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Warnings (an ancillary chunk with a bad checksum, an odd profile) change
// nothing in the picture and are not shown anywhere.
void SilentWarning(png_structp, png_const_charp) {}

// Gives a fresh libpng structure its info structure; the text of what is
// missing, or null.
const char* AddInfo(png_structp png, png_infop& info) {
  if (!png) return "Failed to create PNG structure";
  info = png_create_info_struct(png);
  return info ? nullptr : "Failed to initialize PNG info structure";
}

LONG DpiFromPixelsPerMetre(png_uint_32 v) {
  return static_cast<LONG>(std::floor(double(v) * 254.0 / 10000.0 + 0.5));
}

// Exchanges palette indices in a stored row of packed pixels.
void RemapRow(BYTE* row, DWORD width, DWORD bpp, const std::array<BYTE, 256>& map) {
  if (bpp == 8) {
    for (DWORD x = 0; x < width; ++x) row[x] = map[row[x]];
    return;
  }
  const DWORD perByte = 8 / bpp;
  const unsigned mask = (1u << bpp) - 1;
  for (DWORD x = 0; x < width; ++x) {
    const unsigned shift = (perByte - 1 - x % perByte) * bpp;
    BYTE& b = row[x / perByte];
    const unsigned v = map[(b >> shift) & mask] & mask;
    b = static_cast<BYTE>((b & ~(mask << shift)) | (v << shift));
  }
}

}  // namespace

struct PxImagePNG::DecodeSession {
  png_structp png = nullptr;
  png_infop info = nullptr;
  PxFile* file = nullptr;
  std::unique_ptr<BYTE[]> row;
  // From the header.
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bitDepth = 0;
  int colorType = 0;

  ~DecodeSession() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
};

struct PxImagePNG::EncodeSession {
  png_structp png = nullptr;
  png_infop info = nullptr;
  PxFile* file = nullptr;
  // Everything the file will say, worked out before libpng is called.
  int bitDepth = 0;
  int colorType = 0;
  int channels = 0;
  bool interlace = false;
  png_color_16 background{};
  std::vector<png_color> palette;  // PLTE entries (palette files only)
  std::array<png_byte, 256> transAlpha{};
  int numTrans = 0;
  png_color_16 transColor{};
  bool hasTransColor = false;
  // Palette index written for each index of the picture.
  std::array<BYTE, 256> remap{};
  bool remapRows = false;
  // 24-bit pictures with alpha: pixels of this colour are written with alpha 0.
  bool clearTransparentColour = false;
  RGBQUAD transparent{};
  std::vector<BYTE> row;

  ~EncodeSession() {
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  }
};

void PxImagePNG::Expand2to4Bpp(BYTE* row, DWORD width) {
  // From the last pixel down, so that the wider row can overwrite the narrower one.
  for (DWORD x = width; x-- > 0;) {
    const BYTE v = static_cast<BYTE>((row[x / 4] >> ((3 - x % 4) * 2)) & 3);
    const unsigned shift = (1 - x % 2) * 4;
    BYTE& b = row[x / 2];
    b = static_cast<BYTE>((b & ~(0x0Fu << shift)) | (unsigned{v} << shift));
  }
}

void PxImagePNG::RaiseError(std::jmp_buf jump, const char* message) {
  SetLastError(message);
  std::longjmp(jump, 1);
}

// ---------------------------------------------------------------- decoding

bool PxImagePNG::Decode(PxFile* hFile) {
  if (!hFile) {
    SetLastError("null file handler");
    return false;
  }
  DecodeSession s;
  s.file = hFile;
  s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, static_cast<PxImage*>(this),
                                 DecodeErrorExit, SilentWarning);
  if (const char* missing = AddInfo(s.png, s.info)) {
    SetLastError(missing);
    return false;
  }
  png_set_user_limits(s.png, PNG_USER_WIDTH_MAX, PNG_USER_HEIGHT_MAX);
  png_set_chunk_malloc_max(s.png, kChunkMallocMax);
  png_set_chunk_cache_max(s.png, kChunkCacheMax);
  png_set_keep_unknown_chunks(s.png, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks, kSkippedChunkCount);
  return DecodeWithLibrary(s);
}

bool PxImagePNG::DecodeWithLibrary(DecodeSession& s) {
  png_structp const png = s.png;
  png_infop const info = s.info;
  // libpng's errors and our own (RaiseError) come back here with their
  // text in the last error.
  if (setjmp(png_jmpbuf(png))) return false;

  png_set_read_fn(png, s.file, ReadData);
  png_read_info(png, info);
  int interlace = 0;
  png_get_IHDR(png, info, &s.width, &s.height, &s.bitDepth, &s.colorType, &interlace, nullptr,
               nullptr);

  if (GetEscape() == -1) {
    m_Header.biWidth = static_cast<LONG>(s.width);
    m_Header.biHeight = static_cast<LONG>(s.height);
    m_Info.Type = PX_TYPE_PNG;
    return true;
  }

  int channels;
  switch (s.colorType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE: channels = 1; break;
    case PNG_COLOR_TYPE_GRAY_ALPHA: channels = 2; break;
    case PNG_COLOR_TYPE_RGB: channels = 3; break;
    case PNG_COLOR_TYPE_RGB_ALPHA: channels = 4; break;
    default: RaiseError(png_jmpbuf(png), "unknown PNG color type");
  }
  const int pixelDepth = s.bitDepth * channels;
  // libpng stops at the first image data chunk: what follows holds the
  // compressed rows.
  if (!ImageDataFits(s.file, s.width, s.height, pixelDepth)) {
    RaiseError(png_jmpbuf(png), "PNG: the file is too short for its picture size");
  }
  const DWORD bpp = channels == 1 ? static_cast<DWORD>(std::min(pixelDepth, 8)) : channels == 2 ? 8u : 24u;
  // Create's own text stays.
  if (!Create(s.width, s.height, bpp, PX_TYPE_PNG)) RaiseError(png_jmpbuf(png), "");

  TakeFileAttributes(s);
  if (channels == 2 || channels == 4) {
    if (!AlphaCreate()) RaiseError(png_jmpbuf(png), "PNG: can't allocate the alpha plane");
  }

  // 16-bit samples keep their high byte; colour arrives as blue, green, red.
  if (s.bitDepth == 16) png_set_strip_16(png);
  if (s.colorType & PNG_COLOR_MASK_COLOR) png_set_bgr(png);
  if (GetEscape()) return false;  // cancelled: no text
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);

  const size_t rowBytes = png_get_rowbytes(png, info);
  s.row.reset(new (std::nothrow) BYTE[rowBytes + 8]);
  if (!s.row) RaiseError(png_jmpbuf(png), "PNG: can't allocate a row");
  std::memset(s.row.get(), 0, rowBytes + 8);
  // Saving the picture again keeps the interlacing.
  SetCodecOption(passes > 1 ? 1 : 0, PX_TYPE_PNG);

  BYTE* const buf = s.row.get();
  const DWORD width = s.width;
  const DWORD height = s.height;
  const size_t copy = std::min<size_t>(rowBytes, GetRowBytes());
  for (int pass = 0; pass < passes; ++pass) {
    for (DWORD y = 0; y < height; ++y) {
      if (GetEscape()) return false;  // cancelled: no text
      const DWORD stored = height - 1 - y;  // the first file row is the top
      BYTE* dst = GetBits(stored);
      if (m_Alpha) {
        BYTE* alpha = m_Alpha + static_cast<size_t>(stored) * width;
        const size_t step = static_cast<size_t>(channels);
        // A later pass of an interlaced file merges into what the earlier ones left.
        if (pass > 0) {
          for (DWORD x = 0; x < width; ++x) {
            BYTE* p = buf + step * x;
            if (channels == 2) {
              p[0] = dst[x];
              p[1] = alpha[x];
            } else {
              p[0] = dst[3 * x];
              p[1] = dst[3 * x + 1];
              p[2] = dst[3 * x + 2];
              p[3] = alpha[x];
            }
          }
        }
        png_read_row(png, buf, nullptr);
        for (DWORD x = 0; x < width; ++x) {
          const BYTE* p = buf + step * x;
          if (channels == 2) {
            dst[x] = p[0];
            alpha[x] = p[1];
          } else {
            dst[3 * x] = p[0];
            dst[3 * x + 1] = p[1];
            dst[3 * x + 2] = p[2];
            alpha[x] = p[3];
          }
        }
      } else {
        if (pass > 0) std::memcpy(buf, dst, copy);
        png_read_row(png, buf, nullptr);
        std::memcpy(dst, buf, copy);
        if (s.bitDepth == 2 && pass == passes - 1) Expand2to4Bpp(dst, width);
      }
    }
  }
  png_read_end(png, nullptr);
  return true;
}

bool PxImagePNG::ImageDataFits(PxFile* file, uint32_t width, uint32_t height, int pixelDepth) {
  const long left = StreamRemaining(file);
  if (left < 0) return true;
  // At least the pixels' own bits, without the filter bytes of the rows.
  const unsigned __int128 bits =
      static_cast<unsigned __int128>(uint64_t{width} * height) * static_cast<unsigned>(pixelDepth);
  return (bits + 7) / 8 <= static_cast<unsigned __int128>(left) * kMaxInflateRatio;
}

void PxImagePNG::TakeFileAttributes(DecodeSession& s) {
  png_structp const png = s.png;
  png_infop const info = s.info;

  // Resolution: a density in pixels per metre; an aspect ratio alone counts
  // as no resolution.
  png_uint_32 resX = 0;
  png_uint_32 resY = 0;
  int unit = PNG_RESOLUTION_UNKNOWN;
  if (!png_get_pHYs(png, info, &resX, &resY, &unit) || unit == PNG_RESOLUTION_UNKNOWN) {
    SetXDPI(0);
    SetYDPI(0);
  } else if (unit == PNG_RESOLUTION_METER) {
    SetXDPI(DpiFromPixelsPerMetre(resX));
    SetYDPI(DpiFromPixelsPerMetre(resY));
  }

  png_colorp plte = nullptr;
  int entries = 0;
  if (png_get_PLTE(png, info, &plte, &entries) && entries > 0) {
    static_assert(sizeof(png_color) == 3);
    SetPalette(reinterpret_cast<const BYTE*>(plte), static_cast<DWORD>(entries));
    SetClrImportant(static_cast<DWORD>(entries));
  } else if (s.bitDepth == 2) {
    for (BYTE i = 0; i < 4; ++i) {
      const BYTE v = static_cast<BYTE>(i * 0x55);
      SetPaletteColor(i, v, v, v, 0);
    }
  } else {
    SetGrayPalette();
  }

  png_bytep transAlpha = nullptr;
  int numTrans = 0;
  png_color_16p transColor = nullptr;
  if (!png_get_tRNS(png, info, &transAlpha, &numTrans, &transColor)) return;
  const int shift = s.bitDepth == 16 ? 8 : 0;
  if (s.colorType == PNG_COLOR_TYPE_PALETTE) {
    if (!transAlpha || numTrans <= 0) return;
    if (numTrans == 1 && transAlpha[0] == 0) {
      SetTransparentIndex(0);
      return;
    }
    // Per-entry alpha in the fourth byte of each palette entry.
    RGBQUAD* pal = GetPalette();
    const int n = static_cast<int>(GetNumColors());
    for (int i = 0; pal && i < n; ++i) pal[i].rgbReserved = i < numTrans ? transAlpha[i] : 255;
    AlphaPaletteEnable(true);
  } else if (s.colorType == PNG_COLOR_TYPE_GRAY && transColor) {
    SetTransparentIndex(transColor->gray >> shift);
  } else if (s.colorType == PNG_COLOR_TYPE_RGB && transColor) {
    SetTransparentIndex(0);
    SetTransparentColor(RGBQUAD{static_cast<BYTE>(transColor->blue >> shift),
                                static_cast<BYTE>(transColor->green >> shift),
                                static_cast<BYTE>(transColor->red >> shift), 0});
  }
}

// ---------------------------------------------------------------- encoding

bool PxImagePNG::Encode(PxFile* hFile) {
  if (EncodeArgsInvalid(hFile)) return false;

  EncodeSession s;
  s.file = hFile;
  const DWORD bpp = GetBpp();
  const RGBQUAD* pal = GetPalette();
  const bool grey = pal && IsGrayScale();
  s.channels = bpp > 8 ? 3 : 1;
  s.bitDepth = static_cast<int>(bpp) / s.channels;
  s.interlace = GetCodecOption(PX_TYPE_PNG) == 1;
  s.colorType = pal ? (grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_PALETTE) : PNG_COLOR_TYPE_RGB;
  if (AlphaIsValid()) {
    s.colorType |= PNG_COLOR_MASK_ALPHA;
    s.channels += 1;
    s.bitDepth = 8;
  }
  // A colour palette with an alpha plane has no PNG colour type.
  if (s.colorType == (PNG_COLOR_TYPE_PALETTE | PNG_COLOR_MASK_ALPHA)) {
    SetLastError(kSaveError);
    return false;
  }

  const LONG tIndex = GetTransparentIndex();
  const RGBQUAD tColour = GetTransparentColor();
  s.background.index = 0;
  s.background.gray = 0;
  s.background.red = s.background.green = s.background.blue = 255;
  if (tIndex >= 0) {
    s.background.red = tColour.rgbRed;
    s.background.green = tColour.rgbGreen;
    s.background.blue = tColour.rgbBlue;
  }

  for (int i = 0; i < 256; ++i) s.remap[i] = static_cast<BYTE>(i);
  if (s.colorType == PNG_COLOR_TYPE_PALETTE) {
    // The transparent entry is written as entry 0, which the one-entry
    // transparency chunk covers; the picture itself is not touched.
    DWORD nc = GetClrImportant() ? GetClrImportant() : GetNumColors();
    if (tIndex > 0) {
      std::swap(s.remap[0], s.remap[tIndex]);
      s.remapRows = true;
      nc = std::max(nc, static_cast<DWORD>(tIndex) + 1);
    }
    nc = std::min(nc, GetNumColors());
    s.palette.resize(nc);
    for (DWORD j = 0; j < nc; ++j) {
      const RGBQUAD c = pal[s.remap[j]];
      s.palette[j] = png_color{c.rgbRed, c.rgbGreen, c.rgbBlue};
    }
    if (AlphaPaletteIsEnabled()) {
      for (DWORD j = 0; j < nc; ++j) s.transAlpha[j] = pal[s.remap[j]].rgbReserved;
      s.numTrans = static_cast<int>(nc);
    } else if (tIndex >= 0) {
      s.transAlpha[0] = 0;
      s.numTrans = 1;
    }
  } else if (tIndex >= 0 && !AlphaIsValid()) {
    if (s.colorType == PNG_COLOR_TYPE_GRAY) {
      s.transColor.gray = static_cast<png_uint_16>(tIndex);
    } else {
      s.transColor.red = tColour.rgbRed;
      s.transColor.green = tColour.rgbGreen;
      s.transColor.blue = tColour.rgbBlue;
    }
    s.hasTransColor = true;
    s.numTrans = 1;
  }
  s.clearTransparentColour = AlphaIsValid() && bpp == 24 && tIndex >= 0;
  s.transparent = tColour;

  try {
    const size_t samples = static_cast<size_t>(GetWidth()) * s.channels * (s.bitDepth / 8);
    s.row.assign(std::max<size_t>(GetRowBytes(), samples), 0);
  } catch (const std::bad_alloc&) {
    SetLastError(kSaveError);
    return false;
  }

  s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, static_cast<PxImage*>(this),
                                  EncodeErrorExit, SilentWarning);
  if (const char* missing = AddInfo(s.png, s.info)) {
    SetLastError(missing);
    return false;
  }
  return EncodeWithLibrary(s);
}

bool PxImagePNG::EncodeWithLibrary(EncodeSession& s) {
  png_structp const png = s.png;
  png_infop const info = s.info;
  BYTE* const row = s.row.data();
  if (setjmp(png_jmpbuf(png))) {
    SetLastError(kSaveError);
    return false;
  }

  png_set_write_fn(png, s.file, WriteData, FlushData);
  const DWORD width = GetWidth();
  const DWORD height = GetHeight();
  png_set_IHDR(png, info, width, height, s.bitDepth, s.colorType,
               s.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_bKGD(png, info, &s.background);
  png_set_pHYs(png, info, static_cast<png_uint_32>(std::max<LONG>(m_Header.biXPelsPerMeter, 0)),
               static_cast<png_uint_32>(std::max<LONG>(m_Header.biYPelsPerMeter, 0)),
               PNG_RESOLUTION_METER);
  if (!s.palette.empty()) {
    png_set_PLTE(png, info, s.palette.data(), static_cast<int>(s.palette.size()));
  }
  if (s.numTrans > 0) {
    png_set_tRNS(png, info, s.hasTransColor ? nullptr : s.transAlpha.data(), s.numTrans,
                 s.hasTransColor ? &s.transColor : nullptr);
  }
  png_write_info(png, info);
  const int passes = png_set_interlace_handling(png);

  const size_t rowBytes = GetRowBytes();
  for (int pass = 0; pass < passes; ++pass) {
    for (DWORD r = 0; r < height; ++r) {
      const DWORD y = height - 1 - r;  // the top row first
      const BYTE* src = GetBits(y);
      if (m_Alpha) {
        const BYTE* alpha = m_Alpha + static_cast<size_t>(y) * width;
        for (DWORD x = 0; x < width; ++x) {
          BYTE a = alpha[x];
          if (s.channels == 2) {
            BYTE* p = row + 2 * static_cast<size_t>(x);
            p[0] = GetPixelColor(static_cast<LONG>(x), static_cast<LONG>(y), false).rgbBlue;
            p[1] = a;
          } else {
            const BYTE* c = src + 3 * static_cast<size_t>(x);
            if (s.clearTransparentColour && c[0] == s.transparent.rgbBlue &&
                c[1] == s.transparent.rgbGreen && c[2] == s.transparent.rgbRed) {
              a = 0;
            }
            BYTE* p = row + 4 * static_cast<size_t>(x);
            p[0] = c[2];
            p[1] = c[1];
            p[2] = c[0];
            p[3] = a;
          }
        }
      } else {
        std::memcpy(row, src, rowBytes);
        if (s.colorType == PNG_COLOR_TYPE_RGB) SwapRedBlueInRow(row, static_cast<int>(rowBytes));
        if (s.remapRows) RemapRow(row, width, GetBpp(), s.remap);
      }
      png_write_row(png, row);
    }
  }
  png_write_end(png, info);
  return true;
}
