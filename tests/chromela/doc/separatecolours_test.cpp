#include <gtest/gtest.h>

#include <atomic>
#include <queue>
#include <set>
#include <thread>
#include <vector>

#include "chromela/doc/chromeladoc.h"
#include "imagelib/regions/pxarea.h"
#include "support/photolike.h"

namespace {

struct RecordingView : CChromelaDocObserver {
  std::vector<int> hints;
  void OnDocumentUpdate(int hint) override { hints.push_back(hint); }
};

std::vector<BYTE> Snapshot(const PxImage& p) {
  std::vector<BYTE> bytes(p.GetDIB(), p.GetDIB() + p.GetSize());
  const unsigned used = p.GetPaletteUsedClrCount();
  bytes.insert(bytes.end(), reinterpret_cast<const BYTE*>(&used),
               reinterpret_cast<const BYTE*>(&used) + sizeof used);
  return bytes;
}

// Sizes of the 4-connected one-index components of a palette picture, and
// whether each comes within two pixels of the picture's edge.
struct Component {
  size_t size;
  bool nearFrame;
};
std::vector<Component> Components(const PxImage& p) {
  const LONG w = LONG(p.GetWidth()), h = LONG(p.GetHeight());
  std::vector<bool> seen(size_t(w) * size_t(h), false);
  std::vector<Component> out;
  for (LONG sy = 0; sy < h; ++sy)
    for (LONG sx = 0; sx < w; ++sx) {
      if (seen[size_t(sy) * w + sx]) continue;
      const BYTE index = p.GetPixelIndex(sx, sy);
      Component c{0, false};
      std::queue<POINT> q;
      q.push({sx, sy});
      seen[size_t(sy) * w + sx] = true;
      while (!q.empty()) {
        const POINT at = q.front();
        q.pop();
        ++c.size;
        c.nearFrame = c.nearFrame || at.x < 2 || at.y < 2 || at.x >= w - 2 || at.y >= h - 2;
        for (const POINT d : {POINT{-1, 0}, POINT{1, 0}, POINT{0, -1}, POINT{0, 1}}) {
          const LONG x = at.x + d.x, y = at.y + d.y;
          if (x < 0 || y < 0 || x >= w || y >= h || seen[size_t(y) * w + x]) continue;
          if (p.GetPixelIndex(x, y) != index) continue;
          seen[size_t(y) * w + x] = true;
          q.push({x, y});
        }
      }
      out.push_back(c);
    }
  return out;
}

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

TEST_F(SeparateColours, PhotoToRegionsAndPaths) {
  ASSERT_TRUE(doc.SeparateColours(false)) << doc.GetEffectImage().GetLastError();
  const PxImage& effect = doc.GetEffectImage();
  EXPECT_EQ(view.hints, std::vector<int>{CChromelaDocObserver::HintRepaint});
  EXPECT_EQ(doc.GetSegWidth(), 180);
  EXPECT_EQ(doc.GetSegHeight(), 120);
  EXPECT_EQ(doc.GetLuvBuffer(), nullptr);

  ASSERT_EQ(effect.GetBpp(), 8u);
  const unsigned n = effect.GetPaletteUsedClrCount();
  ASSERT_GE(n, 2u);
  ASSERT_LE(n, 32u);
  EXPECT_EQ(effect.GetClrImportant(), 0u);
  size_t onePixel = 0, components = 0;
  for (const Component& c : Components(effect)) {
    ++components;
    if (c.size == 1) ++onePixel;
    if (!c.nearFrame) {
      EXPECT_GE(c.size, 100u);
    }
  }
  for (LONG y = 0; y < 120; ++y)
    for (LONG x = 0; x < 180; ++x) ASSERT_LT(effect.GetPixelIndex(x, y), n);

  // Generating the sheet: regions of the source coloured by the effect
  // picture, one per component of two pixels or more, then their outlines.
  ASSERT_TRUE(source.AreaDepartment(&doc.GetEffectImage()));
  PxArea** areas = nullptr;
  const int count = source.GetAreaList(areas);
  EXPECT_EQ(size_t(count), components - onePixel);
  size_t pixels = 0;
  for (int i = 0; i < count; ++i)
    pixels += areas[i]->GetAreaPtList().size() - areas[i]->GetEdgePoints().size();
  EXPECT_EQ(pixels, size_t(180 * 120) - onePixel);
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
    EXPECT_STREQ(doc.GetEffectImage().GetLastError(), "SeparateColours: the colour cut failed");
    EXPECT_EQ(Snapshot(doc.GetEffectImage()), before);
    EXPECT_TRUE(view.hints.empty());
    EXPECT_EQ(doc.GetSegWidth(), 0);  // the segmentation never ran
  }
}

TEST_F(SeparateColours, CancelledBeforehandChangesNothing) {
  const std::vector<BYTE> before = Snapshot(doc.GetEffectImage());
  doc.GetEffectImage().SetEscape(1);
  EXPECT_FALSE(doc.SeparateColours(false));
  EXPECT_STREQ(doc.GetEffectImage().GetLastError(), "SeparateColours: cancelled");
  EXPECT_EQ(Snapshot(doc.GetEffectImage()), before);
  EXPECT_EQ(doc.GetEffectImage().GetEscape(), 1);
  EXPECT_TRUE(view.hints.empty());
}

TEST_F(SeparateColours, CancelledDuringTheSegmentationPutsThePictureBack) {
  doc.GetEffectImage() = testsupport::PhotoLike(500, 400, 4);
  const std::vector<BYTE> before = Snapshot(doc.GetEffectImage());
  PxImage& effect = doc.GetEffectImage();
  effect.SetProgress(0);
  std::atomic<bool> done{false};
  std::thread canceller([&] {
    // The cut counts up to 100; the segmentation starts again from 0.
    while (!done && effect.GetProgress() < 50) std::this_thread::yield();
    while (!done && effect.GetProgress() >= 50) std::this_thread::yield();
    effect.SetEscape(1);
  });
  const bool ok = doc.SeparateColours(false);
  done = true;
  canceller.join();
  EXPECT_FALSE(ok);
  EXPECT_STREQ(effect.GetLastError(), "SegmentRegions: cancelled");
  EXPECT_EQ(Snapshot(effect), before);
  EXPECT_EQ(effect.GetEscape(), 1);
  EXPECT_TRUE(view.hints.empty());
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
