// The project commands of the document: open (57601), save (57603) and
// save as (57604).

#include <QFile>
#include <string>

#include "chromela/doc/chromeladoc.h"
#include "chromela/ui/doccommands.h"
#include "chromela/ui/uiservices.h"

namespace {

FileDialogRequest ProjectFileDialog(bool open) {
  FileDialogRequest request;
  request.open = open;
  request.filters = {{QStringLiteral("数字油画工程文件(*.Cro)"), QStringLiteral("*.Cro")}};
  request.defaultSuffix = QStringLiteral("Cro");
  request.overwritePrompt = true;
  return request;
}

std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

bool CDocCommands::HasValidPicture() const {
  const CChromelaDoc* doc = Document();
  return doc && doc->GetSourceImage() && doc->GetSourceImage()->IsValid();
}

bool CDocCommands::SaveBeforeOpening() {
  if (!HasValidPicture()) return true;
  const int answer = Ui().MessageBox(nullptr, QStringLiteral("当前有已打开的工程，是否保存?"),
                                     QStringLiteral("提示"), MsgButtons::YesNo, MsgIcon::None);
  return answer != IDYES || RunSaveCommand();
}

void CDocCommands::OnOpenProject() {
  if (!SaveBeforeOpening()) return;
  const std::optional<FileDialogResult> chosen = Ui().FileDialog(AfxGetMainWnd(), ProjectFileDialog(true));
  if (chosen) OpenProject(chosen->path);
}

void CDocCommands::OpenProjectFile(const QString& path) {
  if (SaveBeforeOpening()) OpenProject(path);
}

void CDocCommands::OpenProject(const QString& path) {
  // Opening is allowed while an operation runs: the reset ends it first.
  std::string error;
  if (!Document()->LoadProject(LocalPath(path), error))
    AfxMessageBox(QStringLiteral("无法打开工程文件“%1”：\n%2").arg(path, QString::fromStdString(error)));
}

bool CDocCommands::OnSaveProject() {
  if (!HasValidPicture()) return true;
  if (RefuseWhileBusy()) return false;
  const std::string& kept = Document()->m_strProjectPath;
  if (kept.empty()) return OnSaveProjectAs();
  return SaveProjectTo(QFile::decodeName(QByteArray::fromStdString(kept)));
}

bool CDocCommands::OnSaveProjectAs() {
  if (!HasValidPicture()) return true;
  if (RefuseWhileBusy()) return false;
  const std::optional<FileDialogResult> chosen = Ui().FileDialog(AfxGetMainWnd(), ProjectFileDialog(false));
  return chosen && SaveProjectTo(chosen->path);
}

bool CDocCommands::SaveProjectTo(const QString& path) {
  std::string error;
  if (Document()->SaveProject(LocalPath(path), error)) return true;
  AfxMessageBox(QStringLiteral("无法保存工程文件“%1”：\n%2").arg(path, QString::fromStdString(error)));
  return false;
}
