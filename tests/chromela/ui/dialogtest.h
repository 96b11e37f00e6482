#pragma once
// Shared pieces of the dialog tests: the dialog runs through DoModal with
// scripted services, and a script acts on it while it is shown, the way a
// user would: typing into edits, clicking buttons.

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <functional>
#include <utility>
#include <vector>
#include <gtest/gtest.h>

#include "chromela/ui/datadialog.h"
#include "chromela/ui/scripteduiservices.h"
#include "uitest.h"

// Texts typed into edits by control id, refused on OK at the failing edit with the message.
struct Refusal {
  std::vector<std::pair<int, const char*>> typed;
  int failing;
  QString message;
};

class DialogTest : public ::testing::Test {
 protected:
  DialogTest();

  // Runs the dialog with DoModal; the script gets it shown and initialised.
  // A dialog that the script leaves open is cancelled afterwards.
  template <class D>
  int Run(D& dlg, const std::function<void(D&)>& script) {
    ui.dialogScripts.push_back([this, &dlg, script](QDialog& shown) {
      Show(shown);
      script(dlg);
      if (shown.isVisible()) shown.reject();
      return shown.result();
    });
    return dlg.DoModal();
  }

  // The message texts shown so far, then forgets them.
  std::vector<QString> TakeMessages();

  // Types each refusal's texts and presses OK: each must be refused with its
  // one message, the focus back on its edit and the dialog still open.
  void ExpectRefused(CDataDialog& dlg, const std::vector<Refusal>& refusals);

  ScriptedUiServices ui;

 private:
  static void Show(QDialog& dlg);
};

// Keeps the settings of the program as they were before the test.
class SettingsDialogTest : public DialogTest {
 protected:
  SettingsDialogTest();
  ~SettingsDialogTest() override;

 private:
  int m_saved[5];
  COLORREF m_savedColours[2];
};

template <class T>
T* Control(const QWidget* dlg, const char* name) {
  T* c = dlg->findChild<T*>(QString::fromUtf8(name));
  EXPECT_NE(c, nullptr) << name;
  return c;
}

inline QLineEdit* Edit(const QWidget* dlg, int id) {
  return Control<QLineEdit>(dlg, ("edit" + std::to_string(id)).c_str());
}

// Replaces the edit's text by typing, key by key.
void Retype(QLineEdit* edit, const QString& text);
// Replaces the edit's text as pasting does, in one change.
void Paste(QLineEdit* edit, const QString& text);

// Puts the focus on OK and clicks it; true when the dialog closed with OK.
bool PressOk(CDataDialog& dlg);

// The focus is on the edit, its whole text selected, and the dialog is still open.
::testing::AssertionResult RefusedAt(const CDataDialog& dlg, const QLineEdit* edit);
