#include "imagelib/codecs/jas.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string_view>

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

// Component c at the position of pixel (x, y) of component `ref` (nearest
// sample, for planes sampled more coarsely).
int32_t SampleAt(const Component& c, const Component& ref, uint32_t x, uint32_t y) {
  uint32_t cx = x, cy = y;
  if (c.width != ref.width || c.height != ref.height) {
    cx = uint32_t(uint64_t{x} * ref.dx / c.dx);
    cy = uint32_t(uint64_t{y} * ref.dy / c.dy);
    cx = std::min(cx, c.width - 1);
    cy = std::min(cy, c.height - 1);
  }
  return c.At(cx, cy);
}

// The three components of a colour picture, brought to 8-bit red, green and
// blue.
class RgbSource {
 public:
  explicit RgbSource(const jas::Image& image) : m_Image(image) {
    const auto& cs = image.comps;
    if (image.space == ColourSpace::Sycc) {
      m_Kind = Kind::Sycc;
    } else if (image.space == ColourSpace::Cmyk && cs.size() >= 4) {
      m_Kind = Kind::Cmyk;
    }
  }

  void At(uint32_t x, uint32_t y, BYTE rgb[3]) const {
    const auto& cs = m_Image.comps;
    const Component& ref = cs[0];
    int32_t v[4];
    const int n = m_Kind == Kind::Cmyk ? 4 : 3;
    for (int i = 0; i < n; ++i) {
      const Component& c = cs[i];
      v[i] = ToBits(SampleAt(c, ref, x, y), c, 8);
    }
    switch (m_Kind) {
      case Kind::Sycc: {
        const double yy = v[0], cb = v[1] - 128.0, cr = v[2] - 128.0;
        rgb[0] = Clamp(yy + 1.402 * cr);
        rgb[1] = Clamp(yy - 0.344136 * cb - 0.714136 * cr);
        rgb[2] = Clamp(yy + 1.772 * cb);
        break;
      }
      case Kind::Cmyk: {
        const int k = 255 - v[3];
        for (int i = 0; i < 3; ++i) rgb[i] = BYTE(((255 - v[i]) * k + 127) / 255);
        break;
      }
      case Kind::Rgb:
        for (int i = 0; i < 3; ++i) rgb[i] = BYTE(v[i]);
        break;
    }
  }

 private:
  static BYTE Clamp(double d) { return BYTE(std::clamp(std::lround(d), 0L, 255L)); }

  enum class Kind { Rgb, Sycc, Cmyk };
  const jas::Image& m_Image;
  Kind m_Kind = Kind::Rgb;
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
  } catch (const std::bad_alloc&) {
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
    const RgbSource source(image);
    for (uint32_t y = 0; y < ref.height; ++y) {
      BYTE* row = GetBits(ref.height - 1 - y);
      for (uint32_t x = 0; x < ref.width; ++x, row += 3) {
        BYTE rgb[3];
        source.At(x, y, rgb);
        row[0] = rgb[2];
        row[1] = rgb[1];
        row[2] = rgb[0];
      }
    }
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
  for (uint32_t y = 0; y < c.height; ++y) {
    const LONG row = LONG(c.height - 1 - y);
    if (bits == 8) {
      BYTE* p = GetBits(DWORD(row));
      for (uint32_t x = 0; x < c.width; ++x) p[x] = BYTE(ToBits(c.At(x, y), c, 8));
    } else {
      for (uint32_t x = 0; x < c.width; ++x) SetPixelIndex(LONG(x), row, BYTE(ToBits(c.At(x, y), c, bits)));
    }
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
  } catch (const std::bad_alloc&) {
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
  for (DWORD y = 0; y < height; ++y) {
    const LONG row = LONG(height - 1 - y);
    const size_t base = size_t(y) * width;
    for (DWORD x = 0; x < width; ++x) {
      if (grey) {
        image.comps[0].samples[base + x] = GetPixelIndex(LONG(x), row);
      } else {
        const RGBQUAD q = GetPixelColor(LONG(x), row, false);
        image.comps[0].samples[base + x] = q.rgbRed;
        image.comps[1].samples[base + x] = q.rgbGreen;
        image.comps[2].samples[base + x] = q.rgbBlue;
      }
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
