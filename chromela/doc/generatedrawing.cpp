// The generate-drawing worker step.

#include "chromela/doc/chromeladoc.h"

bool CChromelaDoc::GenerateDrawing() {
  if (!m_pSourceImage) return false;
  PxImage& source = *m_pSourceImage;
  // The regions take their colours from the effect picture pixel for pixel:
  // a source turned or resized alone since the separation no longer matches.
  if (m_EffectImage.IsValid() && !EffectFitsSource()) {
    source.SetLastError(kSeparateAgainText);
    return false;
  }
  // Regions of the source picture in the effect picture's colours; the
  // source's progress runs meanwhile, and the progress thread polls it.
  // A split or trace that fails or is cancelled ends the step: the regions,
  // paths and sheet stay as they were, matching each other.
  if (!source.AreaDepartment(&m_EffectImage)) return false;
  if (!source.GetAreaPath()) return false;
  if (source.GetEscape()) {
    source.SetLastError("Cancelled");
    return false;
  }
  // Rendered aside, so that a failed rendering keeps the sheet there was.
  PxImage sheet;
  if (!RenderSheetToImage(&sheet, false, m_nOutWidth, m_nOutHeight)) {
    source.SetLastError(sheet.GetLastError());
    return false;
  }
  return m_SheetImage.Transfer(sheet);
}
