#include "chromela/ui/chromelaview.h"

#include <QString>

#include "chromela/doc/chromeladoc.h"
#include "chromela/ui/mainframe.h"
#include "chromela/ui/statusbar.h"
#include "chromela/ui/uiservices.h"

CChromelaView::CChromelaView(QWidget* parent) : QAbstractScrollArea(parent) {
  setObjectName(QStringLiteral("view"));
  // A click moves the focus here first, so an edit of the tool property bar
  // stores its value before the view sees the press.
  setFocusPolicy(Qt::ClickFocus);
}

CChromelaView::~CChromelaView() { SetDocument(nullptr); }

void CChromelaView::SetDocument(CChromelaDoc* document) {
  if (m_pDocument) m_pDocument->RemoveObserver(this);
  m_pDocument = document;
  if (m_pDocument) m_pDocument->AddObserver(this);
}

void CChromelaView::UpdateFrame() const {
  if (auto* frame = qobject_cast<CMainFrame*>(window())) frame->UpdateCommandUI();
}

// Each notice is queued with the view as context: it is dropped when the
// view is gone before it runs.
void CChromelaView::OnDocumentUpdate(int) {
  QMetaObject::invokeMethod(
      this,
      [this] {
        viewport()->update();
        UpdateFrame();
      },
      Qt::QueuedConnection);
}

void CChromelaView::OnStatusText(int pane, const std::string& text) {
  QMetaObject::invokeMethod(
      this,
      [this, pane, t = QString::fromStdString(text)] {
        if (auto* frame = qobject_cast<CMainFrame*>(window()))
          if (CStatusBar* bar = frame->GetStatusBar()) bar->SetPaneText(pane, t);
      },
      Qt::QueuedConnection);
}

void CChromelaView::OnWorkProgress(int percent, uint64_t generation) {
  QMetaObject::invokeMethod(
      this,
      [this, percent, generation] {
        if (m_pDocument) m_pDocument->OnWorkProgress(percent, generation);
      },
      Qt::QueuedConnection);
}

void CChromelaView::OnWorkFinished(uint64_t generation) {
  QMetaObject::invokeMethod(
      this,
      [this, generation] {
        if (m_pDocument && m_pDocument->OnWorkFinished(generation)) UpdateFrame();
      },
      Qt::QueuedConnection);
}

void CChromelaView::OnWorkFailed(const std::string& text, uint64_t generation) {
  QMetaObject::invokeMethod(
      this,
      [this, t = QString::fromStdString(text), generation] {
        AfxMessageBox(t);
        if (m_pDocument) m_pDocument->AcknowledgeWorkFailure(generation);
      },
      Qt::QueuedConnection);
}
