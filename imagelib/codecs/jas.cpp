#include "imagelib/codecs/jas.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string_view>
#include <vector>

#include "imagelib/codecs/jascomponents.h"
#include "imagelib/core/pxfile.h"

// Every format reads into the component model (jascomponents.h); the steps
// from components to a picture and back are here, the same for all of them.

namespace {

using jas::ColourSpace;
using jas::Component;
using jas::Format;

constexpr size_t kMaxComponents = 64;

DWORD TypeOf(Format f) {
  switch (f) {
    case Format::Jp2: return PX_TYPE_JP2;
    case Format::Jpc: return PX_TYPE_JPC;
    case Format::Pgx: return PX_TYPE_PGX;
    case Format::Pnm: return PX_TYPE_PNM;
    case Format::Ras: return PX_TYPE_RAS;
    default: return 0;
  }
}

Format FormatOf(DWORD type) {
  switch (type) {
    case PX_TYPE_JP2: return Format::Jp2;
    case PX_TYPE_JPC: return Format::Jpc;
    case PX_TYPE_PGX: return Format::Pgx;
    case PX_TYPE_PNM: return Format::Pnm;
    case PX_TYPE_RAS: return Format::Ras;
    default: return Format::Unknown;
  }
}

// Depth that PxImage::Create gives for a precision.
DWORD DepthFor(int precision) { return precision <= 1 ? 1 : precision <= 4 ? 4 : 8; }

// A sample of component c brought to `bits` bits: signed samples move up by
// half their range; deeper samples keep their top bits; shallower ones, and
// those of a maxval that is no power of two less one, stretch to the full range.
int32_t ToBits(int32_t v, const Component& c, int bits) {
  const int precision = std::clamp(c.precision, 1, 32);
  int64_t s = v;
  if (c.sgnd) s += int64_t{1} << (precision - 1);
  const int64_t to = (int64_t{1} << bits) - 1;
  if (c.maxval > 0) {
    s = (std::clamp<int64_t>(s, 0, c.maxval) * to + c.maxval / 2) / c.maxval;
  } else if (precision > bits) {
    s >>= precision - bits;
  } else if (precision < bits) {
    const int64_t from = (int64_t{1} << precision) - 1;
    s = (std::max<int64_t>(s, 0) * to + from / 2) / from;
  }
  return int32_t(std::clamp<int64_t>(s, 0, to));
}

// Reads one component along the rows of a reference component (the nearest
// sample for planes sampled more coarsely), brought to `bits` bits through a
// table made once for precisions up to 16.
class PlaneReader {
 public:
  PlaneReader(const Component& c, const Component& ref, int bits) : m_C(c), m_Bits(bits) {
    const int precision = std::clamp(c.precision, 1, 32);
    if (precision <= 16) {
      m_Low = c.sgnd ? -(int64_t{1} << (precision - 1)) : 0;
      m_Table.resize(size_t{1} << precision);
      for (size_t i = 0; i < m_Table.size(); ++i) m_Table[i] = BYTE(ToBits(int32_t(m_Low + int64_t(i)), c, bits));
    }
    m_Scaled = c.width != ref.width || c.height != ref.height;
    if (m_Scaled) {
      m_RefDy = ref.dy;
      m_Columns.resize(ref.width);
      for (uint32_t x = 0; x < ref.width; ++x)
        m_Columns[x] = std::min(uint32_t(uint64_t{x} * ref.dx / c.dx), c.width - 1);
    }
  }

  // Row y of the reference, `width` samples.
  void Row(uint32_t y, BYTE* out, uint32_t width) const {
    const uint32_t cy = m_Scaled ? std::min(uint32_t(uint64_t{y} * m_RefDy / m_C.dy), m_C.height - 1) : y;
    const int32_t* src = m_C.samples.data() + size_t(cy) * m_C.width;
    if (m_Scaled) {
      for (uint32_t x = 0; x < width; ++x) out[x] = Map(src[m_Columns[x]]);
    } else {
      for (uint32_t x = 0; x < width; ++x) out[x] = Map(src[x]);
    }
  }

 private:
  BYTE Map(int32_t v) const {
    const uint64_t i = uint64_t(int64_t(v) - m_Low);
    return i < m_Table.size() ? m_Table[i] : BYTE(ToBits(v, m_C, m_Bits));
  }

  const Component& m_C;
  int m_Bits;
  int64_t m_Low = 0;
  std::vector<BYTE> m_Table;
  bool m_Scaled = false;
  uint32_t m_RefDy = 1;
  std::vector<uint32_t> m_Columns;
};

// The components of a colour picture, row by row as 8-bit blue, green, red:
// luma and chroma and CMYK converted, else components 0 to 2 as red, green
// and blue.
class RgbSource {
 public:
  explicit RgbSource(const jas::Image& image) : m_Width(image.comps[0].width) {
    const auto& cs = image.comps;
    if (image.space == ColourSpace::Sycc) {
      m_Kind = Kind::Sycc;
      // Integer tables; green in 16-bit fixed point, rounded once.
      for (int i = 0; i < 256; ++i) {
        m_CrToR[i] = int(std::lround(1.402 * (i - 128)));
        m_CbToB[i] = int(std::lround(1.772 * (i - 128)));
        m_CbToG[i] = int(std::lround(-0.344136 * 65536 * (i - 128)));
        m_CrToG[i] = int(std::lround(-0.714136 * 65536 * (i - 128))) + 32768;
      }
    } else if (image.space == ColourSpace::Cmyk && cs.size() >= 4) {
      m_Kind = Kind::Cmyk;
    }
    const size_t n = m_Kind == Kind::Cmyk ? 4 : 3;
    for (size_t i = 0; i < n; ++i) {
      m_Planes.emplace_back(cs[i], cs[0], 8);
      m_Rows[i].resize(m_Width);
    }
  }

  void Row(uint32_t y, BYTE* bgr) {
    for (size_t i = 0; i < m_Planes.size(); ++i) m_Planes[i].Row(y, m_Rows[i].data(), m_Width);
    const BYTE* a = m_Rows[0].data();
    const BYTE* b = m_Rows[1].data();
    const BYTE* c = m_Rows[2].data();
    for (uint32_t x = 0; x < m_Width; ++x, bgr += 3) {
      switch (m_Kind) {
        case Kind::Sycc: {
          const int yy = a[x];
          bgr[2] = Clamp(yy + m_CrToR[c[x]]);
          bgr[1] = Clamp(yy + ((m_CbToG[b[x]] + m_CrToG[c[x]]) >> 16));
          bgr[0] = Clamp(yy + m_CbToB[b[x]]);
          break;
        }
        case Kind::Cmyk: {
          const int k = 255 - m_Rows[3][x];
          bgr[2] = BYTE(((255 - a[x]) * k + 127) / 255);
          bgr[1] = BYTE(((255 - b[x]) * k + 127) / 255);
          bgr[0] = BYTE(((255 - c[x]) * k + 127) / 255);
          break;
        }
        case Kind::Rgb:
          bgr[2] = a[x];
          bgr[1] = b[x];
          bgr[0] = c[x];
          break;
      }
    }
  }

 private:
  static BYTE Clamp(int v) { return BYTE(v < 0 ? 0 : v > 255 ? 255 : v); }

  enum class Kind { Rgb, Sycc, Cmyk };
  Kind m_Kind = Kind::Rgb;
  uint32_t m_Width;
  std::vector<PlaneReader> m_Planes;
  std::vector<BYTE> m_Rows[4];
  int m_CrToR[256], m_CbToG[256], m_CrToG[256], m_CbToB[256];
};

bool SameShape(const Component& a, const Component& b) {
  return a.width == b.width && a.height == b.height && a.precision == b.precision;
}

// Whether the components make a colour picture: three or more shallow ones
// (converted to red, green and blue), or exactly three alike.
bool IsColour(const jas::Image& image) {
  const auto& cs = image.comps;
  if (cs.size() >= 3 && cs[0].precision <= 8) return true;
  return cs.size() == 3 && SameShape(cs[0], cs[1]) && SameShape(cs[0], cs[2]);
}

// Bytes of the rows of a picture of this size and depth, saturated.
uint64_t PictureBytes(uint64_t width, uint64_t height, uint64_t bpp) {
  return jas::MulSat(((bpp * width + 31) / 32) * 4, height);
}

}  // namespace

bool PxImageJAS::Decode(PxFile* hFile, DWORD imagetype) {
  if (!hFile) return false;
  const char* error = nullptr;
  try {
    error = DecodeComponents(hFile, imagetype);
  } catch (const std::exception&) {  // the sample planes' allocations
    error = "error: cannot allocate memory";
  }
  if (!error) return true;
  SetLastError(error);
  // Only a format the codec can name answers the size.
  return GetEscape() == -1 && std::string_view(error) == "output dimensions returned" && GetType() > 0;
}

const char* PxImageJAS::DecodeComponents(PxFile* hFile, DWORD imagetype) {
  const long start = hFile->Tell();
  BYTE head[12] = {};
  const unsigned got = hFile->Read(head, 1, sizeof head);
  const Format format = jas::Detect(head, got);
  const DWORD found = TypeOf(format);
  if (format != Format::Unknown && !hFile->Seek(start, SEEK_SET)) return "error: cannot load image data";

  std::unique_ptr<jas::Reader> reader;
  switch (format) {
    case Format::Jp2:
    case Format::Jpc:
      reader = jas::MakeOpenJpegReader(hFile, format, [this](const char* m) { SetLastError(m); });
      break;
    case Format::Pgx: reader = jas::MakePgxReader(hFile); break;
    case Format::Pnm: reader = jas::MakePnmReader(hFile); break;
    case Format::Ras: reader = jas::MakeRasReader(hFile); break;
    default: return "error: unknowm format";
  }

  jas::Image image;
  if (!reader->ReadHeader(image) || image.comps.empty()) return "error: cannot load image data";
  const Component& first = image.comps[0];

  if (GetEscape() == -1) {
    m_Header.biWidth = LONG(first.width);
    m_Header.biHeight = LONG(first.height);
    m_Info.Type = found;
    return "output dimensions returned";
  }
  if (image.comps.size() > kMaxComponents) return "error: too many components";

  // The size against the memory limit before any sample is decoded.
  uint64_t samples = 0;
  for (const Component& c : image.comps) samples += c.Count();
  const bool colour = IsColour(image);
  const uint64_t bpp = colour ? 24 : DepthFor(std::min(first.precision, 8));
  if (samples > PXIMAGE_MAX_MEMORY || PictureBytes(first.width, first.height, bpp) > PXIMAGE_MAX_MEMORY)
    return "PXIMAGE_MAX_MEMORY exceeded";

  if (!reader->ReadSamples(image) || image.comps.empty()) return "error: cannot load image data";
  reader.reset();  // the decoder's own buffers go before the picture is made
  return ComponentsToPicture(image, found, imagetype);
}

const char* PxImageJAS::ComponentsToPicture(const jas::Image& image, DWORD found, DWORD imagetype) {
  const auto& cs = image.comps;
  if (cs.size() > kMaxComponents) return "error: too many components";

  if (IsColour(image)) {
    const Component& ref = cs[0];
    if (!Create(ref.width, ref.height, 24, found)) return "";
    RgbSource source(image);
    for (uint32_t y = 0; y < ref.height; ++y) source.Row(y, GetBits(ref.height - 1 - y));
    return nullptr;
  }

  // Grey: one component, chosen by the frame number.
  m_Info.FrameCount = int32_t(cs.size());
  const LONG frame = GetFrameNumber();
  if (frame < 0 || frame >= LONG(cs.size())) return "wrong frame!";
  const Component& c = cs[size_t(frame)];
  if (!Create(c.width, c.height, DWORD(std::min(c.precision, 8)), imagetype)) return "";
  SetGrayPalette();
  const int bits = int(GetBpp());
  const PlaneReader plane(c, c, bits);
  std::vector<BYTE> levels(c.width);
  for (uint32_t y = 0; y < c.height; ++y) {
    const LONG row = LONG(c.height - 1 - y);
    plane.Row(y, bits == 8 ? GetBits(DWORD(row)) : levels.data(), c.width);
    if (bits != 8)
      for (uint32_t x = 0; x < c.width; ++x) SetPixelIndex(LONG(x), row, levels[x]);
  }
  return nullptr;
}

bool PxImageJAS::Encode(PxFile* hFile, DWORD imagetype) {
  if (EncodeArgsInvalid(hFile)) return false;
  if (GetPalette() && !IsGrayScale()) {
    SetLastError("JasPer can save only RGB or GrayScale images");
    return false;
  }
  const char* error = nullptr;
  try {
    error = EncodeComponents(hFile, imagetype);
  } catch (const std::exception&) {
    error = "error : can't allocate memory";
  }
  if (!error) return true;
  SetLastError(error);
  return false;
}

const char* PxImageJAS::EncodeComponents(PxFile* hFile, DWORD imagetype) {
  const bool grey = GetPalette() != nullptr;
  const DWORD width = GetWidth();
  const DWORD height = GetHeight();

  jas::Image image;
  image.space = grey ? ColourSpace::Grey : ColourSpace::Srgb;
  image.comps.assign(grey ? 1 : 3, Component{});
  for (Component& c : image.comps) {
    c.width = width;
    c.height = height;
    c.precision = 8;
    c.samples.resize(size_t(c.Count()));
  }
  const DWORD bpp = GetBpp();
  for (DWORD y = 0; y < height; ++y) {
    const DWORD row = height - 1 - y;
    const BYTE* src = GetBits(row);
    const size_t base = size_t(y) * width;
    if (bpp == 24) {
      int32_t* r = image.comps[0].samples.data() + base;
      int32_t* g = image.comps[1].samples.data() + base;
      int32_t* b = image.comps[2].samples.data() + base;
      for (DWORD x = 0; x < width; ++x, src += 3) {
        b[x] = src[0];
        g[x] = src[1];
        r[x] = src[2];
      }
    } else {
      int32_t* v = image.comps[0].samples.data() + base;
      for (DWORD x = 0; x < width; ++x) v[x] = bpp == 8 ? src[x] : GetPixelIndex(LONG(x), LONG(row));
    }
  }

  const Format format = FormatOf(imagetype);
  if (format == Format::Pgx && !grey) return "PGX can save only GrayScale images";
  bool ok = false;
  switch (format) {
    case Format::Jp2:
    case Format::Jpc:
      ok = jas::WriteOpenJpeg(image, hFile, format, GetJpegQualityFloat(), [this](const char* m) { SetLastError(m); });
      break;
    case Format::Pgx: ok = jas::WritePgx(image, hFile); break;
    case Format::Pnm: ok = jas::WritePnm(image, hFile); break;
    case Format::Ras: ok = jas::WriteRas(image, hFile); break;
    default: break;
  }
  if (!ok || !hFile->Flush()) return "error: cannot encode image";
  return nullptr;
}
