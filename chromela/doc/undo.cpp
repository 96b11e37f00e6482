// Undo history of the effect picture: up to eight snapshots below the undo
// position are older states; the slot at the position holds, after an undo,
// the state that redo brings back.

#include <cstdio>
#include <memory>

#include "chromela/doc/chromeladoc.h"
#include "chromela/doc/commandids.h"

namespace {

// A copy takes pixels, selection and alpha but starts its palette-used
// count afresh at the palette's size: the history carries each state's
// count itself, or an undone separation would claim all 256 colours.
std::unique_ptr<PxImage> Snapshot(const PxImage& image) {
  auto copy = std::make_unique<PxImage>(image);
  copy->SetPaletteUsedClrCount(image.GetPaletteUsedClrCount());
  return copy;
}

// Exchanges the contents through a temporary copy, used counts included.
void Exchange(PxImage& a, PxImage& b) {
  const std::unique_ptr<PxImage> held = Snapshot(a);
  a.Copy(b);
  a.SetPaletteUsedClrCount(b.GetPaletteUsedClrCount());
  b.Copy(*held);
  b.SetPaletteUsedClrCount(held->GetPaletteUsedClrCount());
}

}  // namespace

const PxImage* CChromelaDoc::GetUndoImage(int slot) const {
  return slot >= 0 && slot < UNDO_SLOTS ? m_pUndoImages[size_t(slot)].get() : nullptr;
}

void CChromelaDoc::PushUndo() {
  int pos = m_nUndoPos;
  if (pos == UNDO_SLOTS) {
    for (int i = 0; i + 1 < UNDO_SLOTS; ++i) m_pUndoImages[size_t(i)] = std::move(m_pUndoImages[size_t(i) + 1]);
    m_pUndoImages[UNDO_SLOTS - 1].reset();
    pos = UNDO_SLOTS - 1;
  }
  // A new state drops the ones redo could bring back.
  for (int i = pos; i < UNDO_SLOTS; ++i) m_pUndoImages[size_t(i)].reset();
  if (m_EffectImage.IsValid()) m_pUndoImages[size_t(pos++)] = Snapshot(m_EffectImage);
  m_nUndoPos = pos;
}

void CChromelaDoc::OnUpdateEditUndo(CCmdUI& ui) const {
  char text[64];
  std::snprintf(text, sizeof text, "撤消(&U)(%d)\tCtrl+Z", m_nUndoPos.load());
  ui.SetText(text);
  // The busy test comes first: the worker may be replacing the effect picture.
  ui.Enable(!IsBusy() && m_EffectImage.IsValid() && m_nUndoPos > 0);
}

void CChromelaDoc::OnUpdateEditRedo(CCmdUI& ui) const {
  const int pos = m_nUndoPos;
  ui.Enable(!IsBusy() && m_EffectImage.IsValid() && pos < UNDO_SLOTS &&
            m_pUndoImages[size_t(pos)] != nullptr);
}

void CChromelaDoc::OnEditUndo() {
  // The handlers check their own enable rule, so no path runs them disabled.
  CCmdUI ui;
  OnUpdateEditUndo(ui);
  if (!ui.enabled) return;
  if (m_nCurAction == ID_TOOL_LABEL) {
    if (!m_AppendIndexes.empty()) m_AppendIndexes.pop_back();
  } else {
    const int pos = --m_nUndoPos;
    Exchange(m_EffectImage, *m_pUndoImages[size_t(pos)]);
  }
  UpdateAllViews(HINT_IMAGE_CHANGED);
  UpdateStatusBar();
}

void CChromelaDoc::OnEditRedo() {
  CCmdUI ui;
  OnUpdateEditRedo(ui);
  if (!ui.enabled) return;
  const int pos = m_nUndoPos;
  Exchange(m_EffectImage, *m_pUndoImages[size_t(pos)]);
  m_nUndoPos = pos + 1;
  UpdateAllViews(HINT_IMAGE_CHANGED);
  UpdateStatusBar();
}
