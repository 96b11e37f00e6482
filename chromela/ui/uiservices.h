#pragma once
// Everything modal the program shows, and the few desktop services it asks
// for, go through one UiServices object: message boxes, file, colour and
// print dialogs, the program's own dialogs, opening a web address and the
// beep. The program installs the Qt implementation; tests install a scripted
// one.

#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/pxtypes.h"

class QDialog;
class QPrinter;
class QWidget;

// Answers of a message box.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgIcon { None, Information, Warning, Error, Question };

struct FileDialogRequest {
  bool open = true;
  QString title;
  // Description and ';'-separated patterns of every filter, in order.
  std::vector<std::pair<QString, QString>> filters;
  int filterIndex = 0;     // 0-based filter chosen at the start
  QString defaultSuffix;   // appended to a name typed without one
  QString fileName;        // initial path or name
  bool fileMustExist = false;
  bool overwritePrompt = false;
};

struct FileDialogResult {
  QString path;
  int filterIndex = 0;  // 0-based filter chosen at the end
};

class UiServices {
 public:
  virtual ~UiServices() = default;

  // Returns IDOK, IDCANCEL, IDYES or IDNO. A null owner means no owner window.
  virtual int MessageBox(QWidget* owner, const QString& text, const QString& caption, MsgButtons buttons,
                         MsgIcon icon) = 0;
  // Nothing when cancelled.
  virtual std::optional<FileDialogResult> FileDialog(QWidget* owner, const FileDialogRequest& request) = 0;
  virtual std::optional<COLORREF> ChooseColour(QWidget* owner, COLORREF initial) = 0;
  // Both change the printer's settings and say whether the user confirmed.
  virtual bool PrintDialog(QWidget* owner, QPrinter& printer) = 0;
  virtual bool PrintSetupDialog(QWidget* owner, QPrinter& printer) = 0;
  // Shows the pages that paint draws on the printer; the user may print
  // them from there, which calls paint again.
  virtual void PrintPreview(QWidget* owner, QPrinter& printer, const std::function<void(QPrinter&)>& paint) = 0;
  // Runs one of the program's modal dialogs; returns QDialog::Accepted or Rejected.
  virtual int RunDialog(QDialog& dialog) = 0;
  virtual void OpenUrl(const QString& url) = 0;
  virtual void Beep() = 0;
};

// The installed services (the Qt ones until something else is installed).
UiServices& Ui();
// Installs services (nullptr: the Qt ones again) and returns the previous
// ones; the caller keeps ownership.
UiServices* SetUiServices(UiServices* services);

// The window controls' beep, colour dialog and links go through Ui().
void RouteControlServicesToUi();

// A message box in the manner of the framework's: the application's title as
// caption, the main window as owner, and without an icon named the
// exclamation mark for OK boxes and the question mark for questions.
int AfxMessageBox(const QString& text, MsgButtons buttons = MsgButtons::Ok,
                  std::optional<MsgIcon> icon = std::nullopt);

// The title of the framework's message boxes.
QString AppTitle();

// The main window: owner of the framework's message boxes.
QWidget* AfxGetMainWnd();
void AfxSetMainWnd(QWidget* window);
