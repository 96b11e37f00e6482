#include "chromela/ui/chromelaview.h"

CChromelaView::CChromelaView(QWidget* parent) : QAbstractScrollArea(parent) {
  setObjectName(QStringLiteral("view"));
  // A click moves the focus here first, so an edit of the tool property bar
  // stores its value before the view sees the press.
  setFocusPolicy(Qt::ClickFocus);
}
