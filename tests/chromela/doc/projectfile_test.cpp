// Project files: the bytes the writer lays out, round trips through the
// document, damaged and foreign files, and a kit made from a photograph.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "chromela/doc/archive.h"
#include "chromela/doc/chromeladoc.h"
#include "chromela/doc/commandids.h"
#include "chromela/doc/projectfile.h"
#include "chromela/doc/settings.h"
#include "chromela/doc/workrecorder.h"
#include "imagelib/regions/pxarea.h"
#include "support/bmpfixture.h"
#include "support/scratchdir.h"
#include "support/testdata.h"

using doctest::DocEvent;
using doctest::SamePixels;
using testsupport::ReadFileBytes;
using testsupport::ScratchDir;
using testsupport::WriteFileBytes;
using Bytes = std::vector<uint8_t>;

namespace {

// ------------------------------------------------------------ fixtures

// With CHROMELA_PROJECT_SEEDS naming a folder, the files these tests open
// are kept there as seeds for the project reader's fuzz target.
void KeepAsSeed(const std::string& name, const Bytes& data) {
  const char* dir = std::getenv("CHROMELA_PROJECT_SEEDS");
  if (dir && *dir) WriteFileBytes(std::string(dir) + "/" + name + ".Cro", data);
}

using Settings = std::array<uint32_t, 16>;

// The sixteen settings, in file order: seven globals, then the document's.
Settings SettingsOf(const CChromelaDoc& doc) {
  return {LabelColour,         uint32_t(LabelSizeMax),       uint32_t(LabelSizeMin),
          OutlineColour,       uint32_t(DefaultColourCount), uint32_t(DefaultMinRegionPixels),
          uint32_t(DefaultSmoothness), uint32_t(doc.m_nDpi), uint32_t(doc.m_nOutWidth),
          uint32_t(doc.m_nOutHeight), uint32_t(doc.m_nColourCount), uint32_t(doc.m_nMinRegion),
          uint32_t(doc.m_nEdgeFidelity), uint32_t(doc.m_nKeepPercent), uint32_t(doc.m_nResizeWidth),
          uint32_t(doc.m_nResizeHeight)};
}

void SetSettings(CChromelaDoc& doc, const Settings& s) {
  LabelColour = s[0];
  LabelSizeMax = int(s[1]);
  LabelSizeMin = int(s[2]);
  OutlineColour = s[3];
  DefaultColourCount = int(s[4]);
  DefaultMinRegionPixels = int(s[5]);
  DefaultSmoothness = int(s[6]);
  doc.m_nDpi = int(s[7]);
  doc.m_nOutWidth = int(s[8]);
  doc.m_nOutHeight = int(s[9]);
  doc.m_nColourCount = int(s[10]);
  doc.m_nMinRegion = int(s[11]);
  doc.m_nEdgeFidelity = int(s[12]);
  doc.m_nKeepPercent = int(s[13]);
  doc.m_nResizeWidth = int(s[14]);
  doc.m_nResizeHeight = int(s[15]);
}

// The small kit's settings.
constexpr Settings kKitSettings = {0x00112233, 30, 6, 0x00445566, 40, 12, 70, 150,
                                   300,        200, 24, 8, 5,         30, 64, 48};

// Other values for the settings globals, all within their ranges.
void ScrambleGlobals() {
  CChromelaDoc other;
  SetSettings(other, {0, 99, 2, 0, 1, 1, 1, 72, 0, 0, 1, 1, 0, 0, 0, 0});
}

// Keeps the settings globals of the whole run as they were before a test.
class GlobalsGuard {
 public:
  GlobalsGuard() : m_saved(SettingsOf(m_doc)) {}
  ~GlobalsGuard() { SetSettings(m_doc, m_saved); }

 private:
  CChromelaDoc m_doc;
  Settings m_saved;
};

RGBQUAD Bgr(BYTE r, BYTE g, BYTE b) { return RGBQUAD{b, g, r, 0}; }

// The small kit: a two-by-two source with one region (a chain with a
// pen-up marker and an empty chain), a 4-bit effect picture, no sheet.
void MakeSmallKit(CChromelaDoc& doc) {
  auto source = std::make_unique<PxImage>(2, 2, 24, 0);
  source->SetPixelColor(0, 0, Bgr(10, 20, 30));
  source->SetPixelColor(1, 0, Bgr(40, 50, 60));
  source->SetPixelColor(0, 1, Bgr(70, 80, 90));
  source->SetPixelColor(1, 1, Bgr(100, 110, 120));
  auto* area = new PxArea;
  area->m_Color = RGBQUAD{1, 2, 3, 4};
  area->GetAreaPtList() = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  area->GetEdgeList() = {{{0, 0}, {1, 0}, {-1, -1}, {1, 1}}, {}};
  area->SetCenter({1, 1}, 1);
  source->SetAreaList(new PxArea*[1]{area}, 1);

  doc.ResetDocument();
  doc.m_pSourceImage = std::move(source);
  PxImage& effect = doc.GetEffectImage();
  effect.Create(2, 2, 4, 0);
  for (BYTE i = 0; i < 16; ++i) effect.SetPaletteColor(i, BYTE(i * 7), BYTE(i * 5), BYTE(i * 3));
  effect.SetPixelIndex(0, 0, 1);
  effect.SetPixelIndex(1, 0, 2);
  effect.SetPixelIndex(0, 1, 3);
  effect.SetPixelIndex(1, 1, 15);
  effect.SetClrImportant(12);
  effect.SetPaletteUsedClrCount(4);
  doc.GetSheetImage().Destroy();
  SetSettings(doc, kKitSettings);
}

// An independent builder of the expected file bytes; it notes where every
// field ends.
class ProjectBytes {
 public:
  void U32(uint32_t v, const char* field = nullptr) {
    w.U32(v);
    End(field);
  }
  void Raw(const Bytes& bytes, const char* field = nullptr) {
    w.Append(bytes);
    End(field);
  }
  // A tag's field starts at its length byte.
  void Tag(const Bytes& gbk, const char* field) {
    at[field] = w.bytes.size();
    w.U8(uint8_t(gbk.size()));
    End(nullptr);
    Raw(gbk);
  }
  // A BMP block of a 24-bit two-by-two picture, bottom row first.
  void Block2x2(const RGBQUAD (&pixels)[4], const char* field) {
    testsupport::BmpLayout bmp;
    bmp.sizeImage = 16;
    for (int row = 0; row < 2; ++row) {
      for (int x = 0; x < 2; ++x) {
        const RGBQUAD& c = pixels[row * 2 + x];
        bmp.data.insert(bmp.data.end(), {c.rgbBlue, c.rgbGreen, c.rgbRed});
      }
      bmp.data.insert(bmp.data.end(), {0, 0});
    }
    const Bytes file = testsupport::MakeBmp(bmp);
    U32(uint32_t(file.size()));
    Raw(file, field);
  }
  void Point(int32_t x, int32_t y) {
    U32(uint32_t(x));
    U32(uint32_t(y));
  }

  Bytes Data() const { return w.bytes; }
  std::vector<size_t> boundaries;    // every field end, in order
  std::map<std::string, size_t> at;  // start of named fields

 private:
  void End(const char* field) {
    boundaries.push_back(w.bytes.size());
    if (field) at[field] = m_fieldStart;
    m_fieldStart = w.bytes.size();
  }
  testsupport::ByteWriter w;
  size_t m_fieldStart = 0;
};

const Bytes kGbkSource = {0xD4, 0xAD, 0xCA, 0xBC, 0xCE, 0xC4, 0xBC, 0xFE};
const Bytes kGbkEffect = {0xB4, 0xA6, 0xC0, 0xED, 0xD0, 0xA7, 0xB9, 0xFB, 0xCD, 0xBC};
const Bytes kGbkSheet = {0xCF, 0xDF, 0xCD, 0xBC};

// The small kit's file as the layout prescribes, with a sheet picture when
// asked for (a two-by-two 24-bit one).
ProjectBytes SmallKitBytes(bool withSheet) {
  ProjectBytes p;
  p.Tag(kGbkSource, "source tag");
  p.Block2x2({Bgr(10, 20, 30), Bgr(40, 50, 60), Bgr(70, 80, 90), Bgr(100, 110, 120)}, "source");
  p.U32(1, "region count");
  p.Raw({1, 2, 3, 4}, "colour");
  p.Point(1, 1);
  p.U32(1, "radius");
  p.U32(2, "chain count");
  p.U32(4, "chain point count");
  p.Point(0, 0);
  p.Point(1, 0);
  p.Point(-1, -1);
  p.Point(1, 1);
  p.U32(0, "empty chain");
  p.U32(4, "area point count");
  p.Point(0, 0);
  p.Point(1, 0);
  p.Point(0, 1);
  p.U32(1, "last area x");
  p.U32(1);
  // The 4-bit effect picture goes as a 24-bit copy of its colours.
  auto entry = [](int i) { return Bgr(BYTE(i * 7), BYTE(i * 5), BYTE(i * 3)); };
  p.Tag(kGbkEffect, "effect tag");
  p.Block2x2({entry(1), entry(2), entry(3), entry(15)}, "effect");
  p.U32(4, "bpp");
  p.U32(12, "important");
  p.U32(4, "used");
  Bytes palette(1024, 0);
  for (int i = 0; i < 16; ++i) {
    const RGBQUAD c = entry(i);
    std::memcpy(&palette[size_t(i) * 4], &c, 4);
  }
  p.Raw(palette, "palette");
  p.Tag(kGbkSheet, "sheet tag");
  if (withSheet) {
    p.U32(0, "sheet flag");
    p.Block2x2({Bgr(255, 255, 255), Bgr(0, 0, 0), Bgr(9, 9, 9), Bgr(200, 100, 50)}, "sheet");
  } else {
    p.U32(1, "sheet flag");
  }
  p.U32(kKitSettings[0], "settings");
  for (int i = 1; i < 16; ++i) p.U32(kKitSettings[i]);
  return p;
}

// What a refused open must leave as it was.
struct DocState {
  explicit DocState(CChromelaDoc& doc)
      : source(doc.GetSourceImage()),
        sourceCopy(*doc.GetSourceImage()),
        effect(doc.GetEffectImage()),
        sheetValid(doc.GetSheetImage().IsValid()),
        labels(doc.m_AppendIndexes.size()),
        path(doc.m_strProjectPath),
        labelSizeMax(LabelSizeMax),
        colourCount(doc.m_nColourCount),
        outWidth(doc.m_nOutWidth) {}

  void ExpectSame(CChromelaDoc& doc, const std::string& name) const {
    EXPECT_EQ(doc.GetSourceImage(), source) << name;
    EXPECT_TRUE(SamePixels(*doc.GetSourceImage(), sourceCopy)) << name;
    EXPECT_TRUE(SamePixels(doc.GetEffectImage(), effect)) << name;
    EXPECT_EQ(doc.GetSheetImage().IsValid(), sheetValid) << name;
    EXPECT_EQ(doc.m_AppendIndexes.size(), labels) << name;
    EXPECT_EQ(doc.m_strProjectPath, path) << name;
    EXPECT_EQ(LabelSizeMax, labelSizeMax) << name;
    EXPECT_EQ(doc.m_nColourCount, colourCount) << name;
    EXPECT_EQ(doc.m_nOutWidth, outWidth) << name;
  }

  const PxImage* source;
  PxImage sourceCopy;
  PxImage effect;
  bool sheetValid;
  size_t labels;
  std::string path;
  int labelSizeMax;
  int colourCount;
  int outWidth;
};

// A document holding a different kit: grey pictures, a hand label, a path.
void MakeOpenKit(CChromelaDoc& doc) {
  doctest::Import(doc, doctest::GreyPicture(5, 3, 77));
  doc.GetSheetImage().Create(4, 4, 24, 0);
  doc.m_AppendIndexes.push_back({1, 1, 12, 0});
  doc.m_strProjectPath = "/somewhere/old.Cro";
  doc.m_nColourCount = 17;
  doc.m_nOutWidth = 5;
  LabelSizeMax = 21;
}

void PutU32(Bytes& data, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) data[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// Where the effect picture's depth stands: after its tag and its block.
size_t EffectDepthAt(const Bytes& data) {
  const auto tag = std::search(data.begin(), data.end(), kGbkEffect.begin(), kGbkEffect.end());
  if (tag == data.end()) return data.size();
  const size_t at = size_t(tag - data.begin()) + kGbkEffect.size();
  uint32_t block = 0;
  for (int i = 0; i < 4; ++i) block |= uint32_t(data[at + size_t(i)]) << (8 * i);
  return at + 4 + block;
}

// Two regions are the same when every stored field is.
void ExpectSameRegions(const PxImage& a, const PxImage& b) {
  PxArea** la = nullptr;
  PxArea** lb = nullptr;
  const int n = a.GetAreaList(la);
  ASSERT_EQ(b.GetAreaList(lb), n);
  auto same = [](const std::vector<POINT>& p, const std::vector<POINT>& q) {
    return std::equal(p.begin(), p.end(), q.begin(), q.end(),
                      [](POINT u, POINT v) { return u.x == v.x && u.y == v.y; });
  };
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(std::memcmp(&la[i]->m_Color, &lb[i]->m_Color, 4), 0) << i;
    POINT ca, cb;
    DWORD ra, rb;
    la[i]->GetCenter(ca, ra);
    lb[i]->GetCenter(cb, rb);
    EXPECT_TRUE(ca.x == cb.x && ca.y == cb.y && ra == rb) << i;
    const PxEdgeList& ea = la[i]->GetEdgeList();
    const PxEdgeList& eb = lb[i]->GetEdgeList();
    ASSERT_EQ(ea.size(), eb.size()) << i;
    for (size_t k = 0; k < ea.size(); ++k) EXPECT_TRUE(same(ea[k], eb[k])) << i << " chain " << k;
    EXPECT_TRUE(same(la[i]->GetAreaPtList(), lb[i]->GetAreaPtList())) << i;
  }
}

class ProjectFile : public ::testing::Test {
 protected:
  // Saves the document and opens the file in a fresh one.
  void SaveAndOpen(CChromelaDoc& from, CChromelaDoc& to) {
    std::string error;
    ASSERT_TRUE(from.SaveProject(file, error)) << error;
    ScrambleGlobals();
    ASSERT_TRUE(to.LoadProject(file, error)) << error;
  }

  GlobalsGuard globals;
  ScratchDir dir;
  std::string file = dir.File("kit.Cro");
};

// ------------------------------------------------------------ writing

TEST_F(ProjectFile, WriterLaysOutTheSmallKitByteForByte) {
  CChromelaDoc doc;
  MakeSmallKit(doc);
  std::string error;
  ASSERT_TRUE(doc.SaveProject(file, error)) << error;
  const Bytes written = ReadFileBytes(file);
  KeepAsSeed("small-kit", written);
  const Bytes expected = SmallKitBytes(false).Data();
  ASSERT_EQ(written.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(written[i], expected[i]) << "offset " << i;
  EXPECT_EQ(doc.m_strProjectPath, file);
  EXPECT_EQ(dir.Entries().size(), 1u) << "no temporary file is left";
}

TEST_F(ProjectFile, SaveReplacesTheFileOnlyWhenItSucceeds) {
  CChromelaDoc doc;
  MakeSmallKit(doc);
  WriteFileBytes(file, {'o', 'l', 'd'});
  std::string error;
  // A folder that does not exist: nothing is written anywhere.
  EXPECT_FALSE(doc.SaveProject(dir.File("missing/kit.Cro"), error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(doc.m_strProjectPath, "");

  // Without an effect picture there is nothing to write and the old file stays.
  doc.GetEffectImage().Destroy();
  EXPECT_FALSE(doc.SaveProject(file, error));
  EXPECT_EQ(ReadFileBytes(file), Bytes({'o', 'l', 'd'}));

  MakeSmallKit(doc);
  ASSERT_TRUE(doc.SaveProject(file, error)) << error;
  EXPECT_EQ(ReadFileBytes(file), SmallKitBytes(false).Data());
}

TEST_F(ProjectFile, SaveIsRefusedWhileAnOperationRunsAndOpenEndsIt) {
  doctest::WorkRecorder views;
  CChromelaDoc doc;
  doc.AddObserver(&views);
  // A source that only borrows its pixels makes the step fail; the document
  // stays busy until the failure is acknowledged.
  const PxImage owner(4, 4, 24, 0);
  doc.m_pSourceImage = std::make_unique<PxImage>();
  doc.m_pSourceImage->ShareBuffersOf(&owner);
  doc.GetEffectImage().Copy(owner);
  ASSERT_TRUE(doc.StartOperation(ID_SMOOTH));
  ASSERT_TRUE(views.WaitFor(DocEvent::Failed));
  ASSERT_TRUE(doc.IsBusy());

  std::string error;
  EXPECT_FALSE(doc.SaveProject(file, error));
  EXPECT_FALSE(std::filesystem::exists(file));

  WriteFileBytes(file, SmallKitBytes(true).Data());
  ASSERT_TRUE(doc.LoadProject(file, error)) << error;
  EXPECT_FALSE(doc.IsBusy());
  EXPECT_EQ(doc.GetSourceImage()->GetWidth(), 2u);
  doc.RemoveObserver(&views);
}

// ------------------------------------------------------------ round trips

TEST_F(ProjectFile, SmallKitComesBackWithEveryField) {
  CChromelaDoc doc;
  MakeSmallKit(doc);
  CChromelaDoc opened;
  SaveAndOpen(doc, opened);

  ASSERT_NE(opened.GetSourceImage(), nullptr);
  EXPECT_TRUE(SamePixels(*opened.GetSourceImage(), *doc.GetSourceImage()));
  ExpectSameRegions(*opened.GetSourceImage(), *doc.GetSourceImage());
  PxArea** list = nullptr;
  ASSERT_EQ(opened.GetSourceImage()->GetAreaList(list), 1);
  ASSERT_EQ(list[0]->GetEdgeList().size(), 2u);
  EXPECT_TRUE(list[0]->GetEdgeList()[1].empty()) << "the empty chain stays";

  const PxImage& effect = opened.GetEffectImage();
  EXPECT_EQ(effect.GetBpp(), 4u);
  EXPECT_TRUE(SamePixels(effect, doc.GetEffectImage()));
  EXPECT_EQ(effect.GetClrImportant(), 12u);
  EXPECT_EQ(effect.GetPaletteUsedClrCount(), 4u);
  EXPECT_FALSE(opened.GetSheetImage().IsValid());

  EXPECT_EQ(SettingsOf(opened), kKitSettings);
  EXPECT_EQ(opened.m_strProjectPath, file);
}

TEST_F(ProjectFile, OutputSizeFromTheFileWinsOverThePicture) {
  CChromelaDoc doc;
  MakeSmallKit(doc);
  doc.m_nOutWidth = 123;
  doc.m_nOutHeight = 45;
  CChromelaDoc opened;
  SaveAndOpen(doc, opened);
  Settings expected = kKitSettings;
  expected[8] = 123;
  expected[9] = 45;
  EXPECT_EQ(SettingsOf(opened), expected);
}

TEST_F(ProjectFile, EightBitEffectKeepsItsPaletteCountsAndIndexes) {
  CChromelaDoc doc;
  MakeSmallKit(doc);
  PxImage& effect = doc.GetEffectImage();
  effect.Create(16, 8, 8, 0);
  // Every entry distinct, so each index is the only match of its colour.
  for (int i = 0; i < 256; ++i) effect.SetPaletteColor(BYTE(i), BYTE(i), BYTE(255 - i), BYTE(i * 3));
  for (LONG y = 0; y < 8; ++y)
    for (LONG x = 0; x < 16; ++x) effect.SetPixelIndex(x, y, BYTE((x + 16 * y) % 32 * 7));
  effect.SetClrImportant(200);
  effect.SetPaletteUsedClrCount(32);

  CChromelaDoc opened;
  SaveAndOpen(doc, opened);
  const PxImage& back = opened.GetEffectImage();
  EXPECT_EQ(back.GetBpp(), 8u);
  ASSERT_EQ(back.GetPaletteSize(), 1024u);
  EXPECT_EQ(std::memcmp(back.GetPalette(), effect.GetPalette(), 1024), 0);
  EXPECT_EQ(back.GetClrImportant(), 200u);
  EXPECT_EQ(back.GetPaletteUsedClrCount(), 32u);
  for (LONG y = 0; y < 8; ++y)
    for (LONG x = 0; x < 16; ++x) ASSERT_EQ(back.GetPixelIndex(x, y), effect.GetPixelIndex(x, y));
}

TEST_F(ProjectFile, TrueColourEffectGoesWithAZeroPaletteAndComesBackAsItWas) {
  CChromelaDoc doc;
  MakeSmallKit(doc);
  PxImage fresh(3, 2, 24, 0);
  for (LONG y = 0; y < 2; ++y)
    for (LONG x = 0; x < 3; ++x) fresh.SetPixelColor(x, y, Bgr(BYTE(x * 80), BYTE(y * 90), 7));
  PxImage& effect = doc.GetEffectImage();
  effect.Copy(fresh);
  std::string error;
  ASSERT_TRUE(doc.SaveProject(file, error)) << error;

  const Bytes data = ReadFileBytes(file);
  size_t at = EffectDepthAt(data);
  ASSERT_LT(at, data.size());
  EXPECT_EQ(data[at], 24);
  at += 12;
  ASSERT_LE(at + 1024, data.size());
  EXPECT_TRUE(std::all_of(data.begin() + long(at), data.begin() + long(at) + 1024,
                          [](uint8_t b) { return b == 0; }));

  CChromelaDoc opened;
  ASSERT_TRUE(opened.LoadProject(file, error)) << error;
  EXPECT_EQ(opened.GetEffectImage().GetBpp(), 24u);
  EXPECT_TRUE(SamePixels(opened.GetEffectImage(), effect));
}

TEST_F(ProjectFile, RegionsAndChainsOfManyShapesComeBackInOrder) {
  CChromelaDoc doc;
  MakeSmallKit(doc);
  auto source = std::make_unique<PxImage>(20, 10, 24, 0);
  std::vector<PxArea*> areas;
  for (int i = 0; i < 5; ++i) {
    auto* a = new PxArea;
    a->m_Color = RGBQUAD{BYTE(i), BYTE(2 * i), BYTE(3 * i), BYTE(i == 4 ? 0xEE : 0)};
    for (LONG k = 0; k <= i; ++k) a->GetAreaPtList().push_back({LONG(4 * i) + k % 4, k % 10});
    for (int c = 0; c < i; ++c) {
      PxEdgeChain chain;
      for (int k = 0; k < c + 2; ++k) chain.push_back({LONG(k), LONG(c)});
      if (c % 2) chain.insert(chain.begin() + 1, POINT{-1, -1});
      a->GetEdgeList().push_back(chain);
    }
    a->GetEdgeList().push_back({});
    a->SetCenter({LONG(4 * i), 1}, i * 2);
    areas.push_back(a);
  }
  PxArea** list = new PxArea*[areas.size()];
  std::copy(areas.begin(), areas.end(), list);
  source->SetAreaList(list, int(areas.size()));
  doc.m_pSourceImage = std::move(source);

  CChromelaDoc opened;
  SaveAndOpen(doc, opened);
  ExpectSameRegions(*opened.GetSourceImage(), *doc.GetSourceImage());
}

TEST_F(ProjectFile, OpeningReplacesTheKitDropsLabelsAndASheetTheFileLacks) {
  CChromelaDoc doc;
  MakeOpenKit(doc);
  doc.PushUndo();
  ASSERT_TRUE(doc.GetSheetImage().IsValid());
  WriteFileBytes(file, SmallKitBytes(false).Data());
  std::string error;
  ASSERT_TRUE(doc.LoadProject(file, error)) << error;
  EXPECT_EQ(doc.GetSourceImage()->GetWidth(), 2u);
  EXPECT_EQ(doc.GetUndoPos(), 0);
  EXPECT_TRUE(doc.m_AppendIndexes.empty());
  EXPECT_FALSE(doc.GetSheetImage().IsValid()) << "the old kit's sheet would not fit";
  EXPECT_EQ(doc.m_strProjectPath, file);

  // A stored sheet comes back as it was written.
  WriteFileBytes(file, SmallKitBytes(true).Data());
  KeepAsSeed("small-kit-with-sheet", SmallKitBytes(true).Data());
  ASSERT_TRUE(doc.LoadProject(file, error)) << error;
  const PxImage& sheet = doc.GetSheetImage();
  ASSERT_TRUE(sheet.IsValid());
  const RGBQUAD c = sheet.GetPixelColor(1, 1);
  EXPECT_EQ(c.rgbRed, 200);
  EXPECT_EQ(c.rgbGreen, 100);
  EXPECT_EQ(c.rgbBlue, 50);
}

TEST_F(ProjectFile, SettingsOutsideTheirDialogRangesAreClamped) {
  struct Row {
    int index;  // position among the sixteen settings
    uint32_t stored;
    const char* name;
    int CChromelaDoc::*field;
    int* global;
    int expected;
  };
  const Row rows[] = {
      {1, 1000, "LabelSizeMax", nullptr, &LabelSizeMax, 100},
      {2, 0, "LabelSizeMin", nullptr, &LabelSizeMin, 2},
      {4, 0xCDCDCDCD, "DefaultColourCount", nullptr, &DefaultColourCount, 1},
      {5, 5000, "DefaultMinRegionPixels", nullptr, &DefaultMinRegionPixels, 1000},
      {6, 0, "DefaultSmoothness", nullptr, &DefaultSmoothness, 1},
      {7, 0, "dpi", &CChromelaDoc::m_nDpi, nullptr, 1},
      {8, 0x80000000u, "out width", &CChromelaDoc::m_nOutWidth, nullptr, 0},
      {10, 256, "colour count", &CChromelaDoc::m_nColourCount, nullptr, 255},
      {11, 0xFFFFFFFF, "min region", &CChromelaDoc::m_nMinRegion, nullptr, 1},
      {12, 0xCCCCCCCC, "edge fidelity", &CChromelaDoc::m_nEdgeFidelity, nullptr, 0},
      {13, 100, "keep percent", &CChromelaDoc::m_nKeepPercent, nullptr, 99},
      {15, 0xFFFFFFFE, "resize height", &CChromelaDoc::m_nResizeHeight, nullptr, 0},
  };
  for (const Row& row : rows) {
    ProjectBytes p = SmallKitBytes(false);
    Bytes data = p.Data();
    PutU32(data, p.at["settings"] + 4 * size_t(row.index), row.stored);
    WriteFileBytes(file, data);
    CChromelaDoc doc;
    std::string error;
    ASSERT_TRUE(doc.LoadProject(file, error)) << row.name << ": " << error;
    EXPECT_EQ(row.field ? doc.*row.field : *row.global, row.expected) << row.name;
  }
}

TEST_F(ProjectFile, ACentreMarkedMissingFallsBackToTheFirstRegionPixel) {
  ProjectBytes p = SmallKitBytes(false);
  Bytes data = p.Data();
  const size_t centre = p.at["colour"] + 4;
  PutU32(data, centre, uint32_t(-1));
  PutU32(data, centre + 4, uint32_t(-1));
  WriteFileBytes(file, data);
  CChromelaDoc doc;
  std::string error;
  ASSERT_TRUE(doc.LoadProject(file, error)) << error;
  PxArea** list = nullptr;
  ASSERT_EQ(doc.GetSourceImage()->GetAreaList(list), 1);
  POINT c;
  DWORD r;
  list[0]->GetCenter(c, r);
  EXPECT_EQ(c.x, 0);
  EXPECT_EQ(c.y, 0);
  EXPECT_EQ(r, 1u);
}

// ------------------------------------------------------------ damaged files

TEST_F(ProjectFile, EveryTruncationIsRefusedAndTheOpenKitStays) {
  for (bool withSheet : {false, true}) {
    const ProjectBytes p = SmallKitBytes(withSheet);
    const Bytes whole = p.Data();
    std::vector<size_t> cuts = p.boundaries;
    cuts.insert(cuts.begin(), 0);
    cuts.pop_back();  // the whole file
    // Inside a picture block as well: the block size then runs past the end.
    cuts.push_back(p.at.at("source") + 30);
    for (size_t cut : cuts) {
      CChromelaDoc doc;
      MakeOpenKit(doc);
      const DocState before(doc);
      WriteFileBytes(file, Bytes(whole.begin(), whole.begin() + long(cut)));
      std::string error;
      EXPECT_FALSE(doc.LoadProject(file, error)) << "cut at " << cut;
      EXPECT_FALSE(error.empty()) << "cut at " << cut;
      before.ExpectSame(doc, "cut at " + std::to_string(cut));
    }
  }
}

TEST_F(ProjectFile, DamagedAndForeignFilesAreRefusedAndTheOpenKitStays) {
  using Change = std::function<void(Bytes&, std::map<std::string, size_t>&)>;
  // Writes the value over the bytes at the field's start plus offset.
  auto put = [](const char* field, long offset, uint32_t value) -> Change {
    return [=](Bytes& data, std::map<std::string, size_t>& at) {
      PutU32(data, size_t(long(at[field]) + offset), value);
    };
  };
  auto putByte = [](const char* field, long offset, uint8_t value) -> Change {
    return [=](Bytes& data, std::map<std::string, size_t>& at) {
      data[size_t(long(at[field]) + offset)] = value;
    };
  };
  struct Row {
    const char* name;
    Change change;
  };
  const Row rows[] = {
      {"wrong first tag", putByte("source tag", 1, 'X')},
      {"wrong effect tag", putByte("effect tag", 10, 0x00)},
      {"wrong sheet tag length", putByte("sheet tag", 0, 5)},
      {"source block size negative", put("source", -4, uint32_t(-1))},
      {"source block size zero", put("source", -4, 0)},
      {"source block size huge", put("source", -4, 0x7FFFFFFF)},
      {"source block not a BMP", putByte("source", 0, 'X')},
      {"source block shorter than its pixels", put("source", -4, 60)},
      {"region count huge", put("region count", 0, 0x7FFFFFFF)},
      {"region count negative", put("region count", 0, 0x80000000u)},
      {"chain count huge", put("chain count", 0, 0x10000000)},
      {"chain count negative", put("chain count", 0, uint32_t(-3))},
      {"chain point count huge", put("chain point count", 0, 0x7FFFFFFF)},
      {"chain point count negative", put("chain point count", 0, uint32_t(-1))},
      {"area point count huge", put("area point count", 0, 0x20000000)},
      {"area point outside the picture", put("last area x", 0, 2)},
      {"area point negative", put("last area x", 0, uint32_t(-1))},
      {"effect block size negative", put("effect", -4, 0x80000000u)},
      {"bpp 31", put("bpp", 0, 31)},
      {"bpp 0", put("bpp", 0, 0)},
      {"bpp 32", put("bpp", 0, 32)},
      {"used 17 of a 4-bit palette", put("used", 0, 17)},
      {"used 100000", put("used", 0, 100000)},
      {"important 100000", put("important", 0, 100000)},
      // Stored pictures whose header does not describe the block they fill:
      // a changed depth or size leaves most of the block unread.
      {"source depth 0", putByte("source", 28, 0)},
      {"source depth 1", putByte("source", 28, 1)},
      {"source depth 8 without a colour table", putByte("source", 28, 8)},
      {"effect depth 1", putByte("effect", 28, 1)},
      {"effect width 3", put("effect", 18, 3)},
      {"source height 1", put("source", 22, 1)},
      {"source file size one short", put("source", 2, 69)},
      {"source rows moved by the offset", put("source", 10, 50)},
      {"source run-length compressed", put("source", 30, 1)},
      // The same bytes read as a 1 x 4 source: the regions no longer fit it.
      {"source 1 x 4", [](Bytes& data, std::map<std::string, size_t>& at) {
         PutU32(data, at["source"] + 18, 1);
         PutU32(data, at["source"] + 22, 4);
       }},
      {"sheet flag 2", put("sheet flag", 0, 2)},
      {"sheet flag negative", put("sheet flag", 0, uint32_t(-1))},
      {"data after the settings", [](Bytes& data, auto&) { data.push_back(0); }},
      {"tag in the long form with a huge length",
       [](Bytes& data, auto&) {
         // 0xFF 0xFFFF and a 32-bit length far beyond the file.
         const Bytes head = {0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0x0F};
         data.erase(data.begin());
         data.insert(data.begin(), head.begin(), head.end());
       }},
  };
  int seed = 0;
  for (const Row& row : rows) {
    ProjectBytes p = SmallKitBytes(false);
    Bytes data = p.Data();
    row.change(data, p.at);
    KeepAsSeed("damaged-" + std::to_string(seed++), data);
    CChromelaDoc doc;
    MakeOpenKit(doc);
    const DocState before(doc);
    WriteFileBytes(file, data);
    std::string error;
    EXPECT_FALSE(doc.LoadProject(file, error)) << row.name;
    EXPECT_FALSE(error.empty()) << row.name;
    before.ExpectSame(doc, row.name);
  }

  // Files that are no project at all.
  CChromelaDoc doc;
  MakeOpenKit(doc);
  const DocState before(doc);
  std::string error;
  EXPECT_FALSE(doc.LoadProject(dir.File("missing.Cro"), error));
  EXPECT_FALSE(doc.LoadProject(dir.Path().string(), error)) << "a folder";
  WriteFileBytes(file, {});
  EXPECT_FALSE(doc.LoadProject(file, error)) << "an empty file";
  before.ExpectSame(doc, "no project");
}

// Pre-processing turns the source alone and undo brings back older effect
// pictures, so the two pictures of a kit may differ in size.
TEST_F(ProjectFile, SourceAndEffectOfDifferentSizesOpen) {
  CChromelaDoc doc;
  MakeSmallKit(doc);
  auto turned = std::make_unique<PxImage>(3, 5, 24, 0);
  turned->SetPixelColor(2, 4, Bgr(1, 2, 3));
  doc.m_pSourceImage = std::move(turned);
  CChromelaDoc opened;
  SaveAndOpen(doc, opened);
  KeepAsSeed("sizes-differ", ReadFileBytes(file));
  EXPECT_TRUE(SamePixels(*opened.GetSourceImage(), *doc.GetSourceImage()));
  EXPECT_TRUE(SamePixels(opened.GetEffectImage(), doc.GetEffectImage()));
  EXPECT_EQ(opened.GetEffectImage().GetWidth(), 2u);
}

TEST_F(ProjectFile, OtherStringFormsOfTheTagsAreAccepted) {
  // Each tag rewritten in another form the framework reads.
  auto wide = [](std::u16string_view text) {
    Bytes b = {0xFF, 0xFE, 0xFF, uint8_t(text.size())};
    for (char16_t c : text) b.insert(b.end(), {uint8_t(c), uint8_t(c >> 8)});
    return b;
  };
  auto narrow16 = [](const Bytes& gbk) {
    Bytes b = {0xFF, uint8_t(gbk.size()), 0x00};
    b.insert(b.end(), gbk.begin(), gbk.end());
    return b;
  };
  auto narrow32 = [](const Bytes& gbk) {
    Bytes b = {0xFF, 0xFF, 0xFF, uint8_t(gbk.size()), 0, 0, 0};
    b.insert(b.end(), gbk.begin(), gbk.end());
    return b;
  };
  struct Row {
    const char* name;
    Bytes source, effect, sheet;
  };
  const Row rows[] = {
      {"UTF-16", wide(u"原始文件"), wide(u"处理效果图"), wide(u"线图")},
      {"16-bit length", narrow16(kGbkSource), narrow16(kGbkEffect), narrow16(kGbkSheet)},
      {"32-bit length", narrow32(kGbkSource), narrow32(kGbkEffect), narrow32(kGbkSheet)},
  };
  for (const Row& row : rows) {
    ProjectBytes p = SmallKitBytes(true);
    Bytes data = p.Data();
    // Replace from the back, so that the earlier offsets stay.
    const std::pair<const char*, const Bytes*> tags[] = {
        {"sheet tag", &row.sheet}, {"effect tag", &row.effect}, {"source tag", &row.source}};
    for (const auto& [field, form] : tags) {
      const size_t start = p.at[field];
      data.erase(data.begin() + long(start), data.begin() + long(start + 1 + data[start]));
      data.insert(data.begin() + long(start), form->begin(), form->end());
    }
    WriteFileBytes(file, data);
    KeepAsSeed(std::string("tags-") + (row.name[0] == 'U' ? "utf16" : row.name[0] == '1' ? "16" : "32"), data);
    CChromelaDoc doc;
    std::string error;
    ASSERT_TRUE(doc.LoadProject(file, error)) << row.name << ": " << error;
    EXPECT_TRUE(doc.GetSheetImage().IsValid()) << row.name;
    EXPECT_EQ(doc.GetEffectImage().GetBpp(), 4u) << row.name;
  }
}

TEST_F(ProjectFile, BlocksOfTheOriginalWriterOpen) {
  // A 32-bit block with alpha bytes, as written for a picture with an alpha
  // plane, and a 4-bit palette block, as written for a palette picture with
  // alpha.
  ProjectBytes p = SmallKitBytes(false);
  Bytes data = p.Data();
  const size_t sourceStart = p.at["source"] - 4;
  const size_t sourceEnd = p.at["region count"];
  testsupport::BmpLayout bmp32;
  bmp32.bitCount = 32;
  bmp32.sizeImage = 16;
  bmp32.data = {30, 20, 10, 255, 60, 50, 40, 128, 90, 80, 70, 0, 120, 110, 100, 255};
  Bytes block32 = testsupport::MakeBmp(bmp32);
  Bytes sized = {uint8_t(block32.size()), 0, 0, 0};
  sized.insert(sized.end(), block32.begin(), block32.end());

  const size_t effectStart = p.at["effect"] - 4;
  const size_t effectEnd = p.at["bpp"];
  testsupport::BmpLayout bmp4;
  bmp4.bitCount = 4;
  bmp4.clrUsed = 16;
  bmp4.sizeImage = 8;
  for (int i = 0; i < 16; ++i) bmp4.table.insert(bmp4.table.end(), {BYTE(i * 3), BYTE(i * 5), BYTE(i * 7), 0});
  bmp4.data = {0x12, 0, 0, 0, 0x3F, 0, 0, 0};
  Bytes block4 = testsupport::MakeBmp(bmp4);
  Bytes sized4 = {uint8_t(block4.size()), 0, 0, 0};
  sized4.insert(sized4.end(), block4.begin(), block4.end());

  data.erase(data.begin() + long(effectStart), data.begin() + long(effectEnd));
  data.insert(data.begin() + long(effectStart), sized4.begin(), sized4.end());
  data.erase(data.begin() + long(sourceStart), data.begin() + long(sourceEnd));
  data.insert(data.begin() + long(sourceStart), sized.begin(), sized.end());
  WriteFileBytes(file, data);
  KeepAsSeed("alpha-and-palette-blocks", data);

  CChromelaDoc doc;
  std::string error;
  ASSERT_TRUE(doc.LoadProject(file, error)) << error;
  const PxImage& source = *doc.GetSourceImage();
  EXPECT_EQ(source.GetBpp(), 24u);
  ASSERT_TRUE(source.AlphaIsValid());
  EXPECT_EQ(source.AlphaGetPixel(1, 0), 128);
  EXPECT_EQ(source.GetPixelColor(1, 1).rgbRed, 100);
  const PxImage& effect = doc.GetEffectImage();
  EXPECT_EQ(effect.GetBpp(), 4u);
  EXPECT_EQ(effect.GetPixelIndex(0, 0), 1);
  EXPECT_EQ(effect.GetPixelIndex(1, 1), 15);
  EXPECT_EQ(effect.GetPaletteUsedClrCount(), 4u);

  // A depth above the block's cannot be taken: the file is refused.
  PutU32(data, EffectDepthAt(data), 8);
  WriteFileBytes(file, data);
  EXPECT_FALSE(doc.LoadProject(file, error));
  EXPECT_EQ(doc.GetEffectImage().GetBpp(), 4u);
}

// ------------------------------------------------------------ a real kit

// Paints a pattern that depends on the display list, in place of the
// application's rasteriser.
class PatternRasteriser : public SheetRasteriser {
 public:
  float FontHeight(int emSize) const override { return float(emSize); }
  bool Rasterise(const SheetDisplayList& list, int width, int height, PxImage& target) const override {
    if (!target.Create(DWORD(width), DWORD(height), 24)) return false;
    for (LONG y = 0; y < height; ++y)
      for (LONG x = 0; x < width; ++x)
        target.SetPixelColor(x, y, Bgr(BYTE(x * 7), BYTE(y * 13), BYTE(list.items.size())));
    return true;
  }
};

TEST_F(ProjectFile, KitFromAPhotographSurvivesSaveCloseAndOpen) {
  REQUIRE_TESTDATA(photo, "skimage/coffee.png");
  PxImage full(photo.c_str(), PX_TYPE_PNG);
  ASSERT_TRUE(full.IsValid()) << full.GetLastError();
  auto small = std::make_unique<PxImage>();
  ASSERT_TRUE(full.Resample(72, 48, 1, small.get()));

  PatternRasteriser rasteriser;
  struct Registered {
    SheetRasteriser* previous;
    ~Registered() { SetSheetRasteriser(previous); }
  } registered{SetSheetRasteriser(&rasteriser)};
  auto doc = std::make_unique<CChromelaDoc>();
  doctest::WorkRecorder views;
  doc->AddObserver(&views);
  doctest::Import(*doc, std::move(small));
  doc->m_nColourCount = 12;
  doc->m_nMinRegion = 2;
  doc->m_nOutWidth = 72;
  doc->m_nOutHeight = 48;
  for (int command : {ID_COLOUR_SEPARATE, ID_GENERATE_DRAWING}) {
    views.Clear();
    ASSERT_TRUE(doc->StartOperation(command));
    ASSERT_TRUE(views.WaitFor(DocEvent::Finished));
    ASSERT_EQ(views.Count(DocEvent::Failed), 0);
  }
  PxArea** list = nullptr;
  ASSERT_GT(doc->GetSourceImage()->GetAreaList(list), 1);
  ASSERT_EQ(doc->GetEffectImage().GetBpp(), 8u);

  std::string error;
  ASSERT_TRUE(doc->SaveProject(file, error)) << error;
  KeepAsSeed("photo-kit", ReadFileBytes(file));
  const PxImage source(*doc->GetSourceImage());
  const PxImage effect(doc->GetEffectImage());
  const unsigned used = doc->GetEffectImage().GetPaletteUsedClrCount();
  EXPECT_LT(used, 256u);
  ASSERT_TRUE(doc->GetSheetImage().IsValid());
  const PxImage sheet(doc->GetSheetImage());
  // The regions to compare with outlive the closed document.
  std::unique_ptr<PxImage> original = std::move(doc->m_pSourceImage);
  doc->RemoveObserver(&views);
  doc.reset();

  CChromelaDoc opened;
  ASSERT_TRUE(opened.LoadProject(file, error)) << error;
  EXPECT_TRUE(SamePixels(*opened.GetSourceImage(), source));
  ExpectSameRegions(*opened.GetSourceImage(), *original);
  EXPECT_TRUE(SamePixels(opened.GetEffectImage(), effect));
  EXPECT_EQ(opened.GetEffectImage().GetPaletteUsedClrCount(), used);
  EXPECT_TRUE(SamePixels(opened.GetSheetImage(), sheet));
  EXPECT_EQ(opened.m_nColourCount, 12);
  EXPECT_EQ(opened.m_nOutWidth, 72);
}

}  // namespace
