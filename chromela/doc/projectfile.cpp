// Project files: the stream of sections, and the document's SaveProject and
// LoadProject, which put it between the file and the document.

#include "chromela/doc/projectfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "chromela/doc/archive.h"
#include "chromela/doc/chromeladoc.h"
#include "chromela/doc/settings.h"
#include "imagelib/core/pxfile.h"
#include "imagelib/regions/pxarea.h"
#include "platform/pxtrace.h"
#include "xmllib/xmlfile.h"

const ProjectTag kTagSource{"\xD4\xAD\xCA\xBC\xCE\xC4\xBC\xFE", u"原始文件"};
const ProjectTag kTagEffect{"\xB4\xA6\xC0\xED\xD0\xA7\xB9\xFB\xCD\xBC", u"处理效果图"};
const ProjectTag kTagSheet{"\xCF\xDF\xCD\xBC", u"线图"};

namespace {

constexpr size_t kPaletteBytes = 256 * sizeof(RGBQUAD);
constexpr size_t kPointBytes = 8;
// Colour, centre, radius, chain count and area point count.
constexpr size_t kMinRegionBytes = 4 + kPointBytes + 4 + 4 + 4;
constexpr LONG kSheetFollows = 0;
constexpr LONG kNoSheet = 1;

// ----------------------------------------------------------------- writing

// The encoders' output stream over the archive: every write goes straight on.
class ArchiveBlockFile : public PxFile {
 public:
  explicit ArchiveBlockFile(CArchiveWriter& ar) : m_ar(ar) {}
  uint64_t Written() const { return m_written; }

  unsigned int Write(const void* buffer, unsigned int size, unsigned int count) override {
    const size_t bytes = size_t(size) * count;
    m_ar.WriteBytes(buffer, bytes);
    m_written += bytes;
    return count;
  }
  long Tell() override { return static_cast<long>(m_written); }
  long Size() override { return static_cast<long>(m_written); }
  // Only forward, as the stream goes.
  bool Seek(long offset, int origin) override {
    return (origin == SEEK_CUR && offset == 0) || (origin != SEEK_CUR && uint64_t(offset) == m_written);
  }
  bool Close() override { return true; }
  bool Flush() override { return true; }
  bool Eof() override { return false; }
  long Error() override { return 0; }
  unsigned int Read(void*, unsigned int, unsigned int) override { return 0; }
  long GetC() override { return EOF; }
  char* GetS(char*, int) override { return nullptr; }
  long Scanf(const char*, void*) override { return EOF; }

 private:
  CArchiveWriter& m_ar;
  uint64_t m_written = 0;
};

// The picture's BMP file goes straight into the stream; its length, known
// once the encoder is done, is put in front of it.
bool WritePictureBlock(PxImage& picture, CArchiveWriter& ar, const char* what,
                       std::string& error) {
  const size_t lengthAt = ar.ReserveDword();
  ArchiveBlockFile file(ar);
  if (!picture.EncodeAsSaved(&file, PX_TYPE_BMP)) {
    error = std::string("the ") + what + " cannot be encoded: " + picture.GetLastError();
    return false;
  }
  if (file.Written() == 0 || file.Written() > INT32_MAX) {
    error = std::string("the ") + what + " is too large";
    return false;
  }
  ar.PatchDword(lengthAt, static_cast<DWORD>(file.Written()));
  return true;
}

void WritePoints(const std::vector<POINT>& points, CArchiveWriter& ar) {
  ar.WriteLong(static_cast<LONG>(points.size()));
  // On a little-endian machine a point in memory is the point in the file.
  if constexpr (std::endian::native == std::endian::little && sizeof(POINT) == kPointBytes &&
                offsetof(POINT, y) == 4) {
    ar.WriteBytes(points.data(), points.size() * kPointBytes);
  } else {
    for (const POINT& p : points) {
      ar.WriteLong(p.x);
      ar.WriteLong(p.y);
    }
  }
}

void WriteRegion(const PxArea& area, CArchiveWriter& ar) {
  ar.WriteBytes(&area.m_Color, sizeof area.m_Color);
  POINT centre;
  DWORD radius;
  area.GetCenter(centre, radius);
  ar.WriteLong(centre.x);
  ar.WriteLong(centre.y);
  ar.WriteDword(radius);
  ar.WriteLong(static_cast<LONG>(area.GetEdgeList().size()));
  for (const PxEdgeChain& chain : area.GetEdgeList()) WritePoints(chain, ar);
  WritePoints(area.GetAreaPtList(), ar);
}

// ----------------------------------------------------------------- reading

// A memory stream over one picture block that notes a read running past the
// end: the BMP decoder leaves missing rows as zeros, and a block cut short
// is damage, not a picture.
class BlockFile : public PxMemFile {
 public:
  explicit BlockFile(std::span<const BYTE> block)
      // Only read: the stream never writes into a buffer it was handed.
      : PxMemFile(const_cast<BYTE*>(block.data()), static_cast<DWORD>(block.size())) {}

  unsigned int Read(void* buffer, unsigned int size, unsigned int count) override {
    const unsigned int n = PxMemFile::Read(buffer, size, count);
    if (n < count) m_bShortRead = true;
    return n;
  }
  bool ShortRead() const { return m_bShortRead; }

 private:
  bool m_bShortRead = false;
};

DWORD BlockLe32(std::span<const BYTE> b, size_t at) {
  return DWORD(b[at]) | DWORD(b[at + 1]) << 8 | DWORD(b[at + 2]) << 16 | DWORD(b[at + 3]) << 24;
}

// Whether a picture block is laid out as the writer lays it out: one plain
// BMP file filling the block, a 40-byte header, the colour table it counts,
// then uncompressed rows of its size up to the block's end. A block whose
// header sizes disagree with its length would decode into a picture that
// leaves most of the block unread (a changed depth, width or height).
bool BlockLayoutMatches(std::span<const BYTE> block) {
  constexpr size_t kHeaders = 14 + 40;
  if (block.size() < kHeaders || block[0] != 'B' || block[1] != 'M') return false;
  const uint64_t fileSize = BlockLe32(block, 2);
  const uint64_t offBits = BlockLe32(block, 10);
  const DWORD infoSize = BlockLe32(block, 14);
  const uint64_t width = BlockLe32(block, 18);
  const int64_t height = static_cast<int32_t>(BlockLe32(block, 22));
  const unsigned bitCount = unsigned(block[28]) | unsigned(block[29]) << 8;
  const DWORD compression = BlockLe32(block, 30);
  const uint64_t colours = BlockLe32(block, 46);
  if (fileSize != block.size() || infoSize != 40 || compression != BI_RGB) return false;
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32) return false;
  if (width > INT32_MAX || colours > 256 || (bitCount > 8 && colours != 0)) return false;
  const uint64_t rows = static_cast<uint64_t>(height < 0 ? -height : height);
  const uint64_t rowBytes = (bitCount * width + 31) / 32 * 4;
  return offBits == kHeaders + 4 * colours &&
         offBits + static_cast<unsigned __int128>(rowBytes) * rows == block.size();
}

class ProjectReader {
 public:
  ProjectReader(std::span<const BYTE> data, std::string& error) : m_ar(data), m_error(error) {}

  bool Read(ProjectContents& project) {
    project.source = std::make_unique<PxImage>();
    project.effect = std::make_unique<PxImage>();
    return ReadSourceSection(*project.source) && ReadEffectSection(*project.effect) &&
           ReadSheetSection(project.sheet) && ReadSettings(project.settings) && AtEnd();
  }

 private:
  bool Fail(const std::string& why) {
    m_error = why;
    return false;
  }
  bool Truncated() { return Fail("the file ends early"); }

  bool Long(LONG& v) { return m_ar.ReadLong(v) || Truncated(); }
  bool Dword(DWORD& v) { return m_ar.ReadDword(v) || Truncated(); }

  // A count of items of at least itemBytes bytes each that must all fit in
  // what is left of the file.
  bool Count(size_t itemBytes, const char* what, size_t& count) {
    LONG v;
    if (!Long(v)) return false;
    if (v < 0 || size_t(v) > m_ar.Remaining() / itemBytes)
      return Fail(std::string("bad ") + what + " count " + std::to_string(v));
    count = size_t(v);
    return true;
  }

  bool Tag(const ProjectTag& tag) {
    CArchiveString text;
    if (!m_ar.ReadString(text)) return Fail("a section tag is damaged or cut short");
    const bool same = text.wide ? text.utf16 == tag.utf16 : text.narrow == tag.narrow;
    return same || Fail("not a project file, or a damaged one: a section tag is wrong");
  }

  bool Picture(const char* what, PxImage& picture) {
    LONG size;
    if (!Long(size)) return false;
    std::span<const BYTE> block;
    if (size <= 0 || !m_ar.ReadBlock(size_t(size), block))
      return Fail(std::string("the ") + what + " block has a bad size");
    if (!BlockLayoutMatches(block))
      return Fail(std::string("the ") + what + " does not fill its block as a picture file should");
    BlockFile file(block);
    if (!picture.Decode(&file, PX_TYPE_BMP))
      return Fail(std::string("the ") + what + " cannot be read: " + picture.GetLastError());
    if (file.ShortRead()) return Fail(std::string("the ") + what + " is cut short");
    return true;
  }

  bool Points(const char* what, std::vector<POINT>& points) {
    size_t n;
    if (!Count(kPointBytes, what, n)) return false;
    std::span<const BYTE> bytes;
    m_ar.ReadBlock(n * kPointBytes, bytes);  // fits: Count checked it
    points.resize(n);
    for (size_t i = 0; i < n; ++i) {
      const BYTE* p = bytes.data() + i * kPointBytes;
      points[i].x = LONG(DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24);
      points[i].y = LONG(DWORD(p[4]) | DWORD(p[5]) << 8 | DWORD(p[6]) << 16 | DWORD(p[7]) << 24);
    }
    return true;
  }

  bool Region(const PxImage& source, PxArea& area) {
    POINT centre;
    DWORD radius;
    size_t chains;
    if (!m_ar.ReadBytes(&area.m_Color, sizeof area.m_Color)) return Truncated();
    if (!Long(centre.x) || !Long(centre.y) || !Dword(radius) || !Count(4, "chain", chains))
      return false;
    PxEdgeList& edges = area.GetEdgeList();
    edges.resize(chains);
    for (PxEdgeChain& chain : edges)
      if (!Points("chain point", chain)) return false;
    PxPointList& points = area.GetAreaPtList();
    if (!Points("region pixel", points)) return false;
    for (const POINT& p : points)
      if (!source.IsInside(p.x, p.y)) return Fail("a region pixel lies outside the picture");
    // After the pixels: a centre marked missing falls back to the first one.
    area.SetCenter(centre, static_cast<int32_t>(radius));
    return true;
  }

  bool ReadSourceSection(PxImage& source) {
    size_t count;
    if (!Tag(kTagSource) || !Picture("source picture", source) ||
        !Count(kMinRegionBytes, "region", count))
      return false;
    std::vector<std::unique_ptr<PxArea>> regions(count);
    for (auto& region : regions) {
      region = std::make_unique<PxArea>();
      if (!Region(source, *region)) return false;
    }
    if (count == 0) return true;
    auto list = std::make_unique<PxArea*[]>(count);
    for (size_t i = 0; i < count; ++i) list[i] = regions[i].release();
    source.SetAreaList(list.release(), static_cast<int>(count));
    return true;
  }

  bool ReadEffectSection(PxImage& effect) {
    LONG bpp;
    DWORD important, used;
    RGBQUAD palette[256];
    if (!Tag(kTagEffect) || !Picture("effect picture", effect) || !Long(bpp) ||
        !Dword(important) || !Dword(used))
      return false;
    if (!m_ar.ReadBytes(palette, kPaletteBytes)) return Truncated();
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24)
      return Fail("bad effect picture depth " + std::to_string(bpp));
    const DWORD entries = bpp == 24 ? 256 : DWORD{1} << bpp;
    if (important > entries || used > entries)
      return Fail("the effect picture's colour counts exceed its palette");
    if (!effect.DecreaseBpp(DWORD(bpp), true, palette, 0)) {
      const char* why = effect.GetLastError();
      return Fail(std::string("the effect picture does not take its depth") +
                  (*why ? std::string(": ") + why : std::string()));
    }
    effect.SetClrImportant(important);
    effect.SetPaletteUsedClrCount(used);
    return true;
  }

  bool ReadSheetSection(std::unique_ptr<PxImage>& sheet) {
    LONG flag;
    if (!Tag(kTagSheet) || !Long(flag)) return false;
    if (flag == kNoSheet) return true;
    if (flag != kSheetFollows) return Fail("bad sheet flag " + std::to_string(flag));
    sheet = std::make_unique<PxImage>();
    return Picture("sheet picture", *sheet);
  }

  bool ReadSettings(ProjectSettings& s) {
    bool ok = true;
    ProjectSettings::ForEach(s, [&](auto& value) {
      DWORD v = 0;
      ok = ok && Dword(v);
      value = static_cast<std::remove_reference_t<decltype(value)>>(v);
    });
    if (ok) s.Clamp();
    return ok;
  }

  bool AtEnd() { return m_ar.Remaining() == 0 || Fail("unexpected data after the settings"); }

  CArchiveReader m_ar;
  std::string& m_error;
};

}  // namespace

void ProjectSettings::Clamp() {
  // The ranges the dialogs accept; values they never check only stay
  // non-negative. A file may hold whatever was in memory for a setting that
  // was never set.
  labelSizeMax = std::clamp<LONG>(labelSizeMax, 2, 100);
  labelSizeMin = std::clamp<LONG>(labelSizeMin, 2, 100);
  defaultColourCount = std::clamp<LONG>(defaultColourCount, 1, 255);
  defaultMinRegionPixels = std::clamp<LONG>(defaultMinRegionPixels, 1, 1000);
  defaultSmoothness = std::clamp<LONG>(defaultSmoothness, 1, 100);
  dpi = std::max<LONG>(dpi, 1);
  outWidth = std::max<LONG>(outWidth, 0);
  outHeight = std::max<LONG>(outHeight, 0);
  colourCount = std::clamp<LONG>(colourCount, 1, 255);
  minRegion = std::clamp<LONG>(minRegion, 1, 1000);
  edgeFidelity = std::max<LONG>(edgeFidelity, 0);
  keepPercent = std::clamp<LONG>(keepPercent, 0, 99);
  resizeWidth = std::max<LONG>(resizeWidth, 0);
  resizeHeight = std::max<LONG>(resizeHeight, 0);
}

bool WriteProject(PxImage& source, PxImage& effect, PxImage* sheet,
                  const ProjectSettings& settings, CArchiveWriter& ar, std::string& error) {
  try {
    ar.WriteString(kTagSource.narrow);
    if (!WritePictureBlock(source, ar, "source picture", error)) return false;
    PxArea** list = nullptr;
    const int count = source.GetAreaList(list);
    std::vector<const PxArea*> regions;
    for (int i = 0; i < count; ++i)
      if (list[i]) regions.push_back(list[i]);
    ar.WriteLong(static_cast<LONG>(regions.size()));
    for (const PxArea* area : regions) WriteRegion(*area, ar);

    ar.WriteString(kTagEffect.narrow);
    if (!WritePictureBlock(effect, ar, "effect picture", error)) return false;
    ar.WriteLong(static_cast<LONG>(effect.GetBpp()));
    ar.WriteDword(effect.GetClrImportant());
    ar.WriteDword(effect.GetPaletteUsedClrCount());
    BYTE palette[kPaletteBytes] = {};
    if (effect.GetPalette())
      std::memcpy(palette, effect.GetPalette(), std::min<size_t>(effect.GetPaletteSize(), kPaletteBytes));
    ar.WriteBytes(palette, sizeof palette);

    ar.WriteString(kTagSheet.narrow);
    if (sheet) {
      ar.WriteLong(kSheetFollows);
      if (!WritePictureBlock(*sheet, ar, "sheet picture", error)) return false;
    } else {
      ar.WriteLong(kNoSheet);
    }
    ProjectSettings::ForEach(settings, [&](auto value) { ar.WriteDword(static_cast<DWORD>(value)); });
    return true;
  } catch (const std::bad_alloc&) {
    error = "not enough memory to write the project";
    return false;
  }
}

bool ReadProject(std::span<const BYTE> data, ProjectContents& project, std::string& error) {
  error.clear();
  try {
    ProjectReader reader(data, error);
    return reader.Read(project);
  } catch (const std::bad_alloc&) {
    error = "not enough memory to read the project";
    return false;
  }
}

// ---------------------------------------------------------------- document

namespace {

bool ReadWholeFile(const std::string& path, std::vector<BYTE>& data, std::string& error) {
  const auto failed = [&](int err) {
    PxTrace("File could not be opened %d\n", err);
    error = std::string("the file cannot be read: ") + std::strerror(err);
    return false;
  };
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return failed(errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return failed(errno);
  if (S_ISDIR(st.st_mode)) return failed(EISDIR);
  data.clear();
  try {
    if (S_ISREG(st.st_mode) && st.st_size > 0) data.reserve(size_t(st.st_size));
    BYTE chunk[65536];
    for (;;) {
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n < 0) {
        if (errno == EINTR) continue;
        return failed(errno);
      }
      if (n == 0) return true;
      data.insert(data.end(), chunk, chunk + n);
    }
  } catch (const std::bad_alloc&) {
    error = "not enough memory to read the project";
    return false;
  }
}

// Pairs every setting's place, a settings global or a field of the
// document, with its value, in file order.
template <class F>
void ForEachSettingPlace(CChromelaDoc& doc, ProjectSettings& s, F&& f) {
  f(LabelColour, s.labelColour);
  f(LabelSizeMax, s.labelSizeMax);
  f(LabelSizeMin, s.labelSizeMin);
  f(OutlineColour, s.outlineColour);
  f(DefaultColourCount, s.defaultColourCount);
  f(DefaultMinRegionPixels, s.defaultMinRegionPixels);
  f(DefaultSmoothness, s.defaultSmoothness);
  f(doc.m_nDpi, s.dpi);
  f(doc.m_nOutWidth, s.outWidth);
  f(doc.m_nOutHeight, s.outHeight);
  f(doc.m_nColourCount, s.colourCount);
  f(doc.m_nMinRegion, s.minRegion);
  f(doc.m_nEdgeFidelity, s.edgeFidelity);
  f(doc.m_nKeepPercent, s.keepPercent);
  f(doc.m_nResizeWidth, s.resizeWidth);
  f(doc.m_nResizeHeight, s.resizeHeight);
}

}  // namespace

bool CChromelaDoc::SaveProject(const std::string& path, std::string& error) {
  // The worker may be changing the pictures and their regions.
  if (IsBusy()) {
    error = "an operation is running";
    return false;
  }
  if (!m_pSourceImage || !m_pSourceImage->IsValid()) {
    error = "there is no picture to save";
    return false;
  }
  if (!m_EffectImage.IsValid()) {
    error = "there is no effect picture to save";
    return false;
  }
  ProjectSettings settings;
  ForEachSettingPlace(*this, settings, [](auto& place, auto& value) { value = place; });
  // Streamed into the file as it is made: a kit is tens of megabytes.
  PxImage* const sheet = m_SheetImage.IsValid() ? &m_SheetImage : nullptr;
  const auto produce = [&](const XmlPieceWriter& write, const XmlPieceRewriter& rewrite) {
    try {
      CArchiveWriter ar(write, rewrite);
      return WriteProject(*m_pSourceImage, m_EffectImage, sheet, settings, ar, error) && ar.Flush();
    } catch (const std::bad_alloc&) {
      error = "not enough memory to write the project";
      return false;
    }
  };
  try {
    if (!XmlWriteFileReplacing(path, produce, error)) return false;
  } catch (const std::bad_alloc&) {
    error = "not enough memory to write the project";
    return false;
  }
  m_strProjectPath = path;
  return true;
}

bool CChromelaDoc::LoadProject(const std::string& path, std::string& error) {
  ProjectContents project;
  {
    std::vector<BYTE> data;
    if (!ReadWholeFile(path, data, error) || !ReadProject(data, project, error)) return false;
  }
  // Only a project read whole replaces anything; the reset ends a running
  // operation first.
  ResetDocument();
  m_pSourceImage = std::move(project.source);
  const unsigned used = project.effect->GetPaletteUsedClrCount();
  m_EffectImage.Transfer(*project.effect);
  m_EffectImage.SetPaletteUsedClrCount(used);
  // A sheet or hand labels left from another kit would not fit this one.
  if (project.sheet)
    m_SheetImage.Transfer(*project.sheet);
  else
    m_SheetImage.Destroy();
  m_AppendIndexes.clear();
  ForEachSettingPlace(*this, project.settings, [](auto& place, auto& value) { place = value; });
  m_strProjectPath = path;
  UpdateAllViews(HINT_IMAGE_CHANGED);
  UpdateStatusBar();
  return true;
}
