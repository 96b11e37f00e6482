#include "chromela/ui/sheetpainter.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <limits>
#include <system_error>
#include <utility>
#include <thread>
#include <variant>
#include <vector>

#include "chromela/doc/chromeladoc.h"
#include "chromela/ui/qtimageadapter.h"
#include "imagelib/core/pximage.h"

namespace {

// GDI+'s default tension, as the Bezier control-point factor T / 3.
constexpr qreal kSplineFactor = 0.5 / 3.0;

QColor FromColorRef(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

QPointF At(const std::vector<POINT>& points, size_t i) {
  return QPointF(points[i].x, points[i].y);
}

void PaintCurve(QPainter& painter, const SheetCurve& curve) {
  QPen pen(FromColorRef(curve.colour), curve.penWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(SheetCurvePath(curve.points));
}

void PaintText(QPainter& painter, const SheetText& text) {
  if (text.emSize <= 0) return;
  const QFont font = SheetNumberFont(text.emSize);
  painter.setFont(font);
  painter.setPen(FromColorRef(text.colour));
  // (x, y) is the top-left corner of the line; Qt places the baseline.
  painter.drawText(QPointF(text.x, text.y + QFontMetricsF(font).ascent()),
                   QString::fromStdString(text.text));
}

// The sheet rows the control points of the curve's Bezier pieces lie in
// (so the curve too): each control point lies a sixth of the span of its
// point's two neighbours away from that point.
std::pair<qreal, qreal> CurveRows(const std::vector<POINT>& points) {
  const size_t n = points.size();
  if (n == 0) return {0, 0};
  LONG low = points[0].y, high = points[0].y;
  int64_t reach = 0;
  for (size_t i = 0; i < n; ++i) {
    low = std::min(low, points[i].y);
    high = std::max(high, points[i].y);
    const int64_t span = int64_t(points[i + 1 < n ? i + 1 : n - 1].y) - points[i ? i - 1 : 0].y;
    reach = std::max(reach, span < 0 ? -span : span);
  }
  return {qreal(low) - qreal(reach) / 6, qreal(high) + qreal(reach) / 6};
}

}  // namespace

QFont SheetNumberFont(int emSize) {
  QFont font(QString::fromUtf8(kSheetFontFamily));
  font.setStyleHint(QFont::Serif);
  font.setPixelSize(emSize > 0 ? emSize : 1);
  return font;
}

QPainterPath SheetCurvePath(const std::vector<POINT>& points) {
  QPainterPath path;
  const size_t n = points.size();
  if (n == 0) return path;
  path.moveTo(At(points, 0));
  for (size_t i = 0; i + 1 < n; ++i) {
    const QPointF before = At(points, i == 0 ? 0 : i - 1);
    const QPointF from = At(points, i);
    const QPointF to = At(points, i + 1);
    const QPointF after = At(points, i + 2 < n ? i + 2 : n - 1);
    path.cubicTo(from + kSplineFactor * (to - before), to - kSplineFactor * (after - from), to);
  }
  return path;
}

void PaintSheet(QPainter& painter, const SheetDisplayList& list) {
  PaintSheetRows(painter, list, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

void PaintSheetRows(QPainter& painter, const SheetDisplayList& list, int top, int bottom) {
  const bool allRows =
      top == std::numeric_limits<int>::min() && bottom == std::numeric_limits<int>::max();
  // Whether an item whose control points (or text corner) span the sheet
  // rows `span` may touch the device rows: its extent in device units, grown
  // by the pen's joins, the smoothing and, for text, the glyphs' reach.
  auto mayTouch = [&](std::pair<qreal, qreal> span, qreal margin) {
    if (allRows) return true;
    const qreal y0 = span.first * list.scaleY - margin;
    const qreal y1 = span.second * list.scaleY + margin;
    return y1 >= top && y0 < bottom;
  };
  painter.save();
  // The ground as a rectangle with a black pen and a white brush: a
  // one-pixel frame, the right and bottom edges excluded.
  if (list.groundWidth > 0 && list.groundHeight > 0) {
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRect(0, 0, list.groundWidth, list.groundHeight), Qt::black);
    if (list.groundWidth > 2 && list.groundHeight > 2)
      painter.fillRect(QRect(1, 1, list.groundWidth - 2, list.groundHeight - 2), Qt::white);
  }
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  painter.scale(list.scaleX, list.scaleY);
  for (const SheetItem& item : list.items) {
    if (list.cancelled && list.cancelled()) break;
    if (const auto* curve = std::get_if<SheetCurve>(&item)) {
      if (!allRows && !mayTouch(CurveRows(curve->points),
                                4.0 * (std::abs(curve->penWidth * list.scaleY) + 1.0)))
        continue;
      PaintCurve(painter, *curve);
    } else {
      const SheetText& text = std::get<SheetText>(item);
      const qreal em = std::max(text.emSize, 1);
      if (!mayTouch({text.y, text.y}, 4.0 * em * std::abs(list.scaleY) + 4.0))
        continue;
      PaintText(painter, text);
    }
  }
  painter.restore();
}

void DrawSheet(QPainter& painter, CChromelaDoc& document, bool omitNumbers, float scaleX,
               float scaleY) {
  SheetDisplayList list;
  if (document.DrawSheet(list, omitNumbers, scaleX, scaleY, QtSheetRasteriser::Instance()))
    PaintSheet(painter, list);
}

void RasteriseSheetInBands(QImage& surface, const SheetDisplayList& list, unsigned bands) {
  const int height = surface.height();
  bands = std::clamp<unsigned>(bands, 1, 64);
  if (bands == 1 || height < int(bands) * 16) {
    QPainter painter(&surface);
    PaintSheet(painter, list);
    return;
  }
  // Every band paints on the same pixels through an image of its own, in
  // the same device coordinates, clipped to its rows: the pixels are those
  // of one painter over the whole surface.
  uchar* const bits = surface.bits();
  const qsizetype bytesPerLine = surface.bytesPerLine();
  const int width = surface.width();
  const QImage::Format format = surface.format();
  auto paintBand = [&](int top, int bottom) {
    QImage rows(bits, width, height, bytesPerLine, format);
    QPainter painter(&rows);
    painter.setClipRect(QRect(0, top, width, bottom - top));
    PaintSheetRows(painter, list, top, bottom);
  };
  std::vector<std::thread> pool;
  int first = 0;
  for (unsigned b = 0; b < bands; ++b) {
    const int last = int(int64_t(height) * (b + 1) / bands);
    if (b + 1 == bands) {
      paintBand(first, last);
    } else {
      try {
        pool.emplace_back(paintBand, first, last);
      } catch (const std::system_error&) {
        paintBand(first, last);
      }
    }
    first = last;
  }
  for (std::thread& t : pool) t.join();
}

QtSheetRasteriser& QtSheetRasteriser::Instance() {
  static QtSheetRasteriser instance;
  return instance;
}

float QtSheetRasteriser::FontHeight(int emSize) const {
  if (emSize <= 0) return 0.0f;
  return float(QFontMetricsF(SheetNumberFont(emSize)).lineSpacing());
}

bool QtSheetRasteriser::Rasterise(const SheetDisplayList& list, int width, int height,
                                  PxImage& target) const {
  QImage surface(width, height, QImage::Format_RGB32);
  if (surface.isNull()) {
    target.SetLastError("RenderSheetToImage : no memory for the sheet surface");
    return false;
  }
  surface.fill(Qt::black);
  RasteriseSheetInBands(surface, list, std::thread::hardware_concurrency());
  if (list.cancelled && list.cancelled()) {
    target.SetLastError("Cancelled");
    return false;
  }
  return QImageToPxImage(surface, target);
}
