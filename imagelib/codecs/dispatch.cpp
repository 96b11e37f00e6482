// Encode and decode dispatch: the one place where a picture meets its file
// formats. Each call makes its codec object, runs it once and drops it, so
// the dispatch may be re-entered (the icon codec stores PNG entries through it).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "imagelib/codecs/bmp.h"
#include "imagelib/codecs/gif.h"
#include "imagelib/codecs/ico.h"
#include "imagelib/codecs/jas.h"
#include "imagelib/codecs/jpg.h"
#include "imagelib/codecs/mng.h"
#include "imagelib/codecs/pcx.h"
#include "imagelib/codecs/png.h"
#include "imagelib/codecs/raw.h"
#include "imagelib/codecs/ska.h"
#include "imagelib/codecs/stdioend.h"
#include "imagelib/codecs/tga.h"
#include "imagelib/codecs/tif.h"
#include "imagelib/codecs/wbmp.h"
#include "imagelib/codecs/wmf.h"
#include "imagelib/core/pxfile.h"
#include "imagelib/core/pximage.h"

namespace {

// Codecs tried, in this order, when the type is unknown.
constexpr DWORD kDecodeTryOrder[] = {
    PX_TYPE_BMP, PX_TYPE_JPG, PX_TYPE_ICO, PX_TYPE_GIF, PX_TYPE_PNG, PX_TYPE_TIF, PX_TYPE_MNG,
    PX_TYPE_TGA, PX_TYPE_PCX, PX_TYPE_WBMP, PX_TYPE_WMF, PX_TYPE_JP2, PX_TYPE_SKA, PX_TYPE_RAW,
};

const char kUnknownFormat[] = "Decode: Unknown or wrong format";

bool IsJasType(DWORD type) { return type >= PX_TYPE_JP2 && type <= PX_TYPE_RAS; }

// Codec objects live on the heap for the length of one call: some carry large
// coder tables, and the icon codec nests calls.
template <class Codec, class... Args>
std::unique_ptr<PxImage> RunDecoder(const PxImage& caller, PxFile* f, bool& ok, Args... args) {
  auto codec = std::make_unique<Codec>();
  codec->CopyInfo(caller);
  ok = codec->Decode(f, args...);
  return codec;
}

// jasType: the type handed to the JPEG-2000 family decoder (0 = find it).
std::unique_ptr<PxImage> DecodeWith(DWORD type, DWORD jasType, const PxImage& caller, PxFile* f,
                                    bool& ok) {
  ok = false;
  switch (type) {
    case PX_TYPE_BMP: return RunDecoder<PxImageBMP>(caller, f, ok);
    case PX_TYPE_GIF: return RunDecoder<PxImageGIF>(caller, f, ok);
    case PX_TYPE_JPG: return RunDecoder<PxImageJPG>(caller, f, ok);
    case PX_TYPE_PNG: return RunDecoder<PxImagePNG>(caller, f, ok);
    case PX_TYPE_ICO: return RunDecoder<PxImageICO>(caller, f, ok);
    case PX_TYPE_TIF: return RunDecoder<PxImageTIF>(caller, f, ok);
    case PX_TYPE_TGA: return RunDecoder<PxImageTGA>(caller, f, ok);
    case PX_TYPE_PCX: return RunDecoder<PxImagePCX>(caller, f, ok);
    case PX_TYPE_WBMP: return RunDecoder<PxImageWBMP>(caller, f, ok);
    case PX_TYPE_WMF: return RunDecoder<PxImageWMF>(caller, f, ok, LONG{0}, LONG{0});
    case PX_TYPE_MNG: return RunDecoder<PxImageMNG>(caller, f, ok);
    case PX_TYPE_SKA: return RunDecoder<PxImageSKA>(caller, f, ok);
    case PX_TYPE_RAW: return RunDecoder<PxImageRAW>(caller, f, ok);
    default:
      if (IsJasType(type)) return RunDecoder<PxImageJAS>(caller, f, ok, jasType);
      return nullptr;
  }
}

template <class Codec, class... Args>
bool RunEncoder(PxImage& caller, Args... args) {
  auto codec = std::make_unique<Codec>();
  codec->ShareBuffersOf(&caller);
  if (codec->Encode(args...)) return true;
  caller.SetLastError(codec->GetLastError());
  return false;
}

// Frame count reported back after a failed typed decode of these formats.
bool IsMultiFrameType(DWORD type) {
  return type == PX_TYPE_GIF || type == PX_TYPE_ICO || type == PX_TYPE_TIF || type == PX_TYPE_MNG;
}

// Runs `encode` into a new memory block that goes to the caller on success.
template <class Encode>
bool EncodeToNewBlock(PxImage& img, BYTE*& buffer, int32_t& size, Encode encode) {
  if (buffer) {
    img.SetLastError("the buffer must be empty");
    return false;
  }
  PxMemFile file;
  if (!file.Open()) {
    img.SetLastError("PxMemFile: can't allocate memory");
    return false;
  }
  if (!encode(&file)) return false;
  size = static_cast<int32_t>(file.Size());
  buffer = file.GetBuffer(true);
  return true;
}

std::string Reason(const char* what, const std::string& path, int err) {
  return std::string(what) + " " + path + ": " + std::strerror(err);
}

}  // namespace

// ------------------------------------------------------------ construction

PxImage::PxImage(const char* filename, DWORD type) : PxImage(type) { Load(filename, type); }

PxImage::PxImage(FILE* stream, DWORD type) : PxImage(type) { Decode(stream, type); }

PxImage::PxImage(PxFile* stream, DWORD type) : PxImage(type) { Decode(stream, type); }

PxImage::PxImage(BYTE* buffer, DWORD size, DWORD type) : PxImage(type) {
  Decode(buffer, size, type);
}

// ---------------------------------------------------------------- decoding

bool PxImage::Decode(PxFile* hFile, DWORD type) {
  if (!hFile) {
    SetLastError("null file handler");
    return false;
  }
  const bool sizeOnly = GetEscape() == -1;
  // Bytes in memory read as the same bytes in a file.
  StdioEndFile stream(hFile);
  PxFile* const f = &stream;

  // A decoder must leave pixels unless only the size was asked for.
  auto produced = [&](std::unique_ptr<PxImage>& codec, bool ok) {
    if (ok && !sizeOnly && !codec->IsValid()) {
      codec->SetLastError("Decode: the decoder returned no picture");
      return false;
    }
    return ok;
  };

  if (type == PX_TYPE_UNKNOWN) {
    const long start = f->Tell();
    for (DWORD t : kDecodeTryOrder) {
      bool ok;
      std::unique_ptr<PxImage> codec = DecodeWith(t, 0, *this, f, ok);
      if (produced(codec, ok)) return Transfer(*codec, true);
      f->Seek(start, SEEK_SET);
    }
  } else {
    bool ok;
    std::unique_ptr<PxImage> codec = DecodeWith(type, type, *this, f, ok);
    if (codec) {
      if (produced(codec, ok)) return Transfer(*codec, true);
      // Our own frames array is sized by our count: keep the two together.
      if (IsMultiFrameType(type) && !m_Frames) m_Info.FrameCount = codec->GetNumFrames();
      SetLastError(codec->GetLastError());
      return false;
    }
  }
  SetLastError(kUnknownFormat);
  return false;
}

bool PxImage::Decode(FILE* hFile, DWORD type) {
  if (!hFile) return Decode(static_cast<PxFile*>(nullptr), type);
  PxIOFile file(hFile);
  return Decode(&file, type);
}

bool PxImage::Decode(BYTE* buffer, DWORD size, DWORD type) {
  PxMemFile file(buffer, size);
  return Decode(&file, type);
}

bool PxImage::CheckFormat(PxFile* hFile, DWORD type) {
  SetType(0);
  SetEscape(-1);
  if (!Decode(hFile, type)) return false;
  return GetType() != 0 && GetType() == type;
}

bool PxImage::CheckFormat(BYTE* buffer, DWORD size, DWORD type) {
  if (!buffer || size == 0) {
    SetLastError("invalid or empty buffer");
    return false;
  }
  PxMemFile file(buffer, size);
  return CheckFormat(&file, type);
}

bool PxImage::Load(const char* filename, DWORD type) {
  if (!filename) return false;
  if (GetTypeIndexFromId(type) != 0) {
    FILE* fp = std::fopen(filename, "rb");
    if (!fp) return false;
    const bool ok = Decode(fp, type);
    std::fclose(fp);
    if (ok) return true;
  }
  char kept[sizeof m_Info.LastError];
  std::memcpy(kept, m_Info.LastError, sizeof kept);
  kept[sizeof kept - 1] = 0;

  FILE* fp = std::fopen(filename, "rb");
  if (!fp) return false;
  const bool ok = Decode(fp, PX_TYPE_UNKNOWN);
  std::fclose(fp);
  // The first codec's reason says more than "unknown format".
  if (!ok && type != PX_TYPE_UNKNOWN && kept[0]) SetLastError(kept);
  return ok;
}

// ---------------------------------------------------------------- encoding

bool PxImage::EncodeArgsInvalid(PxFile* hFile) {
  if (!hFile) {
    SetLastError("null file handler");
    return true;
  }
  if (!IsValid()) {
    SetLastError("null image!!!");
    return true;
  }
  return false;
}

bool PxImage::Encode(PxFile* hFile, DWORD type) {
  switch (type) {
    case PX_TYPE_BMP: return RunEncoder<PxImageBMP>(*this, hFile);
    case PX_TYPE_GIF: return RunEncoder<PxImageGIF>(*this, hFile);
    case PX_TYPE_JPG: return RunEncoder<PxImageJPG>(*this, hFile);
    case PX_TYPE_PNG: return RunEncoder<PxImagePNG>(*this, hFile);
    case PX_TYPE_ICO: return RunEncoder<PxImageICO>(*this, hFile, false, 0);
    case PX_TYPE_TIF: return RunEncoder<PxImageTIF>(*this, hFile, false);
    case PX_TYPE_TGA: return RunEncoder<PxImageTGA>(*this, hFile);
    case PX_TYPE_PCX: return RunEncoder<PxImagePCX>(*this, hFile);
    case PX_TYPE_WBMP: return RunEncoder<PxImageWBMP>(*this, hFile);
    case PX_TYPE_WMF: return RunEncoder<PxImageWMF>(*this, hFile);
    case PX_TYPE_MNG: return RunEncoder<PxImageMNG>(*this, hFile);
    case PX_TYPE_SKA: return RunEncoder<PxImageSKA>(*this, hFile);
    case PX_TYPE_RAW: return RunEncoder<PxImageRAW>(*this, hFile);
    default:
      if (IsJasType(type)) return RunEncoder<PxImageJAS>(*this, hFile, type);
      SetLastError("Encode: Unknown format");
      return false;
  }
}

bool PxImage::Encode(FILE* hFile, DWORD type) {
  if (!hFile) return Encode(static_cast<PxFile*>(nullptr), type);
  PxIOFile file(hFile);
  return Encode(&file, type);
}

bool PxImage::Encode(BYTE*& buffer, int32_t& size, DWORD type) {
  return EncodeToNewBlock(*this, buffer, size, [&](PxFile* f) { return Encode(f, type); });
}

bool PxImage::Encode(PxFile* hFile, PxImage** pages, int32_t pagecount, DWORD type) {
  switch (type) {
    case PX_TYPE_TIF: return RunEncoder<PxImageTIF>(*this, hFile, pages, pagecount);
    case PX_TYPE_GIF: return RunEncoder<PxImageGIF>(*this, hFile, pages, pagecount, false, false);
    case PX_TYPE_ICO: return RunEncoder<PxImageICO>(*this, hFile, pages, pagecount);
    default:
      SetLastError("Multipage Encode, Unsupported operation for this format");
      return false;
  }
}

bool PxImage::Encode(FILE* hFile, PxImage** pages, int32_t pagecount, DWORD type) {
  if (!hFile) return Encode(static_cast<PxFile*>(nullptr), pages, pagecount, type);
  PxIOFile file(hFile);
  return Encode(&file, pages, pagecount, type);
}

bool PxImage::EncodeToRGBA(PxFile* hFile, bool bFlipY) {
  if (EncodeArgsInvalid(hFile)) return false;
  const DWORD width = GetWidth();
  const DWORD height = GetHeight();
  std::unique_ptr<BYTE[]> row(new (std::nothrow) BYTE[static_cast<size_t>(width) * 4]);
  if (!row) {
    SetLastError("EncodeToRGBA: can't allocate memory");
    return false;
  }
  for (DWORD r = 0; r < height; ++r) {
    const LONG y = static_cast<LONG>(bFlipY ? height - 1 - r : r);
    for (DWORD x = 0; x < width; ++x) {
      const RGBQUAD c = GetPixelColorStrict(static_cast<LONG>(x), y, true);
      BYTE* p = row.get() + 4 * static_cast<size_t>(x);
      p[0] = c.rgbRed;
      p[1] = c.rgbGreen;
      p[2] = c.rgbBlue;
      p[3] = c.rgbReserved;
    }
    if (hFile->Write(row.get(), 4, width) != width) {
      SetLastError("EncodeToRGBA: write error");
      return false;
    }
  }
  return true;
}

bool PxImage::EncodeToRGBA(BYTE*& buffer, int32_t& size, bool bFlipY) {
  return EncodeToNewBlock(*this, buffer, size, [&](PxFile* f) { return EncodeToRGBA(f, bFlipY); });
}

// ------------------------------------------------------------------ saving

namespace {

// Writes through stdio and reports the first failure of write, flush, sync
// or close; on failure the text is in `why`.
bool FinishFile(FILE*& fp, const std::string& path, std::string& why) {
  bool ok = true;
  int err = 0;
  if (std::ferror(fp)) {
    ok = false;
    err = EIO;
  }
  if (ok && std::fflush(fp) != 0) {
    ok = false;
    err = errno;
  }
  if (ok && ::fsync(fileno(fp)) != 0 && errno != EINVAL && errno != EROFS) {
    ok = false;
    err = errno;
  }
  if (std::fclose(fp) != 0 && ok) {
    ok = false;
    err = errno;
  }
  fp = nullptr;
  if (!ok) why = Reason("Save: can't write", path, err);
  return ok;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Creates a new, empty file next to the target; the umask applies as for a
// plain fopen.
int CreateTemporary(const std::string& target, std::string& name) {
  static std::atomic<unsigned> counter{0};
  const std::string stem = FolderOf(target) + "/." + BaseNameOf(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = stem + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".tmp";
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

bool PxImage::EncodeAsSaved(PxFile* hFile, DWORD type) {
  // WBMP and SKA hold palette pictures only: a 24-bit copy could never be written.
  const bool paletteFormat = type == PX_TYPE_WBMP || type == PX_TYPE_SKA;
  if (!IsValid() || GetColorType() != 1 || paletteFormat) return Encode(hFile, type);
  // Palette pictures without alpha reach the codecs as a 24-bit copy.
  PxImage copy(PX_TYPE_UNKNOWN);
  copy.Copy(*this, true, true, true);
  if (copy.IsValid() && !copy.IsAlias()) copy.IncreaseBpp(24);
  if (!copy.IsValid() || copy.GetBpp() != 24) {
    SetLastError("Save: can't make the 24-bit copy");
    return false;
  }
  if (copy.Encode(hFile, type)) return true;
  SetLastError(copy.GetLastError());
  return false;
}

bool PxImage::Save(const char* filename, DWORD type) {
  if (!filename || !*filename) {
    SetLastError("Save: no file name");
    return false;
  }
  if (!IsValid()) {
    SetLastError("null image!!!");
    return false;
  }
  const std::string path(filename);
  std::string why;
  struct stat st;
  const bool exists = ::stat(filename, &st) == 0;

  if (exists && !S_ISREG(st.st_mode)) {
    // Devices and pipes cannot be replaced; write into them as they are.
    FILE* fp = std::fopen(filename, "wb");
    if (!fp) {
      SetLastError(Reason("Save: can't open", path, errno).c_str());
      return false;
    }
    PxIOFile file(fp);
    const bool encoded = EncodeAsSaved(&file, type);
    file.Close();
    const bool finished = FinishFile(fp, path, why);
    if (encoded && !finished) SetLastError(why.c_str());
    return encoded && finished;
  }

  std::string temp;
  const int fd = CreateTemporary(path, temp);
  if (fd < 0) {
    SetLastError(Reason("Save: can't create a file in", FolderOf(path), errno).c_str());
    return false;
  }
  if (exists) ::fchmod(fd, st.st_mode & 07777);  // the replacement keeps the old permissions
  FILE* fp = ::fdopen(fd, "wb");
  if (!fp) {
    SetLastError(Reason("Save: can't open", temp, errno).c_str());
    ::close(fd);
    ::unlink(temp.c_str());
    return false;
  }
  bool ok;
  {
    PxIOFile file(fp);
    ok = EncodeAsSaved(&file, type);
  }
  if (!ok) {
    std::fclose(fp);
    ::unlink(temp.c_str());
    return false;  // the codec's reason is in the last error
  }
  if (!FinishFile(fp, path, why)) {
    ::unlink(temp.c_str());
    SetLastError(why.c_str());
    return false;
  }
  if (::rename(temp.c_str(), filename) != 0) {
    SetLastError(Reason("Save: can't replace", path, errno).c_str());
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}
