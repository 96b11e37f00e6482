// The palette window: picking, adding, deleting and re-colouring cells, the
// questions, the keys and the grid following the window's size.

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <vector>

#include "chromela/ui/dlgcurpalette.h"
#include "uitest.h"

namespace {

RGBQUAD Quad(COLORREF c) { return RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0}; }

const COLORREF kWhite = RGB(255, 255, 255);

class DlgCurPaletteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<RGBQUAD> quads;
    for (COLORREF c : start) quads.push_back(Quad(c));
    dlg.m_PanelPalette.SetShowPalette(quads.data(), static_cast<int>(quads.size()));
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  }

  std::vector<COLORREF> Entries() {
    int count = 0;
    const RGBQUAD* e = dlg.m_PanelPalette.GetShowPalette(count);
    std::vector<COLORREF> out;
    for (int i = 0; i < count; ++i) out.push_back(RGB(e[i].rgbRed, e[i].rgbGreen, e[i].rgbBlue));
    return out;
  }

  QPoint CellCentre(int index) {
    const int columns = dlg.m_PanelPalette.Grid().Columns();
    return QPoint(20 * (index % columns) + 10, 20 * (index / columns) + 10);
  }
  // The grid tells the window from the event loop.
  void ClickCell(int index) {
    QTest::mouseClick(dlg.m_PanelPalette.viewport(), Qt::LeftButton, {}, CellCentre(index));
    QApplication::processEvents();
  }
  // A double-click comes after the press and release of the first click.
  void DoubleClickCell(int index) {
    QTest::mouseClick(dlg.m_PanelPalette.viewport(), Qt::LeftButton, {}, CellCentre(index));
    QTest::mouseDClick(dlg.m_PanelPalette.viewport(), Qt::LeftButton, {}, CellCentre(index));
    QApplication::processEvents();
  }

  QPushButton* Button(int id) { return dlg.findChild<QPushButton*>(QStringLiteral("button%1").arg(id)); }
  void Press(int id) {
    ASSERT_NE(Button(id), nullptr) << id;
    QTest::mouseClick(Button(id), Qt::LeftButton);
  }
  QLineEdit* NameEdit() { return dlg.findChild<QLineEdit*>(QStringLiteral("edit1006")); }
  QColor SwatchColour() {
    QWidget* swatch = dlg.findChild<QWidget*>(QStringLiteral("static1005"));
    const QImage image = swatch->grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
  }
  QColor GridPixel(int index) {
    const QImage image = dlg.m_PanelPalette.viewport()->grab().toImage();
    const QPoint p = CellCentre(index) * image.devicePixelRatio();
    return image.pixelColor(p);
  }

  const std::vector<COLORREF> start{RGB(10, 20, 30), kWhite, RGB(200, 0, 0), kWhite, RGB(0, 0, 255)};
  ScriptedUiServices ui;
  DlgCurPalette dlg;
};

TEST_F(DlgCurPaletteTest, HasItsItemsAndNoDefaultButton) {
  EXPECT_EQ(dlg.windowTitle(), "调色板");
  EXPECT_EQ(dlg.objectName(), "dialog105");
  EXPECT_EQ(dlg.m_PanelPalette.objectName(), "static1004");
  EXPECT_EQ(dlg.m_PanelPalette.parentWidget(), &dlg);
  const std::pair<int, const char*> buttons[] = {{1013, "+"}, {1015, "-"}, {1016, "√"}};
  for (const auto& [id, text] : buttons) {
    ASSERT_NE(Button(id), nullptr) << id;
    EXPECT_EQ(Button(id)->text(), QString::fromUtf8(text));
  }
  for (QPushButton* b : dlg.findChildren<QPushButton*>()) {
    EXPECT_FALSE(b->isDefault()) << b->text();
    EXPECT_FALSE(b->autoDefault()) << b->text();
  }
  ASSERT_NE(NameEdit(), nullptr);
  EXPECT_TRUE(NameEdit()->isReadOnly());
  EXPECT_TRUE(NameEdit()->text().isEmpty());
  EXPECT_EQ(dlg.GetCurrentColour(), kWhite);
  EXPECT_EQ(SwatchColour(), QColor(255, 255, 255));
  EXPECT_EQ(Entries(), start);
  // The grid shows the palette it was given, read blue first.
  EXPECT_EQ(GridPixel(0), QColor(10, 20, 30));
  EXPECT_EQ(GridPixel(4), QColor(0, 0, 255));
}

TEST_F(DlgCurPaletteTest, ClickingACellShowsItsColourAndComponents) {
  ClickCell(0);
  EXPECT_EQ(dlg.GetCurrentColour(), RGB(10, 20, 30));
  EXPECT_EQ(SwatchColour(), QColor(10, 20, 30));
  EXPECT_EQ(NameEdit()->text(), "<10,20,30>");
  ClickCell(2);
  EXPECT_EQ(NameEdit()->text(), "<200,0,0>");
  EXPECT_EQ(SwatchColour(), QColor(200, 0, 0));
  EXPECT_EQ(Entries(), start);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(DlgCurPaletteTest, DoubleClickRecoloursTheCellThroughTheColourDialog) {
  ui.colourAnswers.push_back(RGB(1, 2, 3));
  DoubleClickCell(0);
  ASSERT_EQ(ui.colourStarts.size(), 1u);
  EXPECT_EQ(ui.colourStarts[0], RGB(10, 20, 30));
  std::vector<COLORREF> expected = start;
  expected[0] = RGB(1, 2, 3);
  EXPECT_EQ(Entries(), expected);
  EXPECT_EQ(NameEdit()->text(), "<1,2,3>");
  EXPECT_EQ(SwatchColour(), QColor(1, 2, 3));
  QApplication::processEvents();
  EXPECT_EQ(GridPixel(0), QColor(1, 2, 3));

  // Cancelled: the cell stays, the press still picked it.
  DoubleClickCell(2);
  EXPECT_EQ(Entries(), expected);
  EXPECT_EQ(NameEdit()->text(), "<200,0,0>");
}

TEST_F(DlgCurPaletteTest, PlusAppendsTheChosenColourUnlessPresent) {
  struct Case {
    std::optional<COLORREF> answer;
    bool added;
  };
  const Case cases[] = {{RGB(7, 8, 9), true}, {RGB(200, 0, 0), false}, {std::nullopt, false}};
  ClickCell(0);
  for (const Case& c : cases) {
    std::vector<COLORREF> expected = Entries();
    if (c.added) expected.push_back(*c.answer);
    ui.colourStarts.clear();
    ui.colourAnswers.push_back(c.answer);
    Press(1013);
    EXPECT_EQ(ui.colourStarts, std::vector<COLORREF>{0});  // the dialog starts from black
    EXPECT_EQ(Entries(), expected);
    // The picked colour stays as it was.
    EXPECT_EQ(NameEdit()->text(), "<10,20,30>");
    EXPECT_EQ(dlg.GetCurrentColour(), RGB(10, 20, 30));
  }
  QApplication::processEvents();
  EXPECT_EQ(GridPixel(5), QColor(7, 8, 9));
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(DlgCurPaletteTest, MinusDeletesTheCurrentColourAfterTheQuestion) {
  // White is current before any pick: its entries go one per Yes.
  ui.messageAnswers = {IDNO, IDYES, IDYES, IDYES};
  Press(1015);
  EXPECT_EQ(Entries(), start);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "是否要删除该颜色?");
  EXPECT_EQ(ui.messages[0].caption, "提示");
  EXPECT_EQ(ui.messages[0].buttons, MsgButtons::YesNo);
  EXPECT_EQ(ui.messages[0].icon, MsgIcon::None);
  Press(1015);
  EXPECT_EQ(Entries(), (std::vector<COLORREF>{RGB(10, 20, 30), RGB(200, 0, 0), kWhite, RGB(0, 0, 255)}));
  Press(1015);
  EXPECT_EQ(Entries(), (std::vector<COLORREF>{RGB(10, 20, 30), RGB(200, 0, 0), RGB(0, 0, 255)}));
  Press(1015);  // no white left
  EXPECT_EQ(Entries(), (std::vector<COLORREF>{RGB(10, 20, 30), RGB(200, 0, 0), RGB(0, 0, 255)}));

  // A picked cell's colour goes; swatch and text keep showing it.
  ClickCell(1);
  ui.messageAnswers = {IDYES};
  Press(1015);
  EXPECT_EQ(Entries(), (std::vector<COLORREF>{RGB(10, 20, 30), RGB(0, 0, 255)}));
  EXPECT_EQ(NameEdit()->text(), "<200,0,0>");
  EXPECT_EQ(SwatchColour(), QColor(200, 0, 0));
  QApplication::processEvents();
  EXPECT_EQ(GridPixel(1), QColor(0, 0, 255));
}

TEST_F(DlgCurPaletteTest, ApplyAsksAndClosesWithOkOnlyOnYes) {
  Press(1016);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "是否应用颜色设置?");
  EXPECT_EQ(ui.messages[0].caption, "提示");
  EXPECT_EQ(ui.messages[0].buttons, MsgButtons::YesNo);
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_NE(dlg.result(), QDialog::Accepted);
  ui.messageAnswers = {IDYES};
  Press(1016);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

// Enter is OK wherever the focus is (no button takes it), Esc is Cancel.
TEST_F(DlgCurPaletteTest, EnterIsOkAndEscIsCancel) {
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* focus;
    int result;
  };
  const Case cases[] = {
      {Qt::Key_Return, Qt::NoModifier, "edit1006", QDialog::Accepted},
      {Qt::Key_Return, Qt::NoModifier, "button1013", QDialog::Accepted},
      {Qt::Key_Return, Qt::NoModifier, "button1016", QDialog::Accepted},
      {Qt::Key_Enter, Qt::KeypadModifier, "button1015", QDialog::Accepted},
      {Qt::Key_Escape, Qt::NoModifier, "edit1006", QDialog::Rejected},
      {Qt::Key_Escape, Qt::NoModifier, "button1013", QDialog::Rejected},
  };
  for (const Case& c : cases) {
    dlg.setResult(-1);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QWidget* focus = dlg.findChild<QWidget*>(QString::fromLatin1(c.focus));
    ASSERT_NE(focus, nullptr) << c.focus;
    focus->setFocus();
    QTest::keyClick(focus, Qt::Key(c.key), c.modifiers);
    EXPECT_EQ(dlg.result(), c.result) << c.focus << " " << c.key;
    EXPECT_FALSE(dlg.isVisible()) << c.focus << " " << c.key;
  }
  // No button ran, nothing was asked.
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_TRUE(ui.colourStarts.empty());
  EXPECT_EQ(Entries(), start);
}

TEST_F(DlgCurPaletteTest, ClosingTheWindowCancels) {
  dlg.setResult(-1);
  dlg.close();
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

TEST_F(DlgCurPaletteTest, GridReachesTheRightAndBottomEdges) {
  auto reachesEdges = [this] {
    const QRect g = dlg.m_PanelPalette.geometry();
    EXPECT_EQ(g.right() + 1, dlg.width());
    EXPECT_EQ(g.bottom() + 1, dlg.height());
  };
  reachesEdges();
  const QRect before = dlg.m_PanelPalette.geometry();
  dlg.resize(dlg.width() + 100, dlg.height() + 60);
  QApplication::processEvents();
  reachesEdges();
  const QRect after = dlg.m_PanelPalette.geometry();
  EXPECT_EQ(after.topLeft(), before.topLeft());
  EXPECT_EQ(after.width(), before.width() + 100);
  EXPECT_EQ(after.height(), before.height() + 60);
  // The columns follow the new width.
  EXPECT_EQ(dlg.m_PanelPalette.Grid().Columns(), dlg.m_PanelPalette.viewport()->width() / 20);
}

TEST_F(DlgCurPaletteTest, SetCurrentColourRepaintsTheSwatch) {
  dlg.SetCurrentColour(RGB(40, 50, 60));
  QApplication::processEvents();
  EXPECT_EQ(dlg.GetCurrentColour(), RGB(40, 50, 60));
  EXPECT_EQ(SwatchColour(), QColor(40, 50, 60));
  // The text follows picks only.
  EXPECT_TRUE(NameEdit()->text().isEmpty());
}

}  // namespace
