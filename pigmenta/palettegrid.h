#pragma once
// Layout of the palette grid: cells of a fixed size, filled row by row from
// the top left, as many columns as fit the width. Pure arithmetic shared by
// drawing, scrolling and hit testing; sizes run in 64 bits so that no
// palette size can overflow them.

#include <algorithm>
#include <cstdint>
#include <limits>

struct PaletteGrid {
  int cellWidth = 20;
  int cellHeight = 20;
  int width = 0;   // visible area
  int height = 0;
  int count = 0;   // palette entries

  // 0 when the area is narrower than one cell.
  constexpr int Columns() const {
    return (cellWidth > 0 && width > 0) ? width / cellWidth : 0;
  }

  constexpr int64_t Rows() const {
    const int c = Columns();
    if (c == 0 || count <= 0) return 0;
    return (static_cast<int64_t>(count) + c - 1) / c;
  }

  constexpr int64_t GridHeight() const { return Rows() * std::max(cellHeight, 0); }

  // Largest scroll position: the grid scrolls until its last row is in view.
  constexpr int ScrollMaximum() const {
    const int64_t extra = GridHeight() - std::max(height, 0);
    return static_cast<int>(std::clamp<int64_t>(extra, 0, std::numeric_limits<int>::max()));
  }

  // Index of the entry under the visible point (x, y) with the grid
  // scrolled by `scroll` pixels; -1 for no entry.
  constexpr int HitTest(int x, int y, int scroll) const {
    const int c = Columns();
    if (c == 0 || cellHeight <= 0 || x < 0) return -1;
    const int64_t gy = static_cast<int64_t>(y) + scroll;
    if (gy < 0) return -1;
    const int64_t column = x / cellWidth;
    if (column >= c) return -1;
    const int64_t index = (gy / cellHeight) * c + column;
    return index < count ? static_cast<int>(index) : -1;
  }
};
