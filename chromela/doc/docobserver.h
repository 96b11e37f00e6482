#pragma once
// CChromelaDocObserver: what the document tells its views. The document may
// call it from its worker thread; a view queues the update onto its own
// thread before it touches a widget.
//
// The calls may come from the worker or the progress thread: a view only
// queues them onto its own thread and returns, never waits there for the
// user-interface thread and never calls back into the document from inside
// a call. A queued work notice whose generation differs from
// CChromelaDoc::GetGeneration() by the time it runs is dropped (a reset or a
// newer operation came between); the document's OnWorkProgress and
// OnWorkFinished do that test. The document never waits for a view.

#include <cstdint>
#include <string>

// Update hint: the picture on display or the zoom changed.
constexpr int HINT_IMAGE_CHANGED = 0x401;

// Status bar panes the document writes: progress, zoom and time; the source
// picture's format; its size and depth.
constexpr int STATUS_PANE_PROGRESS = 2;
constexpr int STATUS_PANE_FORMAT = 3;
constexpr int STATUS_PANE_SIZE = 4;

class CChromelaDocObserver {
 public:
  // Update hints.
  static constexpr int HintRepaint = 0;  // the displayed picture changed: repaint all of it

  virtual ~CChromelaDocObserver() = default;
  virtual void OnDocumentUpdate(int hint) = 0;

  // A status bar pane gets a new text, to be shown at once.
  virtual void OnStatusText(int pane, const std::string& text) {}

  // A message for the user, to the first view only: show it in a message
  // box. It may come from the worker, so the box is queued, never waited for.
  virtual void OnMessage(const std::string& text) {}

  // Work notices of the running operation, to the first view only.
  // Percent done, about every 333 ms while the operation runs, then 100:
  // queue CChromelaDoc::OnWorkProgress(percent, generation).
  virtual void OnWorkProgress(int percent, uint64_t generation) {}
  // The operation has ended and the document is idle: queue
  // CChromelaDoc::OnWorkFinished(generation).
  virtual void OnWorkFinished(uint64_t generation) {}
  // The operation failed with this text: show it in a message box, then
  // call CChromelaDoc::AcknowledgeWorkFailure(generation). The document
  // stays busy until then.
  virtual void OnWorkFailed(const std::string& text, uint64_t generation) {}
};
