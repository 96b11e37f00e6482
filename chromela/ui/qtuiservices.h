#pragma once
// The program's UiServices: Qt's standard dialogs and desktop services.

#include "chromela/ui/uiservices.h"

class QtUiServices : public UiServices {
 public:
  int MessageBox(QWidget* owner, const QString& text, const QString& caption, MsgButtons buttons,
                 MsgIcon icon) override;
  std::optional<FileDialogResult> FileDialog(QWidget* owner, const FileDialogRequest& request) override;
  std::optional<COLORREF> ChooseColour(QWidget* owner, COLORREF initial) override;
  bool PrintDialog(QWidget* owner, QPrinter& printer) override;
  bool PrintSetupDialog(QWidget* owner, QPrinter& printer) override;
  void PrintPreview(QWidget* owner, QPrinter& printer, const std::function<void(QPrinter&)>& paint) override;
  int RunDialog(QDialog& dialog) override;
  void OpenUrl(const QString& url) override;
  void Beep() override;
};
