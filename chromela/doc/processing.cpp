// The processing commands: what each checks and prepares before it hands an
// operation to the worker, and the zoom steps.

#include "chromela/doc/chromeladoc.h"
#include "chromela/doc/commandids.h"
#include "chromela/doc/statustext.h"

namespace {

constexpr float kZoomMax = 16.0f;
constexpr float kZoomMin = 0.0625f;

}  // namespace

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

float CChromelaDoc::NextZoomIn(float zoom) {
  if (zoom >= kZoomMax) return zoom;
  if (zoom == 0.5f) return 0.75f;
  if (zoom == 0.75f) return 1.0f;
  if (zoom == 1.0f) return 1.5f;
  if (zoom == 1.5f) return 2.0f;
  return zoom * 2.0f;
}

float CChromelaDoc::NextZoomOut(float zoom) {
  if (zoom <= kZoomMin) return zoom;
  if (zoom == 2.0f) return 1.5f;
  if (zoom == 1.5f) return 1.0f;
  if (zoom == 1.0f) return 0.75f;
  if (zoom == 0.75f) return 0.5f;
  return zoom / 2.0f;
}

void CChromelaDoc::OnZoomIn() {
  if (m_fZoom >= kZoomMax) return;
  m_fZoom = NextZoomIn(m_fZoom);
  if (CChromelaDocObserver* view = FirstObserver())
    view->OnStatusText(STATUS_PANE_PROGRESS, StatusZoomInText(m_fZoom));
  UpdateAllViews(HINT_IMAGE_CHANGED);
}

void CChromelaDoc::OnZoomOut() {
  if (m_fZoom <= kZoomMin) return;
  m_fZoom = NextZoomOut(m_fZoom);
  if (CChromelaDocObserver* view = FirstObserver())
    view->OnStatusText(STATUS_PANE_PROGRESS, StatusZoomOutText(m_fZoom));
  UpdateAllViews(HINT_IMAGE_CHANGED);
}

void CChromelaDoc::OnZoomActualSize() {
  m_fZoom = 1.0f;
  UpdateAllViews(HINT_IMAGE_CHANGED);
}
