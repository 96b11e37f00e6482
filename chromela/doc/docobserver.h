#pragma once
// CChromelaDocObserver: what the document tells its views. The document may
// call it from its worker thread; a view queues the update onto its own
// thread before it touches a widget.

class CChromelaDocObserver {
 public:
  // Update hints.
  static constexpr int HintRepaint = 0;  // the displayed picture changed: repaint all of it

  virtual ~CChromelaDocObserver() = default;
  virtual void OnDocumentUpdate(int hint) = 0;
};
