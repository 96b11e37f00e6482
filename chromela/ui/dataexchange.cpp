#include "chromela/ui/dataexchange.h"

#include <QLineEdit>
#include <climits>

#include "chromela/ui/uiservices.h"

std::optional<int> ParseDialogInt(const QString& text) {
  const QString t = text.trimmed();
  qsizetype i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) negative = t[i++] == u'-';
  if (i == t.size()) return std::nullopt;
  long long v = 0;
  for (; i < t.size(); ++i) {
    const char16_t c = t[i].unicode();
    if (c < u'0' || c > u'9') return std::nullopt;
    if (v <= static_cast<long long>(INT_MAX) + 1) v = v * 10 + (c - u'0');
  }
  if (negative) v = -v;
  if (v > INT_MAX) v = INT_MAX;
  if (v < INT_MIN) v = INT_MIN;
  return static_cast<int>(v);
}

QString ParseIntMessage() { return QStringLiteral("请输入一个整数。"); }

void CDataExchange::Text(QLineEdit* edit, int& value) {
  if (m_bFailed || !edit) return;
  if (!m_bSaveAndValidate) {
    edit->setText(QString::number(value));
    return;
  }
  const std::optional<int> v = ParseDialogInt(edit->text());
  if (!v) {
    AfxMessageBox(ParseIntMessage());
    Fail(edit);
    return;
  }
  value = *v;
}

void CDataExchange::Fail(QLineEdit* edit) {
  m_bFailed = true;
  if (!edit) return;
  edit->setFocus(Qt::OtherFocusReason);
  edit->selectAll();
}
