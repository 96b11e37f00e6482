#include "chromela/ui/chromelaview.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>
#include <cstring>

#include "chromela/doc/chromeladoc.h"
#include "chromela/doc/statustext.h"
#include "chromela/ui/commandids.h"
#include "chromela/ui/dlgcurpalette.h"
#include "chromela/ui/mainframe.h"
#include "chromela/ui/printing.h"
#include "chromela/ui/qtimageadapter.h"
#include "chromela/ui/statusbar.h"
#include "chromela/ui/uiservices.h"
#include "imagelib/core/pxcanvas.h"
#include "imagelib/core/pximage.h"

namespace {

// The ground around the picture: a diagonal cross hatch of grey lines on
// white, 8 x 8 pixels, anchored to picture coordinates so that it scrolls
// with the picture and partial repaints meet seamlessly.
constexpr uint32_t kHatchLine = 0xffbfbfbfu;
constexpr uint32_t kHatchGround = 0xffffffffu;

void FillHatch(PxCanvas& canvas) {
  const RECT box = canvas.GetClipBox();
  const POINT origin = canvas.GetOrigin();
  const LONG width = box.right - box.left;
  if (width <= 0) return;
  for (LONG y = box.top; y < box.bottom; ++y) {
    uint32_t pattern[8];
    for (LONG k = 0; k < 8; ++k) {
      const LONG x = box.left + k;
      pattern[k] = ((x - y) & 7) == 0 || ((x + y) & 7) == 7 ? kHatchLine : kHatchGround;
    }
    BYTE* row = canvas.GetRow(y - origin.y) + 4 * size_t(box.left - origin.x);
    for (LONG i = 0; i < width; ++i) std::memcpy(row + 4 * size_t(i), &pattern[i & 7], 4);
  }
}

}  // namespace

CChromelaView::CChromelaView(QWidget* parent) : QAbstractScrollArea(parent) {
  setObjectName(QStringLiteral("view"));
  // A click moves the focus here first, so an edit of the tool property bar
  // stores its value before the view sees the press.
  setFocusPolicy(Qt::ClickFocus);
  // Every pixel is painted from the back buffer: nothing to erase first.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  RegisterCommands();

  m_pPaletteWindow = std::make_unique<DlgCurPalette>();
  m_pPaletteWindow->setWindowFlag(Qt::WindowStaysOnTopHint);
  m_pPaletteWindow->move(50, 100);
  m_pPaletteWindow->resize(250, 220);
}

CChromelaView::~CChromelaView() { SetDocument(nullptr); }

void CChromelaView::RegisterCommands() {
  const std::pair<int, int> modes[] = {
      {ID_VIEW_ORIGINAL, ModeSource}, {ID_VIEW_EFFECT, ModeEffect}, {ID_VIEW_DRAWING, ModeDrawing}};
  for (const auto& [id, mode] : modes) {
    m_commands.OnCommand(id, [this, mode = mode] { OnViewMode(mode); });
    m_commands.OnUpdate(id, [this, mode = mode](CCmdUI& ui) { ui.SetCheck(m_nDisplayMode == mode); });
  }
  m_commands.OnCommand(ID_ZOOM_IN, [this] { OnZoomIn(); });
  m_commands.OnCommand(ID_ZOOM_OUT, [this] { OnZoomOut(); });
  m_commands.OnCommand(ID_ZOOM_ACTUAL, [this] { OnZoomActualSize(); });
  m_commands.OnCommand(ID_FILE_PRINT, [this] { OnFilePrint(*this, Printer()); });
  m_commands.OnCommand(ID_FILE_PRINT_DIRECT, [this] { OnFilePrintDirect(*this, Printer()); });
  m_commands.OnCommand(ID_FILE_PRINT_PREVIEW, [this] { OnFilePrintPreview(*this, Printer()); });
}

void CChromelaView::SetDocument(CChromelaDoc* document) {
  if (m_pDocument) m_pDocument->RemoveObserver(this);
  m_pDocument = document;
  if (m_pDocument) {
    m_pDocument->AddObserver(this);
    SetScrollSizes(QSize(100, 100));
  }
  viewport()->update();
}

PxImage* CChromelaView::GetDisplayImage() const {
  if (!m_pDocument) return nullptr;
  if (m_pDocument->IsBusy()) return &m_pDocument->GetBusyImage();
  switch (m_nDisplayMode) {
    case ModeSource: return m_pDocument->GetSourceImage();
    case ModeEffect: return &m_pDocument->GetEffectImage();
    case ModeDrawing: return &m_pDocument->GetSheetImage();
    default: return nullptr;
  }
}

void CChromelaView::OnViewMode(int mode) {
  m_nDisplayMode = mode;
  if (m_pDocument) m_pDocument->UpdateAllViews(HINT_IMAGE_CHANGED);
  viewport()->update();
}

// Coordinates.

void CChromelaView::ClientToImage(const CChromelaDoc* document, const PxImage* image, LONG& x,
                                  LONG& y) const {
  if (!document || !image) return;
  const double zoom = document->GetZoom();
  const QPoint pos = GetScrollPosition();
  x = static_cast<LONG>((x + pos.x()) / zoom);
  y = static_cast<LONG>((y + pos.y()) / zoom);
  if (document->IsFitToWindow()) {
    const QSize client = viewport()->size();
    if (client.width() > 0) x = static_cast<LONG>(x * (double(image->GetWidth()) / client.width()));
    if (client.height() > 0) y = static_cast<LONG>(y * (double(image->GetHeight()) / client.height()));
  }
}

void CChromelaView::ImageToClient(const CChromelaDoc* document, const PxImage* image, LONG& x,
                                  LONG& y) const {
  if (!document || !image) return;
  const double zoom = document->GetZoom();
  const QPoint pos = GetScrollPosition();
  x = static_cast<LONG>(x * zoom - pos.x());
  y = static_cast<LONG>(y * zoom - pos.y());
}

// Zoom.

float CChromelaView::NextZoomIn(float zoom) {
  if (!(zoom < kZoomMax)) return zoom;
  if (zoom == 0.5f) return 0.75f;
  if (zoom == 0.75f) return 1.0f;
  if (zoom == 1.0f) return 1.5f;
  if (zoom == 1.5f) return 2.0f;
  return zoom * 2;
}

float CChromelaView::NextZoomOut(float zoom) {
  if (!(zoom > kZoomMin)) return zoom;
  if (zoom == 2.0f) return 1.5f;
  if (zoom == 1.5f) return 1.0f;
  if (zoom == 1.0f) return 0.75f;
  if (zoom == 0.75f) return 0.5f;
  return zoom / 2;
}

void CChromelaView::SetZoom(float zoom) {
  if (!m_pDocument) return;
  m_pDocument->m_fZoom = zoom;
  m_pDocument->UpdateAllViews(HINT_IMAGE_CHANGED);
}

void CChromelaView::OnZoomIn() {
  if (!m_pDocument || !(m_pDocument->m_fZoom < kZoomMax)) return;
  const float zoom = NextZoomIn(m_pDocument->m_fZoom);
  SetStatusText(STATUS_PANE_PROGRESS, QString::fromStdString(StatusZoomInText(zoom)));
  SetZoom(zoom);
}

void CChromelaView::OnZoomOut() {
  if (!m_pDocument || !(m_pDocument->m_fZoom > kZoomMin)) return;
  const float zoom = NextZoomOut(m_pDocument->m_fZoom);
  SetStatusText(STATUS_PANE_PROGRESS, QString::fromStdString(StatusZoomOutText(zoom)));
  SetZoom(zoom);
}

void CChromelaView::OnZoomActualSize() { SetZoom(1.0f); }

void CChromelaView::SetFitToWindow(bool fit) {
  if (!m_pDocument) return;
  m_pDocument->m_bFitToWindow = fit;
  m_pDocument->UpdateAllViews(HINT_IMAGE_CHANGED);
}

// Scrolling.

QPoint CChromelaView::GetScrollPosition() const {
  return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void CChromelaView::ScrollToPosition(QPoint position) {
  horizontalScrollBar()->setValue(position.x());
  verticalScrollBar()->setValue(position.y());
}

QSize CChromelaView::ScaledSize(const PxImage& image) const {
  const double zoom = m_pDocument ? m_pDocument->GetZoom() : 1.0;
  return QSize(static_cast<int>(image.GetWidth() * zoom), static_cast<int>(image.GetHeight() * zoom));
}

void CChromelaView::SetScrollSizes(QSize total) {
  m_totalSize = total;
  UpdateScrollBars();
}

// A page is the client area; a line a hundredth of the total.
void CChromelaView::UpdateScrollBars() {
  const QSize client = viewport()->size();
  QScrollBar* h = horizontalScrollBar();
  QScrollBar* v = verticalScrollBar();
  h->setRange(0, std::max(0, m_totalSize.width() - client.width()));
  v->setRange(0, std::max(0, m_totalSize.height() - client.height()));
  h->setPageStep(std::max(1, client.width()));
  v->setPageStep(std::max(1, client.height()));
  h->setSingleStep(std::max(1, m_totalSize.width() / 100));
  v->setSingleStep(std::max(1, m_totalSize.height() / 100));
}

void CChromelaView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
}

// The hatch is anchored to the picture, so what stays on screen is moved
// and only the uncovered strip is painted.
void CChromelaView::scrollContentsBy(int dx, int dy) { viewport()->scroll(dx, dy); }

// Updates.

void CChromelaView::OnUpdate(int hint) {
  const PxImage* shown = GetDisplayImage();
  const PxImage* image = shown && shown->IsValid() ? shown : nullptr;
  if (hint == HINT_IMAGE_CHANGED && image) {
    const QPoint oldPos = GetScrollPosition();
    const QSize oldTotal = m_totalSize;
    const QSize scaled = ScaledSize(*image);
    const bool fit = m_pDocument->IsFitToWindow();
    SetScrollSizes(fit ? QSize(0, 0) : scaled);
    // The position stays at the same place of the picture while the picture
    // is wider (taller) than the client area.
    if (oldTotal.width() > 0 && oldTotal.height() > 0) {
      const QSize client = viewport()->size();
      const int x = scaled.width() > client.width()
                        ? static_cast<int>(int64_t{m_totalSize.width()} * oldPos.x() / oldTotal.width())
                        : 0;
      const int y = scaled.height() > client.height()
                        ? static_cast<int>(int64_t{m_totalSize.height()} * oldPos.y() / oldTotal.height())
                        : 0;
      ScrollToPosition(QPoint(x, y));
    }
    FitFrameToPicture(scaled);
  } else if (m_pDocument && image) {
    SetScrollSizes(m_pDocument->IsFitToWindow() ? QSize(0, 0) : ScaledSize(*image));
  }
  viewport()->update();
}

void CChromelaView::FitFrameToPicture(QSize scaled) {
  QWidget* frame = window();
  if (!frame || frame == this || !frame->isVisible()) return;
  if (frame->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) return;
  const QSize client = viewport()->size();
  // Everything of the frame around the client area: bars, borders, title.
  const QSize around = frame->frameGeometry().size() - client;
  QSize limit = scaled;
  if (const QScreen* screen = frame->screen())
    limit = limit.boundedTo(screen->availableGeometry().size() - around - QSize(12, 12));
  frame->resize(frame->size() + (limit.expandedTo(QSize(0, 0)) - client));
}

// Painting.

void CChromelaView::paintEvent(QPaintEvent* event) {
  const QRect exposed = event->rect() & viewport()->rect();
  if (exposed.isEmpty()) return;
  if (m_backBuffer.size() != viewport()->size())
    m_backBuffer = QImage(viewport()->size(), QImage::Format_RGB32);
  if (m_backBuffer.isNull()) return;
  {
    // The scroll position is the canvas's origin: logical coordinates are
    // those of the scaled picture.
    PxCanvas canvas = CanvasOnImage(m_backBuffer);
    const QPoint pos = GetScrollPosition();
    canvas.SetOrigin(pos.x(), pos.y());
    canvas.SetClipRect(RECT{exposed.left() + pos.x(), exposed.top() + pos.y(),
                            exposed.right() + 1 + pos.x(), exposed.bottom() + 1 + pos.y()});
    OnDraw(canvas);
  }
  QPainter dc(viewport());
  dc.drawImage(exposed.topLeft(), m_backBuffer, exposed);
  if (m_nDisplayMode != ModeDrawing && m_pToolHandler) m_pToolHandler->DrawToolTrack(dc);
}

void CChromelaView::OnDraw(PxCanvas& canvas) {
  FillHatch(canvas);
  const PxImage* image = GetDisplayImage();
  if (!m_pDocument || !image || !image->IsValid()) return;
  const float zoom = m_pDocument->GetZoom();

  if (m_nDisplayMode == ModeDrawing) {
    // The live sheet is drawn from the regions, which the worker may be
    // changing: while it runs only the ground shows.
    if (m_pDocument->IsBusy()) return;
    const PxImage* source = m_pDocument->GetSourceImage();
    if (!source || !source->IsValid()) return;
    if (m_sheetPainter) {
      const float sx = zoom * float(image->GetWidth()) / float(source->GetWidth());
      const float sy = zoom * float(image->GetHeight()) / float(source->GetHeight());
      const POINT origin = canvas.GetOrigin();
      const RECT clip = canvas.GetClipBox();
      QPainter dc(&m_backBuffer);
      dc.translate(-origin.x, -origin.y);
      dc.setClipRect(QRect(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top));
      m_sheetPainter(*m_pDocument, dc, sx, sy);
      return;
    }
  }

  const bool smooth = m_pDocument->IsSmoothDisplay();
  if (m_pDocument->IsFitToWindow()) {
    const QSize client = viewport()->size();
    image->Draw(&canvas, RECT{0, 0, client.width(), client.height()}, nullptr, smooth);
  } else if (zoom == 1.0f) {
    image->Draw(&canvas, 0, 0, -1, -1, nullptr, false);
  } else {
    const QSize scaled = ScaledSize(*image);
    image->Draw(&canvas, RECT{0, 0, scaled.width(), scaled.height()}, nullptr, smooth);
  }
}

// Mouse: the painting tools.

void CChromelaView::mousePressEvent(QMouseEvent* event) {
  if (m_pToolHandler) {
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton) m_pToolHandler->OnLButtonDown(p.x(), p.y());
    if (event->button() == Qt::RightButton) m_pToolHandler->OnRButtonDown(p.x(), p.y());
  }
  QAbstractScrollArea::mousePressEvent(event);
}

void CChromelaView::mouseMoveEvent(QMouseEvent* event) {
  if (m_pToolHandler) {
    const QPoint p = event->position().toPoint();
    m_pToolHandler->OnMouseMove(p.x(), p.y());
  }
  QAbstractScrollArea::mouseMoveEvent(event);
}

void CChromelaView::mouseReleaseEvent(QMouseEvent* event) {
  if (m_pToolHandler && event->button() == Qt::LeftButton) {
    const QPoint p = event->position().toPoint();
    m_pToolHandler->OnLButtonUp(p.x(), p.y());
  }
  QAbstractScrollArea::mouseReleaseEvent(event);
}

// Frame, status bar and printer.

QPrinter& CChromelaView::Printer() {
  if (m_pPrinter) return *m_pPrinter;
  if (!m_pOwnPrinter) m_pOwnPrinter = std::make_unique<QPrinter>();
  return *m_pOwnPrinter;
}

void CChromelaView::UpdateFrame() const {
  if (auto* frame = qobject_cast<CMainFrame*>(window())) frame->UpdateCommandUI();
}

void CChromelaView::SetStatusText(int pane, const QString& text) const {
  if (auto* frame = qobject_cast<CMainFrame*>(window()))
    if (CStatusBar* bar = frame->GetStatusBar()) bar->SetPaneText(pane, text);
}

// Each notice is queued with the view as context: it is dropped when the
// view is gone before it runs.
void CChromelaView::OnDocumentUpdate(int hint) {
  QMetaObject::invokeMethod(
      this,
      [this, hint] {
        OnUpdate(hint);
        UpdateFrame();
      },
      Qt::QueuedConnection);
}

void CChromelaView::OnStatusText(int pane, const std::string& text) {
  QMetaObject::invokeMethod(
      this, [this, pane, t = QString::fromStdString(text)] { SetStatusText(pane, t); },
      Qt::QueuedConnection);
}

void CChromelaView::OnMessage(const std::string& text) {
  QMetaObject::invokeMethod(
      this, [t = QString::fromStdString(text)] { AfxMessageBox(t); }, Qt::QueuedConnection);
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
