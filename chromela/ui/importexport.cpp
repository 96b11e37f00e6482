#include "chromela/ui/importexport.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QWindow>
#include <chrono>
#include <string>
#include <thread>

#include "chromela/doc/chromeladoc.h"
#include "chromela/doc/formattable.h"
#include "chromela/ui/chromelaapp.h"
#include "chromela/ui/commandids.h"
#include "chromela/ui/dlgexportset.h"
#include "chromela/ui/dlgimagesize.h"
#include "chromela/ui/imagefiledialog.h"
#include "chromela/ui/mainframe.h"
#include "chromela/ui/statusbar.h"
#include "chromela/ui/uiservices.h"

namespace {

// The photo is read on this thread: first the window shows itself (at
// start-up, with a file named on the command line) and puts back on screen
// what the file dialog covered, instead of staying black for as long as the
// read takes. Input waits until the import is done.
void ShowWindowBeforeReading(CMainFrame* frame) {
  if (!frame || !frame->isVisible()) return;
  const QWindow* window = frame->windowHandle();
  const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  while (window && !window->isExposed() && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  frame->repaint();
}

bool ImportImage(CChromelaApp& app) {
  QString path;
  int type = kAllImageTypes;
  if (!ShowImageFileDialog(path, 0, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, true, &type)) return false;
  return ImportImageFile(app, path);
}

void OnImportImage(CChromelaApp& app) {
  if (ImportImage(app)) ShowImportedImage(app);
}

void OnOutputSettings(CChromelaApp& app) {
  if (app.RefuseWhileBusy()) return;
  CChromelaDoc& doc = *app.GetDocument();
  DlgExportSet dlg;
  dlg.SetParams(UINT(doc.m_nDpi), doc.m_nOutWidth, doc.m_nOutHeight);
  if (dlg.DoModal() != QDialog::Accepted) return;
  UINT dpi = 0;
  dlg.GetParams(dpi, doc.m_nOutWidth, doc.m_nOutHeight);
  doc.m_nDpi = int(dpi);
}

void OnFileNew(CChromelaApp& app) {
  if (!app.DocCommands().SaveModified()) return;
  if (!ImportImage(app)) return;
  ShowImportedImage(app);
  OnOutputSettings(app);
}

void OnExportEffectImage(CChromelaApp& app) {
  if (app.RefuseWhileBusy()) return;
  QString path;
  int type = kAllImageTypes;
  if (!ShowImageFileDialog(path, 0, OFN_OVERWRITEPROMPT, false, &type)) return;
  if (type == PX_TYPE_SVG) {
    AfxMessageBox(QStringLiteral("效果图生成暂不支持SVG格式!"));
    return;
  }
  // A picture a format cannot take fails in its encoder and leaves no file.
  PxImage& effect = app.GetDocument()->GetEffectImage();
  if (!effect.Save(QFile::encodeName(path).constData(), DWORD(type)))
    AfxMessageBox(QString::fromStdString(ExportFailureMessage(path.toStdString(), effect.GetLastError())));
}

}  // namespace

void RegisterImportExportCommands(CommandTarget& target, CChromelaApp& app) {
  target.OnCommand(ID_IMPORT_IMAGE, [&app] { OnImportImage(app); });
  target.OnCommand(ID_FILE_NEW, [&app] { OnFileNew(app); });
  target.OnCommand(ID_EXPORT_EFFECT, [&app] { OnExportEffectImage(app); });
  target.OnCommand(ID_OUTPUT_SETTINGS, [&app] { OnOutputSettings(app); });
}

bool ImportImageFile(CChromelaApp& app, const QString& path) {
  CChromelaDoc& doc = *app.GetDocument();
  ShowWindowBeforeReading(app.MainFrame());
  std::string error;
  if (!doc.ImportImageFile(QFile::encodeName(path).toStdString(), error)) {
    // Without a text the name had no extension to tell the decoder by.
    AfxMessageBox(error.empty() ? QStringLiteral("无法从文件名判断文件“%1”的类型!").arg(path)
                                : QString::fromStdString(error));
    return false;
  }
  const PxImage& source = *doc.GetSourceImage();
  DlgImageSize dlg;
  dlg.SetSize(source.GetWidth(), source.GetHeight());
  if (dlg.DoModal() == QDialog::Accepted) {
    UINT width = 0, height = 0;
    dlg.GetSize(width, height);
    if (!doc.ResizeImportedImage(int(width), int(height), error)) AfxMessageBox(QString::fromStdString(error));
  }
  return true;
}

void ShowImportedImage(CChromelaApp& app) {
  CChromelaDoc& doc = *app.GetDocument();
  doc.UpdateStatusBar();
  doc.UpdateAllViews(HINT_IMAGE_CHANGED);
}
