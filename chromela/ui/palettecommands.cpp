#include "chromela/ui/palettecommands.h"

#include <QDialog>
#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "chromela/doc/chromeladoc.h"
#include "chromela/ui/chromelaapp.h"
#include "chromela/ui/commandids.h"
#include "chromela/ui/dlgcurpalette.h"
#include "chromela/ui/mainframe.h"
#include "chromela/ui/statusbar.h"
#include "chromela/ui/uiservices.h"

void RegisterPaletteCommands(CommandTarget& target, CChromelaApp& app) {
  target.OnCommand(ID_CUSTOM_COLOURS, [&app] { OnCustomColours(app); });
  // The view's palette window is never shown: the command has nothing to do.
  target.OnCommand(ID_PALETTE_WINDOW, [] {});
}

void OnCustomColours(CChromelaApp& app) {
  CChromelaDoc* doc = app.GetDocument();
  if (!doc) return;
  if (app.RefuseWhileBusy()) return;
  PxImage& effect = doc->GetEffectImage();
  const RGBQUAD* palette = effect.GetPalette();
  // A damaged project may claim more: never more than the palette holds.
  const int n = palette ? static_cast<int>(std::min<DWORD>(effect.GetPaletteUsedClrCount(), effect.GetNumColors()))
                        : 0;
  if (n <= 0) {
    AfxMessageBox(QStringLiteral("请先对图像进行分色处理!"));
    return;
  }

  DlgCurPalette dlg(nullptr);
  dlg.m_PanelPalette.SetShowPalette(palette, n);
  if (dlg.DoModal() != QDialog::Accepted) return;
  if (app.RefuseWhileBusy()) return;

  // The library's own array: copied into the picture while the window exists.
  int m = 0;
  const RGBQUAD* edited = dlg.m_PanelPalette.GetShowPalette(m);
  if (m <= 0 || !edited) {
    // No colour left to cut the picture onto.
    AfxMessageBox(QStringLiteral("调色板中至少要保留一种颜色!"));
    return;
  }
  // The pixels follow their entries into the edited palette, after an undo
  // snapshot of the picture as it was before the window.
  const std::vector<int> origins = dlg.m_PanelPalette.GetEntryOrigins();
  std::string error;
  if (!doc->ApplyEditedPalette(std::span<const RGBQUAD>(edited, size_t(m)), origins, error)) {
    AfxMessageBox(QString::fromStdString(error));
    return;
  }
  // Without a new cut the remapped pixels are shown at once.
  if (m != n && Ui().MessageBox(nullptr, QStringLiteral("颜色数量变化，是否重新进行颜色分区?"), QStringLiteral("提示"),
                                MsgButtons::YesNo, MsgIcon::None) == IDYES) {
    doc->StartOperation(ID_CUSTOM_COLOURS);
    return;
  }
  doc->UpdateAllViews(CChromelaDocObserver::HintRepaint);
}
