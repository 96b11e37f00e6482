#include "imagelib/codecs/tif.h"

#include <tiffio.h>

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "imagelib/core/pxfile.h"

// libtiff reads and writes through the PxFile in libtiff's client callbacks.
// Its messages never reach the console: each handle gets its own handlers,
// which keep the first error as the picture's last-error text.

namespace {

// Largest temporary buffer of one decode or encode (the RGBA raster of the
// largest picture needs four thirds of the pixel limit).
constexpr uint64_t kMaxBuffer = uint64_t{PXIMAGE_MAX_MEMORY} * 2;
// More samples per pixel than any colour model with its extra channels has.
constexpr uint16_t kMaxSamples = 32;
// Extra bytes behind every sample buffer: the expanders read a few bytes
// beyond the first byte of the last sample.
constexpr size_t kSlack = 16;

using Binding = PxImageTIF::StreamBinding;

// PxFile counts in unsigned int; libtiff asks for 64-bit sizes.
constexpr tmsize_t kChunk = tmsize_t{1} << 30;

tmsize_t TIFFStreamRead(thandle_t h, void* buf, tmsize_t size) {
  auto* b = static_cast<Binding*>(h);
  tmsize_t done = 0;
  while (done < size) {
    const auto want = static_cast<unsigned>(std::min(size - done, kChunk));
    const unsigned got = b->file->Read(static_cast<BYTE*>(buf) + done, 1, want);
    done += got;
    if (got < want) break;
  }
  return done;
}

tmsize_t TIFFStreamWrite(thandle_t h, void* buf, tmsize_t size) {
  auto* b = static_cast<Binding*>(h);
  tmsize_t done = 0;
  while (done < size) {
    const auto want = static_cast<unsigned>(std::min(size - done, kChunk));
    const unsigned put = b->file->Write(static_cast<const BYTE*>(buf) + done, 1, want);
    done += put;
    if (put < want) break;
  }
  return done;
}

toff_t TIFFStreamSeek(thandle_t h, toff_t off, int whence) {
  auto* b = static_cast<Binding*>(h);
  constexpr toff_t kFailed = static_cast<toff_t>(-1);
  if (off == kFailed) return kFailed;
  bool ok = false;
  if (whence == SEEK_SET) {
    ok = off <= static_cast<toff_t>(LONG_MAX - b->base) &&
         b->file->Seek(b->base + static_cast<long>(off), SEEK_SET);
  } else if (whence == SEEK_CUR || whence == SEEK_END) {
    const auto rel = static_cast<int64_t>(off);  // may step back
    ok = b->file->Seek(static_cast<long>(rel), whence);
  }
  if (!ok) return kFailed;
  const long pos = b->file->Tell();
  return pos < b->base ? kFailed : static_cast<toff_t>(pos - b->base);
}

// The stream belongs to the caller.
int TIFFStreamClose(thandle_t) { return 0; }

toff_t TIFFStreamSize(thandle_t h) {
  auto* b = static_cast<Binding*>(h);
  const long size = b->file->Size();
  return size < b->base ? 0 : static_cast<toff_t>(size - b->base);
}

int TIFFStreamMap(thandle_t h, void** base, toff_t* size) {
  auto* b = static_cast<Binding*>(h);
  const long end = b->file->Size();
  const long pos = b->file->Tell();
  if (end <= b->base || pos < 0 || uint64_t(end - b->base) > kMaxBuffer) return 0;
  const auto n = static_cast<size_t>(end - b->base);
  std::unique_ptr<BYTE[]> copy(new (std::nothrow) BYTE[n]);
  if (!copy) return 0;
  const bool read = b->file->Seek(b->base, SEEK_SET) && TIFFStreamRead(h, copy.get(), tmsize_t(n)) == tmsize_t(n);
  b->file->Seek(pos, SEEK_SET);
  if (!read) return 0;  // libtiff reads through the stream then
  b->copy = std::move(copy);
  *base = b->copy.get();
  *size = n;
  return 1;
}

void TIFFStreamUnmap(thandle_t h, void*, toff_t) { static_cast<Binding*>(h)->copy.reset(); }

// A float from a file as a whole number; what does not fit becomes 0.
LONG Truncated(float v) {
  if (!(v > -2147483520.0f && v < 2147483520.0f)) return 0;
  return static_cast<LONG>(v);
}

// New zeroed block of n bytes plus slack, or null when n is too large.
std::unique_ptr<BYTE[]> Allocate(uint64_t n) {
  if (n > kMaxBuffer) return nullptr;
  return std::unique_ptr<BYTE[]>(new (std::nothrow) BYTE[static_cast<size_t>(n) + kSlack]());
}

// The same without clearing the n bytes, for a block that is written
// before it is read.
std::unique_ptr<BYTE[]> AllocateUncleared(uint64_t n) {
  if (n > kMaxBuffer) return nullptr;
  std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[static_cast<size_t>(n) + kSlack]);
  if (block) std::memset(block.get() + n, 0, kSlack);
  return block;
}

bool HostIsLittleEndian() { return std::endian::native == std::endian::little; }

// The most significant byte of a sample of `bytes` bytes in host order (as
// libtiff hands out 16-, 24-, 32- and 64-bit samples).
BYTE TopByteHostOrder(const BYTE* p, unsigned bytes) {
  return HostIsLittleEndian() ? p[bytes - 1] : p[0];
}

uint32_t BigEndian32(const BYTE* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Sample widths that libtiff puts into host byte order.
bool HostOrderWidth(DWORD bits) { return bits == 16 || bits == 24 || bits == 32 || bits == 64; }

// The value of a host-order sample of 2 or 3 bytes.
uint32_t HostOrderValue(const BYTE* p, unsigned bytes) {
  uint32_t v = 0;
  for (unsigned i = 0; i < bytes; ++i) {
    const unsigned shift = HostIsLittleEndian() ? 8 * i : 8 * (bytes - 1 - i);
    v |= uint32_t{p[i]} << shift;
  }
  return v;
}

// Lightness, a and b of CIE L*a*b* (D65) to 8-bit sRGB.
void LabToBgr(BYTE L, BYTE a8, BYTE b8, BYTE* bgr) {
  const float a = static_cast<int8_t>(a8);
  const float b = static_cast<int8_t>(b8);
  const float p = (L / 2.55f + 16.0f) / 116.0f;
  const float X = std::pow(p + a * 0.002f, 3.0f) * 0.95047f;
  const float Y = p * p * p;
  const float Z = std::pow(p - b * 0.005f, 3.0f) * 1.0883f;
  const float rgb[3] = {3.240479f * X - 1.53715f * Y - 0.498535f * Z,
                        -0.969256f * X + 1.875992f * Y + 0.041556f * Z,
                        0.055648f * X - 0.204043f * Y + 1.057311f * Z};
  for (int i = 0; i < 3; ++i) {
    float c = rgb[i];
    c = c > 0.00304f ? 1.055f * std::pow(c, 0.41667f) - 0.055f : 12.92f * c;
    c = std::clamp(c * 255.0f, 0.0f, 255.0f);
    bgr[2 - i] = static_cast<BYTE>(static_cast<int>(c));
  }
}

// Leading zero bits of a byte; 8 for 0.
unsigned LeadingZeros8(BYTE v) { return static_cast<unsigned>(std::countl_zero(v)); }

bool IsRgbKind(uint16_t photometric) {
  return photometric == PHOTOMETRIC_RGB || photometric == PHOTOMETRIC_YCBCR ||
         photometric == PHOTOMETRIC_SEPARATED || photometric == PHOTOMETRIC_LOGL ||
         photometric == PHOTOMETRIC_LOGLUV;
}

// Marks an unassociated alpha sample as associated in the directory read, so
// that the RGBA reader hands the colours through without premultiplying.
void ReadAlphaStraight(TIFF* tif) {
  uint16_t count = 0;
  uint16_t* types = nullptr;
  if (!TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &types) || !types || count == 0) return;
  std::array<uint16_t, 64> changed{};
  if (count > changed.size()) return;
  bool any = false;
  for (uint16_t i = 0; i < count; ++i) {
    changed[i] = types[i];
    if (types[i] == EXTRASAMPLE_UNASSALPHA) {
      changed[i] = EXTRASAMPLE_ASSOCALPHA;
      any = true;
    }
  }
  if (any) TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, count, changed.data());
}

// Compressions written for any page.
bool IsPlainCompression(uint32_t c) {
  switch (c) {
    case COMPRESSION_NONE:
    case COMPRESSION_LZW:
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
    case COMPRESSION_PACKBITS:
    case COMPRESSION_LZMA:
    case COMPRESSION_ZSTD:
      return true;
    default:
      return false;
  }
}

}  // namespace

// ---------------------------------------------------------------- binding

PxImageTIF::~PxImageTIF() { CloseKept(); }

int PxImageTIF::TakeError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  auto* self = static_cast<PxImageTIF*>(user);
  if (self && !self->m_LibraryErrorSeen) {
    char message[256];
    std::vsnprintf(message, sizeof message, fmt ? fmt : "", ap);
    char text[sizeof message + 64];
    if (module && *module) {
      std::snprintf(text, sizeof text, "%s: %s", module, message);
    } else {
      std::snprintf(text, sizeof text, "%s", message);
    }
    self->SetLastError(text);
    self->m_LibraryErrorSeen = true;
  }
  return 1;  // handled: the process-wide handlers stay silent
}

int PxImageTIF::DropWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

tiff* PxImageTIF::OpenStream(PxFile* hFile, const char* mode) {
  const long base = hFile->Tell();
  m_Stream.file = hFile;
  m_Stream.base = base < 0 ? 0 : base;
  TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
  if (!opts) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(opts, &PxImageTIF::TakeError, this);
  TIFFOpenOptionsSetWarningHandlerExtR(opts, &PxImageTIF::DropWarning, this);
  TIFFOpenOptionsSetMaxSingleMemAlloc(opts, static_cast<tmsize_t>(kMaxBuffer));
  // The name is what libtiff's messages call the stream.
  TIFF* tif = TIFFClientOpenExt("TIFF IMAGE", mode, &m_Stream, TIFFStreamRead, TIFFStreamWrite,
                                TIFFStreamSeek, TIFFStreamClose, TIFFStreamSize, TIFFStreamMap,
                                TIFFStreamUnmap, opts);
  TIFFOpenOptionsFree(opts);
  return tif;
}

tiff* PxImageTIF::OpenForReading(PxFile* hFile) {
  if (!hFile) return nullptr;
  m_LibraryErrorSeen = false;
  return OpenStream(hFile, "rb");
}

void PxImageTIF::CloseTiff(tiff* tif) {
  if (tif) TIFFClose(tif);
}

void PxImageTIF::CloseKept() {
  if (m_Kept) TIFFClose(m_Kept);
  m_Kept = nullptr;
  m_MultiPage = false;
  m_PageCount = 0;
}

// ---------------------------------------------------------------- unpacking

void PxImageTIF::TileToStrip(BYTE* out, const BYTE* in, DWORD rows, DWORD cols, DWORD outSkip,
                             DWORD inSkip) {
  for (DWORD r = 0; r < rows; ++r) {
    std::memcpy(out, in, cols);
    out += size_t{cols} + outSkip;
    in += size_t{cols} + inSkip;
  }
}

void PxImageTIF::ExpandBits(BYTE* out, const BYTE* in, DWORD count, DWORD bits) {
  if (bits == 0) return;
  uint64_t bit = 0;
  for (DWORD i = 0; i < count; ++i, bit += bits) {
    const BYTE* p = in + bit / 8;
    const unsigned o = static_cast<unsigned>(bit % 8);
    if (bits <= 8) {
      const unsigned v = (unsigned{p[0]} << 8) | p[1];
      out[i] = static_cast<BYTE>((v >> (16 - o - bits)) & ((1u << bits) - 1));
    } else if (HostOrderWidth(bits)) {
      out[i] = TopByteHostOrder(p, bits / 8);
    } else {
      // Packed from the most significant bit: the sample's top 8 bits.
      out[i] = static_cast<BYTE>(BigEndian32(p) >> (24 - o));
    }
  }
}

void PxImageTIF::ExpandPaletteBits(BYTE* out, const BYTE* in, DWORD count, DWORD bits,
                                   const RGBQUAD* palette) {
  if (bits < 9 || bits > 24) return;
  uint64_t bit = 0;
  for (DWORD i = 0; i < count; ++i, bit += bits) {
    const BYTE* p = in + bit / 8;
    const unsigned o = static_cast<unsigned>(bit % 8);
    uint32_t index;
    if (bits == 16 || bits == 24) {
      index = HostOrderValue(p, bits / 8);
    } else {
      index = (BigEndian32(p) >> (32 - o - bits)) & ((1u << bits) - 1);
    }
    const RGBQUAD& c = palette[index];
    out[3 * size_t{i}] = c.rgbBlue;
    out[3 * size_t{i} + 1] = c.rgbGreen;
    out[3 * size_t{i} + 2] = c.rgbRed;
  }
}

// ---------------------------------------------------------------- decoding

bool PxImageTIF::Decode(PxFile* hFile) {
  if (!hFile) {
    SetLastError("null file handler");
    return false;
  }
  m_LibraryErrorSeen = false;
  // The size alone needs no copy of the stream ("m": no mapping).
  TIFF* tif = OpenStream(hFile, GetEscape() == -1 ? "rbm" : "rb");
  if (!tif) {
    SetLastError("Error encountered while opening TIFF file");
    return false;
  }
  const bool ok = DecodePage(tif);
  // Messages of the close must not replace the decoder's own text.
  m_LibraryErrorSeen = true;
  TIFFClose(tif);
  return ok;
}

bool PxImageTIF::DecodePage(TIFF* tif) {
  auto fail = [this](const char* text) {
    SetLastError(text);
    m_LibraryErrorSeen = true;
    return false;
  };

  const tdir_t frames = TIFFNumberOfDirectories(tif);
  m_Info.FrameCount = static_cast<int32_t>(std::min<tdir_t>(frames, INT32_MAX));
  const int32_t frame = m_Info.FrameNumber;
  if (frame < 0 || static_cast<tdir_t>(frame) >= frames ||
      !TIFFSetDirectory(tif, static_cast<tdir_t>(frame))) {
    return fail("Error: page not present in TIFF file");
  }

  uint32_t width = 0, height = 0, rowsPerStrip = UINT32_MAX;
  uint16_t spp = 1, bps = 1, photometric = PHOTOMETRIC_MINISWHITE, orientation = ORIENTATION_TOPLEFT;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetField(tif, TIFFTAG_ORIENTATION, &orientation);

  if (GetEscape() == -1) {
    if (width > INT32_MAX || height > INT32_MAX) return fail("PxImageTIF can't create image");
    m_Header.biWidth = static_cast<LONG>(width);
    m_Header.biHeight = static_cast<LONG>(height);
    m_Info.Type = PX_TYPE_TIF;
    SetLastError("output dimensions returned");
    return true;
  }

  LONG xdpi = 0, ydpi = 0;
  bool hasX = false, hasY = false;
  {
    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    float res = 0;
    if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &res)) {
      if (unit == RESUNIT_CENTIMETER) res = res * 2.54f + 0.5f;
      xdpi = Truncated(res);
      hasX = true;
    }
    if (TIFFGetField(tif, TIFFTAG_YRESOLUTION, &res)) {
      if (unit == RESUNIT_CENTIMETER) res = res * 2.54f + 0.5f;
      ydpi = Truncated(res);
      hasY = true;
    }
  }

  if (height > 0 && (rowsPerStrip == 0 || rowsPerStrip > height)) rowsPerStrip = height;

  const bool rgbKind = IsRgbKind(photometric);
  const bool largePalette = photometric == PHOTOMETRIC_PALETTE && bps > 8;
  if (bps == 0 || bps > 64 || spp == 0 || spp > kMaxSamples) {
    return fail("Unsupported TIFF sample layout");
  }
  if (largePalette && bps > 24) return fail("Too big palette to handle");

  DWORD depth;
  if (rgbKind || largePalette || spp > 2) {
    depth = 24;  // more than two samples of another kind are read as CIELab
  } else if (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK ||
             photometric == PHOTOMETRIC_PALETTE) {
    depth = bps == 1 ? 1 : bps == 4 ? 4 : 8;
  } else {
    depth = bps == 4 ? 4 : 8;
  }

  if (GetEscape()) return fail("Cancelled");
  if (!Create(width, height, depth, PX_TYPE_TIF)) return fail("PxImageTIF can't create image");
  if (hasX) SetXDPI(xdpi);
  if (hasY) SetYDPI(ydpi);
  {
    float xpos = 0, ypos = 0;
    const bool hasXPos = TIFFGetField(tif, TIFFTAG_XPOSITION, &xpos) != 0;
    const bool hasYPos = TIFFGetField(tif, TIFFTAG_YPOSITION, &ypos) != 0;
    if (hasXPos || hasYPos) {
      LONG ox = 0, oy = 0;
      GetOffset(&ox, &oy);
      SetOffset(hasXPos ? Truncated(xpos) : ox, hasYPos ? Truncated(ypos) : oy);
    }
  }
  SetTransparentIndex(-1);
  if (spp == 4 || (spp == 2 && bps == 8)) {
    if (!AlphaCreate()) return fail("PxImageTIF can't allocate memory");
  }
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
  SetCodecOption(compression, PX_TYPE_TIF);  // a later save keeps it

  if (rgbKind) {
    const uint64_t pixels = uint64_t{width} * height;
    if (pixels * 4 > kMaxBuffer) return fail("No space for raster buffer");
    std::unique_ptr<uint32_t[]> raster(new (std::nothrow) uint32_t[static_cast<size_t>(pixels)]);
    if (!raster) return fail("No space for raster buffer");
    ReadAlphaStraight(tif);
    // The RGBA reader only flips; the page is turned below like every other.
    TIFFSetField(tif, TIFFTAG_ORIENTATION, int{ORIENTATION_TOPLEFT});
    if (!TIFFReadRGBAImage(tif, width, height, raster.get(), 1)) {
      return fail("Corrupted TIFF file!");
    }
    // The raster's first row is the bottom one, as the picture stores it.
    BYTE* alpha = AlphaIsValid() ? AlphaGetPointer(0, 0) : nullptr;
    for (uint32_t y = 0; y < height; ++y) {
      if (GetEscape()) return fail("Cancelled");
      BYTE* row = GetBits(y);
      const uint32_t* src = raster.get() + size_t{y} * width;
      for (uint32_t x = 0; x < width; ++x) {
        const uint32_t w = src[x];
        row[3 * size_t{x}] = static_cast<BYTE>(TIFFGetB(w));
        row[3 * size_t{x} + 1] = static_cast<BYTE>(TIFFGetG(w));
        row[3 * size_t{x} + 2] = static_cast<BYTE>(TIFFGetR(w));
        if (alpha) alpha[size_t{y} * width + x] = static_cast<BYTE>(TIFFGetA(w));
      }
    }
    TurnToOrientation(orientation);
    return true;
  }

  // The palette.
  const unsigned b = std::min<unsigned>(bps, 8);
  const size_t entries = largePalette ? size_t{1} << bps : size_t{1} << b;
  std::unique_ptr<RGBQUAD[]> palette(new (std::nothrow) RGBQUAD[std::max<size_t>(entries, 256)]());
  if (!palette) return fail("Unable to allocate TIFF palette");
  if (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK) {
    const bool whiteIsZero = photometric == PHOTOMETRIC_MINISWHITE;
    if (bps == 1) {
      palette[whiteIsZero ? 0 : 1] = RGBQUAD{255, 255, 255, 0};
    } else {
      const unsigned step = 255 / ((1u << b) - 1);
      for (unsigned i = 0; i < (1u << b); ++i) {
        const auto v = static_cast<BYTE>(whiteIsZero ? 255 - i * step : i * step);
        palette[i] = RGBQUAD{v, v, v, 0};
      }
    }
  } else if (photometric == PHOTOMETRIC_PALETTE) {
    uint16_t* red = nullptr;
    uint16_t* green = nullptr;
    uint16_t* blue = nullptr;
    if (TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue) && red && green && blue) {
      bool wide = largePalette;
      for (size_t i = 0; i < (size_t{1} << b) && !wide; ++i) {
        wide = red[i] > 255 || green[i] > 255 || blue[i] > 255;
      }
      for (size_t i = entries; i-- > 0;) {
        auto narrow = [wide](uint16_t v) {
          return static_cast<BYTE>(wide ? uint32_t{v} * 255 / 65535 : v & 0xFF);
        };
        palette[i] = RGBQUAD{narrow(blue[i]), narrow(green[i]), narrow(red[i]), 0};
      }
    }
  }
  if (!largePalette) SetPalette(palette.get(), static_cast<DWORD>(entries));

  // Buffers.
  const bool wide16 = bps == 16 && !largePalette;  // narrowed to 8 bits per row
  const uint64_t line = (uint64_t{bps} * width * spp + 7) / 8;
  const bool tiled = TIFFIsTiled(tif) != 0;
  uint32_t tileWidth = 0, tileLength = 0;
  uint64_t scanBytes = line;     // bytes from one band row to the next
  uint64_t tileRowBytes = 0;
  uint64_t tileBytes = 0;
  uint32_t bandRows = rowsPerStrip;
  if (tiled) {
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileLength);
    scanBytes = TIFFScanlineSize64(tif);
    tileRowBytes = TIFFTileRowSize64(tif);
    tileBytes = TIFFTileSize64(tif);
    if (tileWidth == 0 || tileLength == 0 || scanBytes == 0 || tileRowBytes == 0 ||
        tileBytes < uint64_t{tileLength} * tileRowBytes) {
      return fail("Corrupted tiled TIFF file!");
    }
    scanBytes = std::max(scanBytes, line);
    bandRows = tileLength;
  }
  if (bandRows == 0) bandRows = 1;
  const uint64_t bandBytes = uint64_t{bandRows} * scanBytes;
  // Nothing is cleared ahead of the library: a strip is cleared only where
  // its decoding leaves it short, and a row of tiles covers its band whole,
  // so a strip or tile far larger than the file holds costs nothing.
  std::unique_ptr<BYTE[]> band = AllocateUncleared(bandBytes);
  std::unique_ptr<BYTE[]> tile = tiled ? AllocateUncleared(tileBytes) : nullptr;
  // One row of 8-bit samples, for the paths that want a byte per sample.
  const uint64_t sampleRowBytes = uint64_t{width} * spp;
  std::unique_ptr<BYTE[]> samples = Allocate(sampleRowBytes);
  if (!band || (tiled && !tile) || !samples) return fail("PxImageTIF can't allocate memory");
  // Row shifts of 16-bit striped pages, one per file row read.
  std::vector<BYTE> shifts;
  const bool levelRows = wide16 && !tiled && spp == 1;
  // A page stored from the bottom has its rows put in place as they come.
  const bool bottomUp = orientation == ORIENTATION_BOTLEFT;

  BYTE* alpha = nullptr;
  const DWORD rowBytes = GetRowBytes();
  for (uint32_t ys = 0; ys < height; ys += bandRows) {
    if (GetEscape()) return fail("Cancelled");
    const uint32_t n = std::min(bandRows, height - ys);
    if (tiled) {
      uint64_t cb = 0;
      for (uint32_t col = 0; col < width && cb < scanBytes; col += tileWidth) {
        if (TIFFReadTile(tif, tile.get(), col, ys, 0, 0) < 0) {
          return fail("Corrupted tiled TIFF file!");
        }
        const uint64_t w = std::min(tileRowBytes, scanBytes - cb);
        TileToStrip(band.get() + cb, tile.get(), n, static_cast<DWORD>(w),
                    static_cast<DWORD>(scanBytes - w), static_cast<DWORD>(tileRowBytes - w));
        cb += tileRowBytes;
      }
      std::memset(band.get() + n * scanBytes, 0, kSlack);
    } else {
      const uint64_t wanted = n * line;
      const tmsize_t got = TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, ys, 0), band.get(),
                                                static_cast<tmsize_t>(wanted));
      if (got == -1) break;  // keep what was decoded
      const uint64_t filled = std::min<uint64_t>(uint64_t(got), wanted);
      std::memset(band.get() + filled, 0, static_cast<size_t>(wanted - filled) + kSlack);
    }

    for (uint32_t r = 0; r < n; ++r) {
      const uint32_t fileRow = ys + r;
      // The file's first row is the top, or with a page stored from the bottom, the bottom.
      const LONG y = static_cast<LONG>(bottomUp ? fileRow : height - 1 - fileRow);
      const BYTE* src = band.get() + r * scanBytes;
      BYTE* dst = GetBits(static_cast<DWORD>(y));
      unsigned sampleBits = bps;
      if (wide16) {
        // Narrow to 8 bits: striped rows keep their brightest sample's scale,
        // tiled rows keep the high byte.
        const size_t count = static_cast<size_t>(sampleRowBytes);
        unsigned shift = 0;
        if (!tiled) {
          BYTE top = 0;
          for (size_t i = 0; i < count; ++i) {
            uint16_t v;
            std::memcpy(&v, src + 2 * i, 2);
            top = std::max(top, static_cast<BYTE>(v >> 8));
          }
          shift = LeadingZeros8(top);
          if (levelRows) {
            try {
              shifts.push_back(static_cast<BYTE>(shift));
            } catch (const std::bad_alloc&) {
              return fail("PxImageTIF can't allocate memory");
            }
          }
        }
        for (size_t i = 0; i < count; ++i) {
          uint16_t v;
          std::memcpy(&v, src + 2 * i, 2);
          samples[i] = static_cast<BYTE>(v >> (8 - shift));
        }
        src = samples.get();
        sampleBits = 8;
      }

      if (spp == 1) {
        if (largePalette) {
          ExpandPaletteBits(dst, src, width, bps, palette.get());
        } else if (sampleBits == depth) {
          std::memcpy(dst, src, static_cast<size_t>(std::min<uint64_t>(rowBytes, wide16 ? width : line)));
        } else {
          ExpandBits(dst, src, width, sampleBits);
        }
        continue;
      }

      // Several samples: one byte each.
      if (sampleBits != 8) {
        ExpandBits(samples.get(), src, static_cast<DWORD>(sampleRowBytes), sampleBits);
        src = samples.get();
      }
      // Alpha of fewer than 8 bits is widened to the full range.
      const unsigned alphaMax = sampleBits < 8 ? (1u << sampleBits) - 1 : 255;
      auto alphaOf = [alphaMax](BYTE v) { return static_cast<BYTE>(unsigned{v} * 255 / alphaMax); };
      if (spp == 2) {
        if (!alpha) {
          if (!AlphaCreate()) return fail("PxImageTIF can't allocate memory");
          alpha = AlphaGetPointer(0, 0);
        }
        for (uint32_t x = 0; x < width; ++x) {
          SetPixelIndex(static_cast<LONG>(x), y, src[2 * size_t{x}]);
          alpha[static_cast<size_t>(y) * width + x] = alphaOf(src[2 * size_t{x} + 1]);
        }
      } else {
        if (!alpha && AlphaIsValid()) alpha = AlphaGetPointer(0, 0);
        for (uint32_t x = 0; x < width; ++x) {
          const BYTE* s = src + size_t{x} * spp;
          LabToBgr(s[0], s[1], s[2], dst + 3 * size_t{x});
          if (spp == 4 && alpha) alpha[static_cast<size_t>(y) * width + x] = alphaOf(s[3]);
        }
      }
    }
  }

  if (levelRows) {
    // Every row read takes the scale of the brightest row; the others are 0.
    BYTE least = 8;
    for (BYTE shift : shifts) least = std::min(least, shift);
    for (size_t fileRow = 0; fileRow < shifts.size(); ++fileRow) {
      const unsigned extra = shifts[fileRow] - least;
      if (extra == 0) continue;
      BYTE* row = GetBits(static_cast<DWORD>(bottomUp ? fileRow : height - 1 - fileRow));
      for (uint32_t x = 0; x < width; ++x) row[x] = static_cast<BYTE>(row[x] >> extra);
    }
  }

  TurnToOrientation(bottomUp ? ORIENTATION_TOPLEFT : orientation);
  return true;
}

void PxImageTIF::TurnToOrientation(int orientation) {
  switch (orientation) {
    case ORIENTATION_TOPRIGHT: Mirror(false, true); break;
    case ORIENTATION_BOTRIGHT:
      Flip(false, true);
      Mirror(false, true);
      break;
    case ORIENTATION_BOTLEFT: Flip(false, true); break;
    case ORIENTATION_LEFTTOP:
      RotateRight();
      Mirror(false, true);
      break;
    case ORIENTATION_RIGHTTOP: RotateRight(); break;
    case ORIENTATION_RIGHTBOT:
      RotateLeft();
      Mirror(false, true);
      break;
    case ORIENTATION_LEFTBOT: RotateLeft(); break;
    default: break;
  }
}

// ---------------------------------------------------------------- encoding

bool PxImageTIF::Encode(PxFile* hFile, bool bAppend) {
  if (EncodeArgsInvalid(hFile)) return false;
  m_LibraryErrorSeen = false;
  auto fail = [this](const char* text) {
    m_LibraryErrorSeen = true;
    CloseKept();
    SetLastError(text);
    return false;
  };

  if (!m_Kept) {
    // An empty stream gets a new file without libtiff reading from it first
    // (a stream opened for writing only cannot be read).
    const bool empty = hFile->Size() <= hFile->Tell();
    m_Kept = OpenStream(hFile, empty ? "w" : "a");
    if (!m_Kept) return fail("initialization fail");
  }
  if (bAppend || m_PageCount > 0) m_MultiPage = true;
  ++m_PageCount;
  if (!EncodeBody(m_Kept, m_MultiPage, m_PageCount, m_PageCount)) {
    return fail("Error saving TIFF file");
  }
  if (bAppend) {
    if (!TIFFWriteDirectory(m_Kept)) return fail("Error saving TIFF directory");
    return true;
  }
  // TIFFClose reports nothing, so the directory is written first.
  if (!TIFFFlush(m_Kept)) return fail("Error saving TIFF directory");
  CloseKept();
  return true;
}

bool PxImageTIF::Encode(PxFile* hFile, PxImage** pImages, int nPageCount) {
  if (!hFile) {
    SetLastError("invalid file pointer");
    return false;
  }
  if (!pImages || nPageCount <= 0) {
    SetLastError("multipage TIFF, no images!");
    return false;
  }
  for (int i = 0; i < nPageCount; ++i) {
    if (!pImages[i]) {
      SetLastError("Bad image pointer");
      return false;
    }
    if (!pImages[i]->IsValid()) {
      SetLastError("Empty image");
      return false;
    }
  }
  // libtiff reads back what it wrote while it links the pages, which a
  // stream opened for writing only cannot give: a new file is built in
  // memory and copied out. Pages added to a file already in the stream go
  // there directly.
  const bool fresh = hFile->Size() <= hFile->Tell();
  PxMemFile memory;
  if (fresh && !memory.Open()) {
    SetLastError("Error saving TIFF file");
    return false;
  }
  PxFile* target = fresh ? static_cast<PxFile*>(&memory) : hFile;
  // One writer for every page keeps the file open and numbers the pages.
  PxImageTIF writer;
  for (int i = 0; i < nPageCount; ++i) {
    writer.ShareBuffersOf(pImages[i]);
    if (!writer.Encode(target, true)) {
      SetLastError("Error saving TIFF file");
      return false;
    }
  }
  writer.CloseKept();
  if (fresh) {
    const auto size = static_cast<unsigned>(memory.Size());
    if (hFile->Write(memory.GetBuffer(false), 1, size) != size) {
      SetLastError("Error saving TIFF file");
      return false;
    }
  }
  return true;
}

bool PxImageTIF::EncodeBody(TIFF* tif, bool multipage, int page, int pagecount) {
  const DWORD width = GetWidth();
  const DWORD height = GetHeight();
  const DWORD bpp = GetBpp();
  const bool alpha = AlphaIsValid();

  uint16_t spp = 1, bps = 8;
  DWORD depth = bpp;  // after the alpha rule
  switch (bpp) {
    case 1: bps = 1; break;
    case 4: bps = 4; break;
    case 8: spp = alpha ? 2 : 1; break;
    case 24:
      spp = alpha ? 4 : 3;
      depth = alpha ? 32 : 24;
      break;
    default: return false;
  }

  RGBQUAD* pal = GetPalette();
  const DWORD colours = GetNumColors();
  if (bpp == 1 && pal && CompareLuminance(&pal[0], &pal[1]) < 0) {
    // Bit 0 is the light colour in a min-is-white page; the picture looks
    // the same afterwards.
    std::swap(pal[0], pal[1]);
    BYTE* bits = GetBits(0);
    const size_t bytes = size_t{GetRowBytes()} * height;
    for (size_t i = 0; i < bytes; ++i) bits[i] = static_cast<BYTE>(~bits[i]);
  }

  uint16_t photometric;
  if (bpp == 1) {
    photometric = PHOTOMETRIC_MINISWHITE;
  } else if (bpp == 24) {
    photometric = PHOTOMETRIC_RGB;
  } else {
    // Min-is-black when the palette is the grey ramp a reader makes for it.
    bool ramp = pal != nullptr && colours > 1;
    const DWORD step = colours > 1 ? 255 / (colours - 1) : 0;
    for (DWORD i = 0; ramp && i < colours; ++i) {
      const BYTE v = static_cast<BYTE>(i * step);
      ramp = pal[i].rgbRed == v && pal[i].rgbGreen == v && pal[i].rgbBlue == v;
    }
    photometric = ramp ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_PALETTE;
  }

  // A zero-filled 256-entry copy of the palette feeds the colour map.
  std::array<RGBQUAD, 256> map{};
  if (pal) std::copy_n(pal, std::min<DWORD>(colours, 256), map.begin());

  uint16_t compression;
  if (depth == 1) {
    compression = COMPRESSION_CCITTFAX4;
  } else if (depth == 4 || depth == 8) {
    compression = COMPRESSION_LZW;
  } else {
    compression = COMPRESSION_JPEG;
  }
  DWORD wanted = GetCodecOption(PX_TYPE_TIF);
  if (wanted == COMPRESSION_OJPEG) wanted = COMPRESSION_JPEG;
  if (wanted != 0 && wanted <= 0xFFFF && TIFFIsCODECConfigured(static_cast<uint16_t>(wanted))) {
    bool writable = IsPlainCompression(wanted);
    if (wanted == COMPRESSION_CCITTFAX3 || wanted == COMPRESSION_CCITTFAX4) writable = bpp == 1;
    if (wanted == COMPRESSION_JPEG) {
      writable = bpp == 24 || (bpp == 8 && spp == 1 && photometric == PHOTOMETRIC_MINISBLACK);
    }
    if (writable) compression = static_cast<uint16_t>(wanted);
  }

  bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t{width}) &&
            TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t{height}) &&
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, int{spp}) &&
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, int{bps}) &&
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, int{photometric}) &&
            TIFFSetField(tif, TIFFTAG_PLANARCONFIG, int{PLANARCONFIG_CONTIG}) &&
            TIFFSetField(tif, TIFFTAG_ORIENTATION, int{ORIENTATION_TOPLEFT});
  if (ok && (spp == 2 || spp == 4)) {
    const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
    ok = TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
  }
  uint32_t rowsPerStrip = TIFFDefaultStripSize(tif, UINT32_MAX);
  ok = ok && TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip) &&
       TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, int{RESUNIT_INCH}) &&
       TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<double>(GetXDPI())) &&
       TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<double>(GetYDPI())) &&
       TIFFSetField(tif, TIFFTAG_SUBFILETYPE, uint32_t{multipage ? FILETYPE_PAGE : 0u});
  if (ok && multipage) {
    char name[32];
    std::snprintf(name, sizeof name, "Page %d", page);
    ok = TIFFSetField(tif, TIFFTAG_PAGENUMBER, page, pagecount) &&
         TIFFSetField(tif, TIFFTAG_PAGENAME, name);
  }
  if (ok && photometric == PHOTOMETRIC_PALETTE) {
    std::array<uint16_t, 256> red{}, green{}, blue{};
    for (size_t i = 256; i-- > 0;) {
      red[i] = static_cast<uint16_t>(map[i].rgbRed * 65535 / 255);
      green[i] = static_cast<uint16_t>(map[i].rgbGreen * 65535 / 255);
      blue[i] = static_cast<uint16_t>(map[i].rgbBlue * 65535 / 255);
    }
    ok = TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
  }
  ok = ok && TIFFSetField(tif, TIFFTAG_COMPRESSION, int{compression});
  if (ok && compression == COMPRESSION_LZW && depth >= 8) {
    ok = TIFFSetField(tif, TIFFTAG_PREDICTOR, int{PREDICTOR_HORIZONTAL});
  } else if (ok && compression == COMPRESSION_JPEG) {
    rowsPerStrip = (rowsPerStrip + 7) / 8 * 8;
    ok = TIFFSetField(tif, TIFFTAG_JPEGQUALITY, int{GetJpegQuality()}) &&
         TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
  }
  if (!ok) return false;

  const size_t rowBytes = GetRowBytes();
  const size_t bufferBytes = spp == 1 ? rowBytes : size_t{width} * spp;
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[bufferBytes + kSlack]());
  if (!buffer) return false;
  BYTE* out = buffer.get();
  for (DWORD fileRow = 0; fileRow < height; ++fileRow) {
    const DWORD y = height - 1 - fileRow;
    const BYTE* src = GetBits(y);
    const BYTE* a = alpha ? AlphaGetPointer(0, static_cast<LONG>(y)) : nullptr;
    if (spp == 1) {
      std::memcpy(out, src, rowBytes);
    } else if (spp == 2) {
      for (DWORD x = 0; x < width; ++x) {
        out[2 * size_t{x}] = src[x];
        out[2 * size_t{x} + 1] = a[x];
      }
    } else {
      for (DWORD x = 0; x < width; ++x) {
        BYTE* o = out + size_t{x} * spp;
        o[0] = src[3 * size_t{x} + 2];
        o[1] = src[3 * size_t{x} + 1];
        o[2] = src[3 * size_t{x}];
        if (spp == 4) o[3] = a[x];
      }
    }
    if (TIFFWriteScanline(tif, out, fileRow, 0) < 0) return false;
  }
  return true;
}
