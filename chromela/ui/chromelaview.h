#pragma once
// The scroll view in the middle of the frame. It shows the document's
// pictures; for now it only holds its place, takes the focus on a click and
// carries the view's command target.

#include <QAbstractScrollArea>

#include "chromela/ui/commandrouter.h"

class CChromelaView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit CChromelaView(QWidget* parent = nullptr);

  CommandTarget& Commands() { return m_commands; }
  const CommandTarget& Commands() const { return m_commands; }

 private:
  CommandTarget m_commands;
};
