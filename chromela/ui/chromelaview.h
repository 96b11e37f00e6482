#pragma once
// The scroll view in the middle of the frame. It shows the document's
// pictures; for now it holds its place, takes the focus on a click, carries
// the view's command target and follows the document: every notice runs the
// frame's update pass, status texts reach the status bar and the work
// notices go back to the document on this thread.

#include <QAbstractScrollArea>

#include "chromela/doc/docobserver.h"
#include "chromela/ui/commandrouter.h"

class CChromelaDoc;

class CChromelaView : public QAbstractScrollArea, public CChromelaDocObserver {
  Q_OBJECT

 public:
  explicit CChromelaView(QWidget* parent = nullptr);
  ~CChromelaView() override;

  CommandTarget& Commands() { return m_commands; }
  const CommandTarget& Commands() const { return m_commands; }

  // Follows the document (nullptr: none); the document must outlive the view
  // or be set back to nullptr first.
  void SetDocument(CChromelaDoc* document);
  CChromelaDoc* GetDocument() const { return m_pDocument; }

  // Document notices; they may come from any thread and are queued onto this one.
  void OnDocumentUpdate(int hint) override;
  void OnStatusText(int pane, const std::string& text) override;
  void OnWorkProgress(int percent, uint64_t generation) override;
  void OnWorkFinished(uint64_t generation) override;
  void OnWorkFailed(const std::string& text, uint64_t generation) override;

 private:
  void UpdateFrame() const;

  CommandTarget m_commands;
  CChromelaDoc* m_pDocument = nullptr;
};
