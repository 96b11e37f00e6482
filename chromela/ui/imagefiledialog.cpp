#include "chromela/ui/imagefiledialog.h"

#include <vector>

#include "chromela/doc/formattable.h"
#include "chromela/ui/uiservices.h"

namespace {

std::vector<ImageFormatRow> UsableRows(bool open) {
  std::vector<ImageFormatRow> rows;
  for (const ImageFormatRow& row : ImageFormatTable())
    if (open ? row.canOpen : row.canSave) rows.push_back(row);
  return rows;
}

}  // namespace

bool ShowImageFileDialog(QString& path, int flags, bool open, int* type) {
  const std::vector<ImageFormatRow> rows = UsableRows(open);
  FileDialogRequest request;
  request.open = open;
  request.title = open ? QStringLiteral("打开图像文件...") : QStringLiteral("保存图像文件...");
  request.fileMustExist = (flags & OFN_FILEMUSTEXIST) != 0;
  request.overwritePrompt = true;
  int preselect = type ? *type : 1;
  if (preselect == 0) preselect = 1;
  for (const ImageFormatRow& row : rows)
    request.filters.emplace_back(QString::fromUtf8(row.description), QString::fromUtf8(row.extensions));
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].type == preselect) {
      request.filterIndex = int(i);
      break;
    }
  // The three letters after "*." of the preselected type's first pattern.
  for (const ImageFormatRow& row : ImageFormatTable())
    if (row.type == preselect) {
      request.defaultSuffix = QString::fromUtf8(row.extensions).mid(2, 3);
      break;
    }

  for (;;) {
    const std::optional<FileDialogResult> result = Ui().FileDialog(AfxGetMainWnd(), request);
    if (!result) return false;
    const int chosen = result->filterIndex >= 0 && size_t(result->filterIndex) < rows.size()
                           ? rows[size_t(result->filterIndex)].type
                           : -1;
    if (!open && chosen == -1) {
      AfxMessageBox(QStringLiteral("请选择要保存文件的类型!"));
      continue;
    }
    path = result->path;
    if (type) *type = open ? rows.front().type : chosen;
    return true;
  }
}
