// The processing commands of the document: the dialogs they open and the
// hand-off to the document. Every command that starts an operation or
// changes what an operation reads is refused while one runs.

#include "chromela/doc/chromeladoc.h"
#include "chromela/ui/commandids.h"
#include "chromela/ui/doccommands.h"
#include "chromela/ui/dlgcommonset.h"
#include "chromela/ui/dlgcutoutset.h"
#include "chromela/ui/dlgdecbpp.h"
#include "chromela/ui/dlgimagesize.h"
#include "chromela/ui/dlgpathfilterset.h"
#include "chromela/ui/uiservices.h"

void CDocCommands::RegisterProcessingCommands() {
  CChromelaDoc* doc = Document();
  // The commands that only hand off, each with its own precondition.
  const std::pair<int, bool (CChromelaDoc::*)()> handOffs[] = {
      {ID_SMOOTH, &CChromelaDoc::OnSmooth},
      {ID_SHARPEN, &CChromelaDoc::OnSharpen},
      {ID_BLUR, &CChromelaDoc::OnBlur},
      {ID_EDGE_DETECT, &CChromelaDoc::OnDetectEdges},
      {ID_BRIGHTNESS_UP, &CChromelaDoc::OnBrightnessUp},
      {ID_BRIGHTNESS_DOWN, &CChromelaDoc::OnBrightnessDown},
      {ID_CONTRAST_UP, &CChromelaDoc::OnContrastUp},
      {ID_CONTRAST_DOWN, &CChromelaDoc::OnContrastDown},
      {ID_ROTATE_LEFT, &CChromelaDoc::OnRotateLeft},
      {ID_ROTATE_RIGHT, &CChromelaDoc::OnRotateRight},
  };
  for (const auto& [id, start] : handOffs)
    m_target.OnCommand(id, [this, doc, start = start] {
      if (!RefuseWhileBusy()) (doc->*start)();
    });
  m_target.OnCommand(ID_RESIZE_IMAGE, [this] { OnResizeImage(); });
  m_target.OnCommand(ID_DECREASE_BPP, [this] { OnDecreaseBpp(); });
  m_target.OnCommand(ID_COLOUR_SEPARATE, [this] { OnSeparateColours(); });
  m_target.OnCommand(ID_GENERATE_DRAWING, [this] { OnGenerateDrawing(); });
  m_target.OnCommand(ID_OPTIONS, [this] { OnOptions(); });
  // The canvas size has no behaviour of its own.
  m_target.OnCommand(ID_CANVAS_SIZE, [] {});
}

void CDocCommands::OnResizeImage() {
  if (RefuseWhileBusy()) return;
  CChromelaDoc* doc = Document();
  if (!doc->HasValidSourceImage()) return;
  const PxImage& source = *doc->GetSourceImage();
  DlgImageSize dlg;
  dlg.SetSize(source.GetWidth(), source.GetHeight());
  if (dlg.DoModal() != QDialog::Accepted) return;
  UINT width = 0, height = 0;
  dlg.GetSize(width, height);
  doc->StartResize(int(width), int(height));
}

void CDocCommands::OnDecreaseBpp() {
  if (RefuseWhileBusy()) return;
  CChromelaDoc* doc = Document();
  if (!doc->HasSourceImage()) return;
  DlgDecBpp dlg;
  dlg.m_nBpp = doc->m_nDecBpp;
  dlg.m_bOptimizedPalette = doc->m_nDecPalMethod;
  dlg.m_bErrorDiffusion = doc->m_bDecErrorDiffusion;
  dlg.m_bLimitColors = doc->m_bDecLimitColours;
  dlg.m_nMaxColors = doc->m_nDecMaxColours;
  if (dlg.DoModal() != QDialog::Accepted) return;
  doc->StartColourReduction(dlg.m_nBpp, dlg.m_bOptimizedPalette, dlg.m_bErrorDiffusion,
                            dlg.m_bLimitColors, int(dlg.m_nMaxColors));
}

void CDocCommands::OnSeparateColours() {
  if (RefuseWhileBusy()) return;
  CChromelaDoc* doc = Document();
  if (!doc->HasSourceImage()) return;
  DlgCutoutSet dlg;
  if (dlg.DoModal() != QDialog::Accepted) return;
  int colourCount = 0, minRegion = 0, edgeFidelity = 0;
  dlg.GetParams(colourCount, minRegion, edgeFidelity);
  doc->StartSeparation(colourCount, minRegion, edgeFidelity);
}

void CDocCommands::OnGenerateDrawing() {
  if (RefuseWhileBusy()) return;
  CChromelaDoc* doc = Document();
  // The regions take their colours from the effect picture pixel for pixel.
  if (!doc->EffectFitsSource()) {
    // A separated picture was made before the source alone turned or changed size.
    const PxImage& effect = doc->GetEffectImage();
    const bool separated = effect.GetPalette() && effect.GetPaletteUsedClrCount() > 0;
    AfxMessageBox(separated ? QString::fromUtf8(CChromelaDoc::kSeparateAgainText)
                            : QStringLiteral("请先对图像进行分色处理!"));
    return;
  }
  DlgPathFilterSet dlg;
  if (dlg.DoModal() != QDialog::Accepted) return;
  doc->StartGenerateDrawing(dlg.GetSmoothValue(), dlg.GetExtractAgain() != FALSE);
}

void CDocCommands::OnOptions() {
  // The worker's sheet reads the label settings.
  if (RefuseWhileBusy()) return;
  DlgCommonSet dlg;
  if (dlg.DoModal() != QDialog::Accepted) return;
  Document()->UpdateAllViews(CChromelaDocObserver::HintRepaint);
}
