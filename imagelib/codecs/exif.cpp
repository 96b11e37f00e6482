#include "imagelib/codecs/exif.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "imagelib/core/pxfile.h"

namespace {

constexpr int M_SOF0 = 0xC0;
constexpr int M_SOF15 = 0xCF;
constexpr int M_DHT = 0xC4;
constexpr int M_JPG = 0xC8;
constexpr int M_DAC = 0xCC;
constexpr int M_SOI = 0xD8;
constexpr int M_EOI = 0xD9;
constexpr int M_SOS = 0xDA;
constexpr int M_JFIF = 0xE0;
constexpr int M_EXIF = 0xE1;
constexpr int M_COM = 0xFE;

constexpr int TAG_MAKE = 0x010F;
constexpr int TAG_MODEL = 0x0110;
constexpr int TAG_ORIENTATION = 0x0112;
constexpr int TAG_XRESOLUTION = 0x011A;
constexpr int TAG_YRESOLUTION = 0x011B;
constexpr int TAG_RESOLUTIONUNIT = 0x0128;
constexpr int TAG_THUMBNAIL_OFFSET = 0x0201;
constexpr int TAG_THUMBNAIL_LENGTH = 0x0202;
constexpr int TAG_EXPOSURETIME = 0x829A;
constexpr int TAG_FNUMBER = 0x829D;
constexpr int TAG_EXIF_OFFSET = 0x8769;
constexpr int TAG_EXPOSURE_PROGRAM = 0x8822;
constexpr int TAG_ISO_EQUIVALENT = 0x8827;
constexpr int TAG_EXIF_VERSION = 0x9000;
constexpr int TAG_DATETIME_ORIGINAL = 0x9003;
constexpr int TAG_COMPRESSION_LEVEL = 0x9102;
constexpr int TAG_SHUTTERSPEED = 0x9201;
constexpr int TAG_APERTURE = 0x9202;
constexpr int TAG_BRIGHTNESS = 0x9203;
constexpr int TAG_EXPOSURE_BIAS = 0x9204;
constexpr int TAG_MAXAPERTURE = 0x9205;
constexpr int TAG_SUBJECT_DISTANCE = 0x9206;
constexpr int TAG_METERING_MODE = 0x9207;
constexpr int TAG_LIGHT_SOURCE = 0x9208;
constexpr int TAG_FLASH = 0x9209;
constexpr int TAG_FOCALLENGTH = 0x920A;
constexpr int TAG_USERCOMMENT = 0x9286;
constexpr int TAG_EXIF_IMAGEWIDTH = 0xA002;
constexpr int TAG_EXIF_IMAGELENGTH = 0xA003;
constexpr int TAG_INTEROP_OFFSET = 0xA005;
constexpr int TAG_FOCALPLANEXRES = 0xA20E;
constexpr int TAG_FOCALPLANEYRES = 0xA20F;
constexpr int TAG_FOCALPLANEUNITS = 0xA210;

constexpr int kMaxFormat = 12;
// Bytes per component of formats 0 to 12.
constexpr unsigned kBytesPerFormat[kMaxFormat + 1] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
constexpr int FMT_URATIONAL = 5;
constexpr int FMT_SRATIONAL = 10;

constexpr int kMaxNesting = 4;
// TIFF header: byte order, 42, offset of the first directory.
constexpr unsigned kTiffHeaderSize = 8;
// "Exif" and two zero bytes.
constexpr unsigned kExifMarkerSize = 6;

// Integer fields take the value truncated; values no int can hold become 0.
int ToInt(double v) {
  if (!(v > -2147483648.0 && v < 2147483648.0)) return 0;
  return static_cast<int>(v);
}

float ToFloat(double v) {
  if (std::isnan(v)) return 0.0f;
  if (v > 3.4e38) return 3.4e38f;
  if (v < -3.4e38) return -3.4e38f;
  return static_cast<float>(v);
}

// Copies at most `limit` characters of a value of `size` bytes, stopping at
// a zero byte, and ends the text.
void CopyText(char* dst, size_t limit, const BYTE* src, uint64_t size) {
  size_t n = 0;
  while (n < limit && n < size && src[n] != 0) {
    dst[n] = static_cast<char>(src[n]);
    ++n;
  }
  dst[n] = '\0';
}

// A unit as the factor from a count per unit to a count per inch; false for
// unknown units, which leave the field as it was.
bool UnitFactor(int unit, float& factor) {
  switch (unit) {
    case 1:
    case 2: factor = 1.0f; return true;
    case 3: factor = 0.3937008f; return true;
    case 4: factor = 0.03937008f; return true;
    case 5: factor = 0.00003937008f; return true;
    default: return false;
  }
}

bool IsStartOfFrame(int marker) {
  return marker >= M_SOF0 && marker <= M_SOF15 && marker != M_DHT && marker != M_JPG &&
         marker != M_DAC;
}

}  // namespace

PxExifReader::PxExifReader(ExifInfo* info) : m_Info(info) {
  if (!m_Info) {
    m_OwnInfo = std::make_unique<ExifInfo>();
    m_Info = m_OwnInfo.get();
    std::memset(m_Info, 0, sizeof *m_Info);
  }
}

PxExifReader::~PxExifReader() = default;

void PxExifReader::SetError(const char* text) {
  std::snprintf(m_LastError, sizeof m_LastError, "%s", text);
}

bool PxExifReader::Fail(const char* text) {
  SetError(text);
  return false;
}

bool PxExifReader::AddSection(std::unique_ptr<BYTE[]> data, int type, unsigned size) {
  if (m_SectionCount >= kMaxSections) return false;
  Section& s = m_Sections[m_SectionCount++];
  s.data = std::move(data);
  s.type = type;
  s.size = size;
  return true;
}

void PxExifReader::DropLastSection() {
  if (m_SectionCount == 0) return;
  Section& s = m_Sections[--m_SectionCount];
  s.data.reset();
  s.type = 0;
  s.size = 0;
}

WORD PxExifReader::ReadWordBE(const BYTE* p) { return static_cast<WORD>((p[0] << 8) | p[1]); }

WORD PxExifReader::ReadWord(const BYTE* p) const {
  return m_Motorola ? static_cast<WORD>((p[0] << 8) | p[1]) : static_cast<WORD>((p[1] << 8) | p[0]);
}

DWORD PxExifReader::ReadLong(const BYTE* p) const {
  if (m_Motorola) {
    return (DWORD{p[0]} << 24) | (DWORD{p[1]} << 16) | (DWORD{p[2]} << 8) | DWORD{p[3]};
  }
  return (DWORD{p[3]} << 24) | (DWORD{p[2]} << 16) | (DWORD{p[1]} << 8) | DWORD{p[0]};
}

LONG PxExifReader::ReadLongSigned(const BYTE* p) const { return static_cast<LONG>(ReadLong(p)); }

double PxExifReader::ConvertFormat(const BYTE* value, int format) const {
  switch (format) {
    case 1: return value[0];
    case 6: return static_cast<signed char>(value[0]);
    case 3: return ReadWord(value);
    case 8: return static_cast<int16_t>(ReadWord(value));
    case 4: return ReadLong(value);
    case 9: return ReadLongSigned(value);
    case FMT_URATIONAL:
    case FMT_SRATIONAL: {
      const double num = ReadLongSigned(value);
      const double den = ReadLongSigned(value + 4);
      return den == 0 ? 0.0 : num / den;
    }
    case 11: {
      float f;
      std::memcpy(&f, value, sizeof f);
      return f;
    }
    case 12: {
      double d;
      std::memcpy(&d, value, sizeof d);
      return d;
    }
    default: return 0.0;
  }
}

bool PxExifReader::ReadSections(PxFile* hFile, int mode) {
  if (!hFile) return false;
  if (hFile->GetC() != 0xFF || hFile->GetC() != M_SOI) return false;
  m_CommentRead = false;

  for (;;) {
    if (m_SectionCount >= kMaxSections) return Fail("Too many sections in jpg file");

    long marker = 0;
    for (int a = 0; a < 7; ++a) {
      marker = hFile->GetC();
      if (marker != 0xFF) break;
      if (a >= 6) return Fail("too many padding bytes");
    }
    if (marker < 0) return Fail("Premature end of file?");

    const long hi = hFile->GetC();
    const long lo = hFile->GetC();
    if (hi < 0 || lo < 0) return Fail("Premature end of file?");
    const unsigned length = static_cast<unsigned>((hi << 8) | lo);
    if (length < 2) return Fail("invalid marker");

    std::unique_ptr<BYTE[]> data(new (std::nothrow) BYTE[length]);
    if (!data) return Fail("Could not allocate memory");
    data[0] = static_cast<BYTE>(hi);
    data[1] = static_cast<BYTE>(lo);
    if (hFile->Read(data.get() + 2, 1, length - 2) != length - 2) {
      return Fail("Premature end of file?");
    }
    BYTE* body = data.get() + 2;
    const int type = static_cast<int>(marker);
    AddSection(std::move(data), type, length);

    switch (type) {
      case M_SOS: {
        if (mode & kReadImage) {
          const long pos = hFile->Tell();
          if (pos < 0 || !hFile->Seek(0, SEEK_END)) return Fail("could not read the rest of the image");
          const long end = hFile->Tell();
          if (!hFile->Seek(pos, SEEK_SET) || end < pos) return Fail("could not read the rest of the image");
          const uint64_t rest = static_cast<uint64_t>(end - pos);
          // Far more than any picture the library accepts.
          if (rest > 0x7FFFFFFFu) return Fail("could not allocate data for entire image");
          std::unique_ptr<BYTE[]> image(new (std::nothrow) BYTE[rest ? rest : 1]);
          if (!image) return Fail("could not allocate data for entire image");
          if (hFile->Read(image.get(), 1, static_cast<unsigned>(rest)) != rest) {
            return Fail("could not read the rest of the image");
          }
          if (!AddSection(std::move(image), kImageData, static_cast<unsigned>(rest))) {
            return Fail("Too many sections in jpg file");
          }
        }
        return true;
      }
      case M_EOI:
        return Fail("No image in jpeg!");
      case M_JFIF:
        DropLastSection();
        break;
      case M_EXIF:
        if ((mode & kReadExif) && length >= 2 + 4 && std::memcmp(body, "Exif", 4) == 0) {
          m_Info->isExif = ProcessExif(body, length);
        } else {
          DropLastSection();
        }
        break;
      case M_COM:
        if ((mode & kReadExif) && !m_CommentRead) {
          m_CommentRead = true;
          ProcessComment(body - 2, length);
        } else {
          DropLastSection();
        }
        break;
      default:
        if (IsStartOfFrame(type)) ProcessStartOfFrame(body - 2, length, type);
        break;
    }
  }
}

bool PxExifReader::ProcessExif(BYTE* body, unsigned size) {
  m_Info->flashUsed = 0;
  m_Info->comments[0] = '\0';
  m_ExifImageWidth = 0;
  m_ResolutionDirectory = -1;

  const uint64_t available = size >= 2 ? size - 2u : 0u;
  if (available < kExifMarkerSize || std::memcmp(body, "Exif\0\0", kExifMarkerSize) != 0) {
    return Fail("Incorrect Exif header");
  }
  if (available < kExifMarkerSize + kTiffHeaderSize) return Fail("Incorrect Exif header");
  BYTE* tiff = body + kExifMarkerSize;
  if (tiff[0] == 'I' && tiff[1] == 'I') {
    m_Motorola = false;
  } else if (tiff[0] == 'M' && tiff[1] == 'M') {
    m_Motorola = true;
  } else {
    return Fail("Invalid Exif alignment marker.");
  }
  if (ReadWord(tiff + 2) != 42) return Fail("Invalid Exif start (1)");

  const unsigned exifLength = static_cast<unsigned>(available - kExifMarkerSize);
  // Only the directory the header names; whatever else lies at offset 8 is not ours.
  const uint64_t first = ReadLong(tiff + 4);
  if (first + 2 > exifLength) return Fail("Illegal subdirectory link");
  if (!ProcessDirectory(tiff + first, tiff, exifLength, m_Info, 0)) return false;

  if (m_Info->focalPlaneXRes != 0) {
    m_Info->ccdWidth =
        ToFloat(m_ExifImageWidth * double(m_Info->focalPlaneUnits) / m_Info->focalPlaneXRes);
  }
  return true;
}

bool PxExifReader::ProcessDirectory(BYTE* dirStart, BYTE* offsetBase, unsigned exifLength,
                                    ExifInfo* info, int nestingLevel) {
  if (nestingLevel > kMaxNesting) {
    return Fail("Maximum directory nesting exceeded (corrupt exif header)");
  }
  if (dirStart < offsetBase) return Fail("Illegally sized directory");
  const uint64_t dirOffset = static_cast<uint64_t>(dirStart - offsetBase);
  if (dirOffset + 2 > exifLength) return Fail("Illegally sized directory");
  const unsigned entries = ReadWord(dirStart);
  const uint64_t linkOffset = dirOffset + 2 + 12ull * entries;
  if (linkOffset > exifLength) return Fail("Illegally sized directory");

  DWORD thumbOffset = 0;
  DWORD thumbLength = 0;
  for (unsigned de = 0; de < entries; ++de) {
    BYTE* entry = dirStart + 2 + 12 * de;
    const int tag = ReadWord(entry);
    const int format = ReadWord(entry + 2);
    const uint64_t components = ReadLong(entry + 4);
    if (format > kMaxFormat) return Fail("Illegal format code in EXIF dir");
    const uint64_t byteCount = components * kBytesPerFormat[format];
    if (byteCount == 0) continue;
    BYTE* value = entry + 8;
    if (byteCount > 4) {
      const uint64_t offset = ReadLong(entry + 8);
      if (offset + byteCount > exifLength) return Fail("Illegal pointer offset value in EXIF.");
      value = offsetBase + offset;
    }
    if (!ProcessTag(tag, format, value, byteCount, static_cast<size_t>(dirOffset), offsetBase,
                    exifLength, info, nestingLevel, thumbOffset, thumbLength)) {
      return false;
    }
  }

  // A link that does not fit means there is no next directory.
  if (linkOffset + 4 <= exifLength) {
    const uint64_t next = ReadLong(offsetBase + linkOffset);
    if (next != 0) {
      if (next + 2 > exifLength) return Fail("Illegal subdirectory link");
      ProcessDirectory(offsetBase + next, offsetBase, exifLength, info, nestingLevel + 1);
    }
  }

  if (thumbOffset && thumbLength && uint64_t{thumbOffset} + thumbLength <= exifLength) {
    info->thumbnailPointer = offsetBase + thumbOffset;
    info->thumbnailSize = thumbLength;
  }
  return true;
}

bool PxExifReader::ProcessTag(int tag, int format, BYTE* value, uint64_t byteCount,
                              size_t dirOffset, BYTE* offsetBase, unsigned exifLength,
                              ExifInfo* info, int nestingLevel, DWORD& thumbOffset,
                              DWORD& thumbLength) {
  // Every value holds at least one whole component of its format, and the
  // four inline bytes of an entry are always there.
  const double v = ConvertFormat(value, format);
  switch (tag) {
    case TAG_MAKE: CopyText(info->cameraMake, 31, value, byteCount); break;
    case TAG_MODEL: CopyText(info->cameraModel, 39, value, byteCount); break;
    case TAG_EXIF_VERSION: CopyText(info->version, 4, value, byteCount); break;
    case TAG_DATETIME_ORIGINAL: CopyText(info->dateTime, 19, value, byteCount); break;

    case TAG_ORIENTATION: {
      const int o = ToInt(v);
      if (o < 1 || o > 8) {
        info->orientation = 0;
        SetError("Undefined rotation value");
      } else {
        info->orientation = o;
      }
      break;
    }

    case TAG_USERCOMMENT: {
      // Trailing spaces go; the kept section changes with them.
      for (uint64_t a = byteCount; a-- > 0;) {
        if (value[a] != ' ') break;
        value[a] = 0;
      }
      if (byteCount >= 5 && std::memcmp(value, "ASCII", 5) == 0) {
        for (uint64_t a = 5; a < 10 && a < byteCount; ++a) {
          const BYTE c = value[a];
          if (c != 0 && c != ' ') {
            CopyText(info->comments, 199, value + a, byteCount - a);
            break;
          }
        }
      } else {
        CopyText(info->comments, 199, value, byteCount);
      }
      break;
    }

    case TAG_FNUMBER: info->apertureFNumber = ToFloat(v); break;
    case TAG_APERTURE:
    case TAG_MAXAPERTURE:
      if (info->apertureFNumber == 0) {
        info->apertureFNumber = ToFloat(std::exp(v * double(std::log(2.0f)) * 0.5));
      }
      break;
    case TAG_FOCALLENGTH: info->focalLength = ToFloat(v); break;
    case TAG_SUBJECT_DISTANCE: info->distance = ToFloat(v); break;
    case TAG_EXPOSURETIME: info->exposureTime = ToFloat(v); break;
    case TAG_SHUTTERSPEED:
      if (info->exposureTime == 0) info->exposureTime = ToFloat(1.0 / std::exp(v * std::log(2.0)));
      break;
    case TAG_FLASH: info->flashUsed = (ToInt(v) & 7) ? 1 : 0; break;
    case TAG_FOCALPLANEXRES: info->focalPlaneXRes = ToFloat(v); break;
    case TAG_FOCALPLANEYRES: info->focalPlaneYRes = ToFloat(v); break;
    case TAG_FOCALPLANEUNITS: UnitFactor(ToInt(v), info->focalPlaneUnits); break;
    case TAG_EXPOSURE_BIAS: info->exposureBias = ToFloat(v); break;
    case TAG_LIGHT_SOURCE: info->lightSource = ToInt(v); break;
    case TAG_METERING_MODE: info->meteringMode = ToInt(v); break;
    case TAG_EXPOSURE_PROGRAM: info->exposureProgram = ToInt(v); break;
    case TAG_ISO_EQUIVALENT: {
      // Old cameras give a multiple of ISO 200 here.
      const int iso = ToInt(v);
      info->isoEquivalent = iso < 50 ? ToInt(iso * 200.0) : iso;
      break;
    }
    case TAG_COMPRESSION_LEVEL: info->compressionLevel = ToInt(v); break;
    case TAG_BRIGHTNESS: info->brightness = ToFloat(v); break;

    case TAG_XRESOLUTION:
    case TAG_YRESOLUTION:
    case TAG_RESOLUTIONUNIT: {
      // The first directory that gives a resolution (the main picture's)
      // keeps it; the thumbnail's does not replace it.
      if (m_ResolutionDirectory < 0) m_ResolutionDirectory = static_cast<int64_t>(dirOffset);
      if (m_ResolutionDirectory != static_cast<int64_t>(dirOffset)) break;
      if (tag == TAG_XRESOLUTION) info->xResolution = ToFloat(v);
      else if (tag == TAG_YRESOLUTION) info->yResolution = ToFloat(v);
      else UnitFactor(ToInt(v), info->resolutionUnit);
      break;
    }

    case TAG_THUMBNAIL_OFFSET: thumbOffset = ReadLong(value); break;
    case TAG_THUMBNAIL_LENGTH: thumbLength = ReadLong(value); break;

    case TAG_EXIF_IMAGEWIDTH:
    case TAG_EXIF_IMAGELENGTH: {
      const int w = ToInt(v);
      if (w > m_ExifImageWidth) m_ExifImageWidth = w;
      break;
    }

    case TAG_EXIF_OFFSET:
    case TAG_INTEROP_OFFSET: {
      const uint64_t sub = ReadLong(value);
      if (sub + 2 > exifLength) return Fail("Illegal subdirectory link");
      if (sub > kTiffHeaderSize) {
        ProcessDirectory(offsetBase + sub, offsetBase, exifLength, info, nestingLevel + 1);
      }
      break;
    }
    default: break;
  }
  return true;
}

void PxExifReader::ProcessComment(const BYTE* section, unsigned size) {
  const unsigned n = size < 1000 ? size : 1000;
  unsigned out = 0;
  for (unsigned a = 2; a < n; ++a) {
    const BYTE c = section[a];
    if (c == '\r' && a + 1 < n && section[a + 1] == '\n') continue;
    if ((c >= 0x20 && c <= 0x7E) || c == '\n' || c == '\t') {
      m_Info->comments[out++] = static_cast<char>(c);
    } else {
      m_Info->comments[out++] = '?';
    }
  }
  m_Info->comments[out] = '\0';
}

void PxExifReader::ProcessStartOfFrame(const BYTE* section, unsigned size, int marker) {
  if (size < 2 + 6) return;  // too short to hold the frame size
  const BYTE* body = section + 2;
  m_Info->height = ReadWordBE(body + 1);
  m_Info->width = ReadWordBE(body + 3);
  m_Info->isColour = body[5] == 3 ? 1 : 0;
  m_Info->process = marker;
}

void PxExifReader::KeepExifOnly() {
  int exif = -1;
  int comment = -1;
  for (int i = 0; i < m_SectionCount; ++i) {
    if (m_Sections[i].type == M_EXIF && exif < 0) exif = i;
    else if (m_Sections[i].type == M_COM && comment < 0) comment = i;
  }
  Section kept[2];
  int n = 0;
  if (exif >= 0) kept[n++] = std::move(m_Sections[exif]);
  if (comment >= 0) kept[n++] = std::move(m_Sections[comment]);
  for (Section& s : m_Sections) s = Section{};
  for (int i = 0; i < n; ++i) m_Sections[i] = std::move(kept[i]);
  m_SectionCount = n;
}

PxExifReader::Section* PxExifReader::FindSection(int type) {
  for (int i = 0; i + 1 < m_SectionCount; ++i) {
    if (m_Sections[i].type == type) return &m_Sections[i];
  }
  return nullptr;
}

bool PxExifReader::WriteSections(PxFile* hFile) {
  if (!hFile) return false;
  if (!FindSection(M_SOS)) return Fail("Can't write exif : didn't read all");

  bool ok = hFile->PutC(0xFF) && hFile->PutC(M_SOI);
  if (m_Sections[0].type != M_EXIF && m_Sections[0].type != M_JFIF) {
    static const BYTE kJfifHead[18] = {0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00,
                                       0x01, 0x01, 0x01, 0x01, 0x2C, 0x01, 0x2C, 0x00, 0x00};
    ok = ok && hFile->Write(kJfifHead, sizeof kJfifHead, 1) == 1;
  }
  for (int i = 0; ok && i + 1 < m_SectionCount; ++i) {
    const Section& s = m_Sections[i];
    ok = hFile->PutC(0xFF) && hFile->PutC(static_cast<unsigned char>(s.type)) &&
         hFile->Write(s.data.get(), 1, s.size) == s.size;
  }
  const Section& last = m_Sections[m_SectionCount - 1];
  ok = ok && hFile->Write(last.data.get(), 1, last.size) == last.size;
  if (!ok) return Fail("Can't write exif : write error");
  return true;
}
