#pragma once
// Data exchange between a dialog's fields and its controls, with the
// framework's rules: a text that does not convert shows the framework's
// message, gives the focus back to the control with its text selected and
// fails the whole exchange; the field keeps its value.

#include <QString>
#include <optional>

class QLineEdit;

// An integer as the framework reads it: blanks around an optional sign and
// decimal digits, nothing else; values beyond the int range are clamped.
std::optional<int> ParseDialogInt(const QString& text);

class CDataExchange {
 public:
  explicit CDataExchange(bool saveAndValidate) : m_bSaveAndValidate(saveAndValidate) {}

  bool SaveAndValidate() const { return m_bSaveAndValidate; }
  bool Failed() const { return m_bFailed; }

  // Integer field <-> edit. Once the exchange failed, later calls do nothing.
  void Text(QLineEdit* edit, int& value);

  // Marks the exchange failed and returns the focus to the control.
  void Fail(QLineEdit* edit);

 private:
  bool m_bSaveAndValidate;
  bool m_bFailed = false;
};

// The framework's message for a text that is not an integer.
QString ParseIntMessage();
