#pragma once
// UiServices for tests: every call is recorded, and answers come from queues
// the test fills beforehand. An empty queue gives the answer that changes
// nothing: OK for an OK box, No or Cancel for a question, Cancel for every
// dialog. Installed for the lifetime of the object.

#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "chromela/ui/uiservices.h"

class ScriptedUiServices : public UiServices {
 public:
  struct Message {
    QString text;
    QString caption;
    MsgButtons buttons;
    MsgIcon icon;
    bool owned;  // shown with an owner window
  };

  ScriptedUiServices();
  ~ScriptedUiServices() override;
  ScriptedUiServices(const ScriptedUiServices&) = delete;
  ScriptedUiServices& operator=(const ScriptedUiServices&) = delete;

  int MessageBox(QWidget* owner, const QString& text, const QString& caption, MsgButtons buttons,
                 MsgIcon icon) override;
  std::optional<FileDialogResult> FileDialog(QWidget* owner, const FileDialogRequest& request) override;
  std::optional<COLORREF> ChooseColour(QWidget* owner, COLORREF initial) override;
  bool PrintDialog(QWidget* owner, QPrinter& printer) override;
  bool PrintSetupDialog(QWidget* owner, QPrinter& printer) override;
  // Takes an answer of printAnswers: true prints from the preview.
  void PrintPreview(QWidget* owner, QPrinter& printer, const std::function<void(QPrinter&)>& paint) override;
  int RunDialog(QDialog& dialog) override;
  void OpenUrl(const QString& url) override;
  void Beep() override;

  // Answers, taken from the front.
  std::deque<int> messageAnswers;
  std::deque<std::optional<FileDialogResult>> fileAnswers;
  std::deque<std::optional<COLORREF>> colourAnswers;
  std::deque<bool> printAnswers;
  // Each gets the dialog while it would be shown and returns its result.
  std::deque<std::function<int(QDialog&)>> dialogScripts;

  // What was asked.
  std::vector<Message> messages;
  std::vector<FileDialogRequest> fileRequests;
  std::vector<COLORREF> colourStarts;
  int printDialogs = 0;
  int printSetupDialogs = 0;
  int printPreviews = 0;
  std::vector<QString> dialogTitles;
  std::vector<QString> urls;
  int beeps = 0;

  // The message texts in order, for compact checks.
  std::vector<QString> MessageTexts() const;

 private:
  UiServices* m_previous;
};
