#pragma once
// The outline sheet as a display list: what to paint, in paint order, with
// no drawing library behind it. CChromelaDoc::DrawSheet fills one; a
// SheetRasteriser (the Qt one in chromela/ui) paints it.
//
// Two coordinate systems: the ground is in device units; every item is in
// sheet units (source-picture pixels with the y axis flipped, y' = h - y),
// which the painter maps to device units by the scale (scaleX, scaleY).

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "platform/pxtypes.h"

class PxImage;

// One outline segment: a cardinal spline of tension 0.5 through the points.
struct SheetCurve {
  std::vector<POINT> points;  // sheet units, at least two
  COLORREF colour;
  float penWidth;             // sheet units
};

// A number: text whose top-left corner is at (x, y).
struct SheetText {
  std::string text;
  float x;                    // sheet units
  float y;
  int emSize;                 // em size in sheet units, of the number font
  COLORREF colour;
};

using SheetItem = std::variant<SheetCurve, SheetText>;

struct SheetDisplayList {
  // White rectangle with a one-pixel black frame over (0, 0) to
  // (groundWidth, groundHeight), right and bottom edges excluded; device units.
  int groundWidth = 0;
  int groundHeight = 0;
  float scaleX = 1.0f;        // device units per sheet unit
  float scaleY = 1.0f;
  std::vector<SheetItem> items;
  // Asked between items while painting; true stops the painting there.
  std::function<bool()> cancelled;
};

// The family every number is set in.
inline constexpr const char* kSheetFontFamily = "Times New Roman";

// Line height of the number font.
class SheetFontMetrics {
 public:
  virtual ~SheetFontMetrics() = default;
  // Line height, in the same units, of kSheetFontFamily at this em size.
  virtual float FontHeight(int emSize) const = 0;
};

// Paints display lists into pictures. The document reaches the drawing
// library only through this; the program registers one at start-up. Both
// calls may come from the worker thread.
class SheetRasteriser : public SheetFontMetrics {
 public:
  // Paints the list onto a width x height surface whose bytes start at 0 and
  // replaces target by a 24-bit copy of it. False, with a text in target,
  // when the surface cannot be made.
  virtual bool Rasterise(const SheetDisplayList& list, int width, int height,
                         PxImage& target) const = 0;
};

// The registered rasteriser, null when none is. Registering returns the
// previous one; the caller keeps ownership and keeps it alive while
// registered.
SheetRasteriser* GetSheetRasteriser();
SheetRasteriser* SetSheetRasteriser(SheetRasteriser* rasteriser);
