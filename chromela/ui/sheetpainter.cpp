#include "chromela/ui/sheetpainter.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#include <unistd.h>
#define CHROMELA_SURFACE_MAPPING 1
#endif

#include "chromela/doc/chromeladoc.h"
#include "chromela/ui/qtimageadapter.h"
#include "imagelib/core/pximage.h"
#include "imagelib/regions/rowbands.h"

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

// The number fonts a thread has painted with, with their ascents: a font
// made once per size keeps its engine (Qt looks one up, under a lock shared
// by all threads, for every new font), and a painter's font is set only
// when the size changes.
class NumberFonts {
 public:
  // The next Select is for a painter that has none of the fonts set.
  void NewPainter() { m_Current = 0; }
  void Select(QPainter& painter, int emSize) {
    if (emSize == m_Current) return;
    auto it = std::find_if(m_Fonts.begin(), m_Fonts.end(),
                           [emSize](const Entry& e) { return e.emSize == emSize; });
    if (it == m_Fonts.end()) {
      QFont font = SheetNumberFont(emSize);
      const qreal ascent = QFontMetricsF(font).ascent();
      it = m_Fonts.insert(m_Fonts.end(), Entry{emSize, std::move(font), ascent});
    }
    painter.setFont(it->font);
    m_Current = emSize;
    m_Ascent = it->ascent;
  }
  qreal Ascent() const { return m_Ascent; }

 private:
  struct Entry {
    int emSize;
    QFont font;
    qreal ascent;
  };
  std::vector<Entry> m_Fonts;
  int m_Current = 0;
  qreal m_Ascent = 0;
};

void PaintText(QPainter& painter, const SheetText& text, NumberFonts& fonts) {
  if (text.emSize <= 0) return;
  fonts.Select(painter, text.emSize);
  painter.setPen(FromColorRef(text.colour));
  // (x, y) is the top-left corner of the line; Qt places the baseline.
  painter.drawText(QPointF(text.x, text.y + fonts.Ascent()), QString::fromStdString(text.text));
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

// The device rows an item may touch: the rows of its control points (or
// text corner) at the list's scale, grown by the pen's joins, the smoothing
// and, for text, the glyphs' reach (a line of the number font spans about
// 1.2 em down from its corner; two em either way is ample).
std::pair<qreal, qreal> DeviceRows(const SheetItem& item, const SheetDisplayList& list) {
  std::pair<qreal, qreal> span;
  qreal margin = 0;
  if (const auto* curve = std::get_if<SheetCurve>(&item)) {
    span = CurveRows(curve->points);
    margin = 4.0 * (std::abs(curve->penWidth * list.scaleY) + 1.0);
  } else {
    const SheetText& text = std::get<SheetText>(item);
    span = {text.y, text.y};
    margin = 2.0 * std::max(text.emSize, 1) * std::abs(list.scaleY) + 4.0;
  }
  return {span.first * list.scaleY - margin, span.second * list.scaleY + margin};
}

// PaintSheetRows, with the items' device rows when known (all rows when
// allRows).
void PaintRows(QPainter& painter, const SheetDisplayList& list, int top, int bottom,
               bool allRows, const std::vector<std::pair<qreal, qreal>>* rows,
               NumberFonts& fonts) {
  auto mayTouch = [&](size_t k) {
    if (allRows) return true;
    const auto [y0, y1] = rows ? (*rows)[k] : DeviceRows(list.items[k], list);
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
  fonts.NewPainter();
  for (size_t k = 0; k < list.items.size(); ++k) {
    if (!mayTouch(k)) continue;
    if (list.cancelled && list.cancelled()) break;
    const SheetItem& item = list.items[k];
    if (const auto* curve = std::get_if<SheetCurve>(&item)) {
      PaintCurve(painter, *curve);
    } else {
      PaintText(painter, std::get<SheetText>(item), fonts);
    }
  }
  painter.restore();
}

// Anonymous memory of which only the pages in use take room: rows that
// have been painted and copied out are given back. Where the system has no
// such mapping it is a plain allocation that keeps its rows.
class SurfaceMemory {
 public:
  explicit SurfaceMemory(size_t size) : m_Size(size) {
#if defined(CHROMELA_SURFACE_MAPPING)
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    m_Bytes = p == MAP_FAILED ? nullptr : static_cast<uchar*>(p);
#else
    m_Bytes = new (std::nothrow) uchar[size];
#endif
  }
  ~SurfaceMemory() {
#if defined(CHROMELA_SURFACE_MAPPING)
    if (m_Bytes) munmap(m_Bytes, m_Size);
#else
    delete[] m_Bytes;
#endif
  }
  SurfaceMemory(const SurfaceMemory&) = delete;
  SurfaceMemory& operator=(const SurfaceMemory&) = delete;

  uchar* Bytes() const { return m_Bytes; }
  // Gives back the whole pages within [first, last); a page shared with
  // other bytes stays.
  void Release(size_t first, size_t last) const {
#if defined(CHROMELA_SURFACE_MAPPING)
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const size_t from = (first + page - 1) / page * page, to = last / page * page;
    if (to > from) madvise(m_Bytes + from, to - from, MADV_DONTNEED);
#else
    (void)first;
    (void)last;
#endif
  }

 private:
  size_t m_Size;
  uchar* m_Bytes = nullptr;
};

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
  NumberFonts fonts;
  PaintRows(painter, list, top, bottom, allRows, nullptr, fonts);
}

void DrawSheet(QPainter& painter, CChromelaDoc& document, bool omitNumbers, float scaleX,
               float scaleY) {
  SheetDisplayList list;
  if (document.DrawSheet(list, omitNumbers, scaleX, scaleY, QtSheetRasteriser::Instance()))
    PaintSheet(painter, list);
}

void RasteriseSheetInBands(QImage& surface, const SheetDisplayList& list, unsigned bands) {
  const int height = surface.height();
  // Bands of at least 16 rows; always at least one, clipped like the others.
  bands = std::clamp<unsigned>(std::min<unsigned>(bands, unsigned(std::max(height / 16, 1))), 1, 64);
  // Every band paints on the same pixels through an image of its own, in
  // the same device coordinates, clipped to its rows: the pixels are those
  // of one clipped painter over the whole surface.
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
  // The sheet is painted onto a 32-bit surface in bands of rows, on every
  // core, each band clipped to its rows (the pixels are those of one painter
  // over the whole surface) and copied into the picture's rows as soon as it
  // is painted; its memory is then given back, so that only the bands at
  // work take room besides the picture.
  if (width <= 0 || height <= 0) {
    target.SetLastError("RenderSheetToImage : no memory for the sheet surface");
    return false;
  }
  PxImage result;
  if (!result.Create(DWORD(width), DWORD(height), 24, 0)) {
    target.SetLastError(result.GetLastError());
    return false;
  }
  const size_t bytesPerLine = size_t(width) * 4;
  const SurfaceMemory surface(bytesPerLine * size_t(height));
  if (!surface.Bytes()) {
    target.SetLastError("RenderSheetToImage : no memory for the sheet surface");
    return false;
  }
  uchar* const bits = surface.Bytes();
  const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1u, 64u);
  // Every band is clipped to its rows, also when there is one band: a clip
  // changes some antialiased pixels by a level (where it lies does not), so
  // the pixels are the same on any number of cores. Eight bands a thread,
  // of 16 rows at least: about an eighth of the surface at work at once.
  const int bandRows = std::max(16, (height + int(cores) * 8 - 1) / (int(cores) * 8));
  const int bands = (height + bandRows - 1) / bandRows;

  std::vector<std::pair<qreal, qreal>> rows(list.items.size());
  for (size_t k = 0; k < rows.size(); ++k) rows[k] = DeviceRows(list.items[k], list);

  std::atomic<int> next{0};
  constexpr QImage::Format kFormat = QImage::Format_RGB32;
  auto paintBands = [&]() {
    NumberFonts fonts;
    for (int band = next++; band < bands; band = next++) {
      const int top = band * bandRows, bottom = std::min(height, top + bandRows);
      uchar* const first = bits + size_t(top) * bytesPerLine;
      std::fill_n(reinterpret_cast<uint32_t*>(first), size_t(bottom - top) * size_t(width),
                  0xFF000000u);
      QImage image(bits, width, height, qsizetype(bytesPerLine), kFormat);
      {
        QPainter painter(&image);
        painter.setClipRect(QRect(0, top, width, bottom - top));
        PaintRows(painter, list, top, bottom, false, &rows, fonts);
      }
      for (int r = top; r < bottom; ++r) {
        const uchar* s = bits + size_t(r) * bytesPerLine;
        BYTE* d = result.GetBits(DWORD(height - 1 - r));
        for (int c = 0; c < width; ++c, s += 4, d += 3) {
          d[0] = s[0];
          d[1] = s[1];
          d[2] = s[2];
        }
      }
      surface.Release(size_t(top) * bytesPerLine, size_t(bottom) * bytesPerLine);
    }
  };
  // Each worker takes the next band not started.
  const size_t workers = size_t(std::min(int(cores), bands));
  RunInRowBands(workers, size_t(width) * size_t(bandRows) * 16,
                [&](size_t, size_t) { paintBands(); });

  if (list.cancelled && list.cancelled()) {
    target.SetLastError("Cancelled");
    return false;
  }
  TakeResolution(QImage(bits, width, height, qsizetype(bytesPerLine), kFormat), result);
  const unsigned used = result.GetPaletteUsedClrCount();
  if (!target.Transfer(result)) return false;
  target.SetPaletteUsedClrCount(used);
  return true;
}
