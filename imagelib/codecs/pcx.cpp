#include "imagelib/codecs/pcx.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <new>
#include <vector>

#include "imagelib/core/pxfile.h"

namespace {

// Reads the run-length stream in blocks; Consumed() tells where it ended.
class ByteSource {
 public:
  explicit ByteSource(PxFile* f) : m_File(f), m_Start(f->Tell()) {}
  // -1 at the end of the file.
  int Next() {
    if (m_Pos == m_Len) {
      m_Len = m_File->Read(m_Buf, 1, sizeof m_Buf);
      m_Pos = 0;
      if (m_Len == 0) return -1;
    }
    ++m_Consumed;
    return m_Buf[m_Pos++];
  }
  long End() const { return m_Start + static_cast<long>(m_Consumed); }

 private:
  PxFile* m_File;
  long m_Start;
  uint64_t m_Consumed = 0;
  BYTE m_Buf[65536];
  unsigned m_Len = 0;
  unsigned m_Pos = 0;
};

bool PutRun(PxFile* out, BYTE value, int count) {
  if (count > 1 || value >= 0xC0) {
    if (!out->PutC(static_cast<unsigned char>(0xC0 | count))) return false;
  }
  return out->PutC(value);
}

}  // namespace

void PxImagePCX::SwapHeaderOrder(PCXHEADER& h) const {
  h.Xmin = LittleEndian16(h.Xmin);
  h.Ymin = LittleEndian16(h.Ymin);
  h.Xmax = LittleEndian16(h.Xmax);
  h.Ymax = LittleEndian16(h.Ymax);
  h.Hres = LittleEndian16(h.Hres);
  h.Vres = LittleEndian16(h.Vres);
  h.BytesPerLine = LittleEndian16(h.BytesPerLine);
  h.PaletteInfo = LittleEndian16(h.PaletteInfo);
}

bool PxImagePCX::PCX_PlanesToPixels(BYTE* pixels, const BYTE* bitplanes, short bytesperline,
                                    short planes, short bitsperpixel) {
  if (planes > 4 || bitsperpixel != 1) return false;
  const int npixels = (bytesperline * 8) / bitsperpixel;
  std::memset(pixels, 0, static_cast<size_t>(npixels));
  for (int p = 0; p < planes; ++p) {
    const BYTE bit = static_cast<BYTE>(1 << p);
    const BYTE* plane = bitplanes + static_cast<size_t>(p) * bytesperline;
    for (int i = 0; i < npixels; ++i) {
      if (plane[i / 8] & (0x80 >> (i % 8))) pixels[i] |= bit;
    }
  }
  return true;
}

bool PxImagePCX::PCX_UnpackPixels(BYTE* pixels, const BYTE* bitplanes, short bytesperline,
                                  short planes, short bitsperpixel) {
  if (planes != 1) return false;
  switch (bitsperpixel) {
    case 8:
      std::memcpy(pixels, bitplanes, static_cast<size_t>(bytesperline));
      break;
    case 4:
      for (int i = 0; i < bytesperline; ++i) {
        *pixels++ = static_cast<BYTE>(bitplanes[i] >> 4);
        *pixels++ = static_cast<BYTE>(bitplanes[i] & 0x0F);
      }
      break;
    case 2:
      for (int i = 0; i < bytesperline; ++i) {
        for (int s = 6; s >= 0; s -= 2) *pixels++ = static_cast<BYTE>((bitplanes[i] >> s) & 3);
      }
      break;
    case 1:
      for (int i = 0; i < bytesperline; ++i) {
        for (int s = 7; s >= 0; --s) *pixels++ = static_cast<BYTE>((bitplanes[i] >> s) & 1);
      }
      break;
    default:
      return false;
  }
  return true;
}

bool PxImagePCX::Decode(PxFile* hFile) {
  if (!hFile) return false;
  auto fail = [this](const char* text) {
    SetLastError(text);
    return false;
  };

  PCXHEADER h;
  if (hFile->Read(&h, sizeof h, 1) != 1) return fail("Can't read PCX image");
  SwapHeaderOrder(h);
  if (h.Manufacturer != 10) return fail("Error: Not a PCX file");
  if (h.Encoding != 1) return fail("PCX file has unknown encoding scheme");

  const LONG width = static_cast<LONG>(h.Xmax) - h.Xmin + 1;
  const LONG height = static_cast<LONG>(h.Ymax) - h.Ymin + 1;
  m_Info.XDpi = h.Hres;
  m_Info.YDpi = h.Vres;

  if (GetEscape() == -1) {
    m_Header.biWidth = width;
    m_Header.biHeight = height;
    m_Info.Type = PX_TYPE_PCX;
    return true;
  }

  const int planes = h.ColorPlanes;
  const int bits = h.BitsPerPixel;
  if (planes > 4) return fail("Can't handle image with more than 4 planes");
  const bool trueColour = bits == 8 && (planes == 3 || planes == 4);
  if (planes == 1 && bits != 1 && bits != 2 && bits != 4 && bits != 8) return fail("corrupted PCX");
  if (planes == 0) return fail("corrupted PCX");
  if (planes > 1 && !trueColour && bits != 1) {
    return fail("PCX_PlanesToPixels: more than 4 planes or more than 1 bit per pixel");
  }
  // Each plane row must hold the whole width.
  const uint64_t needed = (static_cast<uint64_t>(width > 0 ? width : 0) * bits + 7) / 8;
  if (h.BytesPerLine == 0 || h.BytesPerLine < needed) return fail("corrupted PCX");

  // Several one-bit planes make indices of up to 4 bits.
  const DWORD bpp = trueColour ? 24 : (planes > 1 ? 4 : static_cast<DWORD>(bits));
  if (!Create(static_cast<DWORD>(width), static_cast<DWORD>(height), bpp, PX_TYPE_PCX)) {
    return false;  // Create's text stays
  }
  m_Info.XDpi = h.Hres;
  m_Info.YDpi = h.Vres;
  if (planes == 4 && trueColour && !AlphaCreate()) return fail("PCX: can't allocate the alpha plane");
  if (GetEscape()) return fail("Cancelled");

  const uint64_t lineBytes = static_cast<uint64_t>(planes) * h.BytesPerLine;
  const uint64_t total = lineBytes * static_cast<uint64_t>(height);
  if (total > PXIMAGE_MAX_MEMORY) return fail("PXIMAGE_MAX_MEMORY exceeded");
  // Two coded bytes give at most 63: data that short ends before the picture.
  const long here = hFile->Tell();
  const long size = hFile->Size();
  if (here >= 0 && size >= here && total > (static_cast<uint64_t>(size - here) + 1) / 2 * 63) {
    return fail("corrupted PCX");
  }
  // Filled completely below before anything reads it.
  std::unique_ptr<BYTE[]> planeData(new (std::nothrow) BYTE[static_cast<size_t>(total)]);
  if (!planeData) return fail("PCX: can't allocate memory");
  const std::span<BYTE> data(planeData.get(), static_cast<size_t>(total));

  {
    auto source = std::make_unique<ByteSource>(hFile);
    size_t filled = 0;
    while (filled < data.size()) {
      int c = source->Next();
      if (c < 0) return fail("corrupted PCX");
      if ((c & 0xC0) == 0xC0) {
        const size_t count = static_cast<size_t>(c & 0x3F);
        if (count > data.size() - filled) return fail("repeat count spans end of image");
        c = source->Next();
        if (c < 0) return fail("corrupted PCX");
        std::memset(data.data() + filled, c, count);
        filled += count;
      } else {
        data[filled++] = static_cast<BYTE>(c);
      }
    }
    // The 256-colour table follows the data where the stream ended.
    hFile->Seek(source->End(), SEEK_SET);
  }

  RGBQUAD pal[256] = {};
  for (int i = 0; i < 16; ++i) pal[i] = RGBQUAD{h.ColorMap[i][2], h.ColorMap[i][1], h.ColorMap[i][0], 0};
  if (bits == 8 && planes == 1) {
    if (hFile->GetC() != 12) return fail("bad color map signature");
    BYTE rgb[768] = {};
    hFile->Read(rgb, 1, sizeof rgb);
    for (int i = 0; i < 256; ++i) pal[i] = RGBQUAD{rgb[3 * i + 2], rgb[3 * i + 1], rgb[3 * i], 0};
  } else if (bits == 1 && planes == 1) {
    pal[0] = RGBQUAD{0, 0, 0, 0};
    pal[1] = RGBQUAD{255, 255, 255, 0};
  }
  if (GetPalette()) {
    for (DWORD i = 0; i < GetNumColors() && i < 256; ++i) SetPaletteColor(static_cast<BYTE>(i), pal[i]);
  }

  std::vector<BYTE> pixels(static_cast<size_t>(width) + static_cast<size_t>(h.BytesPerLine) * 8);
  const short bpl = static_cast<short>(h.BytesPerLine);
  for (LONG y = 0; y < height; ++y) {
    if (GetEscape()) return fail("Cancelled");
    const BYTE* line = data.data() + static_cast<size_t>(y) * lineBytes;
    const LONG row = height - 1 - y;
    if (trueColour) {
      BYTE* dst = GetBits(static_cast<DWORD>(row));
      const BYTE* r = line;
      const BYTE* g = line + h.BytesPerLine;
      const BYTE* b = line + 2 * static_cast<size_t>(h.BytesPerLine);
      for (LONG x = 0; x < width; ++x) {
        dst[3 * x] = b[x];
        dst[3 * x + 1] = g[x];
        dst[3 * x + 2] = r[x];
      }
      if (planes == 4) {
        const BYTE* a = line + 3 * static_cast<size_t>(h.BytesPerLine);
        std::memcpy(AlphaGetPointer(0, row), a, static_cast<size_t>(width));
      }
      continue;
    }
    if (planes == 1) {
      PCX_UnpackPixels(pixels.data(), line, bpl, 1, static_cast<short>(bits));
    } else if (!PCX_PlanesToPixels(pixels.data(), line, bpl, static_cast<short>(planes),
                                   static_cast<short>(bits))) {
      return fail("PCX_PlanesToPixels: more than 4 planes or more than 1 bit per pixel");
    }
    for (LONG x = 0; x < width; ++x) SetPixelIndex(x, row, pixels[static_cast<size_t>(x)]);
  }
  return true;
}

bool PxImagePCX::PackPixel(int value, BYTE& runByte, int& runCount, PxFile* out) {
  bool ok = true;
  if (value != runByte && runCount != 0) {
    ok = PutRun(out, runByte, runCount);
    runCount = 0;
  }
  if (runCount == 63) {
    ok = ok && out->PutC(0xFF) && out->PutC(runByte);
    runCount = 0;
  }
  if (value == -2) ok = ok && out->PutC(0);
  runByte = static_cast<BYTE>(value);
  ++runCount;
  return ok;
}

bool PxImagePCX::PackPlaneRow(const BYTE* bytes, DWORD count, PxFile* out) {
  if (count == 0) return true;
  BYTE run = bytes[0];
  int n = 1;
  for (DWORD i = 1; i < count; ++i) {
    if (bytes[i] == run && n < 63) {
      ++n;
      continue;
    }
    if (!PutRun(out, run, n)) return false;
    run = bytes[i];
    n = 1;
  }
  return PutRun(out, run, n);
}

void PxImagePCX::PixelsToPlane(const BYTE* indices, DWORD width, BYTE* plane, int p) {
  const DWORD bytes = (width + 7) / 8;
  std::memset(plane, 0, bytes);
  for (DWORD x = 0; x < width; ++x) {
    if (indices[x] & (1 << p)) plane[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
  }
}

bool PxImagePCX::Encode(PxFile* hFile) {
  if (EncodeArgsInvalid(hFile)) return false;
  auto fail = [this](const char* text) {
    SetLastError(text);
    return false;
  };
  const DWORD width = GetWidth();
  const DWORD height = GetHeight();
  const DWORD bpp = GetBpp();
  const bool withAlpha = bpp == 24 && AlphaIsValid();

  PCXHEADER h;
  std::memset(&h, 0, sizeof h);
  h.Manufacturer = 10;
  h.Version = 5;
  h.Encoding = 1;
  h.BitsPerPixel = (bpp == 8 || bpp == 24) ? 8 : 1;
  DWORD bytesPerLine = (bpp == 8 || bpp == 24) ? width : (width + 7) / 8;
  bytesPerLine += bytesPerLine & 1;
  // Sizes are 16-bit fields of the header.
  if (width - 1 > 0xFFFF || height - 1 > 0xFFFF || bytesPerLine > 0xFFFF) {
    return fail("PCX: the picture is too large for the format");
  }
  h.Xmax = static_cast<WORD>(width - 1);
  h.Ymax = static_cast<WORD>(height - 1);
  auto res = [](LONG dpi) { return static_cast<WORD>(dpi < 0 ? 0 : (dpi > 0xFFFF ? 0xFFFF : dpi)); };
  h.Hres = res(GetXDPI());
  h.Vres = res(GetYDPI());
  if (bpp == 1) {
    std::memset(h.ColorMap[1], 255, 3);
  } else if (bpp == 4) {
    for (int i = 0; i < 16; ++i) {
      const RGBQUAD c = GetPaletteColor(static_cast<BYTE>(i));
      h.ColorMap[i][0] = c.rgbRed;
      h.ColorMap[i][1] = c.rgbGreen;
      h.ColorMap[i][2] = c.rgbBlue;
    }
  }
  h.ColorPlanes = static_cast<BYTE>(bpp == 24 ? (withAlpha ? 4 : 3) : (bpp == 4 ? 4 : 1));
  h.BytesPerLine = static_cast<WORD>(bytesPerLine);
  h.PaletteInfo = GetPalette() ? 0 : 1;
  SwapHeaderOrder(h);
  if (hFile->Write(&h, sizeof h, 1) != 1) return fail("cannot write PCX header");
  SwapHeaderOrder(h);

  PxMemFile packed;
  if (!packed.Open()) return fail("PCX: can't allocate memory");
  bool ok = true;
  const int end = (width & 1) ? -2 : -1;
  if (bpp == 24 || bpp == 8) {
    const int planes = h.ColorPlanes;
    for (LONG y = static_cast<LONG>(height) - 1; y >= 0 && ok; --y) {
      for (int p = 0; p < planes && ok; ++p) {
        BYTE runByte = 0;
        int runCount = 0;
        for (DWORD x = 0; x < width && ok; ++x) {
          int v;
          if (bpp == 8) {
            v = GetPixelIndex(static_cast<LONG>(x), y);
          } else if (p == 3) {
            v = AlphaGetStrict(static_cast<LONG>(x), y);
          } else {
            const RGBQUAD c = GetPixelColorStrict(static_cast<LONG>(x), y, false);
            v = p == 0 ? c.rgbRed : (p == 1 ? c.rgbGreen : c.rgbBlue);
          }
          ok = PackPixel(v, runByte, runCount, &packed);
        }
        ok = ok && PackPixel(end, runByte, runCount, &packed);
      }
    }
  } else {
    // 1 bit: index 1 must be the bright colour of the black and white map.
    const RGBQUAD c0 = GetPaletteColor(0), c1 = GetPaletteColor(1);
    const bool invert = bpp == 1 && CompareLuminance(&c0, &c1) > 0;
    std::vector<BYTE> indices(width);
    std::vector<BYTE> plane(bytesPerLine, 0);
    for (LONG y = static_cast<LONG>(height) - 1; y >= 0 && ok; --y) {
      for (DWORD x = 0; x < width; ++x) {
        const BYTE i = GetPixelIndex(static_cast<LONG>(x), y);
        indices[x] = invert ? static_cast<BYTE>(1 - i) : i;
      }
      for (int p = 0; p < h.ColorPlanes && ok; ++p) {
        std::fill(plane.begin(), plane.end(), 0);
        PixelsToPlane(indices.data(), width, plane.data(), p);
        ok = PackPlaneRow(plane.data(), bytesPerLine, &packed);
      }
    }
  }
  if (!ok) return fail("PCX: can't allocate memory");
  const unsigned size = static_cast<unsigned>(packed.Tell());
  if (size && hFile->Write(packed.GetBuffer(false), size, 1) != 1) return fail("Error writing PCX file");

  if (bpp == 8) {
    BYTE tail[1 + 768];
    tail[0] = 12;
    for (int i = 0; i < 256; ++i) {
      const RGBQUAD c = GetPaletteColor(static_cast<BYTE>(i));
      tail[1 + 3 * i] = c.rgbRed;
      tail[2 + 3 * i] = c.rgbGreen;
      tail[3 + 3 * i] = c.rgbBlue;
    }
    if (hFile->Write(tail, sizeof tail, 1) != 1) return fail("Error writing PCX file");
  }
  if (hFile->Error()) return fail("Error writing PCX file");
  return true;
}
