// The outline sheet painted with Qt: curves, the number font, the raster
// sheet's ground and labels, and a whole kit made from a photograph.

#include "chromela/ui/sheetpainter.h"

#include <QFontInfo>
#include <atomic>
#include <QPainterPath>
#include <gtest/gtest.h>

#include "chromela/doc/chromeladoc.h"
#include "chromela/doc/commandids.h"
#include "chromela/doc/settings.h"
#include "chromela/doc/workrecorder.h"
#include "imagelib/regions/pxarea.h"
#include "support/testdata.h"
#include "uitest.h"

namespace {

// A document with the Qt rasteriser registered, as the program has it.
class QtSheet : public doctest::WatchedDocument {
 protected:
  void SetUp() override {
    previous = SetSheetRasteriser(&QtSheetRasteriser::Instance());
    WatchedDocument::SetUp();
  }
  void TearDown() override {
    WatchedDocument::TearDown();
    SetSheetRasteriser(previous);
  }

  // Colour of the sheet pixel in column x, row r counted from the top.
  static RGBQUAD TopDown(const PxImage& sheet, LONG x, LONG r) {
    return sheet.GetPixelColor(x, LONG(sheet.GetHeight()) - 1 - r);
  }
  static bool IsWhite(RGBQUAD c) { return c.rgbRed == 255 && c.rgbGreen == 255 && c.rgbBlue == 255; }
  static bool IsBlack(RGBQUAD c) { return c.rgbRed == 0 && c.rgbGreen == 0 && c.rgbBlue == 0; }

  // Box (top-down, inclusive) of the pixels inside the frame that are not
  // white; left > right when there are none.
  static QRect Inked(const PxImage& sheet) {
    QRect box;
    for (LONG r = 1; r + 1 < LONG(sheet.GetHeight()); ++r)
      for (LONG x = 1; x + 1 < LONG(sheet.GetWidth()); ++x)
        if (!IsWhite(TopDown(sheet, x, r))) box |= QRect(x, r, 1, 1);
    return box;
  }

  SheetRasteriser* previous = nullptr;
};

}  // namespace

TEST(SheetCurve, CardinalSplineOfTensionHalf) {
  const QPainterPath line = SheetCurvePath({{0, 0}, {6, 0}});
  ASSERT_EQ(line.elementCount(), 4);
  EXPECT_EQ(QPointF(line.elementAt(1)), QPointF(1, 0)) << "ends stand in for their neighbours";
  EXPECT_EQ(QPointF(line.elementAt(2)), QPointF(5, 0));
  EXPECT_EQ(QPointF(line.elementAt(3)), QPointF(6, 0));

  const QPainterPath bend = SheetCurvePath({{0, 0}, {6, 0}, {6, 6}});
  ASSERT_EQ(bend.elementCount(), 7);
  // P1 - (P2 - P0) / 6 and P1 + (P2 - P0) / 6 around the middle point.
  EXPECT_EQ(QPointF(bend.elementAt(2)), QPointF(5, -1));
  EXPECT_EQ(QPointF(bend.elementAt(4)), QPointF(7, 1));
  EXPECT_EQ(QPointF(bend.elementAt(5)), QPointF(6, 5));
  EXPECT_EQ(QPointF(bend.elementAt(6)), QPointF(6, 6));
}

TEST(SheetFont, TimesNewRomanIsLiberationSerifWithItsLineHeight) {
  EXPECT_EQ(QFontInfo(SheetNumberFont(20)).family(), "Liberation Serif");
  const float height = QtSheetRasteriser::Instance().FontHeight(20);
  EXPECT_GT(height, 22.0f);
  EXPECT_LT(height, 24.0f);
  EXPECT_EQ(QtSheetRasteriser::Instance().FontHeight(0), 0.0f);
}

TEST_F(QtSheet, GroundIsWhiteWithAOnePixelBlackFrameOverTheWholePicture) {
  doctest::Import(doc, doctest::GreyPicture(30, 7, 10));
  doc.m_nDpi = 300;
  PxImage sheet;
  // Sizes whose scale does not multiply back to them in float.
  ASSERT_TRUE(doc.RenderSheetToImage(&sheet, false, 100, 20)) << sheet.GetLastError();
  ASSERT_EQ(sheet.GetWidth(), 100u);
  ASSERT_EQ(sheet.GetHeight(), 20u);
  EXPECT_EQ(sheet.GetBpp(), 24u);
  EXPECT_EQ(sheet.GetXDPI(), 96) << "the picture's own resolution, not the output's";
  for (LONG r = 0; r < 20; ++r) {
    EXPECT_TRUE(IsBlack(TopDown(sheet, 0, r))) << r;
    EXPECT_TRUE(IsBlack(TopDown(sheet, 99, r))) << r;
  }
  for (LONG x = 0; x < 100; ++x) {
    EXPECT_TRUE(IsBlack(TopDown(sheet, x, 0))) << x;
    EXPECT_TRUE(IsBlack(TopDown(sheet, x, 19))) << x;
  }
  EXPECT_TRUE(Inked(sheet).isEmpty()) << "no regions, no labels: white inside";
}

TEST_F(QtSheet, HandLabelHangsFromItsTopLeftCorner) {
  doctest::Import(doc, doctest::GreyPicture(40, 30, 10));
  doc.m_AppendIndexes = {{10, 20, 20, 7}};
  PxImage sheet;
  ASSERT_TRUE(doc.RenderSheetToImage(&sheet, false, 80, 60));
  // "8" at sheet (10, 30 - 20), scale 2: from (20, 20), 40 pixels em.
  const QRect inked = Inked(sheet);
  ASSERT_FALSE(inked.isEmpty());
  EXPECT_GE(inked.left(), 20);
  EXPECT_LE(inked.right(), 20 + 30);
  EXPECT_GE(inked.top(), 20);
  EXPECT_LE(inked.bottom(), 20 + 46);
  EXPECT_GT(inked.height(), 20) << "the size scales with the sheet";
  // The darkest ink is the label colour.
  int darkest = 3 * 255;
  RGBQUAD ink{};
  for (LONG r = inked.top(); r <= inked.bottom(); ++r)
    for (LONG x = inked.left(); x <= inked.right(); ++x) {
      const RGBQUAD c = TopDown(sheet, x, r);
      if (c.rgbRed + c.rgbGreen + c.rgbBlue < darkest) {
        darkest = c.rgbRed + c.rgbGreen + c.rgbBlue;
        ink = c;
      }
    }
  EXPECT_EQ(PxImage::RGBQuadToColorRef(ink), LabelColour);

  ASSERT_TRUE(doc.RenderSheetToImage(&sheet, true, 80, 60));
  EXPECT_TRUE(Inked(sheet).isEmpty()) << "without numbers there are no hand labels";
}

TEST_F(QtSheet, OutlineIsOneDevicePixelWideInTheOutlineColour) {
  doctest::Import(doc, doctest::GreyPicture(40, 30, 10));
  auto** list = new PxArea*[1];
  list[0] = new PxArea;
  // A vertical line at x = 10 from y = 5 to 25; sheet x 10 is device x 30.
  list[0]->GetEdgeList() = {{{10, 5}, {10, 25}}};
  doc.GetSourceImage()->SetAreaList(list, 1);
  PxImage sheet;
  ASSERT_TRUE(doc.RenderSheetToImage(&sheet, true, 120, 60));
  const QRect inked = Inked(sheet);
  EXPECT_EQ(inked.left(), 29);
  EXPECT_EQ(inked.right(), 30) << "one pixel of pen over two half-covered columns";
  EXPECT_NEAR(inked.top(), 10, 1);
  EXPECT_NEAR(inked.bottom(), 50, 1);
  const RGBQUAD c = TopDown(sheet, 30, 30);
  // Half the pen over white: halfway between white and the outline colour.
  EXPECT_NEAR(c.rgbRed, (255 + GetRValue(OutlineColour)) / 2, 3);
  EXPECT_NEAR(c.rgbGreen, (255 + GetGValue(OutlineColour)) / 2, 3);
}

TEST_F(QtSheet, KitFromAPhotographThroughTheWorker) {
  REQUIRE_TESTDATA(path, "skimage/coffee.png");
  auto photo = std::make_unique<PxImage>(path.c_str(), PX_TYPE_PNG);
  ASSERT_TRUE(photo->IsValid()) << photo->GetLastError();
  ASSERT_TRUE(photo->Resample(150, 100, 1, nullptr));
  doctest::Import(doc, std::move(photo));
  doc.m_nOutWidth = 300;
  doc.m_nOutHeight = 200;

  ASSERT_TRUE(doc.StartSeparation(24, 4, 5));
  ASSERT_TRUE(doctest::WaitIdle(doc));
  ASSERT_TRUE(doc.StartGenerateDrawing(25, true));
  ASSERT_TRUE(doctest::WaitIdle(doc));
  ASSERT_EQ(views.Count(doctest::DocEvent::Failed), 0);

  PxImage& effect = doc.GetEffectImage();
  const unsigned colours = effect.GetPaletteUsedClrCount();
  ASSERT_GT(colours, 0u);
  ASSERT_LE(colours, 24u);
  PxArea** areas = nullptr;
  const int count = doc.GetSourceImage()->GetAreaList(areas);
  ASSERT_GT(count, 0);
  for (int i = 0; i < count; ++i) {
    POINT centre{};
    DWORD radius = 0;
    areas[i]->GetCenter(centre, radius);
    EXPECT_TRUE(doc.GetSourceImage()->IsInside(centre.x, centre.y)) << "region " << i;
    const int number = effect.GetNearestIndex(areas[i]->m_Color) + 1;
    EXPECT_GE(number, 1);
    EXPECT_LE(number, int(colours)) << "region " << i;
  }

  const PxImage& sheet = doc.GetSheetImage();
  ASSERT_EQ(sheet.GetWidth(), 300u);
  ASSERT_EQ(sheet.GetHeight(), 200u);
  EXPECT_EQ(sheet.GetBpp(), 24u);
  EXPECT_TRUE(IsBlack(TopDown(sheet, 0, 0)));
  EXPECT_TRUE(IsBlack(TopDown(sheet, 299, 199)));
  size_t ink = 0;
  for (LONG r = 1; r < 199; ++r)
    for (LONG x = 1; x < 299; ++x) ink += !IsWhite(TopDown(sheet, x, r));
  EXPECT_GT(ink, 298u * 198u / 50) << "outlines and numbers";
  EXPECT_LT(ink, 298u * 198u / 2) << "on a white ground";
}

TEST(QtSheetCancel, PaintingStopsBetweenItemsAndTheRasterSaysSo) {
  SheetDisplayList list;
  list.groundWidth = 40;
  list.groundHeight = 300;
  for (int i = 0; i < 50; ++i) list.items.push_back(SheetCurve{{{1, 1}, {30, 290}}, 0, 1.0f});
  // The bands may ask from several threads at once.
  std::atomic<int> asked{0};
  list.cancelled = [&] { return ++asked >= 1; };
  PxImage target(2, 2, 24, 0);
  EXPECT_FALSE(QtSheetRasteriser::Instance().Rasterise(list, 40, 300, target));
  EXPECT_STREQ(target.GetLastError(), "Cancelled");
  EXPECT_LT(asked.load(), 50) << "each band stops at its first item";

  list.cancelled = [] { return false; };
  EXPECT_TRUE(QtSheetRasteriser::Instance().Rasterise(list, 40, 300, target));
  EXPECT_EQ(target.GetWidth(), 40u);
}
