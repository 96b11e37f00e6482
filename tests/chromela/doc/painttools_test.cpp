// The document's side of the painting and labelling tools: brush strokes,
// polygon fills and hand labels.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "chromela/doc/chromeladoc.h"
#include "chromela/doc/commandids.h"
#include "chromela/doc/workrecorder.h"
#include "support/photolike.h"

using doctest::DocEvent;
using doctest::GreyPicture;
using doctest::Import;

namespace {

constexpr COLORREF kRed = 0x000000FF;

bool IsRed(const PxImage& p, LONG x, LONG y) {
  const RGBQUAD c = p.GetPixelColor(x, y, false);
  return c.rgbRed == 255 && c.rgbGreen == 0 && c.rgbBlue == 0;
}

int CountRed(const PxImage& p) {
  int n = 0;
  for (LONG y = 0; y < LONG(p.GetHeight()); ++y)
    for (LONG x = 0; x < LONG(p.GetWidth()); ++x) n += IsRed(p, x, y);
  return n;
}

class PaintTools : public ::testing::Test {
 protected:
  void SetUp() override {
    Import(doc, GreyPicture(20, 10, 255));
    doc.AddObserver(&views);
  }
  void TearDown() override {
    doc.ResetDocument();
    doc.RemoveObserver(&views);
  }

  PxImage& Effect() { return doc.GetEffectImage(); }

  CChromelaDoc doc;
  doctest::WorkRecorder views;
};

TEST_F(PaintTools, AStrokeOfNPointsDrawsTheNMinusOneSegmentsUnderThePoints) {
  // Rows from the top: along the top row, then down the right side.
  doc.m_ToolPoints = {{2, 0}, {10, 0}, {10, 5}};
  doc.m_nBrushWidth = 1;
  doc.m_crToolColour = kRed;
  ASSERT_TRUE(doc.ApplyBrushStroke(&Effect()));

  // The top row is picture row 9.
  for (LONG x = 2; x <= 10; ++x) EXPECT_TRUE(IsRed(Effect(), x, 9)) << x;
  for (LONG y = 4; y <= 9; ++y) EXPECT_TRUE(IsRed(Effect(), 10, y)) << y;
  EXPECT_EQ(CountRed(Effect()), 9 + 5) << "no segment back from the last point to the first";
  EXPECT_TRUE(doc.m_ToolPoints.empty());
}

TEST_F(PaintTools, AWideStrokeCoversTheWidthAroundItsLine) {
  doc.m_ToolPoints = {{3, 5}, {15, 5}};
  doc.m_nBrushWidth = 3;
  doc.m_crToolColour = kRed;
  ASSERT_TRUE(doc.ApplyBrushStroke(&Effect()));
  // Row 5 from the top is picture row 4; width 3 adds a row on each side.
  for (LONG y : {3, 4, 5}) EXPECT_TRUE(IsRed(Effect(), 9, y)) << y;
  EXPECT_FALSE(IsRed(Effect(), 9, 2));
  EXPECT_FALSE(IsRed(Effect(), 9, 6));
}

TEST_F(PaintTools, OnePointDrawsNothingAndNoPointsIsRefused) {
  const PxImage before(Effect());
  doc.m_nBrushWidth = 5;
  doc.m_crToolColour = kRed;
  doc.m_ToolPoints = {{4, 4}};
  EXPECT_TRUE(doc.ApplyBrushStroke(&Effect()));
  EXPECT_TRUE(doc.m_ToolPoints.empty());
  EXPECT_FALSE(doc.ApplyBrushStroke(&Effect()));
  EXPECT_TRUE(doctest::SamePixels(Effect(), before));

  PxImage empty;
  doc.m_ToolPoints = {{1, 1}, {4, 4}};
  EXPECT_FALSE(doc.ApplyBrushStroke(&empty));
  EXPECT_FALSE(doc.ApplyBrushStroke(nullptr));
  EXPECT_EQ(doc.m_ToolPoints.size(), 2u) << "kept for a picture to draw on";
}

TEST_F(PaintTools, APolygonFillsItsInsideAndRepaintsTheMainView) {
  // A triangle with its corners on the top row and at the bottom left, rows from the top.
  doc.m_ToolPoints = {{0, 0}, {19, 0}, {0, 9}};
  ASSERT_TRUE(doc.FillPolygon(&Effect(), kRed));
  EXPECT_TRUE(IsRed(Effect(), 2, 8)) << "near the top-left corner";
  EXPECT_TRUE(IsRed(Effect(), 1, 1)) << "near the bottom-left corner";
  EXPECT_FALSE(IsRed(Effect(), 18, 1)) << "beyond the long side";
  EXPECT_TRUE(doc.m_ToolPoints.empty());
  ASSERT_EQ(views.Count(DocEvent::Update), 1);
  EXPECT_EQ(views.Events().back().value, CChromelaDocObserver::HintRepaint);

  PxImage empty;
  EXPECT_FALSE(doc.FillPolygon(&empty, kRed));
}

// Hand labels: the effect picture is an 8-bit grey picture whose left half
// has palette index 40 and right half 200.
class HandLabels : public ::testing::Test {
 protected:
  void SetUp() override {
    PxImage& effect = doc.GetEffectImage();
    effect = PxImage(10, 8, 8, 0);
    effect.SetGrayPalette();
    for (LONG y = 0; y < 8; ++y)
      for (LONG x = 0; x < 10; ++x) effect.SetPixelIndex(x, y, x < 5 ? 40 : 200);
    doc.m_pSourceImage = std::make_unique<PxImage>(10, 8, 24, 0);
    SetSheet(10, 8);
    doc.AddObserver(&views);
  }
  void TearDown() override {
    doc.ResetDocument();
    doc.RemoveObserver(&views);
  }

  // The sheet picture and the output size it was drawn at.
  void SetSheet(DWORD width, DWORD height) {
    doc.GetSheetImage() = PxImage(width, height, 24, 0);
    doc.m_nOutWidth = int(width);
    doc.m_nOutHeight = int(height);
  }

  // Answers the size question and remembers the value shown.
  CChromelaDoc::HandLabelSizeQuery Answer(std::optional<int> size) {
    return [this, size](int value) {
      shown.push_back(value);
      return size;
    };
  }

  CChromelaDoc doc;
  doctest::WorkRecorder views;
  std::vector<int> shown;
};

TEST_F(HandLabels, StoresTheClickedPointAndThePaletteIndexUnderIt) {
  ASSERT_TRUE(doc.AddHandLabel(7, 2, Answer(30)));
  ASSERT_TRUE(doc.AddHandLabel(0, 7, Answer(12)));
  EXPECT_EQ(shown, (std::vector<int>{201, 41})) << "the value shown is the index + 1";
  ASSERT_EQ(doc.m_AppendIndexes.size(), 2u);
  const AppendIndex& a = doc.m_AppendIndexes[0];
  EXPECT_EQ(a.x, 7);
  EXPECT_EQ(a.y, 2);
  EXPECT_EQ(a.size, 30);
  EXPECT_EQ(a.paletteIndex, 200);
  EXPECT_EQ(doc.m_AppendIndexes[1].paletteIndex, 40);
  EXPECT_EQ(views.Count(DocEvent::Update), 2);
  EXPECT_EQ(views.Events().back().value, CChromelaDocObserver::HintRepaint);
}

TEST_F(HandLabels, ASheetAtTwiceTheSizeMapsBackToTheEffectPicture) {
  SetSheet(20, 16);
  ASSERT_TRUE(doc.AddHandLabel(11, 15, Answer(10)));
  ASSERT_TRUE(doc.AddHandLabel(9, 0, Answer(10)));
  ASSERT_EQ(doc.m_AppendIndexes.size(), 2u);
  EXPECT_EQ(doc.m_AppendIndexes[0].paletteIndex, 200) << "column 11 maps to 5";
  EXPECT_EQ(doc.m_AppendIndexes[0].x, 5.5) << "stored in source pixels, with the fraction";
  EXPECT_EQ(doc.m_AppendIndexes[0].y, 7.5);
  EXPECT_EQ(doc.m_AppendIndexes[1].paletteIndex, 40) << "column 9 maps to 4";
}

TEST_F(HandLabels, RefusedOutsideEitherPictureWithoutAnOutputSizeOrWhenCancelled) {
  struct Case {
    const char* what;
    LONG x, y;
    int outWidth, outHeight;  // -1: as the sheet
    bool asked;
    std::optional<int> answer;
  } cases[] = {
      {"left of the sheet", -1, 3, -1, -1, false, 10},
      {"right of the sheet", 10, 3, -1, -1, false, 10},
      {"above the sheet", 3, 8, -1, -1, false, 10},
      {"below the sheet", 3, -1, -1, -1, false, 10},
      {"no output width", 3, 3, 0, 8, false, 10},
      {"no output height", 3, 3, 10, 0, false, 10},
      {"maps beyond the effect picture", 9, 3, 5, 8, false, 10},
      {"cancelled", 3, 3, -1, -1, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SetSheet(10, 8);
    if (c.outWidth >= 0) doc.m_nOutWidth = c.outWidth;
    if (c.outHeight >= 0) doc.m_nOutHeight = c.outHeight;
    shown.clear();
    EXPECT_FALSE(doc.AddHandLabel(c.x, c.y, Answer(c.answer))) << c.what;
    EXPECT_EQ(shown.size(), c.asked ? 1u : 0u) << c.what;
  }
  EXPECT_TRUE(doc.m_AppendIndexes.empty());
  EXPECT_EQ(views.Count(DocEvent::Update), 0);

  SetSheet(10, 8);
  shown.clear();
  auto source = std::move(doc.m_pSourceImage);
  EXPECT_FALSE(doc.AddHandLabel(3, 3, Answer(10))) << "no source picture";
  doc.m_pSourceImage = std::move(source);
  doc.GetEffectImage().Destroy();
  EXPECT_FALSE(doc.AddHandLabel(3, 3, Answer(10))) << "no effect picture";
  doc.GetSheetImage().Destroy();
  EXPECT_FALSE(doc.AddHandLabel(3, 3, Answer(10))) << "no sheet picture";
  EXPECT_TRUE(shown.empty());
}

// While an operation runs the worker may be changing the pictures: every
// tool is refused. A failed operation holds the document busy until its
// text has been shown.
TEST(PaintToolsWhileBusy, EveryToolIsRefused) {
  CChromelaDoc doc;
  doctest::WorkRecorder views;
  doc.AddObserver(&views);
  const PxImage owner = testsupport::PhotoLike(16, 12, 5);
  doctest::BorrowedSource(doc, owner);
  doc.GetEffectImage().Copy(owner);
  doc.GetSheetImage() = PxImage(16, 12, 24, 0);
  doc.m_nOutWidth = 16;
  doc.m_nOutHeight = 12;
  ASSERT_TRUE(doc.StartOperation(ID_SMOOTH));
  ASSERT_TRUE(views.WaitFor(DocEvent::Failed));
  ASSERT_TRUE(doc.IsBusy());

  PxImage target(doc.GetEffectImage());
  const PxImage before(target);
  doc.m_ToolPoints = {{1, 1}, {10, 10}, {1, 10}};
  doc.m_nBrushWidth = 3;
  doc.m_crToolColour = kRed;
  EXPECT_FALSE(doc.ApplyBrushStroke(&target));
  EXPECT_FALSE(doc.FillPolygon(&target, kRed));
  bool asked = false;
  EXPECT_FALSE(doc.AddHandLabel(3, 3, [&](int) {
    asked = true;
    return std::optional<int>(10);
  }));
  EXPECT_FALSE(asked);
  EXPECT_TRUE(doctest::SamePixels(target, before));
  EXPECT_TRUE(doc.m_AppendIndexes.empty());

  doc.ResetDocument();
  doc.RemoveObserver(&views);
}

}  // namespace
