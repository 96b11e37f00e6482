// The outline sheet's display list: thinning, segments, number sizes and
// places, hand labels.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "chromela/doc/chromeladoc.h"
#include "chromela/doc/settings.h"
#include "chromela/doc/workrecorder.h"
#include "imagelib/regions/pxarea.h"

namespace {

// Line height 2 x size + 0.75, which truncates to 2 x size.
class FakeMetrics : public SheetFontMetrics {
 public:
  float FontHeight(int emSize) const override { return 2.0f * float(emSize) + 0.75f; }
};

// Keeps the process-wide settings of every test.
class SettingsGuard {
 public:
  ~SettingsGuard() {
    LabelSizeMin = m_Min;
    LabelSizeMax = m_Max;
    LabelColour = m_Label;
    OutlineColour = m_Outline;
  }

 private:
  int m_Min = LabelSizeMin;
  int m_Max = LabelSizeMax;
  COLORREF m_Label = LabelColour;
  COLORREF m_Outline = OutlineColour;
};

struct RegionSpec {
  RGBQUAD colour;
  POINT centre;
  int32_t radius;
  std::vector<std::vector<POINT>> chains;
};

// A document whose source picture (w x h) holds the given regions and whose
// effect picture has a four-entry palette.
class SheetDoc : public ::testing::Test {
 protected:
  void Make(DWORD w, DWORD h, const std::vector<RegionSpec>& regions) {
    doctest::Import(doc, doctest::GreyPicture(w, h, 200));
    PxImage& effect = doc.GetEffectImage();
    effect.Create(w, h, 8, 0);
    const RGBQUAD palette[4] = {{10, 20, 30, 0}, {200, 0, 0, 0}, {0, 200, 0, 0}, {0, 0, 200, 0}};
    effect.SetPalette(palette, 4);
    auto** list = new PxArea*[regions.size()];
    for (size_t i = 0; i < regions.size(); ++i) {
      list[i] = new PxArea;
      list[i]->m_Color = regions[i].colour;
      list[i]->SetCenter(regions[i].centre, regions[i].radius);
      list[i]->GetEdgeList() = regions[i].chains;
    }
    doc.GetSourceImage()->SetAreaList(list, int(regions.size()));
  }

  std::vector<SheetCurve> Curves() const {
    std::vector<SheetCurve> out;
    for (const SheetItem& item : list.items)
      if (auto* c = std::get_if<SheetCurve>(&item)) out.push_back(*c);
    return out;
  }
  std::vector<SheetText> Texts() const {
    std::vector<SheetText> out;
    for (const SheetItem& item : list.items)
      if (auto* t = std::get_if<SheetText>(&item)) out.push_back(*t);
    return out;
  }

  SettingsGuard settings;
  CChromelaDoc doc;
  FakeMetrics metrics;
  SheetDisplayList list;
};

std::vector<std::pair<LONG, LONG>> Pairs(const std::vector<POINT>& points) {
  std::vector<std::pair<LONG, LONG>> out;
  for (POINT p : points) out.emplace_back(p.x, p.y);
  return out;
}

using Pts = std::vector<std::pair<LONG, LONG>>;
constexpr POINT kUp{-1, -1};
constexpr RGBQUAD kFirstEntry{10, 20, 30, 0};

}  // namespace

TEST(SheetThinning, KeepPercentIsPutInRangeWhereItIsSet) {
  CChromelaDoc doc;
  for (auto [given, stored] : {std::pair{0, 30}, {150, 100}, {40, 40}, {1, 1}, {100, 100}}) {
    doc.SetKeepPercent(given);
    EXPECT_EQ(doc.m_nKeepPercent, stored) << given;
  }
}

TEST(SheetThinning, ThinKeepsMultiplesOfTheStepAndTheLastPoint) {
  std::vector<POINT> segment, kept;
  for (LONG i = 0; i < 100; ++i) segment.push_back({i, 0});
  CChromelaDoc::ThinSegment(segment, 4, kept);
  ASSERT_EQ(kept.size(), 26u);
  EXPECT_EQ(kept[24].x, 96);
  EXPECT_EQ(kept[25].x, 99);

  CChromelaDoc::ThinSegment(std::span(segment).first(3), 2, kept);
  EXPECT_EQ(Pairs(kept), (Pts{{0, 0}, {2, 0}})) << "the last point is not doubled";
  CChromelaDoc::ThinSegment(std::span(segment).first(2), 2, kept);
  EXPECT_EQ(Pairs(kept), (Pts{{0, 0}, {1, 0}}));
  CChromelaDoc::ThinSegment({}, 2, kept);
  EXPECT_TRUE(kept.empty());
}

TEST_F(SheetDoc, ChainsSplitAtPenUpMarkersAndFlipAsHMinusY) {
  OutlineColour = 0x00123456;
  doc.m_nKeepPercent = 25;
  Make(20, 10, {{kFirstEntry, {5, 5}, 4,
                 {
                     {kUp, {1, 1}, {2, 2}},                            // leading marker
                     {{1, 1}, {2, 1}, kUp, kUp, {3, 3}, {4, 4}},       // two markers in a row
                     {kUp, {5, 5}, kUp},                               // one point between markers
                     {{7, 0}, kUp, {2, 2}, {3, 3}, {4, 4}},            // trailing segment of 3
                     {{-1, 2}, {6, 10}},                               // one negative coordinate is a point
                     {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0},
                      {9, 0}, {10, 0}, {11, 0}},                       // 12 points: step 4
                 }}});
  ASSERT_TRUE(doc.DrawSheet(list, true, 1.0f, 1.0f, metrics));
  const std::vector<SheetCurve> curves = Curves();
  ASSERT_EQ(curves.size(), 6u);
  EXPECT_EQ(Pairs(curves[0].points), (Pts{{1, 9}, {2, 8}}));
  EXPECT_EQ(Pairs(curves[1].points), (Pts{{1, 9}, {2, 9}}));
  EXPECT_EQ(Pairs(curves[2].points), (Pts{{3, 7}, {4, 6}}));
  EXPECT_EQ(Pairs(curves[3].points), (Pts{{2, 8}, {4, 6}})) << "3 points at step 2 keep 0 and 2";
  EXPECT_EQ(Pairs(curves[4].points), (Pts{{-1, 8}, {6, 0}}));
  EXPECT_EQ(Pairs(curves[5].points), (Pts{{0, 10}, {4, 10}, {8, 10}, {11, 10}}));
  for (const SheetCurve& c : curves) {
    EXPECT_EQ(c.colour, 0x00123456u);
    EXPECT_FLOAT_EQ(c.penWidth, 1.0f);
  }
  EXPECT_TRUE(Texts().empty()) << "omitNumbers";
  // The chains are only read.
  PxArea** areas = nullptr;
  ASSERT_EQ(doc.GetSourceImage()->GetAreaList(areas), 1);
  EXPECT_EQ(areas[0]->GetEdgeList()[1].size(), 6u);
}

TEST_F(SheetDoc, ScaleSetsTheGroundAndAOneDevicePixelPen) {
  Make(20, 10, {{kFirstEntry, {5, 5}, 4, {{{1, 1}, {2, 2}}}}});
  ASSERT_TRUE(doc.DrawSheet(list, false, 1.5f, 0.55f, metrics));
  EXPECT_EQ(list.groundWidth, 30);
  EXPECT_EQ(list.groundHeight, 5) << "5.5 truncated";
  EXPECT_FLOAT_EQ(list.scaleX, 1.5f);
  EXPECT_FLOAT_EQ(list.scaleY, 0.55f);
  ASSERT_EQ(Curves().size(), 1u);
  EXPECT_FLOAT_EQ(Curves()[0].penWidth, 1.0f / 1.5f);
  // Numbers stay in sheet units: the scale enlarges them with the sheet.
  ASSERT_EQ(Texts().size(), 1u);
  EXPECT_EQ(Texts()[0].emSize, 5);
}

TEST_F(SheetDoc, NumberSizeComesFromHalfTheRadius) {
  struct Case {
    int32_t radius;
    int min, max, size;
  } cases[] = {
      {0, 5, 20, 5},   {9, 5, 20, 5},    {10, 5, 20, 5},  {19, 5, 20, 9}, {40, 5, 20, 20},
      {42, 5, 20, 20}, {500, 5, 20, 20},
      // Smallest above largest: r / 2 above the largest gives it, else the smallest.
      {20, 12, 8, 8},  {10, 12, 8, 12},  {16, 12, 8, 12},
  };
  for (const Case& c : cases) {
    LabelSizeMin = c.min;
    LabelSizeMax = c.max;
    Make(100, 100, {{kFirstEntry, {50, 50}, c.radius, {}}});
    ASSERT_TRUE(doc.DrawSheet(list, false, 1.0f, 1.0f, metrics));
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0].emSize, c.size) << "r=" << c.radius << " min=" << c.min << " max=" << c.max;
  }
}

TEST_F(SheetDoc, NumberOriginCentresOnTheLabelWithTheFontHeight) {
  LabelColour = 0x00ABCDEF;
  // Radius 24: size 12, font height 24 with the fake metrics.
  Make(40, 30, {{kFirstEntry, {10, 3}, 24, {}}, {{0, 200, 0, 0}, {20, 20}, 0, {}}});
  ASSERT_TRUE(doc.DrawSheet(list, false, 2.0f, 2.0f, metrics));
  const std::vector<SheetText> texts = Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, "1") << "exact match of entry 0";
  EXPECT_EQ(texts[0].emSize, 12);
  EXPECT_FLOAT_EQ(texts[0].x, 10.0f - 24 * 0.7f / 2);
  EXPECT_FLOAT_EQ(texts[0].y, (30.0f - 3.0f) - 12.0f);
  EXPECT_EQ(texts[0].colour, 0x00ABCDEFu);
  EXPECT_EQ(texts[1].text, "3");
  EXPECT_EQ(texts[1].emSize, 5);
  EXPECT_FLOAT_EQ(texts[1].x, 20.0f - 10 * 0.7f / 2);
  EXPECT_FLOAT_EQ(texts[1].y, 10.0f - 5.0f);
}

TEST_F(SheetDoc, ItemsFollowRegionOrderThenHandLabels) {
  Make(40, 30, {{kFirstEntry, {10, 10}, 10, {{{1, 1}, {2, 2}}}},
                {{0, 0, 200, 0}, {20, 20}, 10, {{{3, 3}, {4, 4}}}}});
  doc.m_AppendIndexes = {{7, 4, 2, 9}, {1, 2, 99, 0}};
  ASSERT_TRUE(doc.DrawSheet(list, false, 1.0f, 1.0f, metrics));
  ASSERT_EQ(list.items.size(), 6u);
  EXPECT_TRUE(std::holds_alternative<SheetCurve>(list.items[0]));
  EXPECT_EQ(std::get<SheetText>(list.items[1]).text, "1");
  EXPECT_TRUE(std::holds_alternative<SheetCurve>(list.items[2]));
  EXPECT_EQ(std::get<SheetText>(list.items[3]).text, "4");
  // Hand labels: top-left at (x, h - y) with no centring, sizes clamped.
  const SheetText& a = std::get<SheetText>(list.items[4]);
  EXPECT_EQ(a.text, "10");
  EXPECT_FLOAT_EQ(a.x, 7.0f);
  EXPECT_FLOAT_EQ(a.y, 26.0f);
  EXPECT_EQ(a.emSize, 5);
  const SheetText& b = std::get<SheetText>(list.items[5]);
  EXPECT_EQ(b.text, "1");
  EXPECT_FLOAT_EQ(b.y, 28.0f);
  EXPECT_EQ(b.emSize, 20);

  ASSERT_TRUE(doc.DrawSheet(list, true, 1.0f, 1.0f, metrics));
  EXPECT_EQ(list.items.size(), 2u) << "without numbers: neither numbers nor hand labels";
}

TEST_F(SheetDoc, NothingWithoutSourceOrScale) {
  CChromelaDoc empty;
  list.groundWidth = 3;
  EXPECT_FALSE(empty.DrawSheet(list, false, 1.0f, 1.0f, metrics));
  EXPECT_EQ(list.groundWidth, 0);
  EXPECT_TRUE(list.items.empty());

  Make(10, 10, {});
  EXPECT_FALSE(doc.DrawSheet(list, false, 0.0f, 1.0f, metrics));
  ASSERT_TRUE(doc.DrawSheet(list, false, 1.0f, 1.0f, metrics));
  EXPECT_EQ(list.groundWidth, 10);
  EXPECT_TRUE(list.items.empty()) << "no regions: only the ground";
}

namespace {

// FNV-1a, 64 bits, over every item of the list in order.
uint64_t ListSum(const SheetDisplayList& list) {
  uint64_t hash = 0xcbf29ce484222325ull;
  auto bytes = [&hash](const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * 0x100000001b3ull;
  };
  auto add = [&bytes](auto v) { bytes(&v, sizeof v); };
  add(list.groundWidth), add(list.groundHeight), add(list.scaleX), add(list.scaleY);
  add(list.items.size());
  for (const SheetItem& item : list.items) {
    if (const auto* c = std::get_if<SheetCurve>(&item)) {
      add(1), add(c->colour), add(c->penWidth), add(c->points.size());
      for (const POINT& p : c->points) add(p.x), add(p.y);
    } else {
      const SheetText& t = std::get<SheetText>(item);
      add(2), add(t.x), add(t.y), add(t.emSize), add(t.colour), add(t.text.size());
      bytes(t.text.data(), t.text.size());
    }
  }
  return hash;
}

}  // namespace

// Thousands of regions of a split picture with its outline paths, the
// numbers looked up in a palette of 40 entries: the list, built on every
// core, is the one the one-thread build made (recorded from it).
TEST(SheetListSum, SameAsTheOneThreadBuild) {
  SettingsGuard settings;
  const DWORD w = 420, h = 330;
  PxImage picture(w, h, 8, 0);
  for (int c = 0; c < 256; ++c)
    picture.SetPaletteColor(BYTE(c), RGBQUAD{BYTE(c * 37 + 11), BYTE(c * 91 + 3), BYTE(c), 0});
  uint32_t state = 7;
  auto next = [&state](uint32_t n) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % n;
  };
  std::vector<BYTE> cells(size_t(w / 4 + 1) * (h / 3 + 1));
  for (BYTE& c : cells) c = BYTE(next(40));
  for (DWORD y = 0; y < h; ++y)
    for (DWORD x = 0; x < w; ++x)
      picture.SetPixelIndex(LONG(x), LONG(y),
                            next(5) == 0 ? BYTE(next(40)) : cells[(y / 3) * (w / 4 + 1) + x / 4]);
  CChromelaDoc doc;
  doctest::Import(doc, std::make_unique<PxImage>(picture));
  PxImage& source = *doc.GetSourceImage();
  ASSERT_TRUE(source.AreaDepartment(&doc.GetEffectImage())) << source.GetLastError();
  ASSERT_TRUE(source.GetAreaPath()) << source.GetLastError();
  PxArea** areas = nullptr;
  ASSERT_GT(source.GetAreaList(areas), 4000);

  FakeMetrics metrics;
  struct Case {
    float sx, sy;
    bool omitNumbers;
    int keep;
    uint64_t sum;
  };
  for (const Case& c : {Case{1.0f, 1.0f, false, 30, 6761456115671334742uLL},
                        Case{0.7f, 1.9f, false, 55, 8494241435526986133uLL},
                        Case{2.5f, 2.5f, true, 100, 10611852206054236863uLL}}) {
    SCOPED_TRACE(testing::Message() << c.sx << " x " << c.sy);
    doc.SetKeepPercent(c.keep);
    SheetDisplayList list;
    ASSERT_TRUE(doc.DrawSheet(list, c.omitNumbers, c.sx, c.sy, metrics));
    EXPECT_EQ(ListSum(list), c.sum);
  }
}
