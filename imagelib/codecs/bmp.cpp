#include "imagelib/codecs/bmp.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "imagelib/codecs/byteorder.h"
#include "imagelib/core/pxfile.h"

namespace {

constexpr WORD kBmpMagic = 0x4D42;  // "BM"
constexpr DWORD kFileHeaderSize = 14;
constexpr DWORD kInfoHeaderSize = 40;

using byteorder::Le16;
using byteorder::Le32;
using byteorder::PutLe16;
using byteorder::PutLe32;

// Row bytes of a file row, in 64 bits so that no header value can wrap.
uint64_t FileRowBytes(uint64_t bitcount, uint64_t width) {
  return ((bitcount * width + 31) / 32) * 4;
}

// Bytes of all rows, saturated at 32 bits (the width of the header field).
DWORD FileImageBytes(uint64_t bitcount, uint64_t width, uint64_t height) {
  const unsigned __int128 n = static_cast<unsigned __int128>(FileRowBytes(bitcount, width)) * height;
  return n > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(n);
}

void SerialiseInfoHeader(const BITMAPINFOHEADER& h, BYTE* out) {
  PutLe32(out + 0, h.biSize);
  PutLe32(out + 4, static_cast<DWORD>(h.biWidth));
  PutLe32(out + 8, static_cast<DWORD>(h.biHeight));
  PutLe16(out + 12, h.biPlanes);
  PutLe16(out + 14, h.biBitCount);
  PutLe32(out + 16, h.biCompression);
  PutLe32(out + 20, h.biSizeImage);
  PutLe32(out + 24, static_cast<DWORD>(h.biXPelsPerMeter));
  PutLe32(out + 28, static_cast<DWORD>(h.biYPelsPerMeter));
  PutLe32(out + 32, h.biClrUsed);
  PutLe32(out + 36, h.biClrImportant);
}

void ParseInfoHeader(const BYTE* in, BITMAPINFOHEADER* h) {
  h->biSize = Le32(in + 0);
  h->biWidth = static_cast<LONG>(Le32(in + 4));
  h->biHeight = static_cast<LONG>(Le32(in + 8));
  h->biPlanes = Le16(in + 12);
  h->biBitCount = Le16(in + 14);
  h->biCompression = Le32(in + 16);
  h->biSizeImage = Le32(in + 20);
  h->biXPelsPerMeter = static_cast<LONG>(Le32(in + 24));
  h->biYPelsPerMeter = static_cast<LONG>(Le32(in + 28));
  h->biClrUsed = Le32(in + 32);
  h->biClrImportant = Le32(in + 36);
}

int DpiFromPelsPerMeter(LONG ppm) {
  return static_cast<int>(std::floor(static_cast<double>(ppm) * 254.0 / 10000.0 + 0.5));
}

// Writes run-length coded pixels into the picture, dropping whatever would
// land outside its rows. The coded rows run from the bottom, or in a
// bitmap stored from the top, from the top.
class RleTarget {
 public:
  RleTarget(PxImage& img, bool topDown)
      : m_img(img), m_rowBytes(img.GetRowBytes()), m_height(img.GetHeight()), m_topDown(topDown) {}

  bool RowInside() const { return m_row < m_height; }
  void PutByte(BYTE v) {
    if (RowInside() && m_col < m_rowBytes) Row()[m_col] = v;
    ++m_col;
  }
  // One 4-bit pixel: the high half first, then the low half of the same byte.
  void PutNibble(BYTE v) {
    if (RowInside() && m_col < m_rowBytes) {
      BYTE* p = Row() + m_col;
      if (!m_secondNibble) {
        *p = static_cast<BYTE>(v << 4);
      } else {
        *p = static_cast<BYTE>(*p | (v & 0x0F));
      }
    }
    if (m_secondNibble) ++m_col;
    m_secondNibble = !m_secondNibble;
  }
  void EndOfLine() {
    m_col = 0;
    ++m_row;
    m_secondNibble = false;
  }
  void Delta(BYTE dx, BYTE dy) {
    m_col += dx;
    m_row += dy;
  }

 private:
  BYTE* Row() const {
    return m_img.GetBits(static_cast<DWORD>(m_topDown ? m_height - 1 - m_row : m_row));
  }

  PxImage& m_img;
  uint64_t m_rowBytes;
  uint64_t m_height;
  bool m_topDown;
  uint64_t m_row = 0;  // coded row, 0 = the first
  uint64_t m_col = 0;  // byte in the row
  bool m_secondNibble = false;
};

// Shared loop of RLE8 and RLE4; it ends at the end of the data, at the end
// marker or once every later command would land beyond the picture.
void DecodeRle(PxFile* f, PxImage& img, bool rle4, bool topDown) {
  RleTarget t(img, topDown);
  for (;;) {
    if (!t.RowInside()) return;
    const long status = f->GetC();
    if (status < 0) return;
    if (status != 0) {  // encoded run
      const long value = f->GetC();
      if (value < 0) return;
      for (long i = 0; i < status; ++i) {
        if (rle4) {
          t.PutNibble(static_cast<BYTE>((i & 1) ? (value & 0x0F) : (value >> 4)));
        } else {
          t.PutByte(static_cast<BYTE>(value));
        }
      }
      continue;
    }
    const long command = f->GetC();
    if (command < 0 || command == 1) return;
    if (command == 0) {
      t.EndOfLine();
    } else if (command == 2) {
      const long dx = f->GetC();
      const long dy = f->GetC();
      if (dx < 0 || dy < 0) return;
      if (rle4) {
        t.Delta(static_cast<BYTE>(dx / 2), static_cast<BYTE>(dy));
      } else {
        t.Delta(static_cast<BYTE>(dx), static_cast<BYTE>(dy));
      }
    } else {  // absolute run of `command` pixels, padded to a 16-bit boundary
      const long bytes = rle4 ? (command + 1) / 2 : command;
      BYTE data[256];
      const unsigned got = f->Read(data, 1, static_cast<unsigned>(bytes));
      if (rle4) {
        for (long i = 0; i < command && i / 2 < static_cast<long>(got); ++i) {
          const BYTE v = data[i / 2];
          t.PutNibble(static_cast<BYTE>((i & 1) ? (v & 0x0F) : (v >> 4)));
        }
      } else {
        for (unsigned i = 0; i < got; ++i) t.PutByte(data[i]);
      }
      if (got < static_cast<unsigned>(bytes)) return;
      if (bytes & 1) f->GetC();
    }
  }
}

// Bytes of pixel data the decoder reads for uncompressed rows (0 when it
// reads none: run-length data, whose size says nothing of the picture's,
// and depths without pixels). Wide enough for any header.
unsigned __int128 StoredPixelBytes(const BITMAPINFOHEADER& h, uint64_t width, uint64_t height) {
  using Wide = unsigned __int128;
  const bool plain = h.biCompression == BI_RGB || h.biCompression == BI_BITFIELDS;
  switch (h.biBitCount) {
    case 32: return plain ? Wide{4} * width * height : 0;
    case 16: return Wide{height} * ((width + 1) / 2) * 4;
    case 24:
    case 1:
    case 4:
    case 8: return h.biCompression == BI_RGB ? Wide{FileRowBytes(h.biBitCount, width)} * height : 0;
    default: return 0;
  }
}

}  // namespace

bool PxImageBMP::PixelDataFits(PxFile* hFile, const BITMAPINFOHEADER& bih, int64_t dataPos) {
  const long size = hFile->Size();
  if (size < 0) return true;  // a stream of unknown length is not judged
  const uint64_t width = static_cast<DWORD>(bih.biWidth);
  const uint64_t height = bih.biHeight < 0 ? -static_cast<int64_t>(bih.biHeight) : bih.biHeight;
  // A picture beyond the memory limit is refused by Create before it
  // allocates anything, with its own text.
  const DWORD depth = bih.biBitCount <= 1 ? 1 : bih.biBitCount <= 4 ? 4 : bih.biBitCount <= 8 ? 8 : 24;
  if (static_cast<unsigned __int128>(FileRowBytes(depth, width)) * height > PXIMAGE_MAX_MEMORY) return true;
  const unsigned __int128 needed = StoredPixelBytes(bih, width, height);
  if (needed == 0) return true;
  const uint64_t held = dataPos >= 0 && dataPos < size ? static_cast<uint64_t>(size - dataPos) : 0;
  if (held >= needed) return true;
  // A file cut inside its last row still decodes, with that row's rest zero;
  // but never with more missing than there is, or a picture of one row could
  // claim any width.
  const unsigned __int128 missing = needed - held;
  return missing <= needed / height && missing <= held;
}

bool PxImageBMP::ReadInfoHeader(PxFile* hFile, BITMAPINFOHEADER* pbmiHeader) {
  if (!hFile || !pbmiHeader) return false;
  BYTE raw[kInfoHeaderSize];
  if (hFile->Read(raw, 1, 4) != 4) return false;
  const DWORD size = Le32(raw);
  BITMAPINFOHEADER h{};
  if (size == 12) {
    if (hFile->Read(raw + 4, 1, 8) != 8) return false;
    h.biSize = 12;
    h.biWidth = Le16(raw + 4);
    h.biHeight = Le16(raw + 6);
    h.biPlanes = Le16(raw + 8);
    h.biBitCount = Le16(raw + 10);
    h.biCompression = BI_RGB;
  } else if (size >= kInfoHeaderSize) {
    if (hFile->Read(raw + 4, 1, kInfoHeaderSize - 4) != kInfoHeaderSize - 4) return false;
    ParseInfoHeader(raw, &h);
    switch (size) {
      case 40:
        break;
      case 64:
        hFile->Seek(24, SEEK_CUR);
        break;
      case 52:
      case 56:
      case 108:
      case 124:
        // Masks (when compressed with bit fields) follow the first 40 bytes.
        break;
      default: {
        // Unsigned on purpose: a negative height cannot pass.
        const uint64_t rows = FileImageBytes(h.biBitCount, static_cast<DWORD>(h.biWidth),
                                             static_cast<DWORD>(h.biHeight));
        if (h.biSizeImage < rows || rows == 0xFFFFFFFFu || h.biPlanes != 1 || h.biClrUsed != 0) {
          return false;
        }
        if (h.biCompression == BI_RGB) hFile->Seek(static_cast<long>(size - kInfoHeaderSize), SEEK_CUR);
        break;
      }
    }
  } else {
    return false;
  }
  if (h.biSizeImage == 0) {
    const uint64_t height = h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight;
    h.biSizeImage = FileImageBytes(h.biBitCount, static_cast<DWORD>(h.biWidth), height);
  }
  if (h.biClrUsed == 0 && h.biBitCount <= 8) h.biClrUsed = 1u << h.biBitCount;
  *pbmiHeader = h;
  return true;
}

bool PxImageBMP::Decode(PxFile* hFile) {
  if (!hFile) return false;
  auto fail = [this](const char* text) {
    SetLastError(text);
    return false;
  };

  const long start = hFile->Tell();
  BYTE fh[kFileHeaderSize];
  if (hFile->Read(fh, 1, kFileHeaderSize) != kFileHeaderSize) return fail("Not a BMP");
  DWORD offBits = Le32(fh + 10);
  if (Le16(fh) != kBmpMagic) {  // a bare bitmap: the info header comes first
    offBits = 0;
    hFile->Seek(start, SEEK_SET);
  }
  const long headerStart = hFile->Tell();

  BITMAPINFOHEADER bih;
  if (!ReadInfoHeader(hFile, &bih)) return fail("Error reading BMP info");
  const bool core = bih.biSize == 12;
  const DWORD compression = bih.biCompression;
  const WORD bitCount = bih.biBitCount;
  if (bih.biWidth < 0 || bih.biHeight == INT32_MIN) return fail("Error reading BMP info");
  const bool topDown = bih.biHeight < 0;
  const DWORD width = static_cast<DWORD>(bih.biWidth);
  const DWORD height = static_cast<DWORD>(topDown ? -bih.biHeight : bih.biHeight);

  if (GetEscape() == -1) {
    m_Header.biWidth = static_cast<LONG>(width);
    m_Header.biHeight = static_cast<LONG>(height);
    m_Info.Type = PX_TYPE_BMP;
    SetLastError("output dimensions returned");
    return true;
  }

  // The colour table follows the whole header, the masks of a 40-byte header
  // follow it too, and a bare bitmap's pixels follow the table.
  const int64_t headerEnd = headerStart + static_cast<int64_t>(bih.biSize) +
                            ((bih.biSize == kInfoHeaderSize && compression == BI_BITFIELDS) ? 12 : 0);
  const int64_t entrySize = core ? 3 : 4;
  const int64_t dataPos = offBits ? start + static_cast<int64_t>(offBits)
                                  : headerEnd + entrySize * static_cast<int64_t>(bih.biClrUsed);

  if (GetEscape()) return fail("Cancelled");
  // Checked before the picture is made, so that a few bytes cannot claim a
  // picture of the memory limit's size.
  if (!PixelDataFits(hFile, bih, dataPos)) return fail("BMP: the file is too short for its pixel data");
  // Create clears the pixels, which short data leaves as they are.
  if (!Create(width, height, bitCount, PX_TYPE_BMP)) return false;  // Create's text stays
  SetXDPI(DpiFromPelsPerMeter(bih.biXPelsPerMeter));
  SetYDPI(DpiFromPelsPerMeter(bih.biYPelsPerMeter));

  if (GetEscape()) return fail("Cancelled");

  RGBQUAD* pal = GetPalette();
  if (pal) {
    const DWORD entries = GetNumColors();
    const DWORD n = bih.biClrUsed < entries ? bih.biClrUsed : entries;
    const bool atTable = hFile->Seek(static_cast<long>(headerEnd), SEEK_SET);
    if (!atTable) {
      // no colour table to read: the entries stay zero
    } else if (core) {
      // Widen the 3-byte entries in place from the last one down.
      BYTE* p = reinterpret_cast<BYTE*>(pal);
      hFile->Read(p, 3, n);
      for (DWORD i = n; i-- > 0;) {
        const RGBQUAD q{p[3 * i], p[3 * i + 1], p[3 * i + 2], 0};
        pal[i] = q;
      }
    } else {
      hFile->Read(pal, 4, n);
      for (DWORD i = 0; i < entries; ++i) pal[i].rgbReserved = 0;
    }
  }

  if (GetEscape()) return fail("Cancelled");

  auto readMasks = [&](DWORD masks[3]) {
    BYTE m[12];
    if (!hFile->Seek(static_cast<long>(headerStart + kInfoHeaderSize), SEEK_SET) ||
        hFile->Read(m, 1, 12) != 12) {
      return false;
    }
    for (int i = 0; i < 3; ++i) masks[i] = Le32(m + 4 * i);
    return true;
  };
  // A data offset the stream cannot reach leaves the pixels cleared.
  auto seekData = [&]() { return hFile->Seek(static_cast<long>(dataPos), SEEK_SET); };

  switch (bitCount) {
    case 32: {
      DWORD masks[3] = {0x00FF0000, 0x0000FF00, 0x000000FF};
      if (compression == BI_BITFIELDS && !readMasks(masks)) return fail("Error reading BMP info");
      if (compression != BI_RGB && compression != BI_BITFIELDS) return fail("unknown compression");
      const size_t n = static_cast<size_t>(width) * height * 4;
      std::unique_ptr<BYTE, decltype(&std::free)> buf(static_cast<BYTE*>(std::calloc(n, 1)), &std::free);
      if (!buf) return fail("can't allocate memory");
      // Headers of 56 bytes and more carry an alpha mask after the colour masks.
      DWORD alphaMask = compression == BI_RGB ? 0xFF000000u : 0;
      if (compression == BI_BITFIELDS && (bih.biSize == 56 || bih.biSize == 108 || bih.biSize == 124)) {
        BYTE m[4];
        if (hFile->Seek(static_cast<long>(headerStart + kInfoHeaderSize + 12), SEEK_SET) &&
            hFile->Read(m, 1, 4) == 4) {
          alphaMask = Le32(m);
        }
      }
      if (seekData()) hFile->Read(buf.get(), 1, static_cast<unsigned>(n));
      if (alphaMask && AlphaCreate()) {
        // Rows of the plane and of the buffer are both width pixels long.
        BYTE* alpha = AlphaGetPointer(0, 0);
        const size_t pixels = static_cast<size_t>(width) * height;
        const int shift = __builtin_ctz(alphaMask);
        const DWORD top = alphaMask >> shift;  // the mask's bits, from bit 0
        bool any = false;
        for (size_t i = 0; i < pixels; ++i) {
          const DWORD v = (Le32(buf.get() + 4 * i) & alphaMask) >> shift;
          alpha[i] = static_cast<BYTE>(top == 0xFF ? v : (uint64_t{v} * 255 + top / 2) / top);
          any = any || alpha[i];
        }
        // Files that leave the fourth byte 0 everywhere mean opaque.
        if (!any) AlphaInvert();
      }
      BitfieldsToRGB(buf.get(), masks[0], masks[1], masks[2], 32);
      break;
    }
    case 24:
      if (compression != BI_RGB) return fail("unknown compression");
      if (seekData()) hFile->Read(GetBits(0), 1, m_Header.biSizeImage);
      break;
    case 16: {
      DWORD masks[3] = {0x7C00, 0x03E0, 0x001F};
      if (compression == BI_BITFIELDS && !readMasks(masks)) return fail("Error reading BMP info");
      const size_t n = static_cast<size_t>(height) * ((width + 1) / 2) * 4;
      if (seekData()) hFile->Read(GetBits(0), 1, static_cast<unsigned>(n));
      BitfieldsToRGB(GetBits(0), masks[0], masks[1], masks[2], 16);
      break;
    }
    case 1:
    case 4:
    case 8:
      switch (compression) {
        case BI_RGB:
          if (seekData()) hFile->Read(GetBits(0), 1, m_Header.biSizeImage);
          break;
        case BI_RLE8:
        case BI_RLE4:
          if (seekData()) DecodeRle(hFile, *this, compression == BI_RLE4, topDown);
          break;
        default:
          return fail("compression type not supported");
      }
      break;
    default:  // other depths keep their cleared pixels
      break;
  }

  // Top-down files: the first file row must end up as the top row. Coded
  // rows went straight to their place, as their data may end long before
  // the picture does.
  const bool coded = (bitCount == 1 || bitCount == 4 || bitCount == 8) &&
                     (compression == BI_RLE8 || compression == BI_RLE4);
  if (topDown && !coded) Flip(false, true);
  return true;
}

bool PxImageBMP::Encode(PxFile* hFile) {
  if (EncodeArgsInvalid(hFile)) return false;
  // The text names the step, and the system's reason when the stream had one.
  auto fail = [this](const std::string& step) {
    const int err = errno;
    std::string text = "Error writing BMP file: " + step;
    if (err) text += std::string(": ") + std::strerror(err);
    SetLastError(text.c_str());
    return false;
  };

  const DWORD width = GetWidth();
  const DWORD height = GetHeight();
  const BYTE* alpha = AlphaGetPointer(0, 0);
  const bool asRgba = GetPalette() == nullptr && alpha != nullptr;

  BITMAPINFOHEADER h = m_Header;
  h.biSize = kInfoHeaderSize;
  h.biCompression = BI_RGB;
  uint64_t fileSize = static_cast<uint64_t>(GetSize()) + kFileHeaderSize;
  if (asRgba) {
    h.biBitCount = 32;
    h.biClrUsed = 0;
    h.biClrImportant = 0;
    const uint64_t image = FileRowBytes(32, width) * static_cast<uint64_t>(height);
    if (image > 0xFFFFFFFFu - kFileHeaderSize - kInfoHeaderSize) {
      errno = 0;
      return fail("the picture is too large for the format");
    }
    h.biSizeImage = static_cast<DWORD>(image);
    fileSize = kFileHeaderSize + kInfoHeaderSize + image;
  }
  const DWORD offBits = kFileHeaderSize + kInfoHeaderSize + (asRgba ? 0 : GetPaletteSize());

  BYTE head[kFileHeaderSize + kInfoHeaderSize];
  PutLe16(head, kBmpMagic);
  PutLe32(head + 2, static_cast<DWORD>(fileSize));
  PutLe16(head + 6, 0);
  PutLe16(head + 8, 0);
  PutLe32(head + 10, offBits);
  SerialiseInfoHeader(h, head + kFileHeaderSize);
  errno = 0;
  if (hFile->Write(head, sizeof head, 1) != 1) return fail("the headers");

  if (asRgba) {
    // Rows go out some 64 KiB at a time, as a tall narrow picture has
    // millions of them. When the stream refuses a batch, the rest of it goes
    // row by row, so that the text names the row that failed.
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    const size_t pictureRowBytes = GetRowBytes();
    const DWORD batch = static_cast<DWORD>(std::max<size_t>(1, (size_t{1} << 16) / rowBytes));
    std::vector<BYTE> rows(rowBytes * std::min(batch, height));
    for (DWORD y0 = 0; y0 < height;) {
      const DWORD n = std::min(batch, height - y0);
      const BYTE* src = GetBits(y0);
      const BYTE* a = alpha + static_cast<size_t>(width) * y0;
      for (DWORD i = 0; i < n; ++i, src += pictureRowBytes, a += width) {
        BYTE* row = rows.data() + rowBytes * i;
        for (DWORD x = 0; x < width; ++x) {
          row[4 * x] = src[3 * x];
          row[4 * x + 1] = src[3 * x + 1];
          row[4 * x + 2] = src[3 * x + 2];
          row[4 * x + 3] = a[x];
        }
      }
      errno = 0;
      const unsigned done = hFile->Write(rows.data(), static_cast<unsigned>(rowBytes), n);
      for (DWORD i = done; i < n; ++i) {
        errno = 0;
        if (hFile->Write(rows.data() + rowBytes * i, static_cast<unsigned>(rowBytes), 1) != 1) {
          return fail("row " + std::to_string(y0 + i) + " of " + std::to_string(height));
        }
      }
      y0 += n;
    }
    return true;
  }

  // Palette and rows straight from the pixel block, behind our own header.
  const DWORD rest = GetSize() - kInfoHeaderSize;
  errno = 0;
  if (rest && hFile->Write(GetDIB() + kInfoHeaderSize, rest, 1) != 1) return fail("the colour table and rows");
  return true;
}
