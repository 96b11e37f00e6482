#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "controls/colourpicker.h"
#include "controls/colourpopup.h"
#include "controls/sysdraw.h"
#include "controltest.h"

namespace {

struct Note {
  UINT message;
  COLORREF colour;
  int id;
  bool operator==(const Note& o) const { return message == o.message && colour == o.colour && id == o.id; }
};

std::ostream& operator<<(std::ostream& os, const Note& n) {
  return os << "{" << n.message << ", 0x" << std::hex << n.colour << std::dec << ", " << n.id << "}";
}

constexpr COLORREF kBlue = RGB(0, 0, 255);  // cell 13
constexpr int kId = 1018;

void SendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
  QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

class ColourPickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<QWidget>();
    window->setGeometry(100, 100, 300, 120);
    picker = new CColourPicker(window.get());
    picker->setObjectName("button1018");
    picker->setGeometry(10, 10, 80, picker->height());
    picker->SetColour(kBlue);
    auto record = [this](UINT msg) {
      return [this, msg](COLORREF c, int id) { notes.push_back({msg, c, id}); };
    };
    QObject::connect(picker, &CColourPicker::ColourChange, record(WM_COLOUR_CHANGE));
    QObject::connect(picker, &CColourPicker::ColourOpen, record(WM_COLOUR_OPEN));
    QObject::connect(picker, &CColourPicker::ColourClose, record(WM_COLOUR_CLOSE));
    QObject::connect(picker, &CColourPicker::ColourOk, record(WM_COLOUR_OK));
    QObject::connect(picker, &CColourPicker::ColourCancel, record(WM_COLOUR_CANCEL));
    window->show();
  }

  void TearDown() override {
    if (CColourPopup* p = Popup()) p->close();
    FlushDeferredDeletes();
  }

  CColourPopup* Popup() const {
    for (CColourPopup* p : picker->findChildren<CColourPopup*>())
      if (p->isVisible()) return p;
    return nullptr;
  }

  CColourPopup* Open() {
    QTest::mouseClick(picker, Qt::LeftButton);
    CColourPopup* p = Popup();
    EXPECT_NE(p, nullptr);
    return p;
  }

  static void Hover(CColourPopup* p, int cell) {
    SendMouse(p, QEvent::MouseMove, p->CellRect(cell).center(), Qt::NoButton, Qt::NoButton);
  }
  static void ClickCell(CColourPopup* p, int cell) {
    Hover(p, cell);
    SendMouse(p, QEvent::MouseButtonPress, p->CellRect(cell).center(), Qt::LeftButton, Qt::LeftButton);
    SendMouse(p, QEvent::MouseButtonRelease, p->CellRect(cell).center(), Qt::LeftButton, Qt::NoButton);
  }

  ScriptedServices services;
  std::unique_ptr<QWidget> window;
  CColourPicker* picker = nullptr;
  std::vector<Note> notes;
};

}  // namespace

TEST_F(ColourPickerTest, OpensBelowThePickerWithBoxesAroundTheGrid) {
  CColourPopup* p = Open();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(notes, (std::vector<Note>{{WM_COLOUR_OPEN, kBlue, kId}}));
  EXPECT_TRUE(picker->IsOpen());
  EXPECT_EQ(QApplication::activePopupWidget(), p);
  EXPECT_EQ(p->geometry().topLeft(), picker->mapToGlobal(QPoint(0, picker->height())));

  const QRect def = p->CellRect(CColourPopup::CellDefault), custom = p->CellRect(CColourPopup::CellCustom);
  EXPECT_LT(def.bottom(), p->CellRect(0).top());
  EXPECT_GT(custom.top(), p->CellRect(39).bottom());
  EXPECT_EQ(p->CellRect(7).top(), p->CellRect(0).top());
  EXPECT_EQ(p->CellRect(8).top(), p->CellRect(0).top() + 20);
  EXPECT_EQ(p->CellRect(39).left(), p->CellRect(7).left());
  EXPECT_EQ(p->CellRect(39).top(), p->CellRect(0).top() + 4 * 20);
  EXPECT_EQ(p->width(), 8 * 20 + 2 * 2);
  EXPECT_EQ(p->GetInitialCell(), 13);
  EXPECT_EQ(p->GetHighlight(), CColourPopup::CellNone);
}

TEST_F(ColourPickerTest, KeyboardChoiceReportsChangesThenCloseOkChange) {
  CColourPopup* p = Open();
  QTest::keyClick(p, Qt::Key_Right);  // nothing highlighted: the first cell
  QTest::keyClick(p, Qt::Key_Down);
  QTest::keyClick(p, Qt::Key_Return);
  const COLORREF red = RGB(139, 0, 0);
  EXPECT_EQ(notes, (std::vector<Note>{{WM_COLOUR_OPEN, kBlue, kId},
                                      {WM_COLOUR_CHANGE, RGB(0, 0, 0), kId},
                                      {WM_COLOUR_CHANGE, red, kId},
                                      {WM_COLOUR_CLOSE, red, kId},
                                      {WM_COLOUR_OK, red, kId},
                                      {WM_COLOUR_CHANGE, red, kId}}));
  EXPECT_EQ(picker->GetColour(), red);
  EXPECT_FALSE(picker->IsOpen());
  EXPECT_EQ(Popup(), nullptr);
}

TEST_F(ColourPickerTest, ChoosingTheSameColourSendsNoFinalChange) {
  CColourPopup* p = Open();
  QTest::keyClick(p, Qt::Key_Space);
  EXPECT_EQ(notes, (std::vector<Note>{{WM_COLOUR_OPEN, kBlue, kId},
                                      {WM_COLOUR_CLOSE, kBlue, kId},
                                      {WM_COLOUR_OK, kBlue, kId}}));
}

TEST_F(ColourPickerTest, EscapeRestoresTheInitialColour) {
  CColourPopup* p = Open();
  QTest::keyClick(p, Qt::Key_Left);  // nothing highlighted: the last cell
  QTest::keyClick(p, Qt::Key_Escape);
  EXPECT_EQ(notes, (std::vector<Note>{{WM_COLOUR_OPEN, kBlue, kId},
                                      {WM_COLOUR_CHANGE, RGB(255, 255, 255), kId},
                                      {WM_COLOUR_CLOSE, kBlue, kId},
                                      {WM_COLOUR_CANCEL, kBlue, kId}}));
  EXPECT_EQ(picker->GetColour(), kBlue);
  EXPECT_FALSE(picker->IsOpen());
}

TEST_F(ColourPickerTest, MouseChoiceOnACell) {
  CColourPopup* p = Open();
  Hover(p, 16);
  Hover(p, 16);  // the same cell again reports nothing
  ClickCell(p, 26);
  const COLORREF yellow = RGB(255, 255, 0);
  EXPECT_EQ(notes, (std::vector<Note>{{WM_COLOUR_OPEN, kBlue, kId},
                                      {WM_COLOUR_CHANGE, RGB(255, 0, 0), kId},
                                      {WM_COLOUR_CHANGE, yellow, kId},
                                      {WM_COLOUR_CLOSE, yellow, kId},
                                      {WM_COLOUR_OK, yellow, kId},
                                      {WM_COLOUR_CHANGE, yellow, kId}}));
  EXPECT_EQ(picker->GetColour(), yellow);
}

TEST_F(ColourPickerTest, AutomaticReportsDefaultAndThePickerPaintsTheFace) {
  CColourPopup* p = Open();
  ClickCell(p, CColourPopup::CellDefault);
  EXPECT_EQ(notes.back(), (Note{WM_COLOUR_CHANGE, CLR_DEFAULT, kId}));
  EXPECT_EQ(notes[notes.size() - 2], (Note{WM_COLOUR_OK, CLR_DEFAULT, kId}));
  EXPECT_EQ(picker->GetColour(), CLR_DEFAULT);

  const QImage img = Render(picker);
  const QPoint swatch(picker->GetArrowRect().left() / 2, picker->height() / 2);
  EXPECT_EQ(PixelAt(img, swatch.x(), swatch.y()), ToColorref(SysColor(picker, SysColour::BtnFace)));
}

TEST_F(ColourPickerTest, PressOrReleaseOutsideCancels) {
  CColourPopup* p = Open();
  Hover(p, 0);
  SendMouse(p, QEvent::MouseButtonPress, QPoint(-30, -30), Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(notes, (std::vector<Note>{{WM_COLOUR_OPEN, kBlue, kId},
                                      {WM_COLOUR_CHANGE, RGB(0, 0, 0), kId},
                                      {WM_COLOUR_CLOSE, kBlue, kId},
                                      {WM_COLOUR_CANCEL, kBlue, kId}}));
  EXPECT_EQ(Popup(), nullptr);
  FlushDeferredDeletes();

  notes.clear();
  p = Open();
  Hover(p, 1);
  SendMouse(p, QEvent::MouseButtonRelease, QPoint(p->width() + 5, 3), Qt::LeftButton, Qt::NoButton);
  ASSERT_EQ(notes.size(), 4u);
  EXPECT_EQ(notes[2], (Note{WM_COLOUR_CLOSE, kBlue, kId}));
  EXPECT_EQ(notes[3], (Note{WM_COLOUR_CANCEL, kBlue, kId}));
}

TEST_F(ColourPickerTest, SwitchingApplicationsCancels) {
  Open();
  QMetaObject::invokeMethod(qApp, "applicationStateChanged", Qt::DirectConnection,
                            Q_ARG(Qt::ApplicationState, Qt::ApplicationInactive));
  EXPECT_EQ(notes.back(), (Note{WM_COLOUR_CANCEL, kBlue, kId}));
  EXPECT_EQ(Popup(), nullptr);
}

TEST_F(ColourPickerTest, CustomBoxOpensTheColourDialogAndAlwaysEndsWithOk) {
  CColourPopup* p = Open();
  Hover(p, 5);
  Hover(p, CColourPopup::CellCustom);
  EXPECT_EQ(notes.back(), (Note{WM_COLOUR_CHANGE, kBlue, kId}));  // the initial colour
  services.dialogAnswer = RGB(1, 2, 3);
  QTest::keyClick(p, Qt::Key_Return);
  EXPECT_EQ(services.dialogStarts, std::vector<COLORREF>{kBlue});
  ASSERT_GE(notes.size(), 3u);
  EXPECT_EQ(notes[notes.size() - 3], (Note{WM_COLOUR_CLOSE, RGB(1, 2, 3), kId}));
  EXPECT_EQ(notes[notes.size() - 2], (Note{WM_COLOUR_OK, RGB(1, 2, 3), kId}));
  EXPECT_EQ(picker->GetColour(), RGB(1, 2, 3));
  FlushDeferredDeletes();

  // Cancelling the dialog keeps the initial colour, still with OK.
  notes.clear();
  services.dialogAnswer.reset();
  p = Open();
  Hover(p, 9);
  ClickCell(p, CColourPopup::CellCustom);
  EXPECT_EQ(notes, (std::vector<Note>{{WM_COLOUR_OPEN, RGB(1, 2, 3), kId},
                                      {WM_COLOUR_CHANGE, RGB(255, 104, 32), kId},
                                      {WM_COLOUR_CHANGE, RGB(1, 2, 3), kId},
                                      {WM_COLOUR_CLOSE, RGB(1, 2, 3), kId},
                                      {WM_COLOUR_OK, RGB(1, 2, 3), kId}}));
}

TEST_F(ColourPickerTest, KeyboardNavigationTable) {
  enum Texts { Both, DefaultOnly, CustomOnly, None };
  constexpr int D = CColourPopup::CellDefault, C = CColourPopup::CellCustom;
  struct Case {
    Texts texts;
    int from;
    Qt::Key key;
    int to;
  } cases[] = {
      {Both, 3, Qt::Key_Up, D},         {Both, 8, Qt::Key_Left, 7},       {Both, 39, Qt::Key_Right, C},
      {Both, 7, Qt::Key_Right, 8},      {Both, 12, Qt::Key_Down, 20},     {Both, 12, Qt::Key_Up, 4},
      {Both, 35, Qt::Key_Down, C},      {Both, 0, Qt::Key_Left, D},       {Both, D, Qt::Key_Down, 0},
      {Both, D, Qt::Key_Right, 0},      {Both, D, Qt::Key_Up, C},         {Both, D, Qt::Key_Left, C},
      {Both, C, Qt::Key_Down, D},       {Both, C, Qt::Key_Right, D},      {Both, C, Qt::Key_Up, 39},
      {Both, C, Qt::Key_Left, 39},      {None, 35, Qt::Key_Down, 0},      {None, 39, Qt::Key_Right, 0},
      {None, 0, Qt::Key_Up, 39},        {None, 0, Qt::Key_Left, 39},      {DefaultOnly, 39, Qt::Key_Right, D},
      {DefaultOnly, 36, Qt::Key_Down, D}, {DefaultOnly, D, Qt::Key_Up, 39}, {CustomOnly, 2, Qt::Key_Up, C},
      {CustomOnly, 0, Qt::Key_Left, C}, {CustomOnly, C, Qt::Key_Down, 0}, {CustomOnly, C, Qt::Key_Right, 0},
  };
  for (const Case& c : cases) {
    picker->SetDefaultText(c.texts == Both || c.texts == DefaultOnly ? QString::fromUtf8("自动") : QString());
    picker->SetCustomText(c.texts == Both || c.texts == CustomOnly ? QString::fromUtf8("其它颜色...") : QString());
    CColourPopup* p = Open();
    ASSERT_NE(p, nullptr);
    Hover(p, c.from);
    ASSERT_EQ(p->GetHighlight(), c.from) << "texts " << c.texts << " from " << c.from;
    QTest::keyClick(p, c.key);
    EXPECT_EQ(p->GetHighlight(), c.to) << "texts " << c.texts << " from " << c.from << " key " << c.key;
    QTest::keyClick(p, Qt::Key_Escape);
    FlushDeferredDeletes();
  }
}

TEST_F(ColourPickerTest, InitialCellIsMarkedByColour) {
  struct Case {
    COLORREF colour;
    bool defaultBox, customBox;
    int cell;
  } cases[] = {
      {RGB(0, 0, 255), true, true, 13},
      {RGB(127, 255, 212), true, true, 20},
      {RGB(1, 2, 3), true, true, CColourPopup::CellCustom},
      {RGB(1, 2, 3), true, false, CColourPopup::CellNone},
      {CLR_DEFAULT, true, true, CColourPopup::CellDefault},
      {CLR_DEFAULT, false, true, CColourPopup::CellCustom},
  };
  for (const Case& c : cases) {
    picker->SetColour(c.colour);
    picker->SetDefaultText(c.defaultBox ? QString::fromUtf8("自动") : QString());
    picker->SetCustomText(c.customBox ? QString::fromUtf8("其它颜色...") : QString());
    CColourPopup* p = Open();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetInitialCell(), c.cell) << std::hex << c.colour;
    p->close();
    FlushDeferredDeletes();
  }
}

TEST_F(ColourPickerTest, WithoutTextsThePopupIsOnlyTheGrid) {
  picker->SetDefaultText(QString());
  picker->SetCustomText(QString());
  CColourPopup* p = Open();
  EXPECT_EQ(p->size(), QSize(8 * 20 + 4, 5 * 20 + 4));
  EXPECT_EQ(p->CellRect(0).topLeft(), QPoint(2, 2));
}

TEST_F(ColourPickerTest, StaysOnTheScreen) {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // Near the bottom right corner: the popup opens above the picker and moves left.
  window->move(screen.right() - 100, screen.bottom() - 60);
  CColourPopup* p = Open();
  const QRect pickerRect(picker->mapToGlobal(QPoint(0, 0)), picker->size());
  EXPECT_EQ(p->geometry().bottom(), pickerRect.top() - 1);
  EXPECT_EQ(p->geometry().right(), screen.right());
  EXPECT_LE(p->geometry().bottom(), screen.bottom());
}

TEST_F(ColourPickerTest, PopupPaintsCellsMarginsAndMarks) {
  CColourPopup* p = Open();
  Hover(p, 26);
  const QImage img = Render(p);
  const QColor face = SysColor(p, SysColour::BtnFace), hilight = SysColor(p, SysColour::BtnHilight);

  // Every swatch shows its colour.
  for (int i = 0; i < PopupColourCount; ++i) {
    const QPoint c = p->CellRect(i).center();
    EXPECT_EQ(PixelAt(img, c.x(), c.y()), PopupColourTable[i].colour) << i;
  }
  // The margin between the default box and the grid is light grey.
  const int gapY = p->CellRect(CColourPopup::CellDefault).bottom() + 1;
  EXPECT_EQ(PixelAt(img, 40, gapY), RGB(192, 192, 192));
  // The highlighted cell is raised; the initial one sits on the light fill.
  const QRect hl = p->CellRect(26), init = p->CellRect(13), plain = p->CellRect(5);
  EXPECT_EQ(PixelAt(img, hl.left(), hl.top()), ToColorref(hilight));
  EXPECT_EQ(PixelAt(img, hl.right(), hl.bottom()), ToColorref(SysColor(p, SysColour::BtnShadow)));
  EXPECT_EQ(PixelAt(img, init.left() + 1, init.top() + 1), ToColorref(hilight));
  EXPECT_EQ(PixelAt(img, init.left(), init.top()), ToColorref(SysColor(p, SysColour::BtnShadow)));
  EXPECT_EQ(PixelAt(img, plain.left() + 1, plain.top() + 1), ToColorref(face));
  EXPECT_EQ(PixelAt(img, plain.left(), plain.top()), ToColorref(face));
}

TEST_F(ColourPickerTest, PickerPaintsItsSwatchAndArrow) {
  const QPoint swatch(picker->GetArrowRect().left() / 2, picker->height() / 2);
  EXPECT_EQ(PixelAt(Render(picker), swatch.x(), swatch.y()), kBlue);

  const QRect arrow = picker->GetArrowRect();
  const COLORREF raisedCorner = PixelAt(Render(picker), arrow.left(), arrow.top());
  EXPECT_EQ(raisedCorner, ToColorref(SysColor(picker, SysColour::Light3D)));
  Open();
  EXPECT_EQ(PixelAt(Render(picker), arrow.left(), arrow.top()), ToColorref(SysColor(picker, SysColour::BtnShadow)));
  Popup()->close();

  picker->setEnabled(false);
  EXPECT_EQ(PixelAt(Render(picker), swatch.x(), swatch.y()), ToColorref(SysColor(picker, SysColour::BtnFace)));

  // The sunken edge: shadow outside at the top left.
  EXPECT_EQ(PixelAt(Render(picker), 0, 0), ToColorref(SysColor(picker, SysColour::BtnShadow)));
}

TEST_F(ColourPickerTest, SizeFitsTheArrow) {
  const int s = picker->GetArrowRect().width();
  EXPECT_EQ(picker->GetArrowRect().height(), s);
  EXPECT_EQ(picker->height(), s + 4);
  EXPECT_EQ(picker->GetArrowRect().right(), picker->width() - 2 - 1);
  EXPECT_GE(s, 10);
}

TEST_F(ColourPickerTest, TrackSelectionFollowsTheHighlightAndCancelRestores) {
  picker->SetTrackSelection(true);
  CColourPopup* p = Open();
  Hover(p, 0);
  EXPECT_EQ(picker->GetColour(), RGB(0, 0, 0));
  QTest::keyClick(p, Qt::Key_Escape);
  EXPECT_EQ(picker->GetColour(), kBlue);
}

TEST_F(ColourPickerTest, SelectionModeOnePicksTheTextColour) {
  picker->SetSelectionMode(1);
  picker->SetTextColour(RGB(9, 9, 9));
  EXPECT_EQ(picker->GetColour(), RGB(9, 9, 9));
  CColourPopup* p = Open();
  ClickCell(p, 0);
  EXPECT_EQ(picker->GetTextColour(), RGB(0, 0, 0));
  EXPECT_EQ(picker->GetBkColour(), kBlue);
}

TEST_F(ColourPickerTest, LookupAndDataExchange) {
  EXPECT_EQ(CColourPicker::FindItem(window.get(), kId), picker);
  COLORREF c = 0;
  ExchangePickerColour(true, *picker, c);
  EXPECT_EQ(c, kBlue);
  c = RGB(4, 5, 6);
  ExchangePickerColour(false, *picker, c);
  EXPECT_EQ(picker->GetColour(), RGB(4, 5, 6));
}
