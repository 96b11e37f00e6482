#include "chromela/ui/statusbar.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>

#include "chromela/ui/commandids.h"
#include "chromela/ui/keylockstate.h"

namespace {

struct PaneInfo {
  int id;
  const char* indicator;  // sets the width; the lock panes show it while the lock is on
};

// U+3000 is the ideographic space.
const PaneInfo kPanes[CStatusBar::kPaneCount] = {
    {0, ""},
    {ID_INDICATOR_PANE1, "\u3000\u3000\u3000\u3000\u3000"},
    {ID_INDICATOR_PANE2, "\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000"},
    {ID_INDICATOR_PANE3, "\u3000\u3000\u3000\u3000\u3000\u3000\u3000"},
    {ID_INDICATOR_PANE4,
     "\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000"},
    {ID_INDICATOR_CAPS, "CAP"},
    {ID_INDICATOR_NUM, "NUM"},
    {ID_INDICATOR_SCRL, "SCRL"},
};

const char* const kIdleText = "就绪";
const char* const kBusyText = "正在处理图像，请稍候...";

constexpr int kLockPanes[3] = {5, 6, 7};
constexpr KeyLock kLocks[3] = {KeyLock::Caps, KeyLock::Num, KeyLock::Scroll};

}  // namespace

CStatusBar::CStatusBar(QWidget* parent) : QStatusBar(parent) {
  setObjectName(QStringLiteral("statusbar59393"));
  setSizeGripEnabled(false);
  for (int i = 0; i < kPaneCount; ++i) {
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("pane%1").arg(i));
    if (i == 0) {
      label->setText(QString::fromUtf8(kIdleText));
      addWidget(label, 1);
    } else {
      label->setFrameShape(QFrame::Panel);
      label->setFrameShadow(QFrame::Sunken);
      label->setAlignment(Qt::AlignVCenter | Qt::AlignHCenter);
      const int text = label->fontMetrics().horizontalAdvance(QString::fromUtf8(kPanes[i].indicator));
      const int margins = 2 * label->frameWidth() + 2 * label->margin() + 4;
      label->setFixedWidth(text + margins);
      addPermanentWidget(label);
    }
    m_panes[i] = label;
  }
  m_keyLocks = DesktopKeyLockState;
  UpdateKeyIndicators();
  qApp->installEventFilter(this);
}

void CStatusBar::SetPaneText(int pane, const QString& text, bool update) {
  if (pane < 0 || pane >= kPaneCount) return;
  m_panes[pane]->setText(text);
  if (update) m_panes[pane]->repaint();
}

QString CStatusBar::GetPaneText(int pane) const {
  if (pane < 0 || pane >= kPaneCount) return {};
  return m_panes[pane]->text();
}

int CStatusBar::GetPaneID(int pane) const { return pane >= 0 && pane < kPaneCount ? kPanes[pane].id : -1; }

int CStatusBar::CommandToIndex(int id) const {
  for (int i = 0; i < kPaneCount; ++i)
    if (kPanes[i].id == id) return i;
  return -1;
}

QLabel* CStatusBar::Pane(int pane) const { return pane >= 0 && pane < kPaneCount ? m_panes[pane] : nullptr; }

void CStatusBar::ShowBusyText() { SetPaneText(0, QString::fromUtf8(kBusyText)); }

void CStatusBar::EndBusyText() {
  if (GetPaneText(0) == QString::fromUtf8(kBusyText)) SetPaneText(0, QString::fromUtf8(kIdleText));
}

void CStatusBar::SetKeyLockSource(KeyLockSource source) {
  m_keyLocks = std::move(source);
  UpdateKeyIndicators();
}

void CStatusBar::UpdateKeyIndicators() {
  for (int i = 0; i < 3; ++i) {
    const bool on = m_keyLocks && m_keyLocks(kLocks[i]);
    const int pane = kLockPanes[i];
    const QString text = on ? QString::fromUtf8(kPanes[pane].indicator) : QString();
    if (m_panes[pane]->text() != text) m_panes[pane]->setText(text);
  }
}

bool CStatusBar::eventFilter(QObject* watched, QEvent* event) {
  // The lock keys reach the focused widget first; one update per key is enough.
  if (event->type() == QEvent::KeyRelease && watched == QApplication::focusWidget()) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_CapsLock || key == Qt::Key_NumLock || key == Qt::Key_ScrollLock) UpdateKeyIndicators();
  } else if (event->type() == QEvent::ApplicationActivate && watched == qApp) {
    UpdateKeyIndicators();
  }
  return QStatusBar::eventFilter(watched, event);
}
