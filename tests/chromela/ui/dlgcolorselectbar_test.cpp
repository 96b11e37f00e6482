// The colour bar: its own grid, the palette window it hosts and shows, the
// colour it passes through, and its end with the frame.

#include <QApplication>
#include <QMainWindow>
#include <QPointer>
#include <QTest>
#include <memory>

#include "chromela/ui/dlgcolorselectbar.h"
#include "uitest.h"

namespace {

RGBQUAD Quad(COLORREF c) { return RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0}; }

}  // namespace

TEST(DlgColorSelectBar, HostsItsGridAndShowsItsPaletteWindowUntilItGoes) {
  ScriptedUiServices ui;
  auto frame = std::make_unique<QMainWindow>();
  auto* bar = new DlgColorSelectBar(frame.get());
  frame->addDockWidget(Qt::RightDockWidgetArea, bar);
  frame->resize(400, 300);
  frame->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));

  EXPECT_STREQ(bar->metaObject()->className(), "DlgColorSelectBar");
  EXPECT_EQ(bar->widget(), &bar->m_PanelPalette);
  EXPECT_EQ(bar->m_PanelPalette.objectName(), "static1004");
  EXPECT_TRUE(bar->m_PanelPalette.isVisible());

  QPointer<DlgCurPalette> palette = &bar->m_dlgPalette;
  EXPECT_EQ(palette->objectName(), "dialog105");
  EXPECT_EQ(palette->parentWidget(), bar);
  EXPECT_TRUE(palette->isWindow());
  EXPECT_TRUE(palette->isVisible());
  EXPECT_FALSE(palette->isModal());

  // The current colour is the palette window's, white at the start.
  EXPECT_EQ(bar->GetCurrentColour(), RGB(255, 255, 255));
  bar->SetCurrentColour(RGB(1, 2, 3));
  EXPECT_EQ(palette->GetCurrentColour(), RGB(1, 2, 3));
  EXPECT_EQ(bar->GetCurrentColour(), RGB(1, 2, 3));

  // A click on the bar's own grid is answered by nobody.
  const RGBQUAD cells[] = {Quad(RGB(10, 20, 30)), Quad(RGB(40, 50, 60))};
  bar->m_PanelPalette.SetShowPalette(cells, 2);
  QTest::mouseClick(bar->m_PanelPalette.viewport(), Qt::LeftButton, {}, QPoint(10, 10));
  QApplication::processEvents();
  EXPECT_EQ(bar->GetCurrentColour(), RGB(1, 2, 3));

  bar->close();
  EXPECT_FALSE(bar->isVisible());
  frame.reset();
  EXPECT_TRUE(palette.isNull());
}

TEST(DlgColorSelectBar, AloneItIsShownClosedAndDestroyed) {
  ScriptedUiServices ui;
  QPointer<DlgCurPalette> palette;
  {
    DlgColorSelectBar bar;
    palette = &bar.m_dlgPalette;
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    EXPECT_TRUE(palette->isVisible());
    palette->close();
    bar.close();
  }
  EXPECT_TRUE(palette.isNull());
}
