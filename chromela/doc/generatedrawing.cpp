// The generate-drawing worker step.

#include "chromela/doc/chromeladoc.h"

void CChromelaDoc::GenerateDrawing() {
  if (!m_pSourceImage) return;
  // Regions of the source picture in the effect picture's colours; the
  // source's progress runs meanwhile, and the progress thread polls it.
  m_pSourceImage->AreaDepartment(&m_EffectImage);
  m_pSourceImage->GetAreaPath();
  RenderSheetToImage(&m_SheetImage, false, m_nOutWidth, m_nOutHeight);
}
