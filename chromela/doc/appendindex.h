#pragma once
// A label placed by hand on the outline sheet.
//
// Its place is in the frame of the outlines and region numbers: source-picture
// pixels, y = 0 on the bottom edge. The sheet at any output size, the view,
// the printout and the SVG sheet all map that one frame, so a label stays
// where it was placed whatever size the sheet is drawn at. The place keeps
// its fraction: a sheet larger than the source picture is clicked finer
// than a source pixel.

struct AppendIndex {
  double x;          // column, source-picture pixels
  double y;          // row, source-picture pixels, 0 = bottom edge
  int size;          // font size in source-picture pixels as typed; renderers clamp it
  int paletteIndex;  // effect-picture palette index; the label shows it + 1
};
