#include "controls/smartedit.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLayout>
#include <algorithm>
#include <climits>

#include "controls/controlid.h"
#include "controls/controlservices.h"
#include "controls/numbertext.h"
#include "platform/pxtrace.h"

namespace {

// The character code that a key would type, as the classic edit sees it:
// control codes for backspace and Ctrl combinations, nothing for keys that
// type no character (arrows, Delete) or that the dialog handles (Tab,
// Return, Escape) or for Alt combinations.
bool TypedCodes(const QKeyEvent* e, std::u32string& codes) {
  codes.clear();
  const Qt::KeyboardModifiers mods = e->modifiers();
  const int key = e->key();
  if (mods & Qt::AltModifier) return false;
  if (key == Qt::Key_Backspace) {
    codes.push_back(8);
    return true;
  }
  if (mods & (Qt::ControlModifier | Qt::MetaModifier)) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
      codes.push_back(static_cast<char32_t>(key - Qt::Key_A + 1));
      return true;
    }
    if (key >= Qt::Key_At && key <= Qt::Key_Underscore && (key < Qt::Key_A || key > Qt::Key_Z)) {
      codes.push_back(static_cast<char32_t>(key - Qt::Key_At));
      return true;
    }
    return false;
  }
  switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Delete:
      return false;
    default:
      break;
  }
  for (char32_t c : e->text().toStdU32String())
    if (c != 127) codes.push_back(c);
  return !codes.empty();
}

// The value held inside lo..hi; clamped tells whether it had to move.
template <class T>
T ClampNoted(T value, T lo, T hi, bool& clamped) {
  if (value < lo) {
    clamped = true;
    return lo;
  }
  if (value > hi) {
    clamped = true;
    return hi;
  }
  return value;
}

}  // namespace

// ---------------------------------------------------------------- CSmartEdit

CSmartEdit::CSmartEdit(QWidget* parent) : QLineEdit(parent) {
  connect(this, &QLineEdit::textChanged, this, [this] { OnUpdate(); });
}

CSmartEdit::~CSmartEdit() = default;

WORD CSmartEdit::SetCharMask(WORD mask) {
  m_wMask = mask;
  return m_wMask;
}

BOOL CSmartEdit::SubclassEdit(int id, QWidget* parent, WORD mask) {
  SetCharMask(mask);
  QLineEdit* item = FindControl<QLineEdit>(parent, id);
  // An edit attaches once, and an item another edit has taken stays its own.
  if (!item || parentWidget() || qobject_cast<CSmartEdit*>(item)) return FALSE;
  QWidget* host = item->parentWidget();
  setParent(host);
  setObjectName(item->objectName());
  setGeometry(item->geometry());
  setSizePolicy(item->sizePolicy());
  setMinimumSize(item->minimumSize());
  setMaximumSize(item->maximumSize());
  setFocusPolicy(item->focusPolicy());
  setContextMenuPolicy(item->contextMenuPolicy());
  setToolTip(item->toolTip());
  setWhatsThis(item->whatsThis());
  if (item->testAttribute(Qt::WA_SetFont)) setFont(item->font());
  if (item->testAttribute(Qt::WA_SetPalette)) setPalette(item->palette());
  setDisabled(item->testAttribute(Qt::WA_Disabled));
  setReadOnly(item->isReadOnly());
  setMaxLength(item->maxLength());
  setEchoMode(item->echoMode());
  setAlignment(item->alignment());
  setFrame(item->hasFrame());
  setPlaceholderText(item->placeholderText());
  setText(item->text());
  if (QLayout* layout = host->layout()) delete layout->replaceWidget(item, this);
  QWidget::setTabOrder(item, this);
  const bool focused = item->hasFocus();
  setVisible(!item->isHidden());
  delete item;
  if (focused) setFocus();
  return TRUE;
}

CSmartEdit* CSmartEdit::FindItem(const QWidget* parent, int id) {
  return FindControl<CSmartEdit>(parent, id);
}

void CSmartEdit::LinkSlider(QWidget* parent, int sliderId) {
  CLinkSlider* slider = CLinkSlider::FindItem(parent, sliderId);
  PX_SOFT_ASSERT(slider != nullptr);
  LinkSlider(slider);
}

void CSmartEdit::LinkSlider(CLinkSlider* slider) {
  m_pSlider = slider;
  if (m_pSlider) m_pSlider->SetEdit(this);
}

BOOL CSmartEdit::SetRange(int min, int max, int steps) {
  m_bReal = false;
  m_nMin = min;
  m_nMax = max;
  m_nSteps = steps;
  SyncSlider();
  m_strFormat = "%d";
  SetCharMask(min < 0 ? (InputDigits | InputSigned) : InputDigits);
  return TRUE;
}

BOOL CSmartEdit::SetRealRange(double min, double max, int steps, const char* format) {
  m_bReal = true;
  m_dRealMin = min;
  m_dRealMax = max;
  m_dRealRange = max - min;
  m_nMin = 0;
  m_nMax = 1000;
  m_nSteps = steps;
  SyncSlider();
  SetFormat(format);
  SetCharMask(InputReal);
  return TRUE;
}

BOOL CSmartEdit::SetValue(int value) {
  if (m_bReal || value < m_nMin || value > m_nMax) return FALSE;
  WriteText(FormatInt(m_strFormat, value));
  return TRUE;
}

BOOL CSmartEdit::SetRealValue(double value) {
  // Written so that a value that is not a number fails as well.
  if (!m_bReal || !(value >= m_dRealMin && value <= m_dRealMax)) return FALSE;
  WriteText(FormatReal(m_strFormat, value));
  return TRUE;
}

void CSmartEdit::SetFormat(const char* format) { m_strFormat = format ? format : ""; }

BOOL CSmartEdit::SyncSlider() {
  if (!m_pSlider) return FALSE;
  m_pSlider->SetEdit(this);
  const long long range = static_cast<long long>(m_nMax) - m_nMin;
  m_nRange = static_cast<int>(std::clamp<long long>(range, INT_MIN, INT_MAX));
  m_pSlider->SetRange(m_nMin, m_nMax);
  m_pSlider->setTickInterval(m_nRange / std::max(1, m_nSteps));
  return TRUE;
}

BOOL CSmartEdit::SetFromSlider(int position) {
  if (position == m_nCurrent) return FALSE;
  m_nCurrent = position;
  if (!m_bReal) {
    WriteText(std::to_string(position));
  } else {
    m_dRealValue = position * m_dRealRange / 1000.0 + m_dRealMin;
    WriteText(FormatReal(m_strFormat, m_dRealValue));
  }
  return TRUE;
}

WORD CSmartEdit::CharClasses(char32_t c) {
  if (c < 32) return 0xFFFF;
  if (c >= '0' && c <= '9') return InputDigits | InputReal | InputSigned | InputHex;
  const char32_t up = (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c;
  if (up == 'E') return InputLetters | InputReal | InputHex;
  if ((up >= 'A' && up <= 'D') || up == 'F' || up == 'X') return InputLetters | InputHex;
  if (up >= 'A' && up <= 'Z') return InputLetters;
  if (c == '-') return InputReal | InputSigned;
  if (c == '.') return InputReal;
  if (c == '_') return InputOther | InputUnderscore;
  return InputOther;
}

void CSmartEdit::OnBadInput() { ControlBeep(); }

void CSmartEdit::keyPressEvent(QKeyEvent* e) {
  std::u32string codes;
  if (TypedCodes(e, codes) && !std::all_of(codes.begin(), codes.end(), [this](char32_t c) { return Accepts(c); })) {
    e->accept();
    OnBadInput();
    return;
  }
  QLineEdit::keyPressEvent(e);
}

void CSmartEdit::inputMethodEvent(QInputMethodEvent* e) {
  const std::u32string commit = e->commitString().toStdU32String();
  std::u32string kept;
  int refused = 0;
  for (char32_t c : commit) {
    if (Accepts(c))
      kept.push_back(c);
    else
      ++refused;
  }
  if (refused == 0) {
    QLineEdit::inputMethodEvent(e);
    return;
  }
  QInputMethodEvent filtered(e->preeditString(), e->attributes());
  filtered.setCommitString(QString::fromStdU32String(kept), e->replacementStart(), e->replacementLength());
  QLineEdit::inputMethodEvent(&filtered);
  e->setAccepted(filtered.isAccepted());
  for (int i = 0; i < refused; ++i) OnBadInput();
}

void CSmartEdit::WriteText(const std::string& text) {
  const QString t = QString::fromStdString(text);
  if (t == QLineEdit::text())
    OnUpdate();  // setText would stay silent, but the slider must follow
  else
    setText(t);
}

void CSmartEdit::OnUpdate() {
  if (!m_pSlider) return;
  // A rewrite below raises this check once more. A rewritten bound that
  // reads back outside the range (a real rounded by the format) is then
  // clamped for the slider only, so the rewriting cannot go on forever.
  struct Depth {
    int& n;
    explicit Depth(int& d) : n(++d) {}
    ~Depth() { --n; }
  } depth(m_nUpdateDepth);
  const bool nested = m_nUpdateDepth > 1;

  const std::string t = QLineEdit::text().toStdString();
  bool clamped = false;
  if (!m_bReal) {
    m_nCurrent = ClampNoted(LeadingInt(t), m_nMin, m_nMax, clamped);
  } else {
    const double value = ClampNoted(LeadingReal(t), m_dRealMin, m_dRealMax, clamped);
    const double pos = m_dRealRange > 0 ? (value - m_dRealMin) * m_nRange / m_dRealRange : 0.0;
    m_nCurrent = static_cast<int>(std::clamp(pos, 0.0, static_cast<double>(m_nMax)));
  }
  if (clamped && !nested) OnBadInput();
  m_pSlider->SetSliderPos(m_nCurrent);
  if (clamped && !nested) {
    const int keep = m_nCurrent;
    m_nCurrent = ValueUnset;
    SetFromSlider(keep);
  }
}

// --------------------------------------------------------------- CLinkSlider

CLinkSlider::CLinkSlider(QWidget* parent) : CLinkSlider(Qt::Horizontal, parent) {}

CLinkSlider::CLinkSlider(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent) {
  QSlider::setRange(0, 100);
  setPageStep(20);
  connect(this, &QAbstractSlider::actionTriggered, this, &CLinkSlider::OnAction);
}

CLinkSlider* CLinkSlider::FindItem(const QWidget* parent, int id) {
  return FindControl<CLinkSlider>(parent, id);
}

void CLinkSlider::SetEdit(CSmartEdit* edit) { m_pEdit = edit; }

void CLinkSlider::SetSliderPos(int value) { setValue(value); }

void CLinkSlider::SetRange(int min, int max) {
  QSlider::setRange(min, max);
  const long long fifth = (static_cast<long long>(max) - min) / 5;
  setPageStep(static_cast<int>(std::clamp<long long>(fifth, 1, INT_MAX)));
}

void CLinkSlider::OnAction(int action) {
  if (!m_pEdit) return;
  switch (action) {
    case SliderPageStepAdd:
    case SliderPageStepSub:
      break;
    case SliderMove:
      // Dragging the thumb; the wheel also moves but counts as line steps.
      if (!isSliderDown()) return;
      break;
    default:
      return;  // line steps, Home and End leave the edit as it is
  }
  m_pEdit->SetFromSlider(sliderPosition());
}
