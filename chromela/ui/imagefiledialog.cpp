#include "chromela/ui/imagefiledialog.h"

#include <algorithm>
#include <optional>

#include "chromela/doc/formattable.h"
#include "chromela/ui/uiservices.h"

std::vector<std::pair<QString, QString>> BuildImageFilter(bool open) {
  std::vector<std::pair<QString, QString>> filters;
  for (const ImageFormatRow& row : UsableImageFormats(open))
    filters.emplace_back(QString::fromUtf8(row.description), QString::fromUtf8(row.extensions));
  return filters;
}

bool ShowImageFileDialog(QString& path, int /*titleId*/, DWORD flags, bool open, int* type) {
  // The dialog's own flags: hide read-only and prompt before overwriting.
  flags |= OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
  FileDialogRequest request;
  request.open = open;
  request.title = open ? QStringLiteral("打开图像文件...") : QStringLiteral("保存图像文件...");
  int preselect = type ? *type : 1;
  if (preselect == 0) preselect = 1;
  request.filterIndex = std::max(GetFilterIndexOfType(preselect, open), 0);
  request.defaultSuffix = QString::fromStdString(GetImageTypeDefaultExtension(preselect));
  request.filters = BuildImageFilter(open);
  request.fileMustExist = (flags & OFN_FILEMUSTEXIST) != 0;
  request.overwritePrompt = (flags & OFN_OVERWRITEPROMPT) != 0;

  for (;;) {
    const std::optional<FileDialogResult> chosen = Ui().FileDialog(AfxGetMainWnd(), request);
    if (!chosen) return false;
    const int chosenType = GetTypeOfFilterIndex(chosen->filterIndex, open);
    if (!open && chosenType == kAllImageTypes) {
      AfxMessageBox(QStringLiteral("请选择要保存文件的类型!"));
      // Again with what was chosen, so only the type is left to pick.
      request.fileName = chosen->path;
      request.filterIndex = chosen->filterIndex;
      continue;
    }
    path = chosen->path;
    if (type) *type = open ? GetTypeOfFilterIndex(0, true) : chosenType;
    return true;
  }
}
