// The processing commands: preconditions and what each prepares before the
// hand-off.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "chromela/doc/chromeladoc.h"
#include "chromela/doc/commandids.h"
#include "chromela/doc/workrecorder.h"
#include "support/photolike.h"

using doctest::DocEvent;

namespace {

class Processing : public doctest::WatchedDocument {
 protected:
  void ImportPhoto(DWORD w = 24, DWORD h = 16) {
    doctest::Import(doc, std::make_unique<PxImage>(testsupport::PhotoLike(w, h, 7)));
    doc.m_nOutWidth = int(w);
    doc.m_nOutHeight = int(h);
  }

  doctest::BlankSheetRasteriser sheets;  // a drawing needs one
};

struct CommandCase {
  const char* name;
  std::function<bool(CChromelaDoc&)> run;
  int command;
  bool startsWithoutSource;
  int undoWithSource;  // snapshots after the operation: the command's own and the worker's
};

const CommandCase kCommands[] = {
    {"smooth", &CChromelaDoc::OnSmooth, ID_SMOOTH, true, 1},
    {"sharpen", &CChromelaDoc::OnSharpen, ID_SHARPEN, true, 1},
    {"blur", &CChromelaDoc::OnBlur, ID_BLUR, true, 1},
    {"edges", &CChromelaDoc::OnDetectEdges, ID_EDGE_DETECT, true, 1},
    {"brightness up", &CChromelaDoc::OnBrightnessUp, ID_BRIGHTNESS_UP, false, 2},
    {"brightness down", &CChromelaDoc::OnBrightnessDown, ID_BRIGHTNESS_DOWN, false, 2},
    {"contrast up", &CChromelaDoc::OnContrastUp, ID_CONTRAST_UP, false, 2},
    {"contrast down", &CChromelaDoc::OnContrastDown, ID_CONTRAST_DOWN, false, 2},
    {"rotate left", &CChromelaDoc::OnRotateLeft, ID_ROTATE_LEFT, false, 2},
    {"rotate right", &CChromelaDoc::OnRotateRight, ID_ROTATE_RIGHT, false, 2},
    {"resize", [](CChromelaDoc& d) { return d.StartResize(12, 8); }, ID_RESIZE_IMAGE, false, 2},
    {"colour reduction", [](CChromelaDoc& d) { return d.StartColourReduction(4, 1, 0, 0, 16); },
     ID_DECREASE_BPP, false, 1},
    {"separation", [](CChromelaDoc& d) { return d.StartSeparation(4, 2, 5); }, ID_COLOUR_SEPARATE,
     false, 1},
    {"generate drawing", [](CChromelaDoc& d) { return d.StartGenerateDrawing(25, true); },
     ID_GENERATE_DRAWING, true, 1},
};

}  // namespace

TEST_F(Processing, PreconditionsAndUndoSnapshotsPerCommand) {
  for (const CommandCase& c : kCommands) {
    SCOPED_TRACE(c.name);
    doc.ResetDocument();
    EXPECT_EQ(c.run(doc), c.startsWithoutSource) << "without a source picture";
    ASSERT_TRUE(doctest::WaitIdle(doc));
    EXPECT_EQ(doc.GetUndoPos(), 0);

    ImportPhoto();
    ASSERT_TRUE(c.run(doc));
    EXPECT_EQ(doc.m_nCurAction, c.command);
    ASSERT_TRUE(doctest::WaitIdle(doc));
    EXPECT_EQ(doc.GetUndoPos(), c.undoWithSource);
  }
  EXPECT_EQ(views.Count(DocEvent::Failed), 0);
}

TEST_F(Processing, NothingStartsOrChangesWhileAnOperationRuns) {
  // A source that borrows its pixels: the filters refuse it, and the failing
  // worker stays busy until the failure has been shown.
  const PxImage owner = testsupport::PhotoLike(16, 12, 5);
  doctest::BorrowedSource(doc, owner);
  doc.GetEffectImage().Copy(owner);
  ASSERT_TRUE(doc.OnSmooth());
  ASSERT_TRUE(views.WaitFor(DocEvent::Failed));
  ASSERT_TRUE(doc.IsBusy());
  const int undo = doc.GetUndoPos();
  const PxImage effect(doc.GetEffectImage());

  for (const CommandCase& c : kCommands) EXPECT_FALSE(c.run(doc)) << c.name;
  EXPECT_EQ(doc.GetUndoPos(), undo);
  EXPECT_EQ(doc.m_nCurAction, ID_SMOOTH);
  EXPECT_NE(doc.m_nColourCount, 4) << "separation values untouched";
  EXPECT_TRUE(doctest::SamePixels(doc.GetEffectImage(), effect));

  doc.AcknowledgeWorkFailure(doc.GetGeneration());
  ASSERT_TRUE(doctest::WaitIdle(doc));
}

TEST_F(Processing, SeparationCutsACopyOfTheSource) {
  ImportPhoto(32, 24);
  // The effect picture is something else by now (a former cut, say).
  doc.GetEffectImage().Clear(0);
  ASSERT_TRUE(doc.StartSeparation(6, 2, 5));
  EXPECT_EQ(doc.m_nColourCount, 6);
  EXPECT_EQ(doc.m_nMinRegion, 2);
  EXPECT_EQ(doc.m_nEdgeFidelity, 5);
  EXPECT_TRUE(doctest::SamePixels(doc.GetBusyImage(), *doc.GetSourceImage()))
      << "the busy snapshot shows the copy";
  ASSERT_TRUE(doctest::WaitIdle(doc));
  EXPECT_EQ(views.Count(DocEvent::Failed), 0);
  ASSERT_EQ(doc.GetUndoPos(), 1);
  EXPECT_TRUE(doctest::SamePixels(*doc.GetUndoImage(0), *doc.GetSourceImage()));
  EXPECT_EQ(doc.GetEffectImage().GetBpp(), 8u);
  EXPECT_LE(doc.GetEffectImage().GetPaletteUsedClrCount(), 6u);
}

TEST_F(Processing, ResizeAndReductionKeepTheirValues) {
  ImportPhoto(24, 16);
  ASSERT_TRUE(doc.StartResize(12, 10));
  EXPECT_EQ(doc.m_nOutWidth, 12);
  EXPECT_EQ(doc.m_nOutHeight, 10);
  ASSERT_TRUE(doctest::WaitIdle(doc));
  EXPECT_EQ(doc.m_nResizeWidth, 12);
  EXPECT_EQ(doc.GetSourceImage()->GetWidth(), 12u);
  EXPECT_EQ(doc.GetEffectImage().GetHeight(), 10u) << "the effect picture follows the source";

  ASSERT_TRUE(doc.StartColourReduction(8, 0, 1, 1, 100));
  ASSERT_TRUE(doctest::WaitIdle(doc));
  EXPECT_EQ(doc.m_nDecBpp, 8);
  EXPECT_EQ(doc.m_nDecPalMethod, 0);
  EXPECT_EQ(doc.m_bDecErrorDiffusion, 1);
  EXPECT_EQ(doc.m_bDecLimitColours, 1);
  EXPECT_EQ(doc.m_nDecMaxColours, 100);
  EXPECT_EQ(doc.GetSourceImage()->GetBpp(), 8u);
}

TEST_F(Processing, GenerateDrawingNeedsTheEffectAtTheSourceSize) {
  EXPECT_TRUE(doc.EffectFitsSource()) << "nothing to read without a source";
  ImportPhoto(24, 16);
  EXPECT_TRUE(doc.EffectFitsSource());
  ASSERT_TRUE(doc.OnRotateLeft());
  ASSERT_TRUE(doctest::WaitIdle(doc));
  EXPECT_FALSE(doc.EffectFitsSource()) << "the source alone turned";
}

TEST_F(Processing, GenerateDrawingWithoutExtractionOnlyRedraws) {
  ImportPhoto();
  views.Clear();
  EXPECT_FALSE(doc.StartGenerateDrawing(40, false));
  EXPECT_FALSE(doc.IsBusy());
  EXPECT_EQ(doc.m_nKeepPercent, 40);
  const std::vector<DocEvent> updates = views.Of(DocEvent::Update);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].value, CChromelaDocObserver::HintRepaint);
  EXPECT_EQ(doc.GetUndoPos(), 0);

  doc.StartGenerateDrawing(0, false);
  EXPECT_EQ(doc.m_nKeepPercent, 30) << "stored in range";
}
