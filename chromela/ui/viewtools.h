#pragma once
// The painting and labelling tools of the view: brush, bucket, colour
// picker, polygon and hand labels. Their five commands switch the document's
// current action; the view hands its mouse here, and the tools work on the
// picture on display in its own coordinates (rows from the top, turned
// around before a pixel is touched). Width, colours and tolerance come from
// the tool property bar of the frame at the moment they are used.
//
// Nothing happens while an operation runs: the worker may be changing the
// pictures.

#include <QObject>

#include "chromela/ui/chromelaview.h"
#include "chromela/ui/toolpropertysetbar.h"

class CChromelaDoc;
class CMainFrame;
class CommandTarget;

class CViewTools : public QObject, public CViewToolHandler {
 public:
  // Lives as long as the view (a child of it), takes its mouse and paints
  // its track; the commands go on the view's command target.
  explicit CViewTools(CChromelaView& view);

  // The tool commands: each switches its tool off when it is the current
  // action, else on, after the display-mode check of its tool.
  void OnToolBrush();
  void OnToolBucket();
  void OnToolPicker();
  void OnToolPolygon();
  void OnToolLabel();

  void OnLButtonDown(int x, int y) override;
  void OnMouseMove(int x, int y) override;
  void OnLButtonUp(int x, int y) override;
  void OnRButtonDown(int x, int y) override;
  // The stroke or polygon being entered, over the picture.
  void DrawToolTrack(QPainter& dc) override;

  // From a brush press until the release.
  bool IsDragging() const { return m_bDragging; }

 private:
  void RegisterCommands(CommandTarget& target);
  void OnToolCommand(int id);
  CChromelaDoc* Document() const;
  CMainFrame* Frame() const;
  // Fills m_ToolProperty from the bar; all 0 without a frame.
  void ReadToolProperty(int tool);
  // A client point, in place, to picture coordinates of the picture on display.
  void ToImage(LONG& x, LONG& y) const;
  // The track changed: repaint the part of the client area it covers.
  void UpdateTrack(int brushWidth);
  // The document's state changed: check marks and the undo item follow.
  void UpdateCommands() const;

  CChromelaView& m_view;
  bool m_bDragging = false;
  ToolProperty m_ToolProperty;
};
