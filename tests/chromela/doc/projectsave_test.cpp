// Writing a project as a stream: the archive handed on in pieces is the same
// stream as the one kept in memory, a kit large enough to need many pieces is
// written byte for byte as the layout says, and a write that fails halfway
// leaves the old file.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "chromela/doc/archive.h"
#include "chromela/doc/chromeladoc.h"
#include "chromela/doc/settings.h"
#include "imagelib/regions/pxarea.h"
#include "support/bmpfixture.h"
#include "support/scratchdir.h"
#include "support/testdata.h"

using testsupport::ReadFileBytes;
using testsupport::ScratchDir;
using testsupport::WriteFileBytes;
using Bytes = std::vector<uint8_t>;

namespace {

// Writes of every kind and size: numbers, strings in each length form,
// blocks below, at and far above a piece.
void WriteMixture(CArchiveWriter& ar) {
  Bytes block(3 * 4096 + 5);
  for (size_t i = 0; i < block.size(); ++i) block[i] = uint8_t(i * 31 + 7);
  ar.WriteByte(0xA5);
  const size_t length = ar.ReserveDword();  // patched once the rest is written
  ar.WriteString("\xD4\xAD\xCA\xBC");
  ar.WriteWord(0x1234);
  ar.WriteDword(0x89ABCDEF);
  ar.WriteLong(-2);
  ar.WriteString(std::string(300, 'x'));
  ar.WriteBytes(block.data(), 1);
  ar.WriteBytes(block.data(), block.size());
  ar.WriteString(std::string(70000, 'y'));
  for (int i = 0; i < 1000; ++i) ar.WriteDword(DWORD(i * 2654435761u));
  ar.WriteBytes(block.data(), 4096);
  const size_t late = ar.ReserveDword();
  ar.WriteByte(0x5A);
  ar.PatchDword(late, 0x01020304);
  ar.PatchDword(length, DWORD(ar.Position()));
}

TEST(ArchiveStream, PiecesAddUpToTheStreamKeptInMemory) {
  CArchiveWriter memory;
  WriteMixture(memory);
  ASSERT_EQ(memory.Data()[1] | memory.Data()[2] << 8 | memory.Data()[3] << 16, int(memory.Data().size()));
  for (size_t piece : {size_t{1}, size_t{3}, size_t{4096}, size_t{5000}, CArchiveWriter::kPieceSize}) {
    SCOPED_TRACE(piece);
    Bytes streamed;
    CArchiveWriter ar(
        [&](const void* data, size_t size) {
          const uint8_t* p = static_cast<const uint8_t*>(data);
          streamed.insert(streamed.end(), p, p + size);
          return true;
        },
        [&](size_t offset, const void* data, size_t size) {
          if (offset + size > streamed.size()) return false;
          std::memcpy(streamed.data() + offset, data, size);
          return true;
        },
        piece);
    WriteMixture(ar);
    ASSERT_TRUE(ar.Flush());
    EXPECT_TRUE(ar.Data().empty());
    EXPECT_EQ(streamed, memory.Data());
  }
}

TEST(ArchiveStream, AFailedPieceEndsTheStream) {
  for (size_t failAt : {size_t{0}, size_t{1}, size_t{20}}) {
    SCOPED_TRACE(failAt);
    size_t calls = 0;
    size_t afterFailure = 0;
    bool failed = false;
    CArchiveWriter ar(
        [&](const void*, size_t) {
          if (failed) ++afterFailure;
          failed = failed || calls++ == failAt;
          return !failed;
        },
        [](size_t, const void*, size_t) { return true; }, 64);
    WriteMixture(ar);
    EXPECT_FALSE(ar.Flush());
    EXPECT_EQ(afterFailure, 0u) << "nothing is handed on after a failed piece";
  }
  // A length that cannot be put over what was handed on fails the stream too.
  CArchiveWriter ar([](const void*, size_t) { return true; }, [](size_t, const void*, size_t) { return false; },
                    64);
  WriteMixture(ar);
  EXPECT_FALSE(ar.Flush());
}

// A kit of real regions: a photo cut to a small palette and split, a sheet
// picture beside it; the 24-bit pictures are larger than one piece.
void MakePhotoKit(CChromelaDoc& doc, const std::string& photo) {
  PxImage full(photo.c_str(), PX_TYPE_PNG);
  ASSERT_TRUE(full.IsValid()) << full.GetLastError();
  auto source = std::make_unique<PxImage>();
  ASSERT_TRUE(full.Resample(720, 540, 1, source.get()));
  ASSERT_GT(size_t(source->GetSize()), CArchiveWriter::kPieceSize);
  doc.ResetDocument();
  doc.m_pSourceImage = std::move(source);
  PxImage& effect = doc.GetEffectImage();
  effect.Copy(*doc.m_pSourceImage);
  std::vector<RGBQUAD> palette(16);
  for (int i = 0; i < 16; ++i) palette[size_t(i)] = RGBQUAD{BYTE(i * 17), BYTE(255 - i * 13), BYTE((i * 97) & 255), 0};
  ASSERT_TRUE(effect.DecreaseBpp(8, false, palette, 16));
  effect.SetClrImportant(16);
  effect.SetPaletteUsedClrCount(16);
  ASSERT_TRUE(doc.m_pSourceImage->AreaDepartment(&effect));
  ASSERT_TRUE(doc.m_pSourceImage->GetAreaPath());
  PxImage& sheet = doc.GetSheetImage();
  sheet.Create(720, 540, 24, 0);
  for (LONG y = 0; y < 540; ++y)
    for (LONG x = 0; x < 720; ++x) sheet.SetPixelColor(x, y, RGBQUAD{BYTE(x), BYTE(y), BYTE(x ^ y), 0});
  doc.m_nColourCount = 16;
  doc.m_nOutWidth = 720;
  doc.m_nOutHeight = 540;
}

// The picture as the image model writes it for type 1.
Bytes BmpFileOf(PxImage& picture, const ScratchDir& dir) {
  const std::string path = dir.File("picture.bmp");
  EXPECT_TRUE(picture.Save(path.c_str(), PX_TYPE_BMP)) << picture.GetLastError();
  Bytes bytes = ReadFileBytes(path);
  std::remove(path.c_str());
  return bytes;
}

// The file the layout prescribes for the document, built field by field.
Bytes LayoutOf(CChromelaDoc& doc, const ScratchDir& dir) {
  testsupport::ByteWriter w;
  auto tag = [&](const char* gbk) {
    w.U8(uint8_t(std::strlen(gbk)));
    w.Append(Bytes(gbk, gbk + std::strlen(gbk)));
  };
  auto block = [&](PxImage& picture) {
    const Bytes bmp = BmpFileOf(picture, dir);
    w.U32(uint32_t(bmp.size()));
    w.Append(bmp);
  };
  auto points = [&](const std::vector<POINT>& list) {
    w.U32(uint32_t(list.size()));
    for (const POINT& p : list) {
      w.U32(uint32_t(p.x));
      w.U32(uint32_t(p.y));
    }
  };
  PxImage& source = *doc.m_pSourceImage;
  tag("\xD4\xAD\xCA\xBC\xCE\xC4\xBC\xFE");
  block(source);
  PxArea** list = nullptr;
  const int count = source.GetAreaList(list);
  w.U32(uint32_t(count));
  for (int i = 0; i < count; ++i) {
    const PxArea& a = *list[i];
    w.Append(Bytes{a.m_Color.rgbBlue, a.m_Color.rgbGreen, a.m_Color.rgbRed, a.m_Color.rgbReserved});
    POINT centre;
    DWORD radius;
    a.GetCenter(centre, radius);
    w.U32(uint32_t(centre.x));
    w.U32(uint32_t(centre.y));
    w.U32(radius);
    w.U32(uint32_t(a.GetEdgeList().size()));
    for (const PxEdgeChain& chain : a.GetEdgeList()) points(chain);
    points(a.GetAreaPtList());
  }
  PxImage& effect = doc.GetEffectImage();
  tag("\xB4\xA6\xC0\xED\xD0\xA7\xB9\xFB\xCD\xBC");
  block(effect);
  w.U32(effect.GetBpp());
  w.U32(effect.GetClrImportant());
  w.U32(effect.GetPaletteUsedClrCount());
  for (DWORD i = 0; i < 256; ++i) {
    const RGBQUAD c = i < effect.GetNumColors() ? effect.GetPalette()[i] : RGBQUAD{0, 0, 0, 0};
    w.Append(Bytes{c.rgbBlue, c.rgbGreen, c.rgbRed, c.rgbReserved});
  }
  tag("\xCF\xDF\xCD\xBC");
  w.U32(0);
  block(doc.GetSheetImage());
  for (uint32_t v : {uint32_t(LabelColour), uint32_t(LabelSizeMax), uint32_t(LabelSizeMin), uint32_t(OutlineColour),
                     uint32_t(DefaultColourCount), uint32_t(DefaultMinRegionPixels), uint32_t(DefaultSmoothness),
                     uint32_t(doc.m_nDpi), uint32_t(doc.m_nOutWidth), uint32_t(doc.m_nOutHeight),
                     uint32_t(doc.m_nColourCount), uint32_t(doc.m_nMinRegion), uint32_t(doc.m_nEdgeFidelity),
                     uint32_t(doc.m_nKeepPercent), uint32_t(doc.m_nResizeWidth), uint32_t(doc.m_nResizeHeight)})
    w.U32(v);
  return w.bytes;
}

TEST(ProjectSave, PhotoKitIsWrittenByteForByteAsTheLayoutSays) {
  REQUIRE_TESTDATA(photo, "skimage/coffee.png");
  CChromelaDoc doc;
  MakePhotoKit(doc, photo);
  PxArea** list = nullptr;
  ASSERT_GT(doc.GetSourceImage()->GetAreaList(list), 10);
  ScratchDir dir;
  const std::string file = dir.File("kit.Cro");
  std::string error;
  ASSERT_TRUE(doc.SaveProject(file, error)) << error;
  const Bytes written = ReadFileBytes(file);
  const Bytes expected = LayoutOf(doc, dir);
  ASSERT_GT(expected.size(), 3 * CArchiveWriter::kPieceSize);
  ASSERT_EQ(written.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(written[i], expected[i]) << "offset " << i;
  EXPECT_EQ(dir.Entries().size(), 1u) << "no temporary file is left";
}

// The file size limit of the process stands in for a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &m_old);
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = m_old;
    limit.rlim_cur = bytes;
    m_set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldHandler);
  }
  bool IsSet() const { return m_set; }

 private:
  rlimit m_old{};
  void (*m_oldHandler)(int) = SIG_DFL;
  bool m_set = false;
};

TEST(ProjectSave, AWriteThatFailsHalfwayLeavesTheOldFile) {
  REQUIRE_TESTDATA(photo, "skimage/coffee.png");
  CChromelaDoc doc;
  MakePhotoKit(doc, photo);
  ScratchDir dir;
  const std::string file = dir.File("kit.Cro");
  WriteFileBytes(file, {'o', 'l', 'd'});
  std::string error;
  {
    FileSizeLimit limit(2 * CArchiveWriter::kPieceSize + 100);
    ASSERT_TRUE(limit.IsSet());
    EXPECT_FALSE(doc.SaveProject(file, error));
  }
  EXPECT_NE(error.find("cannot write the file"), std::string::npos) << error;
  EXPECT_EQ(ReadFileBytes(file), Bytes({'o', 'l', 'd'}));
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"kit.Cro"}) << "the partial file is removed";
  EXPECT_EQ(doc.m_strProjectPath, "");
}

}  // namespace
