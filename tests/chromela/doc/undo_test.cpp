// The undo history of the effect picture.

#include <gtest/gtest.h>

#include <string>

#include "chromela/doc/chromeladoc.h"
#include "chromela/doc/commandids.h"
#include "chromela/doc/workrecorder.h"

using doctest::GreyPicture;
using doctest::Import;

namespace {

// The grey level the effect picture is filled with (all its pixels are one).
int Level(const PxImage& p) { return p.IsValid() ? p.GetPixelColor(0, 0).rgbGreen : -1; }

struct ItemState {
  bool undo, redo;
  std::string undoText;
};

ItemState Items(const CChromelaDoc& doc) {
  CCmdUI undo, redo;
  doc.OnUpdateEditUndo(undo);
  doc.OnUpdateEditRedo(redo);
  EXPECT_FALSE(redo.text.has_value()) << "the redo text never changes";
  return {undo.enabled, redo.enabled, undo.text.value_or("")};
}

std::string UndoText(int pos) { return "撤消(&U)(" + std::to_string(pos) + ")\tCtrl+Z"; }

class UndoHistory : public ::testing::Test {
 protected:
  void SetUp() override {
    Import(doc, GreyPicture(4, 3, 0));
    doc.AddObserver(&views);
  }
  void TearDown() override { doc.RemoveObserver(&views); }

  // A push, as before an operation, then the operation's result.
  void Step(int level) {
    doc.PushUndo();
    doc.GetEffectImage().Clear(BYTE(level));
  }

  CChromelaDoc doc;
  doctest::WorkRecorder views;
};

TEST_F(UndoHistory, NinePushesKeepEightAndEightUndosReachTheSecondState) {
  EXPECT_EQ(Items(doc).undoText, UndoText(0));
  EXPECT_FALSE(Items(doc).undo) << "nothing to undo right after an import";
  for (int level = 1; level <= 9; ++level) Step(level);
  ASSERT_EQ(doc.GetUndoPos(), 8);
  EXPECT_EQ(Level(*doc.GetUndoImage(0)), 1) << "the first state (0) is gone";
  EXPECT_FALSE(Items(doc).redo) << "position 8";

  // Undo k exposes the state before the k-th last step.
  for (int k = 1; k <= 8; ++k) {
    const ItemState before = Items(doc);
    ASSERT_TRUE(before.undo) << k;
    EXPECT_EQ(before.undoText, UndoText(9 - k));
    doc.OnEditUndo();
    EXPECT_EQ(doc.GetUndoPos(), 8 - k);
    EXPECT_EQ(Level(doc.GetEffectImage()), 9 - k);
    EXPECT_TRUE(Items(doc).redo) << k;
  }
  EXPECT_FALSE(Items(doc).undo);
  EXPECT_EQ(Items(doc).undoText, UndoText(0));
  doc.OnEditUndo();  // disabled: nothing happens
  EXPECT_EQ(doc.GetUndoPos(), 0);
  EXPECT_EQ(Level(doc.GetEffectImage()), 1);

  // Redo walks forward again to the last state.
  for (int k = 1; k <= 8; ++k) {
    ASSERT_TRUE(Items(doc).redo) << k;
    doc.OnEditRedo();
    EXPECT_EQ(doc.GetUndoPos(), k);
    EXPECT_EQ(Level(doc.GetEffectImage()), 1 + k);
  }
  EXPECT_FALSE(Items(doc).redo);
  doc.OnEditRedo();  // disabled at position 8
  EXPECT_EQ(Level(doc.GetEffectImage()), 9);
}

TEST_F(UndoHistory, UndoRedoAndANewStepDropTheRedoStates) {
  Step(1);
  Step(2);
  Step(3);
  doc.OnEditUndo();
  doc.OnEditUndo();
  EXPECT_EQ(Level(doc.GetEffectImage()), 1);
  doc.OnEditRedo();
  EXPECT_EQ(Level(doc.GetEffectImage()), 2);
  EXPECT_EQ(doc.GetUndoPos(), 2);
  doc.OnEditUndo();
  EXPECT_EQ(Level(doc.GetEffectImage()), 1);
  EXPECT_EQ(doc.GetUndoPos(), 1);

  Step(7);
  EXPECT_EQ(doc.GetUndoPos(), 2);
  EXPECT_FALSE(Items(doc).redo);
  for (int i = 2; i < UNDO_SLOTS; ++i) EXPECT_EQ(doc.GetUndoImage(i), nullptr) << i;
  doc.OnEditUndo();
  EXPECT_EQ(Level(doc.GetEffectImage()), 1);
  doc.OnEditUndo();
  EXPECT_EQ(Level(doc.GetEffectImage()), 0);
}

TEST_F(UndoHistory, EveryUndoAndRedoRefreshesViewsAndStatusBar) {
  Step(1);
  views.Clear();
  doc.OnEditUndo();
  doc.OnEditRedo();
  int updates = 0, sizeTexts = 0;
  for (const doctest::DocEvent& e : views.Events()) {
    if (e.kind == doctest::DocEvent::Update) {
      EXPECT_EQ(e.value, HINT_IMAGE_CHANGED);
      ++updates;
    }
    sizeTexts += e.kind == doctest::DocEvent::Status && e.value == STATUS_PANE_SIZE;
  }
  EXPECT_EQ(updates, 2);
  EXPECT_EQ(sizeTexts, 2);
  EXPECT_EQ(views.Pane(STATUS_PANE_SIZE), "(4x3x24)");
}

TEST_F(UndoHistory, LabelToolUndoRemovesTheLastHandLabel) {
  Step(1);
  doc.m_nCurAction = ID_TOOL_LABEL;
  doc.m_AppendIndexes = {{1, 1, 10, 0}, {2, 2, 12, 5}};
  doc.OnEditUndo();
  ASSERT_EQ(doc.m_AppendIndexes.size(), 1u);
  EXPECT_EQ(doc.m_AppendIndexes[0].paletteIndex, 0);
  EXPECT_EQ(doc.GetUndoPos(), 1) << "the picture history is untouched";
  EXPECT_EQ(Level(doc.GetEffectImage()), 1);

  doc.m_AppendIndexes.clear();
  views.Clear();
  doc.OnEditUndo();  // no labels: nothing changes, but the views refresh
  EXPECT_EQ(views.Count(doctest::DocEvent::Update), 1);
  EXPECT_EQ(doc.GetUndoPos(), 1);

  // At position 0 the item is disabled, so no label can go this way.
  CChromelaDoc fresh;
  Import(fresh, GreyPicture(2, 2, 0));
  fresh.m_nCurAction = ID_TOOL_LABEL;
  fresh.m_AppendIndexes = {{1, 1, 10, 0}};
  EXPECT_FALSE(Items(fresh).undo);
  fresh.OnEditUndo();
  EXPECT_EQ(fresh.m_AppendIndexes.size(), 1u);
}

TEST_F(UndoHistory, NothingIsStoredOrEnabledWithoutAValidEffectPicture) {
  Step(1);
  doc.GetEffectImage().Destroy();
  doc.PushUndo();
  EXPECT_EQ(doc.GetUndoPos(), 1) << "an empty effect picture stores nothing";
  const ItemState items = Items(doc);
  EXPECT_FALSE(items.undo);
  EXPECT_FALSE(items.redo);
  EXPECT_EQ(items.undoText, UndoText(1));
}

TEST_F(UndoHistory, ImportEmptiesTheHistory) {
  Step(1);
  Step(2);
  Import(doc, GreyPicture(4, 3, 9));
  EXPECT_EQ(doc.GetUndoPos(), 0);
  EXPECT_FALSE(Items(doc).undo);
  EXPECT_FALSE(Items(doc).redo);
}

TEST_F(UndoHistory, SnapshotsCarryPixelsSelectionAlphaAndTheUsedColourCount) {
  PxImage& effect = doc.GetEffectImage();
  effect.Create(4, 3, 8);
  effect.SetPaletteColor(1, 10, 20, 30);
  effect.SetPixelIndex(2, 1, 1);
  ASSERT_TRUE(effect.AlphaCreate());
  effect.AlphaSetPixel(0, 0, 77);
  ASSERT_TRUE(effect.SelectionCreate());
  effect.SelectionSetPixel(1, 1, 255);
  effect.SetPaletteUsedClrCount(2);

  doc.PushUndo();
  const PxImage* snapshot = doc.GetUndoImage(0);
  ASSERT_NE(snapshot, nullptr);
  EXPECT_TRUE(doctest::SamePixels(*snapshot, effect));
  EXPECT_EQ(snapshot->AlphaGetPixel(0, 0), 77);
  EXPECT_EQ(snapshot->SelectionGetPixel(1, 1), 255);
  // A fresh copy would count its whole palette (256): the history keeps 2.
  EXPECT_EQ(snapshot->GetPaletteUsedClrCount(), 2u);

  // Each side of an exchange keeps its own count.
  effect.SetPixelIndex(2, 1, 0);
  effect.SetPaletteUsedClrCount(5);
  doc.OnEditUndo();
  EXPECT_EQ(effect.GetPixelIndex(2, 1), 1);
  EXPECT_EQ(effect.AlphaGetPixel(0, 0), 77);
  EXPECT_EQ(effect.GetPaletteUsedClrCount(), 2u);
  EXPECT_EQ(doc.GetUndoImage(0)->GetPaletteUsedClrCount(), 5u);
  doc.OnEditRedo();
  EXPECT_EQ(effect.GetPixelIndex(2, 1), 0);
  EXPECT_EQ(effect.GetPaletteUsedClrCount(), 5u);
  EXPECT_EQ(doc.GetUndoImage(0)->GetPaletteUsedClrCount(), 2u);
}

}  // namespace
