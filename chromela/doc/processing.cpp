// The processing commands: what each checks and prepares before it hands an
// operation to the worker.

#include "chromela/doc/chromeladoc.h"
#include "chromela/doc/commandids.h"

bool CChromelaDoc::OnSmooth() { return StartOperation(ID_SMOOTH); }
bool CChromelaDoc::OnSharpen() { return StartOperation(ID_SHARPEN); }
bool CChromelaDoc::OnBlur() { return StartOperation(ID_BLUR); }
bool CChromelaDoc::OnDetectEdges() { return StartOperation(ID_EDGE_DETECT); }

bool CChromelaDoc::StartWithUndo(int command) {
  // The busy test comes before the snapshot: the worker owns the effect
  // picture while it runs.
  if (IsBusy() || !HasValidSourceImage()) return false;
  PushUndo();
  return StartOperation(command);
}

bool CChromelaDoc::OnBrightnessUp() { return StartWithUndo(ID_BRIGHTNESS_UP); }
bool CChromelaDoc::OnBrightnessDown() { return StartWithUndo(ID_BRIGHTNESS_DOWN); }
bool CChromelaDoc::OnContrastUp() { return StartWithUndo(ID_CONTRAST_UP); }
bool CChromelaDoc::OnContrastDown() { return StartWithUndo(ID_CONTRAST_DOWN); }
bool CChromelaDoc::OnRotateLeft() { return StartWithUndo(ID_ROTATE_LEFT); }
bool CChromelaDoc::OnRotateRight() { return StartWithUndo(ID_ROTATE_RIGHT); }

bool CChromelaDoc::StartResize(int width, int height) {
  if (IsBusy() || !HasValidSourceImage()) return false;
  m_nResizeWidth = width;
  m_nResizeHeight = height;
  if (!StartWithUndo(ID_RESIZE_IMAGE)) return false;
  m_nOutWidth = width;
  m_nOutHeight = height;
  return true;
}

bool CChromelaDoc::StartColourReduction(BYTE bpp, BYTE paletteMethod, BYTE errorDiffusion,
                                        BYTE limitColours, int maxColours) {
  if (IsBusy() || !HasSourceImage()) return false;
  m_nDecBpp = bpp;
  m_nDecPalMethod = paletteMethod;
  m_bDecErrorDiffusion = errorDiffusion;
  m_bDecLimitColours = limitColours;
  m_nDecMaxColours = maxColours;
  return StartOperation(ID_DECREASE_BPP);
}

bool CChromelaDoc::StartSeparation(int colourCount, int minRegion, int edgeFidelity) {
  if (IsBusy() || !HasSourceImage()) return false;
  m_nColourCount = colourCount;
  m_nMinRegion = minRegion;
  m_nEdgeFidelity = edgeFidelity;
  // The cut works on the effect picture in place; the worker's undo
  // snapshot then holds this copy of the source.
  m_EffectImage.Copy(*m_pSourceImage);
  return StartOperation(ID_COLOUR_SEPARATE);
}

bool CChromelaDoc::EffectFitsSource() const {
  if (!m_pSourceImage) return true;
  return m_EffectImage.GetWidth() == m_pSourceImage->GetWidth() &&
         m_EffectImage.GetHeight() == m_pSourceImage->GetHeight();
}

bool CChromelaDoc::StartGenerateDrawing(int keepPercent, bool extractAgain) {
  if (IsBusy()) return false;
  SetKeepPercent(keepPercent);
  // Regions are split by the effect picture's colours pixel for pixel.
  if (extractAgain) return EffectFitsSource() && StartOperation(ID_GENERATE_DRAWING);
  // The live sheet is drawn again with the new thinning.
  UpdateAllViews(CChromelaDocObserver::HintRepaint);
  return false;
}
