#pragma once
// Handing a rebuilt picture back to its owner. Members that build their result
// beside the picture end with this; a picture that only borrows its buffers
// (an alias) cannot take a result, and says so instead of failing silently.

#include <cstdio>

#include "imagelib/core/pximage.h"

// Sets "<who>: the picture shares the buffers of another picture" and returns false.
inline bool RefuseSharedPicture(PxImage& picture, const char* who) {
  char text[256];
  std::snprintf(text, sizeof text, "%s: the picture shares the buffers of another picture", who);
  picture.SetLastError(text);
  return false;
}

// Moves `result` (with its frames) into `to`; false with a text when `to` is an alias.
inline bool HandOver(PxImage& to, PxImage& result, const char* who) {
  if (to.Transfer(result, true)) return true;
  return RefuseSharedPicture(to, who);
}
