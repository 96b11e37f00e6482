// The worker, the progress notices, the dispatch table, timing and the status
// bar texts.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "chromela/doc/chromeladoc.h"
#include "chromela/doc/commandids.h"
#include "chromela/doc/statustext.h"
#include "chromela/doc/workrecorder.h"
#include "support/photolike.h"

using doctest::BorrowedSource;
using doctest::Clock;
using doctest::DocEvent;
using doctest::GreyPicture;
using doctest::Import;
using namespace std::chrono_literals;

namespace {

class Worker : public doctest::WatchedDocument {};

TEST_F(Worker, BrightnessStepEndsWithHundredPercentThenFinished) {
  auto source = GreyPicture(32, 24, 100);
  source->SetType(PX_TYPE_JPG);
  Import(doc, std::move(source));
  doc.PushUndo();  // the command's own snapshot, before the hand-off

  ASSERT_TRUE(doc.StartOperation(ID_BRIGHTNESS_UP));
  EXPECT_TRUE(doc.IsBusy());
  EXPECT_EQ(doc.m_nCurAction, ID_BRIGHTNESS_UP);
  EXPECT_TRUE(doctest::SamePixels(doc.GetBusyImage(), doc.GetEffectImage()));
  ASSERT_TRUE(views.WaitFor(DocEvent::Finished));
  EXPECT_FALSE(doc.IsBusy());

  const std::vector<DocEvent> progress = views.Of(DocEvent::Progress);
  const std::vector<DocEvent> finished = views.Of(DocEvent::Finished);
  ASSERT_FALSE(progress.empty());
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_EQ(progress.back().value, 100);
  EXPECT_GE(finished[0].at - progress.back().at, 111ms);
  EXPECT_EQ(finished[0].generation, doc.GetGeneration());
  for (const DocEvent& e : progress) EXPECT_EQ(e.generation, doc.GetGeneration());
  EXPECT_EQ(views.Count(DocEvent::Failed), 0);

  EXPECT_EQ(doc.GetSourceImage()->GetPixelColor(5, 5).rgbRed, 110);
  EXPECT_EQ(doc.GetEffectImage().GetPixelColor(5, 5).rgbRed, 100) << "only the source changes";
  // Two equal snapshots: the command's and the worker's.
  ASSERT_EQ(doc.GetUndoPos(), 2);
  EXPECT_TRUE(doctest::SamePixels(*doc.GetUndoImage(0), *doc.GetUndoImage(1)));

  // What the view does with the queued notices.
  const uint64_t generation = finished[0].generation;
  views.Clear();
  EXPECT_FALSE(doc.OnWorkProgress(37, generation - 1));
  EXPECT_FALSE(doc.OnWorkFinished(generation - 1));
  EXPECT_TRUE(views.Events().empty()) << "stale notices are dropped";
  EXPECT_TRUE(doc.OnWorkProgress(37, generation));
  EXPECT_EQ(views.Pane(STATUS_PANE_PROGRESS), "37 %");
  EXPECT_TRUE(doc.OnWorkFinished(generation));
  const std::vector<DocEvent> updates = views.Of(DocEvent::Update);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].value, HINT_IMAGE_CHANGED);
  EXPECT_EQ(views.Pane(STATUS_PANE_SIZE), "(32x24x24)");
  EXPECT_EQ(views.Pane(STATUS_PANE_FORMAT), "JPG");
  EXPECT_EQ(views.Pane(STATUS_PANE_PROGRESS), StatusTimeText(doc.m_fElapsed));
  EXPECT_EQ(views.Pane(STATUS_PANE_PROGRESS).rfind("Time (s): 0.", 0), 0u);
  EXPECT_GE(doc.m_fElapsed, 0.0f);
}

TEST_F(Worker, WithoutASourcePictureTheWorkerEndsSilently) {
  ASSERT_TRUE(doc.StartOperation(ID_SMOOTH));
  ASSERT_TRUE(doctest::WaitIdle(doc));
  // Longer than a poll and the closing pause.
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(views.Events().empty());
  EXPECT_EQ(doc.GetUndoPos(), 0);
  // The document takes the next operation.
  ASSERT_TRUE(doc.StartOperation(ID_SHARPEN));
  EXPECT_TRUE(doctest::WaitIdle(doc));
}

TEST_F(Worker, ASecondStartIsRefusedWhileBusy) {
  Import(doc, std::make_unique<PxImage>(testsupport::PhotoLike(64, 48, 3)));
  PxImage expected(*doc.GetSourceImage());
  ASSERT_TRUE(expected.GaussianBlur(2.0f, nullptr));

  ASSERT_TRUE(doc.StartOperation(ID_BLUR));
  // Busy lasts at least until the closing pause is over, so these are
  // refused whatever the speed of the blur.
  EXPECT_FALSE(doc.StartOperation(ID_SHARPEN));
  EXPECT_EQ(doc.m_nCurAction, ID_BLUR);
  CCmdUI undo, redo;
  doc.OnUpdateEditUndo(undo);
  doc.OnUpdateEditRedo(redo);
  EXPECT_FALSE(undo.enabled);
  EXPECT_FALSE(redo.enabled);
  doc.OnEditUndo();  // refused too

  ASSERT_TRUE(views.WaitFor(DocEvent::Finished));
  EXPECT_EQ(views.Count(DocEvent::Finished), 1);
  EXPECT_TRUE(doctest::SamePixels(*doc.GetSourceImage(), expected)) << "blurred once, not sharpened";
  EXPECT_EQ(doc.GetUndoPos(), 1);
}

TEST_F(Worker, AResetCancelsARunningBlurQuietly) {
  Import(doc, GreyPicture(3000, 2000, 120));
  // How long the whole blur takes here.
  PxImage copy(*doc.GetSourceImage());
  const auto blurStart = Clock::now();
  ASSERT_TRUE(copy.GaussianBlur(2.0f, nullptr));
  const auto fullBlur = Clock::now() - blurStart;

  const uint64_t generation = doc.GetGeneration();
  ASSERT_TRUE(doc.StartOperation(ID_BLUR));
  std::this_thread::sleep_for(fullBlur / 8);
  const auto resetStart = Clock::now();
  doc.ResetDocument();
  const auto reset = Clock::now() - resetStart;
  EXPECT_LT(reset, fullBlur / 2) << "the blur stopped at its next row";
  EXPECT_FALSE(doc.IsBusy());
  EXPECT_EQ(doc.GetSourceImage(), nullptr);
  EXPECT_GT(doc.GetGeneration(), generation + 1);

  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(views.Count(DocEvent::Failed), 0);
  EXPECT_EQ(views.Count(DocEvent::Finished), 0);
  for (const DocEvent& e : views.Of(DocEvent::Progress)) EXPECT_NE(e.value, 100);
}

TEST_F(Worker, AFailureIsDeliveredOnceAndHoldsTheDocumentBusyUntilShown) {
  const PxImage owner = testsupport::PhotoLike(16, 12, 5);
  doctest::BorrowedSource(doc, owner);
  doc.GetEffectImage().Copy(owner);
  // Smoothing changes the source; the poll reads the effect picture.
  doc.GetEffectImage().SetProgress(42);

  ASSERT_TRUE(doc.StartOperation(ID_SMOOTH));
  ASSERT_TRUE(views.WaitFor(DocEvent::Failed));
  const DocEvent failure = views.Of(DocEvent::Failed)[0];
  EXPECT_FALSE(failure.text.empty());
  EXPECT_EQ(failure.text, doc.GetSourceImage()->GetLastError());
  EXPECT_EQ(failure.generation, doc.GetGeneration());

  // Not yet shown: the document stays busy, whatever the time, and the
  // poll goes on.
  doc.AcknowledgeWorkFailure(failure.generation - 1);  // a stale one is ignored
  ASSERT_TRUE(views.WaitFor(DocEvent::Progress));
  std::this_thread::sleep_for(400ms);
  EXPECT_TRUE(doc.IsBusy());
  EXPECT_EQ(views.Count(DocEvent::Finished), 0);
  for (const DocEvent& e : views.Of(DocEvent::Progress)) EXPECT_EQ(e.value, 42);

  doc.AcknowledgeWorkFailure(failure.generation);
  ASSERT_TRUE(views.WaitFor(DocEvent::Finished));
  EXPECT_FALSE(doc.IsBusy());
  EXPECT_EQ(views.Count(DocEvent::Failed), 1);
  const std::vector<DocEvent> progress = views.Of(DocEvent::Progress);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back().value, 100);
  EXPECT_GT(progress.back().at, failure.at);
}

TEST_F(Worker, AResetWhileAFailureWaitsEndsTheOperation) {
  const PxImage owner = testsupport::PhotoLike(16, 12, 5);
  doctest::BorrowedSource(doc, owner);
  ASSERT_TRUE(doc.StartOperation(ID_SHARPEN));
  ASSERT_TRUE(views.WaitFor(DocEvent::Failed));
  doc.ResetDocument();
  EXPECT_FALSE(doc.IsBusy());
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(views.Count(DocEvent::Finished), 0);
}

TEST_F(Worker, ResizeCopiesTheSourceIntoTheEffectPictureEvenWhenItFails) {
  Import(doc, std::make_unique<PxImage>(testsupport::PhotoLike(40, 30, 2)));
  doc.m_nResizeWidth = 20;
  doc.m_nResizeHeight = 10;
  ASSERT_TRUE(doc.StartOperation(ID_RESIZE_IMAGE));
  ASSERT_TRUE(views.WaitFor(DocEvent::Finished));
  EXPECT_EQ(doc.GetSourceImage()->GetWidth(), 20u);
  EXPECT_EQ(doc.GetSourceImage()->GetHeight(), 10u);
  EXPECT_TRUE(doctest::SamePixels(doc.GetEffectImage(), *doc.GetSourceImage()));

  // A size the resampling refuses: reported, and the effect picture still
  // becomes a copy of the (unchanged) source.
  doc.GetEffectImage().Clear(0);
  doc.m_nResizeWidth = 0;
  views.Clear();
  ASSERT_TRUE(doc.StartOperation(ID_RESIZE_IMAGE));
  ASSERT_TRUE(views.WaitFor(DocEvent::Failed));
  doc.AcknowledgeWorkFailure(views.Of(DocEvent::Failed)[0].generation);
  ASSERT_TRUE(views.WaitFor(DocEvent::Finished));
  EXPECT_EQ(doc.GetSourceImage()->GetWidth(), 20u);
  EXPECT_TRUE(doctest::SamePixels(doc.GetEffectImage(), *doc.GetSourceImage()));
}

// Each row of the dispatch table runs the same call as doing it by hand.
TEST_F(Worker, DispatchTableCallsEachOperationWithItsArguments) {
  struct Row {
    int command;
    std::function<bool(PxImage&)> direct;
  };
  const LONG smooth[9] = {1, 1, 1, 1, 8, 1, 1, 1, 1};
  const LONG sharpen[9] = {-1, -1, -1, -1, 15, -1, -1, -1, -1};
  const Row rows[] = {
      {ID_EDGE_DETECT, [](PxImage& p) { return p.Edge(2); }},
      {ID_SMOOTH, [&](PxImage& p) { return p.Filter(smooth, 3, 16, 0); }},
      {ID_SHARPEN, [&](PxImage& p) { return p.Filter(sharpen, 3, 7, 0); }},
      {ID_BLUR, [](PxImage& p) { return p.GaussianBlur(2.0f, nullptr); }},
      {ID_ROTATE_LEFT, [](PxImage& p) { return p.RotateLeft(nullptr); }},
      {ID_ROTATE_RIGHT, [](PxImage& p) { return p.RotateRight(nullptr); }},
      {ID_CONTRAST_UP, [](PxImage& p) { return p.Light(0, 10); }},
      {ID_CONTRAST_DOWN, [](PxImage& p) { return p.Light(0, -10); }},
      {ID_BRIGHTNESS_UP, [](PxImage& p) { return p.Light(10, 0); }},
      {ID_BRIGHTNESS_DOWN, [](PxImage& p) { return p.Light(-10, 0); }},
      {ID_DECREASE_BPP, [](PxImage& p) { return p.QuantizeColors(4, 1, false, 256); }},
      {ID_RESIZE_IMAGE, [](PxImage& p) { return p.Resample(13, 9, 1, nullptr); }},
      {12345, [](PxImage&) { return true; }},
  };
  doc.m_nResizeWidth = 13;
  doc.m_nResizeHeight = 9;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command);
    Import(doc, std::make_unique<PxImage>(testsupport::PhotoLike(24, 16, 11)));
    PxImage expected(*doc.GetSourceImage());
    ASSERT_TRUE(row.direct(expected));
    views.Clear();
    ASSERT_TRUE(doc.StartOperation(row.command));
    ASSERT_TRUE(views.WaitFor(DocEvent::Finished));
    EXPECT_EQ(views.Count(DocEvent::Failed), 0);
    EXPECT_TRUE(doctest::SamePixels(*doc.GetSourceImage(), expected));
    EXPECT_EQ(doc.GetUndoPos(), 1);
  }
}

TEST_F(Worker, GenerateDrawingSplitsTheSourceByTheEffectColours) {
  const doctest::BlankSheetRasteriser sheets;
  // Two colour halves in the effect picture give two regions in the source.
  auto source = GreyPicture(12, 8, 90);
  Import(doc, std::move(source));
  PxImage& effect = doc.GetEffectImage();
  effect.Create(12, 8, 8);
  effect.SetPaletteColor(0, 200, 10, 10);
  effect.SetPaletteColor(1, 10, 10, 200);
  for (LONG y = 0; y < 8; ++y)
    for (LONG x = 6; x < 12; ++x) effect.SetPixelIndex(x, y, 1);
  doc.m_nOutWidth = 12;
  doc.m_nOutHeight = 8;

  ASSERT_TRUE(doc.StartOperation(ID_GENERATE_DRAWING));
  ASSERT_TRUE(views.WaitFor(DocEvent::Finished));
  PxArea** areas = nullptr;
  EXPECT_EQ(doc.GetSourceImage()->GetAreaList(areas), 2);
  EXPECT_EQ(views.Count(DocEvent::Failed), 0);
  EXPECT_EQ(doc.GetSheetImage().GetWidth(), 12u);
}

// A drawing that cannot be made is reported like any failed operation, and
// neither the sheet nor the status bar shows a result for it.
TEST_F(Worker, AFailedDrawingKeepsTheSheetAndShowsNoTime) {
  const doctest::BlankSheetRasteriser sheets;
  struct Case {
    const char* name;
    std::function<void(CChromelaDoc&)> spoil;
    std::string text;  // "" for any
  } cases[] = {
      {"the source turned alone", [](CChromelaDoc& d) { ASSERT_TRUE(d.GetSourceImage()->RotateLeft(nullptr)); },
       CChromelaDoc::kSeparateAgainText},
      {"no usable output size", [](CChromelaDoc& d) { d.m_nOutWidth = 0; }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Import(doc, std::make_unique<PxImage>(testsupport::PhotoLike(24, 16, 3)));
    doc.m_nColourCount = 6;
    doc.m_nMinRegion = 2;
    ASSERT_TRUE(doc.StartOperation(ID_COLOUR_SEPARATE));
    ASSERT_TRUE(doctest::WaitIdle(doc));
    doc.m_nOutWidth = 48;
    doc.m_nOutHeight = 32;
    ASSERT_TRUE(doc.StartOperation(ID_GENERATE_DRAWING));
    ASSERT_TRUE(doctest::WaitIdle(doc));
    ASSERT_EQ(doc.GetSheetImage().GetWidth(), 48u);
    const PxImage sheet(doc.GetSheetImage());

    c.spoil(doc);
    views.Clear();
    ASSERT_TRUE(doc.StartOperation(ID_GENERATE_DRAWING));
    ASSERT_TRUE(views.WaitFor(DocEvent::Failed));
    const DocEvent failure = views.Of(DocEvent::Failed)[0];
    if (!c.text.empty()) {
      EXPECT_EQ(failure.text, c.text);
    }
    EXPECT_FALSE(failure.text.empty());
    doc.AcknowledgeWorkFailure(failure.generation);
    ASSERT_TRUE(views.WaitFor(DocEvent::Finished));
    EXPECT_TRUE(doc.OnWorkFinished(failure.generation));
    EXPECT_EQ(views.Pane(STATUS_PANE_PROGRESS), "") << "no time for a failed drawing";
    EXPECT_TRUE(doctest::SamePixels(doc.GetSheetImage(), sheet)) << "the sheet there was stays";

    // The next operation that succeeds shows its time again.
    views.Clear();
    ASSERT_TRUE(doc.StartOperation(ID_SMOOTH));
    ASSERT_TRUE(views.WaitFor(DocEvent::Finished));
    EXPECT_TRUE(doc.OnWorkFinished(doc.GetGeneration()));
    EXPECT_EQ(views.Pane(STATUS_PANE_PROGRESS).rfind("Time (s): ", 0), 0u);
  }
}

TEST_F(Worker, SeparationWorksOnTheEffectPictureAndReportsItsFailures) {
  Import(doc, std::make_unique<PxImage>(testsupport::PhotoLike(48, 32, 4)));
  doc.m_nColourCount = 6;
  doc.m_nMinRegion = 2;
  const PxImage before(doc.GetEffectImage());
  ASSERT_TRUE(doc.StartOperation(ID_COLOUR_SEPARATE));
  ASSERT_TRUE(views.WaitFor(DocEvent::Finished));
  EXPECT_EQ(views.Count(DocEvent::Failed), 0);
  const PxImage& effect = doc.GetEffectImage();
  EXPECT_EQ(effect.GetBpp(), 8u);
  EXPECT_TRUE(doctest::SamePixels(*doc.GetSourceImage(), before)) << "the source stays";
  ASSERT_EQ(doc.GetUndoPos(), 1);
  EXPECT_TRUE(doctest::SamePixels(*doc.GetUndoImage(0), before));

  // The custom colours cut again to the effect picture's own palette.
  const unsigned used = effect.GetPaletteUsedClrCount();
  ASSERT_GT(used, 0u);
  const std::vector<RGBQUAD> palette(effect.GetPalette(), effect.GetPalette() + used);
  views.Clear();
  ASSERT_TRUE(doc.StartOperation(ID_CUSTOM_COLOURS));
  ASSERT_TRUE(views.WaitFor(DocEvent::Finished));
  EXPECT_EQ(views.Count(DocEvent::Failed), 0);
  for (unsigned i = 0; i < used; ++i) {
    const RGBQUAD c = effect.GetPaletteColor(BYTE(i));
    EXPECT_EQ(c.rgbRed, palette[i].rgbRed) << i;
    EXPECT_EQ(c.rgbGreen, palette[i].rgbGreen) << i;
    EXPECT_EQ(c.rgbBlue, palette[i].rgbBlue) << i;
  }

  // A colour count the cut refuses is reported like any other failure,
  // with the effect picture's text.
  Import(doc, std::make_unique<PxImage>(testsupport::PhotoLike(48, 32, 4)));
  doc.m_nColourCount = 0;
  views.Clear();
  ASSERT_TRUE(doc.StartOperation(ID_COLOUR_SEPARATE));
  ASSERT_TRUE(views.WaitFor(DocEvent::Failed));
  const DocEvent failure = views.Of(DocEvent::Failed)[0];
  EXPECT_FALSE(failure.text.empty());
  EXPECT_EQ(failure.text, doc.GetEffectImage().GetLastError());
  doc.AcknowledgeWorkFailure(failure.generation);
  ASSERT_TRUE(views.WaitFor(DocEvent::Finished));
  EXPECT_EQ(views.Count(DocEvent::Failed), 1);
  EXPECT_TRUE(doctest::SamePixels(doc.GetEffectImage(), before)) << "left as it was";
}

TEST(WorkerTiming, ElapsedTimeFromTheCounter) {
  CChromelaDoc doc;
  const int64_t perSecond = doc.m_liFrequency;
  ASSERT_GT(perSecond, int64_t{1} << 20);
  doc.MeasureTime(false);
  // Longer than 2^32 ticks: 5 seconds of nanoseconds.
  doc.m_liStart -= 5 * perSecond;
  doc.MeasureTime(true);
  EXPECT_NEAR(doc.m_fElapsed, 5.0f, 0.5f);
  EXPECT_GT(doc.m_liStop - doc.m_liStart, int64_t{1} << 32);

  doc.m_liFrequency = 0;  // no counter
  doc.MeasureTime(false);
  doc.MeasureTime(true);
  EXPECT_EQ(doc.m_fElapsed, -1.0f);
  EXPECT_EQ(StatusTimeText(doc.m_fElapsed), "Time (s): -1.000");
}

TEST(WorkerTiming, StatusTexts) {
  EXPECT_EQ(StatusSizeText(640, 480, 24), "(640x480x24)");
  EXPECT_EQ(StatusSizeText(1, 1, 1), "(1x1x1)");
  EXPECT_EQ(StatusTimeText(1.23456f), "Time (s): 1.235");
  EXPECT_EQ(StatusProgressText(0), "0 %");
  EXPECT_EQ(StatusProgressText(100), "100 %");
  struct Format {
    DWORD type;
    const char* letters;
  };
  const Format formats[] = {{1, "BMP"},  {2, "GIF"},  {3, "JPG"}, {4, "PNG"}, {5, "ICO"},
                            {6, "TIF"},  {10, "WMF"}, {11, "JP2"}, {14, "PNM"}, {17, "MNG"},
                            {19, "RAW"}, {0, ""},     {16, ""},   {99, ""}};
  for (const Format& f : formats) EXPECT_EQ(StatusFormatText(f.type), f.letters) << f.type;
}

TEST(WorkerTiming, StatusBarNeedsASourcePicture) {
  CChromelaDoc doc;
  doctest::WorkRecorder views;
  doc.AddObserver(&views);
  doc.UpdateStatusBar();
  EXPECT_TRUE(views.Events().empty());
  doc.m_pSourceImage = GreyPicture(3, 2, 0);
  doc.m_fElapsed = 0.25f;
  doc.UpdateStatusBar();
  EXPECT_EQ(views.Pane(STATUS_PANE_SIZE), "(3x2x24)");
  EXPECT_EQ(views.Pane(STATUS_PANE_FORMAT), "");
  EXPECT_EQ(views.Pane(STATUS_PANE_PROGRESS), "Time (s): 0.250");
  doc.RemoveObserver(&views);
}

}  // namespace
