#include "pigmenta/panelcolorpalette.h"

#include <QColorDialog>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>

namespace {

// Background around and between the cells (the stock dark-grey brush).
const QColor kBackground(64, 64, 64);

bool StandardColorDialog(QWidget* owner, COLORREF initial, COLORREF& chosen) {
  const QColor c = QColorDialog::getColor(
      QColor(GetRValue(initial), GetGValue(initial), GetBValue(initial)), owner);
  if (!c.isValid()) return false;
  chosen = RGB(static_cast<BYTE>(c.red()), static_cast<BYTE>(c.green()),
               static_cast<BYTE>(c.blue()));
  return true;
}

}  // namespace

CPanelColorPalette::CPanelColorPalette(QWidget* pParent)
    : QAbstractScrollArea(pParent), m_pParent(pParent) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  verticalScrollBar()->setTracking(true);
  UpdateScrollRange();
}

CPanelColorPalette::~CPanelColorPalette() = default;

RGBQUAD* CPanelColorPalette::GetShowPalette(int& count) {
  return reinterpret_cast<RGBQUAD*>(m_ColorPalette.GetPaletteData(count));
}

void CPanelColorPalette::SetShowPalette(const RGBQUAD* palette, int count) {
  m_ColorPalette.SetShowPalette(palette, count);
  PaletteChanged();
}

void CPanelColorPalette::AddNewColor(COLORREF colour) {
  m_ColorPalette.AddNewColor(colour);
  PaletteChanged();
}

void CPanelColorPalette::DeleteColor(COLORREF colour) {
  m_ColorPalette.DeleteColor(colour);
  PaletteChanged();
}

std::string CPanelColorPalette::GetNameByValue(COLORREF colour) const {
  return m_ColorPalette.GetColorNameByValue(
      RGBQUAD{GetBValue(colour), GetGValue(colour), GetRValue(colour), 0});
}

void CPanelColorPalette::SetColorChooser(ColorChooser chooser) { m_chooser = std::move(chooser); }

PaletteGrid CPanelColorPalette::Grid() const {
  PaletteGrid grid;
  grid.cellWidth = m_rcCell.width();
  grid.cellHeight = m_rcCell.height();
  grid.width = viewport()->width();
  grid.height = viewport()->height();
  grid.count = EntryCount();
  return grid;
}

int CPanelColorPalette::HitTest(const QPoint& point) const {
  return Grid().HitTest(point.x(), point.y(), verticalScrollBar()->value());
}

void CPanelColorPalette::DrawColorGrid(QPainter* painter) {
  if (!painter) return;
  const PaletteGrid grid = Grid();
  const int scroll = verticalScrollBar()->value();
  int count = 0;
  const RGBQUAD* entries = GetShowPalette(count);

  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, false);
  painter->fillRect(QRect(0, 0, grid.width, grid.height), kBackground);

  const int columns = grid.Columns();
  if (columns > 0 && entries && grid.cellHeight > 0) {
    // Only the rows in view are drawn; the offset is applied once, by the transform.
    painter->translate(0, -scroll);
    const int64_t firstRow = scroll / grid.cellHeight;
    const int64_t lastRow =
        std::min<int64_t>(grid.Rows() - 1, (static_cast<int64_t>(scroll) + grid.height) / grid.cellHeight);
    const QPen border(Qt::black, 1);
    for (int64_t r = firstRow; r <= lastRow; ++r) {
      for (int c = 0; c < columns; ++c) {
        const int64_t index = r * columns + c;
        if (index >= count) break;
        const RGBQUAD& e = entries[index];
        const double x = static_cast<double>(c) * grid.cellWidth;
        const double y = static_cast<double>(r) * grid.cellHeight;
        painter->setPen(border);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(x, y, grid.cellWidth, grid.cellHeight));
        painter->fillRect(QRectF(x + 1, y + 1, grid.cellWidth - 2, grid.cellHeight - 2),
                          QColor(e.rgbRed, e.rgbGreen, e.rgbBlue));
      }
    }
  }
  painter->restore();
}

void CPanelColorPalette::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  DrawColorGrid(&painter);
}

void CPanelColorPalette::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) OnLButtonDown(event->position().toPoint());
  event->accept();
}

void CPanelColorPalette::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) OnStnDblclick(event->position().toPoint());
  event->accept();
}

void CPanelColorPalette::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollRange();
}

void CPanelColorPalette::OnLButtonDown(const QPoint& point) {
  const int index = HitTest(point);
  if (index >= 0) PostPaletteColor(EntryColor(index), index);
}

void CPanelColorPalette::OnStnDblclick(const QPoint& point) {
  const int index = HitTest(point);
  if (index < 0) return;
  // The dialog runs an event loop: the chooser is called from a copy and
  // everything is checked again afterwards, as the widget or its palette
  // may have changed meanwhile.
  const ColorChooser chooser = m_chooser ? m_chooser : ColorChooser(StandardColorDialog);
  const QPointer<CPanelColorPalette> alive(this);
  COLORREF chosen = 0;
  if (!chooser(this, EntryColor(index), chosen) || !alive) return;
  int count = 0;
  RGBQUAD* entries = GetShowPalette(count);
  if (!entries || index >= count) return;
  // The reserved byte keeps its value; equal entries are allowed here.
  entries[index].rgbBlue = GetBValue(chosen);
  entries[index].rgbGreen = GetGValue(chosen);
  entries[index].rgbRed = GetRValue(chosen);
  PostPaletteColor(EntryColor(index), index);
  viewport()->update();
}

// The owner hears of the cell once control is back in the event loop, so
// colour and index travel with the signal.
void CPanelColorPalette::PostPaletteColor(COLORREF colour, int index) {
  if (!m_pParent) return;
  QMetaObject::invokeMethod(
      this, [this, colour, index] { emit PaletteColor(colour, index); }, Qt::QueuedConnection);
}

void CPanelColorPalette::PaletteChanged() {
  UpdateScrollRange();
  viewport()->update();
}

// The grid scrolls over its whole height: one row per line step, the
// visible height per page. The bar shows only when the grid does not fit
// the full width; once shown, the narrower viewport brings a resize back
// here and the range is taken again for the columns that remain.
void CPanelColorPalette::UpdateScrollRange() {
  const PaletteGrid grid = Grid();
  PaletteGrid withoutBar = grid;
  withoutBar.width = contentsRect().width();
  QScrollBar* bar = verticalScrollBar();
  bar->setSingleStep(std::max(grid.cellHeight, 1));
  bar->setPageStep(std::max(grid.height, 1));
  bar->setRange(0, withoutBar.ScrollMaximum() == 0 ? 0 : grid.ScrollMaximum());
}

int CPanelColorPalette::EntryCount() const {
  // GetPaletteData hands out a writable pointer; only the count is read here.
  int count = 0;
  const_cast<CColorPalette&>(m_ColorPalette).GetPaletteData(count);
  return count;
}

COLORREF CPanelColorPalette::EntryColor(int index) {
  int count = 0;
  const RGBQUAD* entries = GetShowPalette(count);
  if (!entries || index < 0 || index >= count) return 0;
  const RGBQUAD& e = entries[index];
  return RGB(e.rgbRed, e.rgbGreen, e.rgbBlue);
}
