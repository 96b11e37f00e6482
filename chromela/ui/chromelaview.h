#pragma once
// The scroll view in the middle of the frame. It shows one of the document's
// pictures by its display mode (the source picture, the effect picture or
// the outline sheet) at the document's zoom on a hatched ground, the busy
// snapshot while an operation runs, converts between client and picture
// coordinates for the painting tools, and prints what it shows.
//
// Painting goes through a back buffer of the viewport's size that a PxCanvas
// wraps, its origin the scroll position and its clip box the exposed
// rectangle: only what is exposed is drawn, straight from the picture's rows.
//
// The document's notices may come from any thread; the view queues them
// onto its own and never touches a widget from another thread.

#include <QAbstractScrollArea>
#include <QImage>
#include <functional>
#include <memory>

#include "chromela/doc/docobserver.h"
#include "chromela/ui/commandrouter.h"
#include "platform/pxtypes.h"

class CChromelaDoc;
class DlgCurPalette;
class PxCanvas;
class PxImage;
class QPainter;
class QPrinter;

// The painting tools' side of the view: the mouse in client coordinates,
// and the track of the stroke or polygon being entered, which the view
// paints after the picture (not in the sheet mode) with a painter on its
// client area. The view does not own it.
class CViewToolHandler {
 public:
  virtual ~CViewToolHandler() = default;
  virtual void OnLButtonDown(int x, int y) {}
  virtual void OnMouseMove(int x, int y) {}
  virtual void OnLButtonUp(int x, int y) {}
  virtual void OnRButtonDown(int x, int y) {}
  virtual void DrawToolTrack(QPainter& dc) {}
};

class CChromelaView : public QAbstractScrollArea, public CChromelaDocObserver {
  Q_OBJECT

 public:
  // Display modes (1 is not used).
  static constexpr int ModeSource = 0;
  static constexpr int ModeEffect = 2;
  static constexpr int ModeDrawing = 3;

  // Zoom limits of the zoom commands.
  static constexpr float kZoomMax = 16.0f;
  static constexpr float kZoomMin = 0.0625f;

  explicit CChromelaView(QWidget* parent = nullptr);
  ~CChromelaView() override;

  CommandTarget& Commands() { return m_commands; }
  const CommandTarget& Commands() const { return m_commands; }

  // Follows the document (nullptr: none); the document must outlive the view
  // or be set back to nullptr first. A new document starts with scroll
  // sizes of 100 x 100.
  void SetDocument(CChromelaDoc* document);
  CChromelaDoc* GetDocument() const { return m_pDocument; }

  // The picture on display: the busy snapshot while the document is busy,
  // whatever the mode; otherwise the source picture (mode 0, null before an
  // import), the effect picture (mode 2), the sheet picture (mode 3), or null.
  PxImage* GetDisplayImage() const;
  int GetDisplayMode() const { return m_nDisplayMode; }
  bool IsEffectMode() const { return m_nDisplayMode == ModeEffect; }
  bool IsDrawingMode() const { return m_nDisplayMode == ModeDrawing; }
  // The display-mode commands: the mode, then every view refits to the
  // picture of the new mode at the same zoom.
  void OnViewMode(int mode);

  // A client point to picture coordinates in place (rows from the top), and
  // back; nothing without a document or picture. With fit to window the
  // client point is scaled to the picture's size (ClientToImage only).
  void ClientToImage(const CChromelaDoc* document, const PxImage* image, LONG& x, LONG& y) const;
  void ImageToClient(const CChromelaDoc* document, const PxImage* image, LONG& x, LONG& y) const;

  // The zoom commands. In: 0.5 -> 0.75 -> 1 -> 1.5 -> 2, else twice, while
  // below kZoomMax; out: the same steps back, else half, while above
  // kZoomMin. Both show the new zoom in pane 2 and refit every view; 1:1
  // leaves the status bar alone.
  void OnZoomIn();
  void OnZoomOut();
  void OnZoomActualSize();
  static float NextZoomIn(float zoom);   // zoom itself at kZoomMax or above
  static float NextZoomOut(float zoom);  // zoom itself at kZoomMin or below
  // Fit to window: the picture stretched over the client area, no scroll
  // bars. No command changes it; it is the document's flag.
  void SetFitToWindow(bool fit);

  // The palette window is never shown; the document's palette-window
  // command reaches this and nothing happens.
  void TogglePaletteWindow() {}

  // Scroll sizes (the scaled picture) and the scroll position.
  QSize GetTotalSize() const { return m_totalSize; }
  QPoint GetScrollPosition() const;
  void ScrollToPosition(QPoint position);

  // Follows a change of the document on this thread (HINT_IMAGE_CHANGED:
  // new scroll sizes with the position kept in proportion, and the frame
  // fitted to the picture unless maximised; other hints: scroll sizes only),
  // then repaints.
  void OnUpdate(int hint);

  // Draws the live outline sheet of the document in the sheet mode: the
  // painter's origin is the sheet's top-left corner, in device pixels; the
  // function scales by (scaleX, scaleY) device pixels per source pixel
  // itself. Without one the sheet picture is shown as it is.
  using SheetPainter = std::function<void(CChromelaDoc& document, QPainter& dc, float scaleX, float scaleY)>;
  void SetSheetPainter(SheetPainter painter) { m_sheetPainter = std::move(painter); }
  const SheetPainter& GetSheetPainter() const { return m_sheetPainter; }
  void SetToolHandler(CViewToolHandler* handler) { m_pToolHandler = handler; }

  // The printer the print commands use and print setup edits (an own one
  // until one is set; the setter's must outlive the view).
  void SetPrinter(QPrinter* printer) { m_pPrinter = printer; }
  QPrinter& Printer();

  // Document notices; they may come from any thread and are queued onto this one.
  void OnDocumentUpdate(int hint) override;
  void OnStatusText(int pane, const std::string& text) override;
  void OnMessage(const std::string& text) override;
  void OnWorkProgress(int percent, uint64_t generation) override;
  void OnWorkFinished(uint64_t generation) override;
  void OnWorkFailed(const std::string& text, uint64_t generation) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void RegisterCommands();
  void UpdateFrame() const;
  void SetStatusText(int pane, const QString& text) const;
  // Sets the zoom and refits every view.
  void SetZoom(float zoom);
  // The picture's size at the zoom, each product truncated.
  QSize ScaledSize(const PxImage& image) const;
  void SetScrollSizes(QSize total);
  void UpdateScrollBars();
  // Resizes a frame that is neither maximised nor minimised so that the
  // client area shows the scaled picture, within the screen.
  void FitFrameToPicture(QSize scaled);
  // Draws into the canvas's clip box: the hatch, then the picture or sheet.
  void OnDraw(PxCanvas& canvas);

  CommandTarget m_commands;
  CChromelaDoc* m_pDocument = nullptr;
  int m_nDisplayMode = ModeSource;
  QSize m_totalSize{0, 0};
  QImage m_backBuffer;
  SheetPainter m_sheetPainter;
  CViewToolHandler* m_pToolHandler = nullptr;
  QPrinter* m_pPrinter = nullptr;
  std::unique_ptr<QPrinter> m_pOwnPrinter;
  // Modeless, without an owner and hidden; made and destroyed with the view.
  std::unique_ptr<DlgCurPalette> m_pPaletteWindow;
};
