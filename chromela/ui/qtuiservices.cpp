#include "chromela/ui/qtuiservices.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QUrl>

#include "controls/sysdraw.h"

namespace {

QMessageBox::Icon ToQtIcon(MsgIcon icon) {
  switch (icon) {
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Error: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

// "BMP files" with "*.bmp;*.dib" becomes "BMP files (*.bmp *.dib)".
QString QtFilter(const std::pair<QString, QString>& f) {
  QString patterns = f.second;
  patterns.replace(u';', u' ');
  return QStringLiteral("%1 (%2)").arg(f.first, patterns);
}

}  // namespace

int QtUiServices::MessageBox(QWidget* owner, const QString& text, const QString& caption, MsgButtons buttons,
                             MsgIcon icon) {
  QMessageBox box(ToQtIcon(icon), caption, text, QMessageBox::NoButton, owner);
  switch (buttons) {
    case MsgButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case MsgButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MsgButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case MsgButtons::YesNoCancel:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      break;
  }
  if (buttons == MsgButtons::YesNo) box.setEscapeButton(QMessageBox::No);
  switch (box.exec()) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    default: return buttons == MsgButtons::Ok ? IDOK : IDCANCEL;
  }
}

std::optional<FileDialogResult> QtUiServices::FileDialog(QWidget* owner, const FileDialogRequest& r) {
  QFileDialog dlg(owner, r.title);
  dlg.setAcceptMode(r.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dlg.setFileMode(r.open && r.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  // The same dialog on every desktop: filters, default suffix and prompts behave alike.
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setOption(QFileDialog::HideNameFilterDetails);
  dlg.setOption(QFileDialog::DontConfirmOverwrite, !r.overwritePrompt);
  QStringList filters;
  for (const auto& f : r.filters) filters << QtFilter(f);
  dlg.setNameFilters(filters);
  if (r.filterIndex >= 0 && r.filterIndex < filters.size()) dlg.selectNameFilter(filters[r.filterIndex]);
  dlg.setDefaultSuffix(r.defaultSuffix);
  if (!r.fileName.isEmpty()) dlg.selectFile(r.fileName);
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
  FileDialogResult result;
  result.path = dlg.selectedFiles().constFirst();
  // With the details hidden the dialog names the chosen filter by its description only.
  const QString chosen = dlg.selectedNameFilter();
  for (size_t i = 0; i < r.filters.size(); ++i) {
    if (filters[static_cast<qsizetype>(i)] == chosen || r.filters[i].first == chosen) {
      result.filterIndex = static_cast<int>(i);
      break;
    }
  }
  return result;
}

std::optional<COLORREF> QtUiServices::ChooseColour(QWidget* owner, COLORREF initial) {
  const QColor chosen = QColorDialog::getColor(ToQColor(initial), owner);
  if (!chosen.isValid()) return std::nullopt;
  return ToColorref(chosen);
}

bool QtUiServices::PrintDialog(QWidget* owner, QPrinter& printer) {
  QPrintDialog dlg(&printer, owner);
  return dlg.exec() == QDialog::Accepted;
}

bool QtUiServices::PrintSetupDialog(QWidget* owner, QPrinter& printer) {
  QPageSetupDialog dlg(&printer, owner);
  return dlg.exec() == QDialog::Accepted;
}

void QtUiServices::PrintPreview(QWidget* owner, QPrinter& printer,
                                const std::function<void(QPrinter&)>& paint) {
  QPrintPreviewDialog dlg(&printer, owner);
  QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [&paint](QPrinter* target) {
    if (target) paint(*target);
  });
  dlg.exec();
}

int QtUiServices::RunDialog(QDialog& dialog) { return dialog.exec(); }

void QtUiServices::OpenUrl(const QString& url) { QDesktopServices::openUrl(QUrl::fromUserInput(url)); }

void QtUiServices::Beep() { QApplication::beep(); }
