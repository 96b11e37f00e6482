#include "chromela/ui/dataexchange.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <string>

#include "chromela/ui/uiservices.h"
#include "controls/numbertext.h"
#include "imagelib/core/pximage.h"

namespace {

// Blanks, an optional sign, decimal digits and blanks; the magnitude
// saturates at limit + 1 so that every clamp below is exact.
std::optional<long long> ParseDecimal(const QString& text, bool allowMinus, long long limit) {
  const QString t = text.trimmed();
  qsizetype i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == u'+' || (allowMinus && t[i] == u'-'))) negative = t[i++] == u'-';
  if (i == t.size()) return std::nullopt;
  long long v = 0;
  for (; i < t.size(); ++i) {
    const char16_t c = t[i].unicode();
    if (c < u'0' || c > u'9') return std::nullopt;
    if (v <= limit) v = v * 10 + (c - u'0');
  }
  return negative ? -v : v;
}

QString Arg(QString pattern, const QString& min, const QString& max) {
  return pattern.replace(QStringLiteral("%1"), min).replace(QStringLiteral("%2"), max);
}

}  // namespace

std::optional<int> ParseDialogInt(const QString& text) {
  const std::optional<long long> v = ParseDecimal(text, true, static_cast<long long>(INT_MAX) + 1);
  if (!v) return std::nullopt;
  if (*v > INT_MAX) return INT_MAX;
  if (*v < INT_MIN) return INT_MIN;
  return static_cast<int>(*v);
}

std::optional<UINT> ParseDialogUInt(const QString& text) {
  const std::optional<long long> v = ParseDecimal(text, false, static_cast<long long>(UINT_MAX) + 1);
  if (!v) return std::nullopt;
  return *v > UINT_MAX ? UINT_MAX : static_cast<UINT>(*v);
}

std::optional<float> ParseDialogFloat(const QString& text) {
  const std::string t = text.trimmed().toStdString();
  // Only the decimal form; from_chars would take "inf", "nan" and friends.
  if (t.empty() || t.find_first_not_of("0123456789.eE+-") != std::string::npos) return std::nullopt;
  const char* first = t.data();
  const char* last = t.data() + t.size();
  if (*first == '+' && ++first != last && *first == '-') return std::nullopt;
  double v = 0.0;
  const auto [end, ec] = std::from_chars(first, last, v, std::chars_format::general);
  if (ec != std::errc() || end != last || !std::isfinite(v) || std::fabs(v) > FLT_MAX) return std::nullopt;
  return static_cast<float>(v);
}

QString FormatDialogFloat(float value) { return QString::fromStdString(FormatReal("%.6g", value)); }

bool PictureSizeFits(uint64_t width, uint64_t height) {
  if (width == 0 || height == 0) return true;
  if (width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) return false;
  const uint64_t rowBytes = ((24 * width + 31) >> 5) << 2;
  return rowBytes <= PXIMAGE_MAX_MEMORY && rowBytes * height <= PXIMAGE_MAX_MEMORY;
}

QString PictureMemoryMessage() { return QStringLiteral("PXIMAGE_MAX_MEMORY exceeded"); }

QString ParseIntMessage() { return QStringLiteral("请输入一个整数。"); }
QString ParseUIntMessage() { return QStringLiteral("请输入一个正整数。"); }
QString ParseRealMessage() { return QStringLiteral("请输入一个数字。"); }

QString IntRangeMessage(int64_t min, int64_t max) {
  return Arg(QStringLiteral("请输入一个介于 %1 和 %2 之间的整数。"), QString::number(min), QString::number(max));
}

QString RealRangeMessage(double min, double max) {
  return Arg(QStringLiteral("请输入一个介于 %1 和 %2 之间的数字。"), QString::fromStdString(FormatReal("%.6g", min)),
             QString::fromStdString(FormatReal("%.6g", max)));
}

template <class T, class Parse, class Show>
void CDataExchange::Exchange(QLineEdit* edit, T& value, Parse parse, Show show, const QString& message) {
  if (m_bFailed || !edit) return;
  m_pLastEdit = edit;
  if (!m_bSaveAndValidate) {
    edit->setText(show(value));
  } else if (const std::optional<T> v = parse(edit->text())) {
    value = *v;
  } else {
    Fail(edit, message);
  }
}

void CDataExchange::Text(QLineEdit* edit, int& value) {
  Exchange(edit, value, ParseDialogInt, [](int v) { return QString::number(v); }, ParseIntMessage());
}

void CDataExchange::Text(QLineEdit* edit, UINT& value) {
  Exchange(edit, value, ParseDialogUInt, [](UINT v) { return QString::number(v); }, ParseUIntMessage());
}

void CDataExchange::Text(QLineEdit* edit, float& value) {
  Exchange(edit, value, ParseDialogFloat, FormatDialogFloat, ParseRealMessage());
}

void CDataExchange::Check(QAbstractButton* box, BOOL& value) {
  if (m_bFailed || !box) return;
  if (m_bSaveAndValidate)
    value = box->isChecked() ? TRUE : FALSE;
  else
    box->setChecked(value != FALSE);
}

void CDataExchange::MinMax(int value, int min, int max) {
  if (m_bSaveAndValidate && (value < min || value > max)) Fail(m_pLastEdit, IntRangeMessage(min, max));
}

void CDataExchange::MinMax(UINT value, UINT min, UINT max) {
  if (m_bSaveAndValidate && (value < min || value > max)) Fail(m_pLastEdit, IntRangeMessage(min, max));
}

void CDataExchange::MinMax(float value, float min, float max) {
  if (m_bSaveAndValidate && !(value >= min && value <= max)) Fail(m_pLastEdit, RealRangeMessage(min, max));
}

void CDataExchange::PictureSize(QLineEdit* edit, uint64_t width, uint64_t height) {
  if (m_bSaveAndValidate && !PictureSizeFits(width, height)) Fail(edit, PictureMemoryMessage());
}

void CDataExchange::Fail(QLineEdit* edit, const QString& message) {
  if (m_bFailed) return;
  AfxMessageBox(message);
  Fail(edit);
}

void CDataExchange::Fail(QLineEdit* edit) {
  m_bFailed = true;
  if (!edit) return;
  edit->setFocus(Qt::OtherFocusReason);
  edit->selectAll();
}
