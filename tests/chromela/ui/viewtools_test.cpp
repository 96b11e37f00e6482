// The painting and labelling tools through the mouse on the view: brush
// strokes and their track, the bucket, the colour picker, the polygon, hand
// labels, the tool commands and their display-mode checks, and the refusal
// while an operation runs.

#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QXmlStreamReader>
#include <memory>
#include <string>

#include "chromela/doc/chromeladoc.h"
#include "chromela/doc/settings.h"
#include "chromela/doc/workrecorder.h"
#include "chromela/ui/chromelaview.h"
#include "chromela/ui/commandids.h"
#include "chromela/ui/dlgappendindexset.h"
#include "chromela/ui/printing.h"
#include "chromela/ui/qtimageadapter.h"
#include "chromela/ui/viewtools.h"
#include "dialogtest.h"
#include "support/photolike.h"
#include "uitest.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
const QString kNeedEffectMode = QStringLiteral("请先切换到数字油画效果视图!");
const QString kNeedDrawingMode = QStringLiteral("请先切换到数字油画图纸视图!");

// A 24-bit picture of one grey level.
std::unique_ptr<PxImage> Grey(DWORD w, DWORD h, BYTE level) {
  auto p = std::make_unique<PxImage>(w, h, 24, 0);
  p->Clear(level);
  return p;
}

// The picture's pixel under (x, y), rows counted from the top.
RGBQUAD At(const PxImage& p, LONG x, LONG y) {
  return p.GetPixelColor(x, LONG(p.GetHeight()) - 1 - y, false);
}

bool IsRed(RGBQUAD c) { return c.rgbRed == 255 && c.rgbGreen == 0 && c.rgbBlue == 0; }
bool IsRed(QRgb c) { return qRed(c) == 255 && qGreen(c) == 0 && qBlue(c) == 0; }

int CountRed(const PxImage& p) {
  int n = 0;
  for (LONG y = 0; y < LONG(p.GetHeight()); ++y)
    for (LONG x = 0; x < LONG(p.GetWidth()); ++x) n += IsRed(p.GetPixelColor(x, y, false));
  return n;
}

class ToolsTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    Start();
    Activate();
    Doc().m_pSourceImage = Grey(60, 40, 255);
    Doc().GetEffectImage().Copy(*Doc().GetSourceImage());
    Doc().m_nOutWidth = 60;
    Doc().m_nOutHeight = 40;
    Mode(ID_VIEW_EFFECT);
  }

  CChromelaDoc& Doc() { return *app->GetDocument(); }
  CChromelaView& View() { return *Frame().GetActiveView(); }
  QWidget* Viewport() { return View().viewport(); }
  PxImage& Effect() { return Doc().GetEffectImage(); }
  CToolPropertySetBar& Bar() { return Frame().GetToolPropertyBar(); }
  QLineEdit* BarEdit(const char* name) { return Bar().Window()->findChild<QLineEdit*>(QString::fromUtf8(name)); }

  // A display-mode command and the refit it queues.
  void Mode(int command) {
    Frame().OnCommand(command);
    QCoreApplication::sendPostedEvents();
  }

  void Press(int x, int y) { QTest::mousePress(Viewport(), Qt::LeftButton, {}, QPoint(x, y)); }
  void Move(int x, int y) { QTest::mouseMove(Viewport(), QPoint(x, y)); }
  void Release(int x, int y) { QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, QPoint(x, y)); }
  void Click(int x, int y) { QTest::mouseClick(Viewport(), Qt::LeftButton, {}, QPoint(x, y)); }
  void RightClick(int x, int y) { QTest::mouseClick(Viewport(), Qt::RightButton, {}, QPoint(x, y)); }

  QImage Grab() { return Viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  bool Checked(int id) { return Action(id)->isCheckable() && Action(id)->isChecked(); }
};

TEST_F(ToolsTest, ABrushDragDrawsItsSegmentsUnderTheCursorOnReleaseWithOneUndo) {
  Frame().OnCommand(ID_TOOL_BRUSH);
  EXPECT_EQ(Doc().m_nCurAction, ID_TOOL_BRUSH);
  EXPECT_TRUE(Checked(ID_TOOL_BRUSH));
  ASSERT_NE(Bar().Window(), nullptr);
  EXPECT_EQ(Bar().GetTemplateId(), IDD_TOOL_BRUSH);
  Frame().SetToolColour(kRed);

  // Three points: along row 5, then down column 30.
  Press(5, 5);
  Move(30, 5);
  Move(30, 20);
  EXPECT_EQ(Doc().m_ToolPoints.size(), 3u);
  EXPECT_EQ(CountRed(Effect()), 0) << "nothing drawn before the release";
  EXPECT_EQ(Doc().GetUndoPos(), 0);
  // The track shows over the picture meanwhile.
  const QImage track = Grab();
  EXPECT_TRUE(IsRed(track.pixel(15, 5)));
  EXPECT_TRUE(IsRed(track.pixel(30, 12)));
  EXPECT_FALSE(IsRed(track.pixel(15, 12)));

  Release(30, 20);
  EXPECT_EQ(Doc().GetUndoPos(), 1);
  EXPECT_TRUE(Doc().m_ToolPoints.empty());
  for (LONG x = 5; x <= 30; ++x) EXPECT_TRUE(IsRed(At(Effect(), x, 5))) << x;
  for (LONG y = 5; y <= 20; ++y) EXPECT_TRUE(IsRed(At(Effect(), 30, y))) << y;
  EXPECT_EQ(CountRed(Effect()), 26 + 15) << "two segments, no closing one";
  EXPECT_EQ(Doc().m_nCurAction, ID_TOOL_BRUSH) << "the brush stays on";
  EXPECT_EQ(Doc().m_crToolColour, kRed);
  EXPECT_EQ(Doc().m_nBrushWidth, 1);
}

TEST_F(ToolsTest, ABrushClickWithoutADragDrawsNothingButPushesUndo) {
  Frame().OnCommand(ID_TOOL_BRUSH);
  Frame().SetToolColour(kRed);
  Click(0, 0);
  EXPECT_EQ(CountRed(Effect()), 0);
  EXPECT_EQ(Doc().GetUndoPos(), 1);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ToolsTest, TheBrushTakesTheBarsWidthAtZoomTwo) {
  Doc().m_fZoom = 2.0f;
  Doc().UpdateAllViews(HINT_IMAGE_CHANGED);
  QCoreApplication::sendPostedEvents();
  Frame().OnCommand(ID_TOOL_BRUSH);
  Frame().SetToolColour(kRed);
  QLineEdit* width = BarEdit("edit1001");
  width->setFocus();
  width->setText("5");

  // The press moves the focus to the view, which stores the width first.
  Press(20, 40);
  Move(80, 40);
  Release(80, 40);
  // Client row 40 at zoom 2 is picture row 20 from the top; five rows wide.
  for (LONG y = 18; y <= 22; ++y) EXPECT_TRUE(IsRed(At(Effect(), 25, y))) << y;
  EXPECT_FALSE(IsRed(At(Effect(), 25, 17)));
  EXPECT_FALSE(IsRed(At(Effect(), 25, 23)));
  EXPECT_TRUE(IsRed(At(Effect(), 10, 20)));
  EXPECT_TRUE(IsRed(At(Effect(), 40, 20)));
  EXPECT_EQ(Doc().m_nBrushWidth, 5);
}

// Widths are not range-checked by the bar: zero and less draw plain lines,
// and any width stays within the picture.
TEST_F(ToolsTest, AnyBrushWidthFromTheBarIsDrawn) {
  struct Case {
    const char* width;
    int red;
  } cases[] = {{"0", 21}, {"-3", 21}, {"2147483647", 60 * 40}};
  Frame().OnCommand(ID_TOOL_BRUSH);
  Frame().SetToolColour(kRed);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    Effect().Clear(255);
    QLineEdit* width = BarEdit("edit1001");
    width->setFocus();
    width->setText(QString::fromUtf8(c.width));
    Press(20, 20);
    Move(40, 20);
    EXPECT_TRUE(IsRed(Grab().pixel(30, 20))) << "the track";
    Release(40, 20);
    EXPECT_EQ(CountRed(Effect()), c.red);
  }
}

TEST_F(ToolsTest, TheBucketFillsWithTheBarsToleranceAndPushesOnPress) {
  // Three bands, rows from the top: 0-9 grey 100, 10-19 grey 105, 20-39 grey 130.
  auto bands = [this] {
    for (LONG y = 0; y < 40; ++y)
      for (LONG x = 0; x < 60; ++x) {
        const BYTE level = y < 10 ? 100 : y < 20 ? 105 : 130;
        Effect().SetPixelColor(x, 39 - y, RGBQUAD{level, level, level, 0});
      }
  };
  struct Case {
    const char* tolerance;
    int filledRows;
  } cases[] = {{"0", 10}, {"10", 20}};
  Frame().OnCommand(ID_TOOL_BUCKET);
  EXPECT_TRUE(Checked(ID_TOOL_BUCKET));
  EXPECT_EQ(Bar().GetTemplateId(), IDD_TOOL_BUCKET);
  Frame().SetToolColour(kRed);
  int pushes = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tolerance);
    bands();
    BarEdit("edit1009")->setText(QString::fromUtf8(c.tolerance));
    Click(30, 5);
    EXPECT_EQ(Doc().GetUndoPos(), ++pushes);
    EXPECT_EQ(CountRed(Effect()), 60 * c.filledRows);
    EXPECT_TRUE(IsRed(At(Effect(), 0, c.filledRows - 1)));
    EXPECT_FALSE(IsRed(At(Effect(), 0, c.filledRows)));
  }
  EXPECT_TRUE(IsRed(Grab().pixel(30, 5))) << "the view shows the fill";
}

TEST_F(ToolsTest, ThePickerPutsThePixelsColourIntoTheBar) {
  Effect().SetPixelColor(12, 39, RGBQUAD{30, 20, 10, 0});  // top row
  Effect().SetPixelColor(7, 9, RGBQUAD{3, 2, 1, 0});       // row 30 from the top
  Frame().OnCommand(ID_TOOL_BUCKET);
  Frame().OnCommand(ID_TOOL_PICKER);
  EXPECT_EQ(Doc().m_nCurAction, ID_TOOL_PICKER);
  EXPECT_EQ(Bar().GetTemplateId(), IDD_TOOL_BUCKET) << "the bar is not changed";

  COLORREF colour = 0;
  int tolerance = 0;
  Click(12, 0);
  ASSERT_TRUE(Bar().GetBucketProperty(colour, tolerance));
  EXPECT_EQ(colour, RGB(10, 20, 30));
  Click(7, 30);
  Bar().GetBucketProperty(colour, tolerance);
  EXPECT_EQ(colour, RGB(1, 2, 3));
  // The ground around the picture has no colour to take.
  Click(200, 30);
  Bar().GetBucketProperty(colour, tolerance);
  EXPECT_EQ(colour, RGB(1, 2, 3));
  EXPECT_EQ(Doc().GetUndoPos(), 0);

  // It works in any display mode.
  Mode(ID_VIEW_ORIGINAL);
  Click(40, 30);
  Bar().GetBucketProperty(colour, tolerance);
  EXPECT_EQ(colour, RGB(255, 255, 255));
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ToolsTest, APolygonOfThreeClicksPreviewsAndARightClickFillsItAndEndsTheTool) {
  Frame().OnCommand(ID_TOOL_POLYGON);
  EXPECT_EQ(Bar().GetTemplateId(), IDD_TOOL_POLYGON);
  Frame().SetToolColour(kRed);
  Click(10, 5);
  Click(50, 5);
  EXPECT_FALSE(IsRed(Grab().pixel(30, 15))) << "no preview of two points";
  Click(30, 35);
  EXPECT_EQ(Doc().m_ToolPoints.size(), 3u);
  EXPECT_TRUE(IsRed(Grab().pixel(30, 15))) << "a filled preview from the third point";
  EXPECT_FALSE(IsRed(At(Effect(), 30, 15)));
  EXPECT_EQ(Doc().GetUndoPos(), 0);

  RightClick(0, 0);
  EXPECT_EQ(Doc().GetUndoPos(), 1);
  EXPECT_TRUE(IsRed(At(Effect(), 30, 15)));
  EXPECT_TRUE(IsRed(At(Effect(), 30, 6)));
  EXPECT_FALSE(IsRed(At(Effect(), 12, 30)));
  EXPECT_TRUE(Doc().m_ToolPoints.empty());
  EXPECT_EQ(Doc().m_nCurAction, 0);
  EXPECT_FALSE(Checked(ID_TOOL_POLYGON));
  EXPECT_NE(Bar().Window(), nullptr) << "the bar stays until a tool command";

  // A right click ends any other tool as well, without a push.
  Frame().OnCommand(ID_TOOL_BRUSH);
  RightClick(0, 0);
  EXPECT_EQ(Doc().m_nCurAction, 0);
  EXPECT_EQ(Doc().GetUndoPos(), 1);
}

TEST_F(ToolsTest, AHandLabelStoresTheClickedPointAndTheRegionsPaletteIndex) {
  // Left half palette index 40, right half 200.
  Effect() = PxImage(60, 40, 8, 0);
  Effect().SetGrayPalette();
  for (LONG y = 0; y < 40; ++y)
    for (LONG x = 0; x < 60; ++x) Effect().SetPixelIndex(x, y, x < 30 ? 40 : 200);
  Doc().GetSheetImage() = *Grey(60, 40, 255);
  Mode(ID_VIEW_DRAWING);
  Frame().OnCommand(ID_TOOL_LABEL);
  ASSERT_EQ(Doc().m_nCurAction, ID_TOOL_LABEL);

  QString valueShown;
  ui.dialogScripts.push_back([&](QDialog& dlg) {
    valueShown = dlg.findChild<QLineEdit*>("edit1016")->text();
    auto& label = static_cast<DlgAppendIndexSet&>(dlg);
    Retype(dlg.findChild<QLineEdit*>("edit1001"), "25");
    EXPECT_TRUE(PressOk(label));
    return dlg.result();
  });
  Click(45, 10);
  EXPECT_EQ(ui.dialogTitles, std::vector<QString>{"标号设置"});
  EXPECT_EQ(valueShown, "201");
  ASSERT_EQ(Doc().m_AppendIndexes.size(), 1u);
  const AppendIndex& a = Doc().m_AppendIndexes[0];
  EXPECT_EQ(a.x, 45);
  EXPECT_EQ(a.y, 39 - 10) << "rows from the bottom";
  EXPECT_EQ(a.size, 25);
  EXPECT_EQ(a.paletteIndex, 200);

  // Cancelled: nothing added.
  Click(5, 5);
  EXPECT_EQ(ui.dialogTitles.size(), 2u);
  EXPECT_EQ(Doc().m_AppendIndexes.size(), 1u);

  // Pressing the command again switches the tool off.
  Frame().OnCommand(ID_TOOL_LABEL);
  EXPECT_EQ(Doc().m_nCurAction, 0);
  Click(5, 5);
  EXPECT_EQ(ui.dialogTitles.size(), 2u);
}

// Box of the reddish pixels of a picture, rows from the top: the ink of a
// label in pure red, antialiased onto white. Hatch, ground and frame are grey.
QRect RedInk(const QImage& image) {
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = image.pixel(x, y);
      if (qRed(c) - qGreen(c) > 60 && qRed(c) - qBlue(c) > 60) box |= QRect(x, y, 1, 1);
    }
  return box;
}

// A label hangs from its top-left corner: its digits' ink starts just right
// of and below the point, within the em box of its size on that sheet.
void ExpectLabelAt(const QRect& ink, QPointF at, double emX, double emY, const std::string& where) {
  ASSERT_FALSE(ink.isEmpty()) << where << ": no label on the sheet";
  EXPECT_GE(ink.left(), at.x() - 1) << where;
  EXPECT_LE(ink.left(), at.x() + 0.2 * emX + 1) << where;
  EXPECT_GE(ink.top(), at.y() - 1) << where;
  EXPECT_LE(ink.top(), at.y() + 0.4 * emY + 1) << where;
  EXPECT_LE(ink.bottom(), at.y() + 1.2 * emY) << where;
}

// Position of the one text element of an SVG sheet.
QPoint SvgTextPosition(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {-1, -1};
  QXmlStreamReader xml(&file);
  QPoint at(-1, -1);
  int texts = 0;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement() && xml.name() == QStringLiteral("text")) {
      ++texts;
      at = QPoint(xml.attributes().value("x").toInt(), xml.attributes().value("y").toInt());
    }
  }
  return texts == 1 && !xml.hasError() ? at : QPoint(-1, -1);
}

TEST_F(ToolsTest, AHandLabelIsDrawnWhereItWasClickedAtEveryOutputSize) {
  // A 480 x 300 picture without regions: only the labels ink the sheet.
  struct Case {
    const char* what;
    int outWidth, outHeight;
    QPoint click;  // in the view at zoom 1: a point of the sheet picture
  } cases[] = {
      {"equal", 480, 300, {200, 120}},
      {"double", 960, 600, {300, 200}},
      {"half", 240, 150, {100, 60}},
      {"twice as wide only", 960, 300, {300, 120}},
      {"twice as high only", 480, 600, {150, 250}},
  };
  // Labels in pure red, the setting put back however the test ends.
  struct RedLabels {
    COLORREF saved = LabelColour;
    RedLabels() { LabelColour = kRed; }
    ~RedLabels() { LabelColour = saved; }
  } redLabels;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  constexpr int kSize = 20;  // the label's size, in source pixels
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Doc().m_pSourceImage = Grey(480, 300, 255);
    Effect().Copy(*Doc().GetSourceImage());
    Doc().m_AppendIndexes.clear();
    Doc().m_nOutWidth = c.outWidth;
    Doc().m_nOutHeight = c.outHeight;
    // The sheet picture as generating the drawing leaves it.
    ASSERT_TRUE(Doc().RenderSheetToImage(&Doc().GetSheetImage(), false, c.outWidth, c.outHeight));
    Mode(ID_VIEW_DRAWING);
    if (Doc().m_nCurAction != ID_TOOL_LABEL) Frame().OnCommand(ID_TOOL_LABEL);
    ASSERT_EQ(Doc().m_nCurAction, ID_TOOL_LABEL);
    ASSERT_EQ(Doc().GetZoom(), 1.0f);
    ASSERT_GT(Viewport()->width(), c.click.x() + 3 * kSize);
    ASSERT_GT(Viewport()->height(), c.click.y() + 3 * kSize);

    ui.dialogScripts.push_back([&](QDialog& dlg) {
      Retype(dlg.findChild<QLineEdit*>("edit1001"), QString::number(kSize));
      EXPECT_TRUE(PressOk(static_cast<DlgAppendIndexSet&>(dlg)));
      return dlg.result();
    });
    Click(c.click.x(), c.click.y());
    ASSERT_EQ(Doc().m_AppendIndexes.size(), 1u);
    if (c.outWidth == 480 && c.outHeight == 300) {
      EXPECT_EQ(Doc().m_AppendIndexes[0].x, c.click.x()) << "equal sizes store the clicked point";
      EXPECT_EQ(Doc().m_AppendIndexes[0].y, 299 - c.click.y());
    }
    // Sheet pixels per source pixel.
    const double sx = c.outWidth / 480.0;
    const double sy = c.outHeight / 300.0;
    const QPointF at = c.click;

    // The view's live sheet.
    QCoreApplication::sendPostedEvents();
    ExpectLabelAt(RedInk(Grab()), at, kSize * sx, kSize * sy, "view");

    // The raster sheet, as generated and as exported.
    PxImage sheet;
    ASSERT_TRUE(Doc().RenderSheetToImage(&sheet, false, c.outWidth, c.outHeight));
    ExpectLabelAt(RedInk(PxImageToQImage(sheet)), at, kSize * sx, kSize * sy, "sheet picture");
    const QString png = dir.filePath(QStringLiteral("sheet.png"));
    ASSERT_TRUE(Doc().ExportSheetImage(QFile::encodeName(png).toStdString(), PX_TYPE_PNG, false));
    ExpectLabelAt(RedInk(QImage(png)), at, kSize * sx, kSize * sy, "exported sheet");

    // The printed sheet: drawn afresh at 192 dpi, twice the sheet picture's
    // 96, onto paper in place of the printer.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("page.pdf")));
    printer.setResolution(192);
    const CChromelaView::SheetPainter real = View().GetSheetPainter();
    QImage paper;
    View().SetSheetPainter([&](CChromelaDoc& d, QPainter& dc, float scaleX, float scaleY) {
      paper = QImage(dc.clipBoundingRect().size().toSize(), QImage::Format_RGB32);
      paper.fill(Qt::white);
      QPainter onPaper(&paper);
      real(d, onPaper, scaleX, scaleY);
    });
    const bool printed = PrintView(View(), printer);
    View().SetSheetPainter(real);
    ASSERT_TRUE(printed);
    ASSERT_EQ(paper.width(), 2 * c.outWidth);
    ExpectLabelAt(RedInk(paper), at * 2, 2 * kSize * sx, 2 * kSize * sy, "printed sheet");

    // The SVG sheet counts source pixels, to the nearest one.
    const QString svg = dir.filePath(QStringLiteral("sheet.svg"));
    ASSERT_EQ(Doc().WriteSvg(QFile::encodeName(svg).toStdString()), ExportResult::Written);
    const QPoint text = SvgTextPosition(svg);
    EXPECT_NEAR(text.x() * sx, at.x(), sx / 2 + 1e-9) << "svg";
    EXPECT_NEAR(text.y() * sy, at.y() + 1, sy / 2 + 1e-9) << "svg: below the clicked row, as on the raster";
  }
}

TEST_F(ToolsTest, ToolCommandsInTheWrongDisplayModeShowTheirMessageAndKeepTheAction) {
  struct Case {
    int command;
    int mode;           // display-mode command before it
    bool active;        // the tool is the current action before it
    QString message;    // empty: no message
    int actionAfter;    // -1: as before
  } cases[] = {
      {ID_TOOL_BRUSH, ID_VIEW_ORIGINAL, false, kNeedEffectMode, -1},
      {ID_TOOL_BUCKET, ID_VIEW_DRAWING, false, kNeedEffectMode, -1},
      {ID_TOOL_POLYGON, ID_VIEW_ORIGINAL, false, kNeedEffectMode, -1},
      {ID_TOOL_POLYGON, ID_VIEW_DRAWING, true, kNeedEffectMode, -1},
      {ID_TOOL_LABEL, ID_VIEW_EFFECT, false, kNeedDrawingMode, -1},
      {ID_TOOL_LABEL, ID_VIEW_ORIGINAL, false, kNeedDrawingMode, -1},
      // Switching off needs no mode, but for the polygon.
      {ID_TOOL_BRUSH, ID_VIEW_ORIGINAL, true, {}, 0},
      {ID_TOOL_BUCKET, ID_VIEW_DRAWING, true, {}, 0},
      {ID_TOOL_LABEL, ID_VIEW_EFFECT, true, {}, 0},
      // The picker needs none at all.
      {ID_TOOL_PICKER, ID_VIEW_ORIGINAL, false, {}, ID_TOOL_PICKER},
      {ID_TOOL_PICKER, ID_VIEW_DRAWING, true, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.command << " mode " << c.mode << " active " << c.active);
    Mode(c.mode);
    // Not active: the operation last started is the current action.
    const int before = c.active ? c.command : ID_SMOOTH;
    Doc().m_nCurAction = before;
    ui.messages.clear();
    Frame().OnCommand(c.command);
    if (c.message.isEmpty()) {
      EXPECT_TRUE(ui.messages.empty());
    } else {
      ASSERT_EQ(ui.messages.size(), 1u);
      EXPECT_EQ(ui.messages[0].text, c.message);
      EXPECT_EQ(ui.messages[0].buttons, MsgButtons::Ok);
    }
    EXPECT_EQ(Doc().m_nCurAction, c.actionAfter < 0 ? before : c.actionAfter);
  }
}

TEST_F(ToolsTest, ToolCommandsShowAndRemoveTheirBar) {
  Frame().OnCommand(ID_TOOL_BRUSH);
  EXPECT_EQ(Bar().GetTemplateId(), IDD_TOOL_BRUSH);
  Frame().OnCommand(ID_TOOL_POLYGON);
  EXPECT_EQ(Bar().GetTemplateId(), IDD_TOOL_POLYGON);
  EXPECT_FALSE(Checked(ID_TOOL_BRUSH));
  EXPECT_TRUE(Checked(ID_TOOL_POLYGON));
  Frame().OnCommand(ID_TOOL_POLYGON);
  EXPECT_EQ(Bar().Window(), nullptr);
  EXPECT_EQ(Doc().m_nCurAction, 0);

  // Another tool gives up the polygon being entered: its points go, and
  // the brush does not show them as its stroke.
  Frame().OnCommand(ID_TOOL_POLYGON);
  Frame().SetToolColour(kRed);
  Click(10, 5);
  Click(50, 5);
  Click(30, 35);
  EXPECT_TRUE(IsRed(Grab().pixel(30, 15)));
  Frame().OnCommand(ID_TOOL_BRUSH);
  EXPECT_TRUE(Doc().m_ToolPoints.empty());
  EXPECT_FALSE(IsRed(Grab().pixel(30, 15)));
  EXPECT_FALSE(IsRed(Grab().pixel(30, 5)));
  EXPECT_EQ(CountRed(Effect()), 0);
}

// A failed operation holds the document busy until the view has shown its
// text, which needs the event loop: until then every tool does nothing.
TEST_F(ToolsTest, TheToolsDoNothingWhileAnOperationRuns) {
  const PxImage owner = testsupport::PhotoLike(60, 40, 5);
  doctest::BorrowedSource(Doc(), owner);
  Doc().GetEffectImage().Copy(owner);
  Frame().SetToolColour(kRed);
  Frame().OnCommand(ID_TOOL_POLYGON);
  Click(10, 10);
  const std::vector<POINT> points = Doc().m_ToolPoints;
  ASSERT_TRUE(Doc().StartOperation(ID_SMOOTH));
  ASSERT_TRUE(Doc().IsBusy());
  const PxImage shown(Doc().GetBusyImage());
  const PxImage effect(Effect());

  for (int tool : {ID_TOOL_BRUSH, ID_TOOL_BUCKET, ID_TOOL_POLYGON}) {
    Doc().m_nCurAction = tool;
    Press(5, 5);
    Move(30, 30);
    Release(30, 30);
    RightClick(20, 20);
    EXPECT_EQ(Doc().m_nCurAction, tool);
  }
  EXPECT_FALSE(static_cast<CViewTools*>(View().findChild<QObject*>("viewtools"))->IsDragging());
  EXPECT_EQ(Doc().m_ToolPoints.size(), points.size());
  EXPECT_TRUE(doctest::SamePixels(Doc().GetBusyImage(), shown));
  EXPECT_TRUE(doctest::SamePixels(Effect(), effect));
  ASSERT_TRUE(Doc().IsBusy());
  ui.messages.clear();

  // Once the failure has been shown the tools work again.
  QTRY_VERIFY_WITH_TIMEOUT(!Doc().IsBusy(), 10000);
  EXPECT_EQ(ui.messages.size(), 1u) << "the operation's failure";
  Doc().m_nCurAction = ID_TOOL_BRUSH;
  Frame().ShowToolPropertyBar(ID_TOOL_BRUSH, true);
  Press(5, 5);
  Move(30, 5);
  Release(30, 5);
  EXPECT_TRUE(IsRed(At(Effect(), 20, 5)));
}

}  // namespace
