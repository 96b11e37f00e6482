#pragma once
// The SVG outline sheet: CChromelaDoc::WriteSvg and CChromelaDoc::BuildSvgPath
// (svgwriter.cpp) and the placement of its numbers.

#include "chromela/doc/appendindex.h"
#include "platform/pxtypes.h"

// The document the sheet is built in: a declaration and an empty svg element.
inline constexpr const char* kSvgStartText =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><svg xmlns=\"http://www.w3.org/2000/svg\"></svg>";

// Where a text element of the sheet goes: x, y of its baseline start and its
// font size, all in sheet pixels.
struct SvgTextPlace {
  int x;
  int y;
  int size;
};

// A region number on a width x height sheet: half the label radius as the
// size within LabelSizeMin..LabelSizeMax, moved left and down by that half,
// kept inside the sheet.
SvgTextPlace PlaceSvgRegionNumber(POINT centre, DWORD radius, int width, int height);
// A hand label at its own place (rows flipped) with its size within the limits.
SvgTextPlace PlaceSvgHandLabel(const AppendIndex& label, int width, int height);
