// Printing: the print rectangle, the printed picture with its transparency
// whitened, PDF output through the commands and the preview, and the sheet
// at the printer's resolution.

#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "chromela/doc/chromeladoc.h"
#include "chromela/ui/chromelaview.h"
#include "chromela/ui/commandids.h"
#include "chromela/ui/printing.h"
#include "imagelib/core/pximage.h"
#include "uitest.h"

namespace {

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(PrintRect, PhysicalSizeFromOneHundredWithTheAspectKept) {
  const struct {
    LONG w, h, xdpi, ydpi;
    int px, py;
    RECT expected;
  } cases[] = {
      {300, 200, 0, 0, 600, 600, {100, 100, 1975, 1350}},       // 0 dpi counts as 96
      {300, 200, 300, 300, 600, 600, {100, 100, 700, 500}},
      {100, 100, 72, 144, 1200, 1200, {100, 100, 1766, 933}},   // truncated
      {4000, 3000, 96, 96, 96, 96, {100, 100, 4100, 3100}},
      {1, 1, 600, 600, 300, 300, {100, 100, 100, 100}},         // below a printer pixel
  };
  for (const auto& c : cases) {
    const RECT r = PrintRect(c.w, c.h, c.xdpi, c.ydpi, c.px, c.py);
    EXPECT_TRUE(SameRect(r, c.expected)) << c.w << "x" << c.h << " -> " << r.left << "," << r.top << ","
                                         << r.right << "," << r.bottom;
  }
}

// Prints onto grey paper, so that white shows where transparency was whitened.
QImage PrintedOnGrey(const PxImage& pic, const RECT& rect) {
  QImage paper(120, 120, QImage::Format_RGB32);
  paper.fill(qRgb(128, 128, 128));
  QPainter dc(&paper);
  EXPECT_TRUE(PrintPicture(dc, pic, rect));
  dc.end();
  return paper;
}

TEST(PrintPicture, StretchesWithoutSmoothingAndWhitensTransparency) {
  // 24 bits with an alpha plane: the clear pixel prints white, the opaque ones as they are.
  PxImage pic(4, 2, 24, 0);
  pic.SetPixelColor(0, 1, RGBQUAD{0, 0, 200, 0});
  pic.SetPixelColor(1, 1, RGBQUAD{0, 200, 0, 0});
  ASSERT_TRUE(pic.AlphaCreate());
  pic.AlphaFill(255);
  pic.AlphaSetPixel(1, 1, 0);
  const QImage paper = PrintedOnGrey(pic, RECT{100, 100, 108, 104});
  EXPECT_EQ(paper.pixel(100, 100), qRgb(200, 0, 0));
  EXPECT_EQ(paper.pixel(101, 101), qRgb(200, 0, 0));  // nearest, not blended
  EXPECT_EQ(paper.pixel(102, 100), qRgb(255, 255, 255));
  EXPECT_EQ(paper.pixel(107, 103), qRgb(0, 0, 0));
  EXPECT_EQ(paper.pixel(99, 100), qRgb(128, 128, 128));
  EXPECT_EQ(paper.pixel(108, 100), qRgb(128, 128, 128));
  EXPECT_TRUE(pic.AlphaIsValid());  // the picture itself is untouched

  // A palette picture's transparent index prints white.
  PxImage indexed(2, 1, 8, 0);
  indexed.SetPaletteColor(0, RGBQUAD{0, 0, 255, 0});
  indexed.SetPaletteColor(3, RGBQUAD{255, 0, 0, 0});
  indexed.SetPixelIndex(1, 0, 3);
  indexed.SetTransparentIndex(3);
  const QImage paper2 = PrintedOnGrey(indexed, RECT{100, 100, 102, 101});
  EXPECT_EQ(paper2.pixel(100, 100), qRgb(255, 0, 0));
  EXPECT_EQ(paper2.pixel(101, 100), qRgb(255, 255, 255));

  QImage paper3(4, 4, QImage::Format_RGB32);
  QPainter dc(&paper3);
  EXPECT_FALSE(PrintPicture(dc, PxImage(), RECT{0, 0, 2, 2}));
}

std::unique_ptr<PxImage> Checker(int w, int h) {
  auto p = std::make_unique<PxImage>(DWORD(w), DWORD(h), 24, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      p->SetPixelColor(x, y, (x + y) % 2 ? RGBQUAD{20, 40, 200, 0} : RGBQUAD{220, 220, 30, 0});
  return p;
}

class PrintTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    Start();
    ASSERT_TRUE(dir.isValid());
    pdf = dir.filePath(QStringLiteral("page.pdf"));
    QPrinter& printer = app->Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    doc = app->GetDocument();
    doc->m_pSourceImage = Checker(300, 200);
    doc->GetEffectImage().Copy(*doc->GetSourceImage());
  }
  void TearDown() override {
    doc->ResetDocument();
    AppTest::TearDown();
  }
  qint64 PdfSize() const { return QFile(pdf).size(); }
  bool IsPdf() const {
    QFile f(pdf);
    return f.open(QIODevice::ReadOnly) && f.read(5) == "%PDF-";
  }

  QTemporaryDir dir;
  QString pdf;
  CChromelaDoc* doc = nullptr;
};

TEST_F(PrintTest, PrintAsksFirstAndWritesThePage) {
  ui.printAnswers = {false};
  ASSERT_TRUE(Frame().OnCommand(ID_FILE_PRINT));
  EXPECT_EQ(ui.printDialogs, 1);
  EXPECT_FALSE(QFile::exists(pdf));

  ui.printAnswers = {true};
  ASSERT_TRUE(Frame().OnCommand(ID_FILE_PRINT));
  EXPECT_EQ(ui.printDialogs, 2);
  EXPECT_GT(PdfSize(), 0);
  EXPECT_TRUE(IsPdf());
}

TEST_F(PrintTest, DirectPrintAndPrintingFromThePreview) {
  ASSERT_TRUE(Frame().OnCommand(ID_FILE_PRINT_DIRECT));
  EXPECT_EQ(ui.printDialogs, 0);
  EXPECT_TRUE(IsPdf());
  QFile::remove(pdf);

  ui.printAnswers = {false};  // the preview closed without printing
  ASSERT_TRUE(Frame().OnCommand(ID_FILE_PRINT_PREVIEW));
  EXPECT_EQ(ui.printPreviews, 1);
  EXPECT_FALSE(QFile::exists(pdf));
  ui.printAnswers = {true};
  ASSERT_TRUE(Frame().OnCommand(ID_FILE_PRINT_PREVIEW));
  EXPECT_TRUE(IsPdf());
}

TEST_F(PrintTest, TheSheetModePrintsTheLiveSheetAtThePrintersResolution) {
  CChromelaView* view = Frame().GetActiveView();
  PxImage& sheet = doc->GetSheetImage();
  sheet.Create(600, 400, 24, 0);  // output size twice the source, 96 dpi
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  printer.setResolution(600);

  int calls = 0;
  float seenX = 0, seenY = 0;
  QPointF origin;
  QRectF clip;
  view->SetSheetPainter([&](CChromelaDoc& d, QPainter& dc, float sx, float sy) {
    ++calls;
    seenX = sx;
    seenY = sy;
    origin = dc.transform().map(QPointF(0, 0));
    clip = dc.clipBoundingRect();
    dc.scale(sx, sy);
    dc.drawRect(QRectF(0, 0, d.GetSourceImage()->GetWidth(), d.GetSourceImage()->GetHeight()));
  });
  view->OnViewMode(CChromelaView::ModeDrawing);
  QCoreApplication::sendPostedEvents();
  calls = 0;  // the screen has drawn it too
  ASSERT_TRUE(PrintView(*view, printer));
  EXPECT_EQ(calls, 1);
  // 600 sheet pixels at 96 dpi are 3750 printer pixels, 12.5 per source pixel.
  EXPECT_FLOAT_EQ(seenX, 12.5f);
  EXPECT_FLOAT_EQ(seenY, 12.5f);
  EXPECT_EQ(origin, QPointF(100, 100));
  EXPECT_EQ(clip, QRectF(0, 0, 3750, 2500));
  EXPECT_TRUE(IsPdf());

  // Without a sheet painter the sheet picture prints as it is.
  view->SetSheetPainter(nullptr);
  QFile::remove(pdf);
  ASSERT_TRUE(PrintView(*view, printer));
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(IsPdf());
}

}  // namespace
