// The tool property bar: its window per tool, the values that outlive it,
// the getters, the colour and the commits of the two edits.

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QToolBar>

#include "chromela/ui/chromelaview.h"
#include "chromela/ui/commandids.h"
#include "chromela/ui/dataexchange.h"
#include "controls/picbutton.h"
#include "uitest.h"

namespace {

class ToolBarTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    Start();
  }

  CToolPropertySetBar& Bar() { return Frame().GetToolPropertyBar(); }
  template <class T>
  T* Control(const char* name) {
    return Bar().Window() ? Bar().Window()->findChild<T*>(QString::fromUtf8(name)) : nullptr;
  }
  COLORREF ButtonColour(BYTE entry) {
    COLORREF c = 0xFFFFFFFF;
    Control<CPicButton>("button1008")->GetColor(entry, &c);
    return c;
  }
  QStringList Labels() {
    QStringList texts;
    for (QLabel* l : Bar().Window()->findChildren<QLabel*>()) texts << l->text();
    return texts;
  }
};

TEST_F(ToolBarTest, EachToolGetsItsTemplateAndSwitchingOffRemovesIt) {
  EXPECT_EQ(Bar().Window(), nullptr);
  Frame().ShowToolPropertyBar(ID_TOOL_BRUSH, true);
  ASSERT_NE(Bar().Window(), nullptr);
  EXPECT_EQ(Bar().GetTemplateId(), 131);
  EXPECT_EQ(Frame().toolBarArea(Bar().Window()), Qt::BottomToolBarArea);
  EXPECT_EQ(Bar().Window()->objectName(), "bar130");
  EXPECT_EQ(Bar().Window()->windowTitle(), "工具属性栏");
  EXPECT_TRUE(Bar().Window()->isVisible());
  EXPECT_EQ(Labels(), QStringList({"画笔宽度:", "颜色:"}));
  EXPECT_NE(Control<QLineEdit>("edit1001"), nullptr);
  EXPECT_EQ(Control<QLineEdit>("edit1009"), nullptr);
  EXPECT_NE(Control<CPicButton>("button1008"), nullptr);

  QPointer<QToolBar> brushBar = Bar().Window();
  Frame().ShowToolPropertyBar(ID_TOOL_BUCKET, true);
  EXPECT_TRUE(brushBar.isNull());
  EXPECT_EQ(Bar().GetTemplateId(), 132);
  EXPECT_EQ(Labels(), QStringList({"颜色:", "容差:"}));
  EXPECT_EQ(Control<QLineEdit>("edit1001"), nullptr);
  EXPECT_NE(Control<QLineEdit>("edit1009"), nullptr);
  EXPECT_EQ(Frame().findChildren<QToolBar*>("bar130").size(), 1);

  Frame().ShowToolPropertyBar(ID_TOOL_POLYGON, true);
  EXPECT_EQ(Bar().GetTemplateId(), 133);
  EXPECT_EQ(Labels(), QStringList({"颜色:"}));

  // The picker and the label tool leave the bar alone.
  Frame().ShowToolPropertyBar(ID_TOOL_PICKER, true);
  Frame().ShowToolPropertyBar(ID_TOOL_LABEL, false);
  EXPECT_EQ(Bar().GetTemplateId(), 133);
  EXPECT_NE(Bar().Window(), nullptr);

  Frame().ShowToolPropertyBar(ID_TOOL_POLYGON, false);
  EXPECT_EQ(Bar().Window(), nullptr);
  EXPECT_TRUE(Frame().findChildren<QToolBar*>("bar130").isEmpty());
}

TEST_F(ToolBarTest, OnlyTheShownTemplatesGetterAnswers) {
  const COLORREF red = RGB(200, 10, 10);
  Bar().SetColour(red);
  struct Case {
    int tool;
    bool brush, bucket, polygon;
  } cases[] = {
      {ID_TOOL_BRUSH, true, false, false},
      {ID_TOOL_BUCKET, false, true, false},
      {ID_TOOL_POLYGON, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    Frame().ShowToolPropertyBar(c.tool, true);
    int width = -5, tolerance = -5;
    COLORREF colour = 7;
    EXPECT_EQ(Bar().GetBrushProperty(width, colour), c.brush);
    EXPECT_EQ(width, c.brush ? 1 : -5);
    colour = 7;
    EXPECT_EQ(Bar().GetBucketProperty(colour, tolerance), c.bucket);
    EXPECT_EQ(tolerance, c.bucket ? 10 : -5);
    colour = 7;
    EXPECT_EQ(Bar().GetPolygonProperty(colour), c.polygon);
    EXPECT_EQ(colour, c.polygon ? red : 7u);

    ToolProperty p;
    p.brushWidth = 99;
    Frame().GetToolProperty(c.tool, p);
    EXPECT_EQ(p.toolId, c.tool);
    EXPECT_EQ(p.brushWidth, c.brush ? 1 : 0);
    EXPECT_EQ(p.brushColour, c.brush ? red : 0u);
    EXPECT_EQ(p.bucketTolerance, c.bucket ? 10 : 0);
    EXPECT_EQ(p.bucketColour, c.bucket ? red : 0u);
    EXPECT_EQ(p.polygonColour, c.polygon ? red : 0u);
  }
  // No window: nothing answers, and other tools read as zeros.
  Frame().ShowToolPropertyBar(ID_TOOL_POLYGON, false);
  COLORREF colour = 7;
  EXPECT_FALSE(Bar().GetPolygonProperty(colour));
  ToolProperty p;
  p.polygonColour = 5;
  Frame().GetToolProperty(ID_TOOL_PICKER, p);
  EXPECT_EQ(p.toolId, 0);
  EXPECT_EQ(p.polygonColour, 0u);
}

TEST_F(ToolBarTest, TheViewKeepsTheFocusWhenABarAppears) {
  Activate();
  EXPECT_TRUE(Frame().GetActiveView()->hasFocus());
  Frame().ShowToolPropertyBar(ID_TOOL_BRUSH, true);
  QApplication::processEvents();
  EXPECT_TRUE(Frame().GetActiveView()->hasFocus());
}

TEST_F(ToolBarTest, ANewBarShowsTheStoredValues) {
  Frame().ShowToolPropertyBar(ID_TOOL_BRUSH, true);
  EXPECT_EQ(Control<QLineEdit>("edit1001")->text(), "1");
  for (BYTE entry : {0, 2, 4}) EXPECT_EQ(ButtonColour(entry), 0u) << int(entry);
  Frame().ShowToolPropertyBar(ID_TOOL_BUCKET, true);
  EXPECT_EQ(Control<QLineEdit>("edit1009")->text(), "10");
}

TEST_F(ToolBarTest, TheColourIsSharedByAllTemplates) {
  Frame().ShowToolPropertyBar(ID_TOOL_BUCKET, true);
  const COLORREF chosen = RGB(12, 200, 34);
  ui.colourAnswers.push_back(chosen);
  QTest::mouseClick(Control<CPicButton>("button1008"), Qt::LeftButton);
  EXPECT_EQ(ui.colourStarts, std::vector<COLORREF>{0});
  for (BYTE entry : {0, 2, 4}) EXPECT_EQ(ButtonColour(entry), chosen) << int(entry);

  // Cancel changes nothing.
  QTest::mouseClick(Control<CPicButton>("button1008"), Qt::LeftButton);
  EXPECT_EQ(ui.colourStarts.back(), chosen);
  EXPECT_EQ(ButtonColour(2), chosen);

  Frame().ShowToolPropertyBar(ID_TOOL_POLYGON, true);
  for (BYTE entry : {0, 2, 4}) EXPECT_EQ(ButtonColour(entry), chosen) << int(entry);
  COLORREF colour = 0;
  EXPECT_TRUE(Bar().GetPolygonProperty(colour));
  EXPECT_EQ(colour, chosen);
}

TEST_F(ToolBarTest, SetColourRepaintsAShownButtonAndIsKeptWithoutOne) {
  const COLORREF picked = RGB(1, 2, 3);
  Frame().SetToolColour(picked);  // no window: only stored
  Frame().ShowToolPropertyBar(ID_TOOL_BRUSH, true);
  EXPECT_EQ(ButtonColour(2), picked);
  const COLORREF next = RGB(90, 80, 70);
  Frame().SetToolColour(next);
  for (BYTE entry : {0, 2, 4}) EXPECT_EQ(ButtonColour(entry), next) << int(entry);
  EXPECT_NE(ButtonColour(1), next);
}

TEST_F(ToolBarTest, WidthIsStoredWhenTheEditLosesTheFocus) {
  Activate();
  Frame().ShowToolPropertyBar(ID_TOOL_BRUSH, true);
  QLineEdit* width = Control<QLineEdit>("edit1001");
  width->setFocus();
  ASSERT_TRUE(width->hasFocus());
  width->selectAll();
  QTest::keyClicks(width, "7");
  int w = 0;
  COLORREF c = 0;
  Bar().GetBrushProperty(w, c);
  EXPECT_EQ(w, 1);  // typing alone stores nothing

  // A click on the view moves the focus there before the view sees the press.
  CChromelaView* view = Frame().GetActiveView();
  int widthAtPress = -1;
  struct PressSpy : QObject {
    std::function<void()> onPress;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::MouseButtonPress) onPress();
      return false;
    }
  } spy;
  spy.onPress = [&] {
    COLORREF unused = 0;
    Bar().GetBrushProperty(widthAtPress, unused);
  };
  view->viewport()->installEventFilter(&spy);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(50, 50));
  view->viewport()->removeEventFilter(&spy);
  EXPECT_TRUE(view->hasFocus());
  EXPECT_EQ(widthAtPress, 7);

  // The value outlives the window.
  Frame().ShowToolPropertyBar(ID_TOOL_BUCKET, true);
  Frame().ShowToolPropertyBar(ID_TOOL_BRUSH, true);
  EXPECT_EQ(Control<QLineEdit>("edit1001")->text(), "7");
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ToolBarTest, AWidthTypedWhenTheToolChangesIsKept) {
  Activate();
  Frame().ShowToolPropertyBar(ID_TOOL_BRUSH, true);
  QLineEdit* width = Control<QLineEdit>("edit1001");
  width->setFocus();
  width->setText("4");
  Frame().ShowToolPropertyBar(ID_TOOL_BRUSH, false);
  Frame().ShowToolPropertyBar(ID_TOOL_BRUSH, true);
  EXPECT_EQ(Control<QLineEdit>("edit1001")->text(), "4");
}

TEST_F(ToolBarTest, ABadWidthShowsTheMessageAndKeepsTheOldValue) {
  Activate();
  Frame().ShowToolPropertyBar(ID_TOOL_BRUSH, true);
  QLineEdit* width = Control<QLineEdit>("edit1001");
  width->setFocus();
  width->setText("3x");
  Frame().GetActiveView()->setFocus(Qt::MouseFocusReason);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, ParseIntMessage());
  EXPECT_EQ(ui.messages[0].buttons, MsgButtons::Ok);
  // The focus goes back to the edit with its text selected.
  EXPECT_TRUE(width->hasFocus());
  EXPECT_EQ(width->selectedText(), "3x");
  int w = 0;
  COLORREF c = 0;
  EXPECT_TRUE(Bar().GetBrushProperty(w, c));
  EXPECT_EQ(w, 1);
}

TEST_F(ToolBarTest, ToleranceFollowsEveryChange) {
  Frame().ShowToolPropertyBar(ID_TOOL_BUCKET, true);
  QLineEdit* tolerance = Control<QLineEdit>("edit1009");
  COLORREF c = 0;
  int t = 0;
  tolerance->setText("25");
  Bar().GetBucketProperty(c, t);
  EXPECT_EQ(t, 25);
  tolerance->setText("-3");  // not range-checked here
  Bar().GetBucketProperty(c, t);
  EXPECT_EQ(t, -3);
  EXPECT_TRUE(ui.messages.empty());

  // Clearing it at once asks for an integer; the last good value stays.
  tolerance->clear();
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, ParseIntMessage());
  Bar().GetBucketProperty(c, t);
  EXPECT_EQ(t, -3);
  Frame().ShowToolPropertyBar(ID_TOOL_BUCKET, true);
  EXPECT_EQ(Control<QLineEdit>("edit1009")->text(), "-3");
}

TEST(DialogIntTest, ParsesLikeTheFrameworkDataExchange) {
  struct Case {
    const char* text;
    std::optional<int> value;
  } cases[] = {
      {"0", 0},          {"42", 42},       {" 17 ", 17},       {"+5", 5},      {"-12", -12},
      {"", std::nullopt}, {"  ", std::nullopt}, {"-", std::nullopt}, {"3x", std::nullopt},
      {"1 2", std::nullopt}, {"0x10", std::nullopt}, {"1.5", std::nullopt},
      {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseDialogInt(QString::fromUtf8(c.text)), c.value) << c.text;
}

}  // namespace
