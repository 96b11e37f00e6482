#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "pigmenta/panelcolorpalette.h"

namespace {

// One application for the whole test program, off screen, with a fixed
// style so that scroll-bar sizes do not depend on the machine.
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "test_pigmenta";
    static char* argv[] = {name, nullptr};
    // Never a real display, however the test is started.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app_ = std::make_unique<QApplication>(argc, argv);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QApplication> app_;
};
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

const QRgb kBackground = qRgb(64, 64, 64);
const QRgb kBorder = qRgb(0, 0, 0);

// Entries with distinct colours: red = index, green = 255 - index, blue 7.
std::vector<RGBQUAD> Ramp(int count) {
  std::vector<RGBQUAD> p;
  for (int i = 0; i < count; ++i)
    p.push_back(RGBQUAD{7, static_cast<BYTE>(255 - i % 256), static_cast<BYTE>(i % 256), 0});
  return p;
}

QRgb Shown(const RGBQUAD& e) { return qRgb(e.rgbRed, e.rgbGreen, e.rgbBlue); }

// What a widget receives from a double-click: press, release, double-click,
// release. QTest's double-click alone skips the first press.
void DoubleClick(QWidget* w, QPoint pos) {
  QTest::mouseClick(w, Qt::LeftButton, {}, pos);
  QTest::mouseDClick(w, Qt::LeftButton, {}, pos);
}

QImage Render(CPanelColorPalette& grid) {
  QImage img(grid.viewport()->size(), QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter painter(&img);
  grid.DrawColorGrid(&painter);
  return img;
}

struct Picked {
  COLORREF colour;
  int index;
};

std::vector<Picked> Take(QSignalSpy& spy) {
  std::vector<Picked> out;
  for (const QList<QVariant>& args : spy)
    out.push_back({args.at(0).value<COLORREF>(), args.at(1).toInt()});
  spy.clear();
  return out;
}

// A grid inside an owner window, shown, with a scripted colour chooser.
class PanelGrid : public ::testing::Test {
 protected:
  void SetUp() override {
    owner_ = std::make_unique<QWidget>();
    grid_ = new CPanelColorPalette(owner_.get());
    grid_->SetColorChooser([this](QWidget*, COLORREF initial, COLORREF& chosen) {
      ++chooserCalls_;
      chooserInitial_ = initial;
      if (duringChooser_) duringChooser_();
      if (!answer_) return false;
      chosen = *answer_;
      return true;
    });
  }

  void Show(int width, int height) {
    owner_->resize(width, height);
    grid_->setGeometry(0, 0, width, height);
    owner_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(owner_.get()));
  }

  void SetPalette(const std::vector<RGBQUAD>& p) {
    grid_->SetShowPalette(p.data(), static_cast<int>(p.size()));
    Settle();
  }

  // The scroll area shows or hides its bar from the event loop.
  static void Settle() { QCoreApplication::processEvents(); }

  // Centre of the cell of an entry, in viewport coordinates.
  QPoint CellCentre(int index) const {
    const int columns = grid_->Grid().Columns();
    return QPoint(index % columns * 20 + 10,
                  index / columns * 20 + 10 - grid_->verticalScrollBar()->value());
  }

  std::unique_ptr<QWidget> owner_;
  CPanelColorPalette* grid_ = nullptr;
  int chooserCalls_ = 0;
  COLORREF chooserInitial_ = 0;
  std::optional<COLORREF> answer_;
  std::function<void()> duringChooser_;
};

}  // namespace

TEST_F(PanelGrid, NewGridShowsTheStandardPaletteWithoutFrame) {
  int count = 0;
  const RGBQUAD* p = grid_->GetShowPalette(count);
  ASSERT_EQ(count, 256);
  EXPECT_EQ(Shown(p[1]), qRgb(128, 0, 0));
  EXPECT_EQ(grid_->frameWidth(), 0);
  EXPECT_EQ(grid_->GetNameByValue(RGB(128, 0, 0)), "");
}

TEST_F(PanelGrid, DrawsCellsRowByRow) {
  Show(250, 120);
  const auto pal = Ramp(14);
  SetPalette(pal);
  ASSERT_EQ(grid_->viewport()->width(), 250);  // 14 cells fit: no scroll bar
  ASSERT_FALSE(grid_->verticalScrollBar()->isVisible());
  const QImage img = Render(*grid_);
  for (int i = 0; i < 14; ++i) {
    const int x = i % 12 * 20, y = i / 12 * 20;
    SCOPED_TRACE(i);
    EXPECT_EQ(img.pixel(x + 10, y + 10), Shown(pal[i]));
    EXPECT_EQ(img.pixel(x + 1, y + 1), Shown(pal[i]));
    EXPECT_EQ(img.pixel(x + 18, y + 18), Shown(pal[i]));
    EXPECT_EQ(img.pixel(x, y + 10), kBorder);
    EXPECT_EQ(img.pixel(x + 10, y), kBorder);
    EXPECT_EQ(img.pixel(x + 20, y + 10), kBorder);
    EXPECT_EQ(img.pixel(x + 10, y + 20), kBorder);
  }
  EXPECT_EQ(img.pixel(245, 10), kBackground);  // right of the last full column
  EXPECT_EQ(img.pixel(70, 30), kBackground);   // right of the partial row
  EXPECT_EQ(img.pixel(10, 60), kBackground);   // below the grid
  EXPECT_EQ(img.pixel(249, 119), kBackground);

  // The widget paints the same picture.
  const QImage shown = grid_->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shown.size(), img.size());
  EXPECT_EQ(shown.pixel(30, 30), Shown(pal[13]));
  EXPECT_EQ(shown.pixel(70, 30), kBackground);
}

TEST_F(PanelGrid, PantoneEntriesShowByte2AsRed) {
  Show(100, 100);
  CColorPalette pantone;
  pantone.loadPalette("Pantone", 8);
  int count = 0;
  const unsigned char* data = pantone.GetPaletteData(count);
  grid_->SetShowPalette(reinterpret_cast<const RGBQUAD*>(data), count);
  const QImage img = Render(*grid_);
  EXPECT_EQ(img.pixel(10, 10), qRgb(134, 237, 243));
}

TEST_F(PanelGrid, EmptyOrNarrowGridShowsOnlyBackgroundAndTakesNoClicks) {
  QSignalSpy spy(grid_, &CPanelColorPalette::PaletteColor);
  Show(200, 100);
  grid_->SetShowPalette(nullptr, 12);
  Settle();
  EXPECT_FALSE(grid_->verticalScrollBar()->isVisible());
  EXPECT_EQ(grid_->verticalScrollBar()->maximum(), 0);
  grid_->DrawColorGrid(nullptr);
  QImage img = Render(*grid_);
  for (int y = 0; y < img.height(); y += 7)
    for (int x = 0; x < img.width(); x += 7) ASSERT_EQ(img.pixel(x, y), kBackground);
  QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
  DoubleClick(grid_->viewport(), QPoint(10, 10));

  SetPalette(Ramp(30));
  grid_->resize(19, 100);
  Settle();
  img = Render(*grid_);
  EXPECT_EQ(img.pixel(10, 10), kBackground);
  QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
  QCoreApplication::processEvents();
  EXPECT_EQ(spy.count(), 0);
  EXPECT_EQ(chooserCalls_, 0);
}

TEST_F(PanelGrid, ScrollsOverTheWholeGridHeight) {
  Show(250, 200);
  SetPalette(Ramp(256));
  QScrollBar* bar = grid_->verticalScrollBar();
  ASSERT_TRUE(bar->isVisible());
  const PaletteGrid g = grid_->Grid();
  EXPECT_EQ(g.width, grid_->viewport()->width());
  EXPECT_LT(g.width, 250);  // the bar takes its share
  EXPECT_EQ(bar->minimum(), 0);
  EXPECT_EQ(bar->maximum(), g.GridHeight() - g.height);
  EXPECT_EQ(bar->pageStep(), g.height);
  EXPECT_EQ(bar->singleStep(), 20);
  EXPECT_TRUE(bar->hasTracking());

  // At the bottom the last row is in full view and drawn under the pointer.
  bar->setValue(bar->maximum());
  const QImage img = Render(*grid_);
  int count = 0;
  const RGBQUAD* p = grid_->GetShowPalette(count);
  for (int i : {0, 11, 100, 200, 251, 255}) {
    const QPoint c = CellCentre(i);
    if (c.y() < 0 || c.y() >= img.height()) continue;
    SCOPED_TRACE(i);
    EXPECT_EQ(grid_->HitTest(c), i);
    EXPECT_EQ(img.pixel(c), Shown(p[i]));
  }
  EXPECT_LT(CellCentre(255).y(), img.height());

  // Line steps move by one row and stop at the ends.
  bar->setValue(0);
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(bar->value(), 20);
  bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
  bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
  EXPECT_EQ(bar->value(), 0);
  bar->triggerAction(QAbstractSlider::SliderToMaximum);
  bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(bar->value(), bar->maximum());

  // A smaller palette shrinks the range; an empty one hides the bar.
  SetPalette(Ramp(3));
  EXPECT_EQ(bar->maximum(), 0);
  EXPECT_FALSE(bar->isVisible());
  EXPECT_EQ(grid_->viewport()->width(), 250);
}

TEST_F(PanelGrid, RangeFollowsResizeAndAddedColours) {
  Show(240, 400);
  SetPalette(Ramp(240));  // 12 x 20 rows = 400: fits exactly
  QScrollBar* bar = grid_->verticalScrollBar();
  EXPECT_FALSE(bar->isVisible());
  grid_->AddNewColor(RGB(1, 1, 1));  // a 21st row
  Settle();
  EXPECT_TRUE(bar->isVisible());
  const PaletteGrid g = grid_->Grid();
  EXPECT_EQ(bar->maximum(), g.GridHeight() - g.height);
  grid_->DeleteColor(RGB(1, 1, 1));
  grid_->resize(240, 600);
  Settle();
  EXPECT_FALSE(bar->isVisible());
  grid_->resize(240, 100);
  Settle();
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->maximum(), grid_->Grid().GridHeight() - grid_->viewport()->height());
}

TEST_F(PanelGrid, ClickReportsTheCellAfterTheHandlerReturns) {
  Show(250, 200);
  const auto pal = Ramp(256);
  SetPalette(pal);
  QSignalSpy spy(grid_, &CPanelColorPalette::PaletteColor);
  grid_->verticalScrollBar()->setValue(35);

  QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, QPoint(45, 10));
  EXPECT_EQ(spy.count(), 0);  // posted, not sent
  QCoreApplication::processEvents();
  auto got = Take(spy);
  // Row (10 + 35) / 20 = 2, column 2.
  const int columns = grid_->Grid().Columns();
  const int index = 2 * columns + 2;
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].index, index);
  EXPECT_EQ(got[0].colour, RGB(pal[index].rgbRed, pal[index].rgbGreen, pal[index].rgbBlue));

  // Off the cells: nothing.
  QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, QPoint(columns * 20 + 2, 10));
  QTest::mouseClick(grid_->viewport(), Qt::RightButton, {}, QPoint(10, 10));
  QCoreApplication::processEvents();
  EXPECT_EQ(spy.count(), 0);
}

TEST(PanelGridNoOwner, ClickWithoutOwnerReportsNothing) {
  CPanelColorPalette grid(nullptr);
  grid.resize(200, 100);
  grid.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
  QSignalSpy spy(&grid, &CPanelColorPalette::PaletteColor);
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(10, 10));
  QCoreApplication::processEvents();
  EXPECT_EQ(spy.count(), 0);
}

TEST_F(PanelGrid, DoubleClickChangesTheCellInPlace) {
  Show(250, 200);
  auto pal = Ramp(20);
  pal[13].rgbReserved = 0x42;
  SetPalette(pal);
  QSignalSpy spy(grid_, &CPanelColorPalette::PaletteColor);
  answer_ = 0xFF000000u | RGB(1, 2, 3);

  DoubleClick(grid_->viewport(), CellCentre(13));
  QCoreApplication::processEvents();
  const COLORREF old = RGB(pal[13].rgbRed, pal[13].rgbGreen, pal[13].rgbBlue);
  EXPECT_EQ(chooserCalls_, 1);
  EXPECT_EQ(chooserInitial_, old);
  auto got = Take(spy);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].colour, old);  // from the press
  EXPECT_EQ(got[0].index, 13);
  EXPECT_EQ(got[1].colour, RGB(1, 2, 3));
  EXPECT_EQ(got[1].index, 13);

  int count = 0;
  const RGBQUAD* p = grid_->GetShowPalette(count);
  ASSERT_EQ(count, 20);
  EXPECT_EQ(p[13].rgbRed, 1);
  EXPECT_EQ(p[13].rgbGreen, 2);
  EXPECT_EQ(p[13].rgbBlue, 3);
  EXPECT_EQ(p[13].rgbReserved, 0x42);
  EXPECT_EQ(Render(*grid_).pixel(CellCentre(13)), qRgb(1, 2, 3));

  // A colour already present is allowed: two equal entries.
  answer_ = RGB(pal[0].rgbRed, pal[0].rgbGreen, pal[0].rgbBlue);
  DoubleClick(grid_->viewport(), CellCentre(5));
  QCoreApplication::processEvents();
  p = grid_->GetShowPalette(count);
  EXPECT_EQ(Shown(p[5]), Shown(p[0]));
}

TEST_F(PanelGrid, CancelledDoubleClickOnlyReportsThePress) {
  Show(250, 200);
  const auto pal = Ramp(20);
  SetPalette(pal);
  QSignalSpy spy(grid_, &CPanelColorPalette::PaletteColor);
  answer_.reset();
  DoubleClick(grid_->viewport(), CellCentre(3));
  QCoreApplication::processEvents();
  EXPECT_EQ(chooserCalls_, 1);
  EXPECT_EQ(Take(spy).size(), 1u);
  int count = 0;
  EXPECT_EQ(Shown(grid_->GetShowPalette(count)[3]), Shown(pal[3]));

  // Off the cells and on the scroll bar no dialog opens.
  DoubleClick(grid_->viewport(), QPoint(10, 150));
  SetPalette(Ramp(256));
  ASSERT_TRUE(grid_->verticalScrollBar()->isVisible());
  DoubleClick(grid_->verticalScrollBar(), QPoint(3, 100));
  QCoreApplication::processEvents();
  EXPECT_EQ(chooserCalls_, 1);
  EXPECT_EQ(spy.count(), 0);
}

TEST_F(PanelGrid, PaletteShrunkWhileTheDialogIsOpenIsNotWrittenPast) {
  Show(250, 200);
  SetPalette(Ramp(20));
  QSignalSpy spy(grid_, &CPanelColorPalette::PaletteColor);
  answer_ = RGB(9, 9, 9);
  duringChooser_ = [this] {
    const auto small = Ramp(4);
    grid_->SetShowPalette(small.data(), 4);
  };
  DoubleClick(grid_->viewport(), CellCentre(15));
  QCoreApplication::processEvents();
  EXPECT_EQ(Take(spy).size(), 1u);  // the press only
  int count = 0;
  const RGBQUAD* p = grid_->GetShowPalette(count);
  ASSERT_EQ(count, 4);
  for (int i = 0; i < 4; ++i) EXPECT_NE(Shown(p[i]), qRgb(9, 9, 9));
}

TEST_F(PanelGrid, AddAndDeleteForwardToTheModelAndRepaint) {
  Show(250, 200);
  SetPalette(Ramp(2));
  grid_->AddNewColor(RGB(200, 100, 50));
  grid_->AddNewColor(RGB(200, 100, 50));
  int count = 0;
  const RGBQUAD* p = grid_->GetShowPalette(count);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(Shown(p[2]), qRgb(200, 100, 50));
  EXPECT_EQ(Render(*grid_).pixel(CellCentre(2)), qRgb(200, 100, 50));
  grid_->DeleteColor(RGB(0, 255, 7));  // entry 0 of the ramp
  p = grid_->GetShowPalette(count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(Render(*grid_).pixel(CellCentre(1)), qRgb(200, 100, 50));
  EXPECT_EQ(Render(*grid_).pixel(CellCentre(2)), kBackground);
}
