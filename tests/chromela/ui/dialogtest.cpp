#include "dialogtest.h"

#include <QTest>

#include "chromela/doc/settings.h"
#include "chromela/ui/uiservices.h"

DialogTest::DialogTest() {
  // Beeps of the numeric edits reach the scripted services.
  RouteControlServicesToUi();
}

void DialogTest::Show(QDialog& dlg) {
  dlg.show();
  dlg.activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg));
}

std::vector<QString> DialogTest::TakeMessages() {
  std::vector<QString> texts = ui.MessageTexts();
  ui.messages.clear();
  return texts;
}

SettingsDialogTest::SettingsDialogTest()
    : m_saved{LabelSizeMax, LabelSizeMin, DefaultColourCount, DefaultMinRegionPixels, DefaultSmoothness},
      m_savedColours{LabelColour, OutlineColour} {}

SettingsDialogTest::~SettingsDialogTest() {
  LabelSizeMax = m_saved[0];
  LabelSizeMin = m_saved[1];
  DefaultColourCount = m_saved[2];
  DefaultMinRegionPixels = m_saved[3];
  DefaultSmoothness = m_saved[4];
  LabelColour = m_savedColours[0];
  OutlineColour = m_savedColours[1];
}

void DialogTest::ExpectRefused(CDataDialog& dlg, const std::vector<Refusal>& refusals) {
  for (const Refusal& r : refusals) {
    std::string typed;
    for (const auto& [id, text] : r.typed) {
      Retype(Edit(&dlg, id), QString::fromUtf8(text));
      typed += std::to_string(id) + "=\"" + text + "\" ";
    }
    EXPECT_FALSE(PressOk(dlg)) << typed;
    EXPECT_TRUE(RefusedAt(dlg, Edit(&dlg, r.failing))) << typed;
    EXPECT_EQ(TakeMessages(), std::vector<QString>{r.message}) << typed;
  }
}

void Paste(QLineEdit* edit, const QString& text) {
  edit->setFocus();
  edit->selectAll();
  edit->insert(text);
}

void Retype(QLineEdit* edit, const QString& text) {
  edit->setFocus();
  edit->selectAll();
  if (text.isEmpty())
    QTest::keyClick(edit, Qt::Key_Backspace);
  else
    QTest::keyClicks(edit, text);
}

bool PressOk(CDataDialog& dlg) {
  dlg.OkButton()->setFocus();
  dlg.OkButton()->click();
  return !dlg.isVisible() && dlg.result() == QDialog::Accepted;
}

::testing::AssertionResult RefusedAt(const CDataDialog& dlg, const QLineEdit* edit) {
  if (!dlg.isVisible()) return ::testing::AssertionFailure() << "the dialog closed";
  if (dlg.focusWidget() != edit)
    return ::testing::AssertionFailure() << "focus on "
                                         << (dlg.focusWidget() ? dlg.focusWidget()->objectName() : QString("nothing"));
  if (edit->selectedText() != edit->text()) return ::testing::AssertionFailure() << "text not selected";
  return ::testing::AssertionSuccess();
}
