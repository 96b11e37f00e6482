#pragma once
// A label placed by hand on the outline sheet.

struct AppendIndex {
  int x;             // column in the sheet picture
  int y;             // row in the sheet picture, 0 = bottom row
  int size;          // font size in pixels as typed; renderers clamp it
  int paletteIndex;  // effect-picture palette index; the label shows it + 1
};
