#include "chromela/ui/scripteduiservices.h"

#include <QDialog>

namespace {

template <class T>
std::optional<T> Take(std::deque<T>& queue) {
  if (queue.empty()) return std::nullopt;
  T v = std::move(queue.front());
  queue.pop_front();
  return v;
}

}  // namespace

ScriptedUiServices::ScriptedUiServices() : m_previous(SetUiServices(this)) {}

ScriptedUiServices::~ScriptedUiServices() { SetUiServices(m_previous); }

int ScriptedUiServices::MessageBox(QWidget* owner, const QString& text, const QString& caption,
                                   MsgButtons buttons, MsgIcon icon) {
  messages.push_back({text, caption, buttons, icon, owner != nullptr});
  if (std::optional<int> a = Take(messageAnswers)) return *a;
  switch (buttons) {
    case MsgButtons::Ok: return IDOK;
    case MsgButtons::YesNo: return IDNO;
    default: return IDCANCEL;
  }
}

std::optional<FileDialogResult> ScriptedUiServices::FileDialog(QWidget*, const FileDialogRequest& request) {
  fileRequests.push_back(request);
  if (auto a = Take(fileAnswers)) return *a;
  return std::nullopt;
}

std::optional<COLORREF> ScriptedUiServices::ChooseColour(QWidget*, COLORREF initial) {
  colourStarts.push_back(initial);
  if (auto a = Take(colourAnswers)) return *a;
  return std::nullopt;
}

bool ScriptedUiServices::PrintDialog(QWidget*, QPrinter&) {
  ++printDialogs;
  return Take(printAnswers).value_or(false);
}

bool ScriptedUiServices::PrintSetupDialog(QWidget*, QPrinter&) {
  ++printSetupDialogs;
  return Take(printAnswers).value_or(false);
}

void ScriptedUiServices::PrintPreview(QWidget*, QPrinter& printer,
                                      const std::function<void(QPrinter&)>& paint) {
  ++printPreviews;
  if (Take(printAnswers).value_or(false)) paint(printer);
}

int ScriptedUiServices::RunDialog(QDialog& dialog) {
  dialogTitles.push_back(dialog.windowTitle());
  if (auto script = Take(dialogScripts)) return (*script)(dialog);
  return QDialog::Rejected;
}

void ScriptedUiServices::OpenUrl(const QString& url) { urls.push_back(url); }

void ScriptedUiServices::Beep() { ++beeps; }

std::vector<QString> ScriptedUiServices::MessageTexts() const {
  std::vector<QString> texts;
  for (const Message& m : messages) texts.push_back(m.text);
  return texts;
}
