#pragma once
// Drawing helpers shared by the controls: the classic system colours taken
// from a widget's palette, COLORREF conversions, and pixel-exact edges,
// lines and focus rectangles in the manner of the classic button look.

#include <QColor>
#include <QRect>

#include "platform/pxtypes.h"

class QImage;
class QPainter;
class QPoint;
class QString;
class QWidget;

enum class SysColour {
  BtnFace,     // face of buttons and 3-D objects
  BtnText,     // caption of buttons
  BtnShadow,   // shadow edge (also the 3-D shadow)
  BtnHilight,  // highlight edge (also the 3-D highlight)
  Light3D,     // inner light edge
  DkShadow3D,  // outer dark shadow edge
};

QColor SysColor(const QWidget* w, SysColour c);

// The low 24 bits only: CLR_DEFAULT comes out black.
QColor ToQColor(COLORREF c);
COLORREF ToColorref(const QColor& c);

// Edge kinds; an outer and an inner part may be combined.
enum EdgeKind : int {
  EdgeRaisedOuter = 0x1,
  EdgeSunkenOuter = 0x2,
  EdgeRaisedInner = 0x4,
  EdgeSunkenInner = 0x8,
  EdgeRaised = EdgeRaisedOuter | EdgeRaisedInner,
  EdgeSunken = EdgeSunkenOuter | EdgeSunkenInner,
};

// One-pixel frame: top and left in topLeft (without the last pixel), right
// and bottom in bottomRight.
void Draw3dRect(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight);

// A one- or two-pixel 3-D edge round r.
void DrawEdge(QPainter& p, const QWidget* w, const QRect& r, int kind);

// Axis-parallel line from a to b, b itself left out.
void DrawLineTo(QPainter& p, const QPoint& a, const QPoint& b, const QColor& c);

// Dotted frame that inverts every other pixel.
void DrawFocusRect(QPainter& p, const QRect& r);

// Disabled caption: once offset by (1, 1) in the highlight, once in place in the shadow.
void DrawEmbossedText(QPainter& p, const QWidget* w, const QRect& r, int flags, const QString& text);

// Disabled picture: its non-white opaque pixels as a shape, once offset by
// (1, 1) in the highlight, once in place in the shadow.
void DrawEmbossedImage(QPainter& p, const QWidget* w, const QPoint& at, const QImage& img);
