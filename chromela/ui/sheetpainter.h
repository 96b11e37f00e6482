#pragma once
// The outline sheet painted with QPainter: the display list the document
// builds, drawn onto any painter (the view's, a printer's) or rasterised
// into a picture. Outlines are cardinal splines of tension 0.5 made of cubic
// Bezier pieces; numbers are set in "Times New Roman", which fontconfig
// resolves to the metric-compatible Liberation Serif.

#include <QFont>

#include "chromela/doc/sheetdisplaylist.h"

class CChromelaDoc;
class QImage;
class QPainter;
class QPainterPath;

// The number font at an em size in pixels.
QFont SheetNumberFont(int emSize);

// The cardinal spline of tension 0.5 through the points: between P(i) and
// P(i+1) a cubic with control points P(i) + (P(i+1) - P(i-1)) / 6 and
// P(i+1) - (P(i+2) - P(i)) / 6, the end points standing in for their
// missing neighbours.
QPainterPath SheetCurvePath(const std::vector<POINT>& points);

// Paints the list from the painter's current transform: the ground in
// device units, then every item scaled by the list's scale.
void PaintSheet(QPainter& painter, const SheetDisplayList& list);
// The same for a painter clipped to device rows top..bottom - 1 (and an
// identity transform): items that cannot reach those rows are passed over.
void PaintSheetRows(QPainter& painter, const SheetDisplayList& list, int top, int bottom);

// Paints the list onto the surface (32-bit) in up to `bands` bands of rows
// (16 rows at least), each on a thread of its own, clipped to its rows; the
// pixels do not depend on how many bands there are or where they lie. A clip
// changes some antialiased pixels by a level, so they may differ from those
// of PaintSheet over the whole.
void RasteriseSheetInBands(QImage& surface, const SheetDisplayList& list, unsigned bands);

// The document's live sheet at sx x sy device units per source pixel.
void DrawSheet(QPainter& painter, CChromelaDoc& document, bool omitNumbers, float scaleX,
               float scaleY);

// The rasteriser the program registers with the document. Stateless, so
// the worker thread may use it at any time.
class QtSheetRasteriser : public SheetRasteriser {
 public:
  static QtSheetRasteriser& Instance();

  float FontHeight(int emSize) const override;
  bool Rasterise(const SheetDisplayList& list, int width, int height,
                 PxImage& target) const override;
};
