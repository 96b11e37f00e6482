#include "controls/sysdraw.h"

#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QWidget>
#include <cstdlib>

QColor SysColor(const QWidget* w, SysColour c) {
  const QPalette& pal = w->palette();
  // The classic system colours do not change with the window's activity.
  switch (c) {
    case SysColour::BtnFace:
      return pal.color(QPalette::Active, QPalette::Button);
    case SysColour::BtnText:
      return pal.color(QPalette::Active, QPalette::ButtonText);
    case SysColour::BtnShadow:
      return pal.color(QPalette::Active, QPalette::Dark);
    case SysColour::BtnHilight:
      return pal.color(QPalette::Active, QPalette::Light);
    case SysColour::Light3D:
      return pal.color(QPalette::Active, QPalette::Midlight);
    case SysColour::DkShadow3D:
      return pal.color(QPalette::Active, QPalette::Shadow);
  }
  return Qt::black;
}

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

COLORREF ToColorref(const QColor& c) {
  return RGB(static_cast<BYTE>(c.red()), static_cast<BYTE>(c.green()), static_cast<BYTE>(c.blue()));
}

void Draw3dRect(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
  const int x = r.x(), y = r.y(), w = r.width(), h = r.height();
  if (w <= 0 || h <= 0) return;
  p.fillRect(x, y, w - 1, 1, topLeft);
  p.fillRect(x, y, 1, h - 1, topLeft);
  p.fillRect(x + w - 1, y, 1, h, bottomRight);
  p.fillRect(x, y + h - 1, w, 1, bottomRight);
}

void DrawEdge(QPainter& p, const QWidget* w, const QRect& r, int kind) {
  QRect rc = r;
  if (kind & (EdgeRaisedOuter | EdgeSunkenOuter)) {
    if (kind & EdgeRaisedOuter)
      Draw3dRect(p, rc, SysColor(w, SysColour::Light3D), SysColor(w, SysColour::DkShadow3D));
    else
      Draw3dRect(p, rc, SysColor(w, SysColour::BtnShadow), SysColor(w, SysColour::BtnHilight));
    rc.adjust(1, 1, -1, -1);
  }
  if (kind & EdgeRaisedInner)
    Draw3dRect(p, rc, SysColor(w, SysColour::BtnHilight), SysColor(w, SysColour::BtnShadow));
  else if (kind & EdgeSunkenInner)
    Draw3dRect(p, rc, SysColor(w, SysColour::DkShadow3D), SysColor(w, SysColour::Light3D));
}

void DrawLineTo(QPainter& p, const QPoint& a, const QPoint& b, const QColor& c) {
  if (a.y() == b.y()) {
    const int len = std::abs(b.x() - a.x());
    p.fillRect(b.x() < a.x() ? b.x() + 1 : a.x(), a.y(), len, 1, c);
  } else if (a.x() == b.x()) {
    const int len = std::abs(b.y() - a.y());
    p.fillRect(a.x(), b.y() < a.y() ? b.y() + 1 : a.y(), 1, len, c);
  }
}

void DrawFocusRect(QPainter& p, const QRect& r) {
  if (r.width() <= 0 || r.height() <= 0) return;
  p.save();
  p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  const int x0 = r.x(), y0 = r.y(), x1 = r.x() + r.width() - 1, y1 = r.y() + r.height() - 1;
  auto dot = [&](int x, int y) {
    if (((x + y) & 1) == 0) p.fillRect(x, y, 1, 1, Qt::white);
  };
  for (int x = x0; x <= x1; ++x) {
    dot(x, y0);
    if (y1 != y0) dot(x, y1);
  }
  for (int y = y0 + 1; y < y1; ++y) {
    dot(x0, y);
    if (x1 != x0) dot(x1, y);
  }
  p.restore();
}

void DrawEmbossedText(QPainter& p, const QWidget* w, const QRect& r, int flags, const QString& text) {
  p.save();
  p.setPen(SysColor(w, SysColour::BtnHilight));
  p.drawText(r.translated(1, 1), flags, text);
  p.setPen(SysColor(w, SysColour::BtnShadow));
  p.drawText(r, flags, text);
  p.restore();
}

namespace {

// The shape of an image's ink in one colour: opaque pixels that are not white.
QImage InkShape(const QImage& img, const QColor& c) {
  QImage src = img.convertToFormat(QImage::Format_ARGB32);
  QImage out(src.size(), QImage::Format_ARGB32);
  if (out.isNull()) return out;
  const QRgb ink = c.rgb() | 0xFF000000u;
  for (int y = 0; y < src.height(); ++y) {
    const QRgb* s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    QRgb* d = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < src.width(); ++x) {
      const bool opaque = qAlpha(s[x]) >= 128;
      const bool white = (s[x] & 0xFFFFFFu) == 0xFFFFFFu;
      d[x] = (opaque && !white) ? ink : 0u;
    }
  }
  return out;
}

}  // namespace

void DrawEmbossedImage(QPainter& p, const QWidget* w, const QPoint& at, const QImage& img) {
  if (img.isNull()) return;
  const QImage hi = InkShape(img, SysColor(w, SysColour::BtnHilight));
  const QImage sh = InkShape(img, SysColor(w, SysColour::BtnShadow));
  p.drawImage(at + QPoint(1, 1), hi);
  p.drawImage(at, sh);
}
