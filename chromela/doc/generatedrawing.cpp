// The generate-drawing worker step.

#include "chromela/doc/chromeladoc.h"

void CChromelaDoc::GenerateDrawing() {
  if (!m_pSourceImage) return;
  // Regions of the source picture in the effect picture's colours; the
  // source's progress runs meanwhile, and the progress thread polls it.
  // A split or trace that fails or is cancelled ends the step: the regions,
  // paths and sheet stay as they were, matching each other.
  if (!m_pSourceImage->AreaDepartment(&m_EffectImage)) return;
  if (!m_pSourceImage->GetAreaPath() || m_pSourceImage->GetEscape()) return;
  RenderSheetToImage(&m_SheetImage, false, m_nOutWidth, m_nOutHeight);
}
