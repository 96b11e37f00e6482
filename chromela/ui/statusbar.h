#pragma once
// The main frame's status bar: the message pane (menu prompts and the idle
// text), four panes the document writes, and the caps, num and scroll lock
// indicators. Each fixed pane is as wide as its indicator string.

#include <QStatusBar>
#include <array>
#include <functional>

class QLabel;

enum class KeyLock { Caps, Num, Scroll };

class CStatusBar : public QStatusBar {
  Q_OBJECT

 public:
  static constexpr int kPaneCount = 8;

  explicit CStatusBar(QWidget* parent = nullptr);

  // Pane 0 is the message pane; its text is the idle text until a prompt covers it.
  void SetPaneText(int pane, const QString& text, bool update = true);
  QString GetPaneText(int pane) const;
  int GetPaneID(int pane) const;
  // The index of the pane with that indicator id, or -1.
  int CommandToIndex(int id) const;
  QLabel* Pane(int pane) const;
  // The message pane tells that a command was refused while an operation
  // runs; EndBusyText puts the idle text back when that is still shown.
  void ShowBusyText();
  void EndBusyText();

  // Where the lock states come from (the desktop's keyboard by default).
  using KeyLockSource = std::function<bool(KeyLock)>;
  void SetKeyLockSource(KeyLockSource source);
  // Shows each lock's name while the lock is on.
  void UpdateKeyIndicators();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::array<QLabel*, kPaneCount> m_panes{};
  KeyLockSource m_keyLocks;
};
