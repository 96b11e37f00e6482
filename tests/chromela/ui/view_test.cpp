// The view: drawing at every zoom, the hatch, scrolling, the busy snapshot,
// display modes, fit to window, coordinate conversion, the zoom commands,
// queued notices and the hooks of the tools and the sheet.

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "chromela/doc/chromeladoc.h"
#include "chromela/doc/statustext.h"
#include "chromela/ui/chromelaview.h"
#include "chromela/ui/commandids.h"
#include "chromela/ui/dlgcurpalette.h"
#include "chromela/ui/scripteduiservices.h"
#include "chromela/ui/statusbar.h"
#include "support/photolike.h"
#include "uitest.h"

namespace {

constexpr QRgb kHatchLine = 0xffbfbfbfu;
constexpr QRgb kWhite = 0xffffffffu;

// The colour of picture pixel (x, y), rows from the top: the position can
// be read back from a screen pixel.
QRgb Marker(int x, int y) { return qRgb(x & 255, y & 255, 77); }

// A 24-bit picture whose every pixel is its Marker.
std::unique_ptr<PxImage> MarkedPicture(int w, int h) {
  auto p = std::make_unique<PxImage>(DWORD(w), DWORD(h), 24, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const QRgb c = Marker(x, y);
      p->SetPixelColor(x, h - 1 - y, RGBQUAD{BYTE(qBlue(c)), BYTE(qGreen(c)), BYTE(qRed(c)), 0});
    }
  return p;
}

void FillPicture(PxImage& p, int w, int h, QRgb c) {
  p.Create(DWORD(w), DWORD(h), 24, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      p.SetPixelColor(x, y, RGBQUAD{BYTE(qBlue(c)), BYTE(qGreen(c)), BYTE(qRed(c)), 0});
}

bool IsHatch(QRgb c) { return c == kHatchLine || c == kWhite; }

// A view on its own over a document, without a frame border, so that its
// viewport is exactly the given size while no scroll bar shows.
class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view.setFrameShape(QFrame::NoFrame);
    view.resize(200, 150);
    view.SetDocument(&doc);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  }
  void TearDown() override {
    doc.ResetDocument();
    view.SetDocument(nullptr);
  }

  void Import(std::unique_ptr<PxImage> picture) {
    doc.m_pSourceImage = std::move(picture);
    doc.GetEffectImage().Copy(*doc.GetSourceImage());
    Refresh();
  }
  // What the document's notices would bring: a refit, then the queue run.
  void Refresh() {
    doc.UpdateAllViews(HINT_IMAGE_CHANGED);
    QCoreApplication::sendPostedEvents();
  }
  QImage Grab() { return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

  CChromelaDoc doc;
  CChromelaView view;
};

TEST_F(ViewTest, NaturalSizeShowsEveryPixelOnTheHatch) {
  Import(MarkedPicture(120, 90));
  const QImage shot = Grab();
  ASSERT_EQ(shot.size(), QSize(200, 150));
  for (int y = 0; y < 90; y += 7)
    for (int x = 0; x < 120; x += 5) ASSERT_EQ(shot.pixel(x, y), Marker(x, y)) << x << "," << y;
  EXPECT_EQ(shot.pixel(119, 89), Marker(119, 89));
  // The ground: grey diagonals on white, 8 pixels apart.
  EXPECT_EQ(shot.pixel(120, 0), kHatchLine);  // (120 - 0) % 8 == 0
  EXPECT_EQ(shot.pixel(121, 0), kWhite);
  EXPECT_EQ(shot.pixel(127, 0), kHatchLine);  // (127 + 0) % 8 == 7
  EXPECT_EQ(shot.pixel(0, 96), kHatchLine);
  EXPECT_EQ(shot.pixel(3, 96), kWhite);
  EXPECT_EQ(view.GetTotalSize(), QSize(120, 90));
}

TEST_F(ViewTest, ZoomThreeQuartersTruncatesTheScaledSize) {
  doc.m_fZoom = 0.75f;
  Import(MarkedPicture(101, 60));
  EXPECT_EQ(view.GetTotalSize(), QSize(75, 45));
  const QImage shot = Grab();
  // Nearest source pixels, columns floor(c * 101 / 75), rows from the bottom.
  EXPECT_EQ(shot.pixel(0, 44), Marker(0, 59));
  EXPECT_EQ(shot.pixel(74, 44), Marker(99, 59));
  EXPECT_EQ(shot.pixel(74, 0), Marker(99, 1));
  EXPECT_EQ(shot.pixel(37, 22), Marker(49, 30));
  for (int y = 0; y < 45; ++y) EXPECT_TRUE(IsHatch(shot.pixel(75, y))) << y;
  for (int x = 0; x < 75; ++x) EXPECT_TRUE(IsHatch(shot.pixel(x, 45))) << x;
}

TEST_F(ViewTest, ZoomTwoDoublesEveryPixel) {
  doc.m_fZoom = 2.0f;
  Import(MarkedPicture(40, 30));
  EXPECT_EQ(view.GetTotalSize(), QSize(80, 60));
  const QImage shot = Grab();
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x) ASSERT_EQ(shot.pixel(x, y), Marker(x / 2, y / 2)) << x << "," << y;
  EXPECT_TRUE(IsHatch(shot.pixel(80, 10)));
  EXPECT_TRUE(IsHatch(shot.pixel(10, 60)));
}

TEST_F(ViewTest, ScrollingMovesTheCanvasOriginAndRepaintsOnlyTheNewStrip) {
  Import(MarkedPicture(500, 400));
  ASSERT_EQ(view.GetTotalSize(), QSize(500, 400));
  view.ScrollToPosition(QPoint(130, 70));
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(view.GetScrollPosition(), QPoint(130, 70));
  const QImage shot = Grab();
  const QSize client = view.viewport()->size();
  for (int y = 0; y < client.height(); y += 9)
    for (int x = 0; x < client.width(); x += 11)
      ASSERT_EQ(shot.pixel(x, y), Marker(x + 130, y + 70)) << x << "," << y;
  // Scrolled to the far corner the hatch starts right after the picture.
  view.ScrollToPosition(QPoint(10000, 10000));
  const QPoint end = view.GetScrollPosition();
  EXPECT_EQ(end, QPoint(500 - client.width(), 400 - client.height()));
  const QImage corner = Grab();
  EXPECT_EQ(corner.pixel(client.width() - 1, client.height() - 1), Marker(499, 399));
}

TEST_F(ViewTest, ScrollPositionKeepsItsPlaceWhenTheZoomChanges) {
  Import(MarkedPicture(800, 600));
  view.ScrollToPosition(QPoint(300, 200));
  doc.m_fZoom = 2.0f;
  Refresh();
  EXPECT_EQ(view.GetTotalSize(), QSize(1600, 1200));
  EXPECT_EQ(view.GetScrollPosition(), QPoint(600, 400));
  // A picture that fits the client area goes back to the origin.
  doc.m_fZoom = 0.125f;
  Refresh();
  EXPECT_EQ(view.GetTotalSize(), QSize(100, 75));
  EXPECT_EQ(view.GetScrollPosition(), QPoint(0, 0));
}

TEST_F(ViewTest, ModeSwitchKeepsTheZoomAndRefitsToTheNewPicture) {
  doc.m_fZoom = 2.0f;
  Import(MarkedPicture(300, 200));
  FillPicture(doc.GetEffectImage(), 30, 20, qRgb(200, 10, 10));
  FillPicture(doc.GetSheetImage(), 25, 15, qRgb(10, 200, 10));
  EXPECT_EQ(view.GetTotalSize(), QSize(600, 400));

  view.OnViewMode(CChromelaView::ModeEffect);
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(view.IsEffectMode());
  EXPECT_EQ(view.GetDisplayImage(), &doc.GetEffectImage());
  EXPECT_EQ(view.GetTotalSize(), QSize(60, 40));
  EXPECT_EQ(Grab().pixel(59, 39), qRgb(200, 10, 10));

  // Without a sheet painter the sheet picture shows as it is.
  view.OnViewMode(CChromelaView::ModeDrawing);
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(view.IsDrawingMode());
  EXPECT_EQ(view.GetTotalSize(), QSize(50, 30));
  EXPECT_EQ(Grab().pixel(49, 29), qRgb(10, 200, 10));
  EXPECT_FLOAT_EQ(doc.GetZoom(), 2.0f);

  view.OnViewMode(CChromelaView::ModeSource);
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(view.GetTotalSize(), QSize(600, 400));
}

TEST_F(ViewTest, NoPictureLeavesOnlyTheHatch) {
  // Mode 0 before an import, and an empty sheet in mode 3.
  Refresh();
  for (int mode : {CChromelaView::ModeSource, CChromelaView::ModeDrawing}) {
    view.OnViewMode(mode);
    QCoreApplication::sendPostedEvents();
    const QImage shot = Grab();
    for (int y = 0; y < shot.height(); y += 3)
      for (int x = 0; x < shot.width(); x += 3) ASSERT_TRUE(IsHatch(shot.pixel(x, y))) << x << "," << y;
  }
  EXPECT_EQ(view.GetTotalSize(), QSize(100, 100));
}

// Takes the work notices and never acknowledges a failure: the document
// stays busy until the test resets it.
class HoldingObserver : public CChromelaDocObserver {
 public:
  void OnDocumentUpdate(int) override {}
  void OnWorkFailed(const std::string&, uint64_t) override { failed = true; }
  std::atomic<bool> failed{false};
};

TEST_F(ViewTest, WhileBusyTheSnapshotShowsAndTheSheetModeShowsOnlyTheHatch) {
  // The holder comes first, so the work notices go to it, not to the view.
  HoldingObserver holder;
  view.SetDocument(nullptr);
  doc.AddObserver(&holder);
  view.SetDocument(&doc);

  const std::unique_ptr<PxImage> owner = MarkedPicture(60, 40);
  doc.m_pSourceImage = std::make_unique<PxImage>();
  doc.m_pSourceImage->ShareBuffersOf(owner.get());  // the filter refuses it, and the failure waits
  FillPicture(doc.GetEffectImage(), 60, 40, qRgb(220, 30, 30));
  FillPicture(doc.GetSheetImage(), 60, 40, qRgb(30, 30, 220));
  Refresh();
  EXPECT_EQ(Grab().pixel(10, 10), Marker(10, 10));

  ASSERT_TRUE(doc.StartOperation(ID_SMOOTH));
  ASSERT_TRUE(doc.IsBusy());
  EXPECT_EQ(view.GetDisplayImage(), &doc.GetBusyImage());
  // The effect picture's snapshot, also in the source mode.
  EXPECT_EQ(Grab().pixel(10, 10), qRgb(220, 30, 30));
  view.OnViewMode(CChromelaView::ModeDrawing);
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(IsHatch(Grab().pixel(10, 10)));

  ASSERT_TRUE(SpinUntil([&] { return holder.failed.load(); }));
  doc.ResetDocument();
  EXPECT_FALSE(doc.IsBusy());
  view.SetDocument(nullptr);
  doc.RemoveObserver(&holder);
}

TEST_F(ViewTest, FitToWindowStretchesOverTheClientAreaWithoutScrollBars) {
  Import(MarkedPicture(50, 30));
  view.SetFitToWindow(true);
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(doc.IsFitToWindow());
  EXPECT_EQ(view.GetTotalSize(), QSize(0, 0));
  EXPECT_FALSE(view.horizontalScrollBar()->isVisible());
  const QImage shot = Grab();
  EXPECT_EQ(shot.pixel(0, 149), Marker(0, 29));
  EXPECT_EQ(shot.pixel(199, 149), Marker(49, 29));
  EXPECT_EQ(shot.pixel(199, 0), Marker(49, 0));
  // Client points are scaled to the picture.
  LONG x = 100, y = 75;
  view.ClientToImage(&doc, doc.GetSourceImage(), x, y);
  EXPECT_EQ(x, 25);
  EXPECT_EQ(y, 15);
  view.SetFitToWindow(false);
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(view.GetTotalSize(), QSize(50, 30));
}

TEST_F(ViewTest, ClientAndPictureCoordinatesAtZoomAndScrollOffsets) {
  Import(MarkedPicture(400, 300));
  struct Case {
    float zoom;
    QPoint scroll;
    LONG cx, cy;  // client point
    LONG ix, iy;  // picture point
    LONG bx, by;  // the picture point back in the client
  };
  const Case cases[] = {
      {1.0f, {0, 0}, 17, 33, 17, 33, 17, 33},
      {2.0f, {100, 60}, 10, 20, 55, 40, 10, 20},
      {2.0f, {100, 60}, 11, 21, 55, 40, 10, 20},  // the odd half-pixel is lost
      {0.75f, {30, 15}, 7, 9, 49, 32, 6, 9},      // truncated both ways
      {4.0f, {1000, 500}, 3, 120, 250, 155, 0, 120},
  };
  for (const Case& c : cases) {
    doc.m_fZoom = c.zoom;
    Refresh();
    view.ScrollToPosition(c.scroll);
    ASSERT_EQ(view.GetScrollPosition(), c.scroll) << c.zoom;
    LONG x = c.cx, y = c.cy;
    view.ClientToImage(&doc, doc.GetSourceImage(), x, y);
    EXPECT_EQ(x, c.ix) << c.zoom;
    EXPECT_EQ(y, c.iy) << c.zoom;
    view.ImageToClient(&doc, doc.GetSourceImage(), x, y);
    EXPECT_EQ(x, c.bx) << c.zoom;
    EXPECT_EQ(y, c.by) << c.zoom;
    // The client point shows the picture point it converts to (shrunk, the
    // drawing counts its rows from the bottom and may show the next one).
    if (c.zoom >= 1.0f) {
      EXPECT_EQ(Grab().pixel(c.cx, c.cy), Marker(c.ix, c.iy)) << c.zoom;
    }
  }
  // Without a picture the point stays.
  LONG x = 5, y = 6;
  view.ClientToImage(&doc, nullptr, x, y);
  view.ImageToClient(nullptr, doc.GetSourceImage(), x, y);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 6);
}

TEST(ViewZoomSteps, InAndOutFollowTheStepTablesToTheLimits) {
  std::vector<float> in;
  for (float z = 1.0f, next; (next = CChromelaView::NextZoomIn(z)) != z; z = next) in.push_back(next);
  EXPECT_EQ(in, (std::vector<float>{1.5f, 2.0f, 4.0f, 8.0f, 16.0f}));
  std::vector<float> out;
  for (float z = 1.0f, next; (next = CChromelaView::NextZoomOut(z)) != z; z = next) out.push_back(next);
  EXPECT_EQ(out, (std::vector<float>{0.75f, 0.5f, 0.25f, 0.125f, 0.0625f}));
  EXPECT_EQ(CChromelaView::NextZoomIn(0.0625f), 0.125f);
  EXPECT_EQ(CChromelaView::NextZoomIn(0.5f), 0.75f);
  EXPECT_EQ(CChromelaView::NextZoomOut(16.0f), 8.0f);
  EXPECT_EQ(CChromelaView::NextZoomOut(1.5f), 1.0f);

  EXPECT_EQ(StatusZoomInText(1.5f), " 150 %");
  EXPECT_EQ(StatusZoomInText(16.0f), "1600 %");
  EXPECT_EQ(StatusZoomOutText(0.75f), "75.0 %");
  EXPECT_EQ(StatusZoomOutText(0.125f), "12.5 %");
  EXPECT_EQ(StatusZoomOutText(0.0625f), " 6.2 %");  // printf rounds the exact half to even
}

// The palette windows of the program that exist now.
std::vector<DlgCurPalette*> PaletteWindows() {
  std::vector<DlgCurPalette*> found;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* palette = qobject_cast<DlgCurPalette*>(w)) found.push_back(palette);
  return found;
}

TEST(ViewPaletteWindow, TheViewKeepsAHiddenTopmostPaletteWindowAndTakesItAlong) {
  const std::vector<DlgCurPalette*> before = PaletteWindows();
  auto view = std::make_unique<CChromelaView>();
  view->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));

  std::vector<DlgCurPalette*> made;
  for (DlgCurPalette* p : PaletteWindows())
    if (std::find(before.begin(), before.end(), p) == before.end()) made.push_back(p);
  ASSERT_EQ(made.size(), 1u);
  QPointer<DlgCurPalette> palette = made.front();
  EXPECT_EQ(palette->parentWidget(), nullptr);
  EXPECT_TRUE(palette->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_FALSE(palette->isModal());
  EXPECT_EQ(palette->pos(), QPoint(50, 100));
  EXPECT_EQ(palette->size(), QSize(250, 220));
  EXPECT_TRUE(palette->isHidden());
  QApplication::processEvents();
  EXPECT_FALSE(palette->isVisible());

  view.reset();
  EXPECT_TRUE(palette.isNull());
  EXPECT_EQ(PaletteWindows().size(), before.size());
}

// Paints a red diagonal as its track and records the mouse.
class TrackTool : public CViewToolHandler {
 public:
  void OnLButtonDown(int x, int y) override { presses.push_back({x, y}); }
  void OnLButtonUp(int x, int y) override { releases.push_back({x, y}); }
  void OnRButtonDown(int x, int y) override { rightPresses.push_back({x, y}); }
  void DrawToolTrack(QPainter& dc) override { dc.fillRect(QRect(20, 20, 5, 5), Qt::red); }
  std::vector<QPoint> presses, releases, rightPresses;
};

TEST_F(ViewTest, TheToolTrackIsPaintedAfterThePictureOutsideTheSheetMode) {
  Import(MarkedPicture(100, 80));
  FillPicture(doc.GetSheetImage(), 100, 80, qRgb(10, 200, 10));
  TrackTool tool;
  view.SetToolHandler(&tool);
  EXPECT_EQ(Grab().pixel(22, 22), qRgb(255, 0, 0));
  EXPECT_EQ(Grab().pixel(30, 30), Marker(30, 30));
  view.OnViewMode(CChromelaView::ModeDrawing);
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(Grab().pixel(22, 22), qRgb(10, 200, 10));

  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(7, 9));
  QTest::mouseClick(view.viewport(), Qt::RightButton, {}, QPoint(3, 4));
  EXPECT_EQ(tool.presses, (std::vector<QPoint>{{7, 9}}));
  EXPECT_EQ(tool.releases, (std::vector<QPoint>{{7, 9}}));
  EXPECT_EQ(tool.rightPresses, (std::vector<QPoint>{{3, 4}}));
  view.SetToolHandler(nullptr);
}

TEST_F(ViewTest, TheSheetPainterDrawsTheLiveSheetAtZoomTimesSheetOverSource) {
  Import(MarkedPicture(100, 80));
  FillPicture(doc.GetSheetImage(), 200, 160, qRgb(10, 200, 10));  // output size twice the source
  doc.m_fZoom = 0.5f;
  float seenX = 0, seenY = 0;
  view.SetSheetPainter([&](CChromelaDoc& d, QPainter& dc, float sx, float sy) {
    EXPECT_EQ(&d, &doc);
    seenX = sx;
    seenY = sy;
    dc.scale(sx, sy);
    dc.fillRect(QRectF(0, 0, 100, 80), QColor(0, 0, 255));
  });
  view.OnViewMode(CChromelaView::ModeDrawing);
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(view.GetTotalSize(), QSize(100, 80));
  const QImage shot = Grab();
  EXPECT_FLOAT_EQ(seenX, 1.0f);
  EXPECT_FLOAT_EQ(seenY, 1.0f);
  EXPECT_EQ(shot.pixel(99, 79), qRgb(0, 0, 255));
  EXPECT_TRUE(IsHatch(shot.pixel(100, 79)));
  view.SetSheetPainter(nullptr);
}

TEST_F(ViewTest, NoticesFromAnotherThreadWaitForTheUserInterfaceThread) {
  Import(MarkedPicture(100, 80));
  doc.m_fZoom = 2.0f;
  std::thread worker([this] { doc.UpdateAllViews(HINT_IMAGE_CHANGED); });
  worker.join();
  EXPECT_EQ(view.GetTotalSize(), QSize(100, 80));  // queued, not yet run
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(view.GetTotalSize(), QSize(200, 160));
}

TEST_F(ViewTest, TheDocumentsMessageShowsInABoxOnTheUserInterfaceThread) {
  ScriptedUiServices ui;
  std::thread worker([this] { doc.LuvBufferToRgb(nullptr, 1, 1, nullptr); });
  worker.join();
  EXPECT_TRUE(ui.messages.empty());  // queued, not yet shown
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(ui.MessageTexts(), std::vector<QString>{QStringLiteral("传入内存未分配，在MyColorSpace::RGBtoHSV")});
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].caption, AppTitle());
  EXPECT_EQ(ui.messages[0].buttons, MsgButtons::Ok);
}

// The zoom and display-mode commands inside the program.
class ViewCommandTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    Start();
    doc = app->GetDocument();
  }
  QString Pane2() { return Frame().GetStatusBar()->GetPaneText(STATUS_PANE_PROGRESS); }
  CChromelaDoc* doc = nullptr;
};

TEST_F(ViewCommandTest, ZoomCommandsStepAndShowTheirTexts) {
  doc->m_pSourceImage = MarkedPicture(64, 48);
  const struct {
    int command;
    float zoom;
    const char* text;
  } steps[] = {
      {ID_ZOOM_IN, 1.5f, " 150 %"},    {ID_ZOOM_IN, 2.0f, " 200 %"},  {ID_ZOOM_IN, 4.0f, " 400 %"},
      {ID_ZOOM_IN, 8.0f, " 800 %"},    {ID_ZOOM_IN, 16.0f, "1600 %"}, {ID_ZOOM_IN, 16.0f, "1600 %"},
      {ID_ZOOM_ACTUAL, 1.0f, "1600 %"},  // 1:1 leaves the status bar alone
      {ID_ZOOM_OUT, 0.75f, "75.0 %"},  {ID_ZOOM_OUT, 0.5f, "50.0 %"}, {ID_ZOOM_OUT, 0.25f, "25.0 %"},
      {ID_ZOOM_OUT, 0.125f, "12.5 %"}, {ID_ZOOM_OUT, 0.0625f, " 6.2 %"},
      {ID_ZOOM_OUT, 0.0625f, " 6.2 %"},
  };
  for (const auto& s : steps) {
    ASSERT_TRUE(Frame().OnCommand(s.command));
    QCoreApplication::sendPostedEvents();
    EXPECT_FLOAT_EQ(doc->GetZoom(), s.zoom) << s.command;
    EXPECT_EQ(Pane2(), s.text) << s.command << " " << s.zoom;
  }
  EXPECT_EQ(Frame().GetActiveView()->GetTotalSize(), QSize(4, 3));
  doc->ResetDocument();
}

TEST_F(ViewCommandTest, DisplayModeCommandsAreTickedAndTheFrameStaysMaximised) {
  doc->m_pSourceImage = MarkedPicture(64, 48);
  const QSize before = Frame().size();
  const int ids[] = {ID_VIEW_ORIGINAL, ID_VIEW_EFFECT, ID_VIEW_DRAWING};
  for (int id : ids) {
    ASSERT_TRUE(Frame().OnCommand(id));
    QCoreApplication::sendPostedEvents();
    for (int other : ids) EXPECT_EQ(Action(other)->isChecked(), other == id) << id << " " << other;
  }
  EXPECT_EQ(Frame().GetActiveView()->GetDisplayMode(), CChromelaView::ModeDrawing);
  EXPECT_EQ(Frame().size(), before);
  doc->ResetDocument();
}

TEST_F(ViewCommandTest, ANormalFrameIsFittedToTheScaledPictureWithinTheScreen) {
  Frame().showNormal();
  Frame().resize(700, 500);
  QCoreApplication::processEvents();
  CChromelaView* view = Frame().GetActiveView();
  const QSize around = Frame().size() - view->viewport()->size();
  doc->m_pSourceImage = MarkedPicture(330, 110);
  doc->m_fZoom = 2.0f;
  doc->UpdateAllViews(HINT_IMAGE_CHANGED);
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(Frame().size(), around + QSize(660, 220));

  // Larger than the screen: the frame stops 12 pixels short of it.
  doc->m_fZoom = 16.0f;
  doc->UpdateAllViews(HINT_IMAGE_CHANGED);
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(Frame().frameGeometry().size(), Frame().screen()->availableGeometry().size() - QSize(12, 12));
  doc->ResetDocument();
}

}  // namespace
