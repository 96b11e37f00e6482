#pragma once
// Helpers shared by the filters that visit the pixels of a picture and read
// windows of neighbours: the region of work with its progress and escape
// rules, window clipping and a fast colour reader.

#include <algorithm>
#include <cstdint>

#include "imagelib/core/pximage.h"
#include "imagelib/core/pximage_handover.h"

namespace pxfilter {

// Inclusive bounds of a window clipped to the picture.
struct Window {
  LONG x0, x1, y0, y1;
};

// A window of size k covers the offsets -(k/2) .. k - k/2 - 1 around (x, y).
inline Window ClipWindow(LONG x, LONG y, LONG k, LONG width, LONG height) {
  const int64_t lo = -(int64_t{k} / 2), hi = int64_t{k} - int64_t{k} / 2 - 1;
  return Window{LONG(std::max<int64_t>(0, x + lo)), LONG(std::min<int64_t>(width - 1, x + hi)),
                LONG(std::max<int64_t>(0, y + lo)), LONG(std::min<int64_t>(height - 1, y + hi))};
}

// The filter's working copy must have pixels of its own; otherwise its
// reason becomes the picture's. A picture that borrows its buffers gets a
// copy that borrows them too, and cannot take a result.
inline bool CopyMade(PxImage& img, const PxImage& copy, const char* who) {
  if (!copy.GetBits(0)) {
    img.SetLastError(copy.GetLastError());
    return false;
  }
  if (copy.GetBits(0) == img.GetBits(0)) return RefuseSharedPicture(img, who);
  return true;
}

// Calls f(x, y) for every pixel a filter processes: the selection box (or the
// whole picture), rows in storage order, pixels whose selection byte is set.
// Each row starts with the progress and, when asked, the escape test.
template <class F>
void ForEachProcessed(PxImage& img, bool testEscape, F&& f) {
  const LONG width = LONG(img.GetWidth()), height = LONG(img.GetHeight());
  LONG left = 0, bottom = 0, right = width, top = height;
  const bool selection = img.SelectionIsValid();
  if (selection) {
    RECT box;
    img.SelectionGetBox(box);
    left = std::max<LONG>(box.left, 0);
    bottom = std::max<LONG>(box.bottom, 0);
    right = std::min<LONG>(box.right, width);
    top = std::min<LONG>(box.top, height);
  }
  const int64_t rows = int64_t{top} - bottom;
  for (LONG y = bottom; y < top; ++y) {
    img.SetProgress(LONG((int64_t{y} - bottom) * 100 / rows));
    if (testEscape && img.GetEscape()) break;
    for (LONG x = left; x < right; ++x) {
      if (selection && !img.SelectionIsInsideStrict(x, y)) continue;
      f(x, y);
    }
  }
}

// Colours of a picture that does not change while it is read (alpha byte 0).
class PixelReader {
 public:
  explicit PixelReader(const PxImage& img)
      : img_(img),
        bits_(img.GetBpp() == 24 ? img.GetBits(0) : nullptr),
        stride_(img.GetRowBytes()) {}
  RGBQUAD operator()(LONG x, LONG y) const {
    if (bits_) {
      const BYTE* p = bits_ + size_t(y) * stride_ + 3 * size_t(x);
      return RGBQUAD{p[0], p[1], p[2], 0};
    }
    return img_.GetPixelColorStrict(x, y, false);
  }

 private:
  const PxImage& img_;
  const BYTE* bits_;
  size_t stride_;
};

}  // namespace pxfilter
