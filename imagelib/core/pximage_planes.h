#pragma once
// Whole-plane work shared by the alpha and selection planes: each is
// width x height bytes on the C heap, rows back to back, row 0 first.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "imagelib/core/pximage.h"
#include "imagelib/core/pximage_handover.h"

inline size_t PlaneBytes(const PxImage& p) { return size_t(p.GetWidth()) * p.GetHeight(); }

inline bool SameSize(const PxImage& a, const PxImage& b) {
  return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight();
}

// Allocates a missing plane (not initialised) when allowed; true when there is one.
inline bool EnsurePlane(BYTE*& plane, size_t n, bool mayAllocate) {
  if (!plane && mayAllocate && n) plane = static_cast<BYTE*>(std::malloc(n));
  return plane != nullptr;
}

// Only an 8-bit grey picture holds one level per byte, so its rows can be
// copied into a plane as they are.
inline bool IsOneByteGrey(const PxImage& p) { return p.GetBpp() == 8 && p.IsGrayScale(); }

inline void CopyRowsIntoPlane(BYTE* plane, const PxImage& grey) {
  const DWORD w = grey.GetWidth();
  for (DWORD y = 0; y < grey.GetHeight(); ++y)
    std::memmove(plane + size_t(y) * w, grey.GetBits(y), w);
}

inline void FlipPlane(BYTE* plane, size_t w, size_t h) {
  for (size_t y = 0; y < h / 2; ++y)
    std::swap_ranges(plane + y * w, plane + (y + 1) * w, plane + (h - 1 - y) * w);
}

inline void MirrorPlane(BYTE* plane, size_t w, size_t h) {
  for (size_t y = 0; y < h; ++y) std::reverse(plane + y * w, plane + (y + 1) * w);
}

inline void InvertPlane(BYTE* plane, size_t n) {
  for (BYTE* end = plane + n; plane != end; ++plane) *plane = static_cast<BYTE>(255 - *plane);
}

// Hands `dest` an 8-bit grey picture of the plane's levels; a failure leaves
// its text in `self`.
inline bool PlaneToGrey(PxImage& self, const BYTE* plane, PxImage& dest, const char* who) {
  const DWORD w = self.GetWidth(), h = self.GetHeight();
  PxImage grey(w, h, 8, 0);
  if (!grey.IsValid()) {
    self.SetLastError(grey.GetLastError());
    return false;
  }
  for (DWORD y = 0; y < h; ++y) std::memcpy(grey.GetBits(y), plane + size_t(y) * w, w);
  grey.SetGrayPalette();
  return HandOver(dest, grey, who);
}
