// The sheet and colour-report exports of the document.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "chromela/doc/chromeladoc.h"
#include "chromela/doc/colourreport.h"
#include "chromela/ui/chromelaapp.h"
#include "chromela/ui/doccommands.h"
#include "chromela/ui/imagefiledialog.h"
#include "chromela/ui/mainframe.h"
#include "chromela/ui/statusbar.h"
#include "chromela/ui/uiservices.h"

namespace {

constexpr int kSvgImageType = 20;

// A failed export names the file and why.
void ReportExport(ExportResult result, const QString& path, const std::string& why) {
  if (result == ExportResult::Failed)
    AfxMessageBox(QString::fromStdString(ExportFailureMessage(path.toStdString(), why)));
}

std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

bool CDocCommands::RefuseWhileBusy() { return m_app.RefuseWhileBusy(); }

void CDocCommands::OnExportDrawing() {
  if (RefuseWhileBusy()) return;
  QString path;
  int type = -1;
  if (!ShowImageFileDialog(path, 0, OFN_OVERWRITEPROMPT, false, &type)) return;
  CChromelaDoc* doc = Document();
  std::string why;
  if (type == kSvgImageType) {
    ReportExport(doc->WriteSvg(LocalPath(path), &why), path, why);
    return;
  }
  const PxImage* source = doc->GetSourceImage();
  if (!source || !source->IsValid()) return;
  if (!doc->ExportSheetImage(LocalPath(path), DWORD(type), false, &why))
    ReportExport(ExportResult::Failed, path, why);
}

QString CDocCommands::ColourReportTemplate(const QString& programDir) {
  const QString name = QString::fromUtf8(kColourReportTemplate);
  const QString beside = programDir + u'/' + name;
  if (QFileInfo::exists(beside)) return beside;
  return QDir::cleanPath(programDir + u'/' + QStringLiteral(CHROMELA_DATA_FROM_PROGRAM) + u'/' + name);
}

void CDocCommands::OnExportColourReport() {
  if (RefuseWhileBusy()) return;
  FileDialogRequest request;
  request.open = false;
  request.filters = {{QStringLiteral("调色板输出文件(*.doc)"), QStringLiteral("*.doc")}};
  request.defaultSuffix = QStringLiteral("doc");
  request.overwritePrompt = true;
  const std::optional<FileDialogResult> chosen = Ui().FileDialog(AfxGetMainWnd(), request);
  if (!chosen) return;
  const QString templatePath = ColourReportTemplate(QCoreApplication::applicationDirPath());
  std::string why;
  ReportExport(Document()->ExportColourReport(LocalPath(templatePath), LocalPath(chosen->path), &why),
               chosen->path, why);
}
