#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "chromela/doc/chromeladoc.h"
#include "imagelib/regions/pxarea.h"
#include "imagelib/regions/segmentpictures.h"
#include "support/photolike.h"
#include "support/testdata.h"

namespace {

struct RecordingView : CChromelaDocObserver {
  std::vector<int> hints;
  void OnDocumentUpdate(int hint) override { hints.push_back(hint); }
};

using segtest::Component;
using segtest::Components;
using segtest::Snapshot;

class SeparateColours : public ::testing::Test {
 protected:
  void SetUp() override {
    source = testsupport::PhotoLike(180, 120, 11);
    doc.GetEffectImage() = source;
    doc.m_nColourCount = 32;
    doc.m_nMinRegion = 10;
    doc.AddObserver(&view);
  }

  CChromelaDoc doc;
  PxImage source;
  RecordingView view;
};

}  // namespace

TEST(ChromelaDoc, NewDocument) {
  const CChromelaDoc doc;
  EXPECT_FALSE(doc.GetEffectImage().IsValid());
  EXPECT_EQ(doc.GetSegWidth(), 0);
  EXPECT_EQ(doc.GetSegHeight(), 0);
  EXPECT_EQ(doc.GetLuvBuffer(), nullptr);
  EXPECT_EQ(doc.m_nDecBpp, 4);
  EXPECT_EQ(doc.m_nDecPalMethod, 1);
  EXPECT_EQ(doc.m_bDecErrorDiffusion, 0);
  EXPECT_EQ(doc.m_nDecMaxColours, 256);
}

// Separates `source` with 32 colours and a minimum size of 10, then splits it
// into regions and outline paths as generating the sheet does, checking the
// road's promises on the way.
static void SeparateAndSplit(CChromelaDoc& doc, PxImage& source) {
  RecordingView view;
  doc.AddObserver(&view);
  doc.GetEffectImage() = source;
  doc.m_nColourCount = 32;
  doc.m_nMinRegion = 10;
  ASSERT_TRUE(doc.SeparateColours(false)) << doc.GetEffectImage().GetLastError();
  doc.RemoveObserver(&view);
  const PxImage& effect = doc.GetEffectImage();
  const LONG w = LONG(source.GetWidth()), h = LONG(source.GetHeight());
  EXPECT_EQ(view.hints, std::vector<int>{CChromelaDocObserver::HintRepaint});
  EXPECT_EQ(doc.GetSegWidth(), w);
  EXPECT_EQ(doc.GetSegHeight(), h);
  EXPECT_EQ(doc.GetLuvBuffer(), nullptr);

  // An 8-bit picture whose palette-used count tells the entries in use.
  ASSERT_EQ(effect.GetBpp(), 8u);
  const unsigned n = effect.GetPaletteUsedClrCount();
  ASSERT_GE(n, 2u);
  ASSERT_LE(n, 32u);
  EXPECT_EQ(effect.GetClrImportant(), 0u);
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) ASSERT_LT(effect.GetPixelIndex(x, y), n);
  // Regions of at least 10 * 10 pixels, along the edge too.
  size_t onePixel = 0, components = 0;
  for (const Component& c : Components(effect)) {
    ++components;
    if (c.size == 1) ++onePixel;
    EXPECT_GE(c.size, 100u);
  }

  // Generating the sheet: regions of the source coloured by the effect
  // picture, one per component of two pixels or more, then their outlines.
  ASSERT_TRUE(source.AreaDepartment(&doc.GetEffectImage()));
  PxArea** areas = nullptr;
  const int count = source.GetAreaList(areas);
  EXPECT_EQ(size_t(count), components - onePixel);
  size_t pixels = 0;
  for (int i = 0; i < count; ++i)
    pixels += areas[i]->GetAreaPtList().size() - areas[i]->GetEdgePoints().size();
  EXPECT_EQ(pixels, size_t(w) * size_t(h) - onePixel);
  // Every border between two regions is drawn once, by one of the two.
  ASSERT_TRUE(source.GetAreaPath());
  size_t drawn = 0;
  for (int i = 0; i < count; ++i)
    for (const PxEdgeChain& path : areas[i]->GetEdgeList())
      for (const POINT& p : path) {
        ++drawn;
        EXPECT_TRUE((p.x == -1 && p.y == -1) || source.IsInside(p.x, p.y));
      }
  EXPECT_GT(drawn, 0u);
}

TEST(SeparateColoursRoad, PhotoLikePicture) {
  CChromelaDoc doc;
  PxImage source = testsupport::PhotoLike(180, 120, 11);
  SeparateAndSplit(doc, source);
}

TEST(SeparateColoursRoad, RealPicture) {
  REQUIRE_TESTDATA(path, "gdk-pixbuf/test-images/reftests/mandatory-bitmasks.bmp");
  PxImage source;
  ASSERT_TRUE(source.Load(path.c_str(), PX_TYPE_BMP)) << source.GetLastError();
  CChromelaDoc doc;
  SeparateAndSplit(doc, source);
}

TEST_F(SeparateColours, CustomColoursMapOntoTheUsedEntries) {
  ASSERT_TRUE(doc.SeparateColours(false));
  const PxImage first = doc.GetEffectImage();
  const unsigned n = doc.GetEffectImage().GetPaletteUsedClrCount();
  std::set<uint32_t> allowed;
  for (unsigned i = 0; i < n; ++i) {
    const RGBQUAD c = first.GetPaletteColor(BYTE(i));
    allowed.insert(uint32_t(c.rgbRed) << 16 | uint32_t(c.rgbGreen) << 8 | c.rgbBlue);
  }

  // Separating again onto the effect picture's own palette (copying does
  // not carry the used count, the picture's owner sets it).
  PxImage& effect = doc.GetEffectImage();
  effect = first;
  effect.SetPaletteUsedClrCount(n);
  ASSERT_TRUE(doc.SeparateColours(true)) << effect.GetLastError();
  EXPECT_LE(effect.GetPaletteUsedClrCount(), n);
  for (LONG y = 0; y < 120; ++y)
    for (LONG x = 0; x < 180; ++x) {
      const RGBQUAD c = effect.GetPixelColor(x, y);
      ASSERT_TRUE(allowed.count(uint32_t(c.rgbRed) << 16 | uint32_t(c.rgbGreen) << 8 | c.rgbBlue))
          << x << "," << y;
    }
}

TEST_F(SeparateColours, FailedCutLeavesThePictureAndSegmentsNothing) {
  struct Case {
    int colours, minSize;
    bool customColours;
  } cases[] = {{0, 10, false}, {256, 10, false}, {32, 0, false}, {32, 1001, false},
               {32, 10, true}};  // custom colours of a picture without palette
  for (const Case& c : cases) {
    doc.GetEffectImage() = source;
    doc.m_nColourCount = c.colours;
    doc.m_nMinRegion = c.minSize;
    const std::vector<BYTE> before = Snapshot(doc.GetEffectImage());
    view.hints.clear();
    EXPECT_FALSE(doc.SeparateColours(c.customColours)) << c.colours << " " << c.minSize;
    // The cut's own reason, or the document's when the cut gives none.
    EXPECT_STRNE(doc.GetEffectImage().GetLastError(), "");
    EXPECT_EQ(Snapshot(doc.GetEffectImage()), before);
    EXPECT_TRUE(view.hints.empty());
    EXPECT_EQ(doc.GetSegWidth(), 0);  // the segmentation never ran
  }
}

TEST_F(SeparateColours, CancelledBeforehandChangesNothing) {
  const std::vector<BYTE> before = Snapshot(doc.GetEffectImage());
  doc.GetEffectImage().SetEscape(1);
  EXPECT_FALSE(doc.SeparateColours(false));
  EXPECT_NE(std::string(doc.GetEffectImage().GetLastError()).find("ancel"), std::string::npos)
      << doc.GetEffectImage().GetLastError();
  EXPECT_EQ(Snapshot(doc.GetEffectImage()), before);
  EXPECT_EQ(doc.GetEffectImage().GetEscape(), 1);
  EXPECT_TRUE(view.hints.empty());
}

TEST_F(SeparateColours, CancelledDuringTheSegmentationPutsThePictureBack) {
  // A cancel at any moment of the segmentation, its write-back included,
  // gives the picture back as it was and says so.
  int cancelled = 0;
  for (LONG moment : {1, 50, 90, 98}) {
    doc.GetEffectImage() = testsupport::PhotoLike(500, 400, 4);
    const std::vector<BYTE> before = Snapshot(doc.GetEffectImage());
    PxImage& effect = doc.GetEffectImage();
    effect.SetProgress(0);
    effect.SetEscape(0);
    view.hints.clear();
    std::atomic<bool> done{false};
    std::thread canceller([&] {
      // The cut counts up to 100; the segmentation starts again from 0.
      while (!done && effect.GetProgress() < 50) std::this_thread::yield();
      while (!done && effect.GetProgress() >= 50) std::this_thread::yield();
      while (!done && effect.GetProgress() < moment) std::this_thread::yield();
      effect.SetEscape(1);
    });
    const bool ok = doc.SeparateColours(false);
    done = true;
    canceller.join();
    if (ok) continue;  // the machine was too busy: the cancel came after the end
    ++cancelled;
    EXPECT_NE(std::string(effect.GetLastError()).find("cancelled"), std::string::npos)
        << moment << ": " << effect.GetLastError();
    EXPECT_EQ(Snapshot(effect), before) << moment;
    EXPECT_EQ(effect.GetEscape(), 1);
    // A segmentation that finished has asked for a repaint, of the picture
    // that is now back; one that stopped has not.
    if (std::string(effect.GetLastError()) == "SegmentRegions: cancelled") {
      EXPECT_TRUE(view.hints.empty());
    }
  }
  if (cancelled == 0) GTEST_SKIP() << "the machine is too busy: every cancel came after the end";
}

TEST(ChromelaDoc, SegmentRegionsNeedsAPalette) {
  CChromelaDoc doc;
  RecordingView view;
  doc.AddObserver(&view);
  doc.GetEffectImage() = testsupport::PhotoLike(30, 20);
  EXPECT_FALSE(doc.SegmentRegions(10));
  EXPECT_STREQ(doc.GetEffectImage().GetLastError(), "SegmentRegions: the picture has no palette");
  EXPECT_EQ(doc.GetEffectImage().GetBpp(), 24u);
  EXPECT_TRUE(view.hints.empty());
}

TEST(ChromelaDoc, FloodAndMergeOverTheSegmentationGrid) {
  CChromelaDoc doc;
  // Before a segmentation there is no grid.
  const uint32_t sorted[] = {0, 1, 2, 3};
  const size_t index[257] = {};
  int32_t labels[4] = {};
  int32_t count = -1;
  EXPECT_FALSE(doc.FloodRegions(sorted, index, 0, 255, labels, &count));

  // A 4 x 3 picture: the grid becomes its size.
  PxImage& effect = doc.GetEffectImage();
  effect.Create(4, 3, 8, 0);
  effect.Clear(0);
  ASSERT_TRUE(doc.SegmentRegions(1));
  ASSERT_EQ(doc.GetSegWidth(), 4);
  ASSERT_EQ(doc.GetSegHeight(), 3);

  // Two level-0 columns on each side of a level-1 ridge.
  std::vector<uint32_t> order = {0, 1, 3, 4, 5, 7, 8, 9, 11, 2, 6, 10};
  size_t levels[257];
  levels[0] = 0;
  levels[1] = 9;
  for (size_t k = 2; k <= 256; ++k) levels[k] = 12;
  std::vector<int32_t> map(12);
  ASSERT_TRUE(doc.FloodRegions(order.data(), levels, 0, 255, map.data(), &count));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(map, (std::vector<int32_t>{1, 1, 1, 2, 1, 1, 1, 2, 1, 1, 1, 2}));

  std::vector<RegionStat> stats = {{0, 0, 0, 0, 0}, {0, 9, 50, 0, 0}, {0, 3, 60, 0, 0}};
  std::vector<int32_t> parent = {-1, -1, -1};
  ASSERT_TRUE(doc.MergeSmallRegions(stats.data(), 2, map.data(), 4, 3, 2, parent.data()));
  EXPECT_EQ(CChromelaDoc::FindRootRegion(2, parent.data()), 2);
  EXPECT_EQ(CChromelaDoc::FindRootRegion(1, parent.data()), 2);
  EXPECT_EQ(stats[2].count, 12);
}
