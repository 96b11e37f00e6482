#pragma once
// PxCanvas: the surface pictures are drawn onto (PxImage::Draw, Stretch and
// their relatives). Pixels are 32 bits (blue, green, red, unused), rows from
// the top, `stride` bytes apart. A canvas either owns its pixels or wraps a
// caller's buffer, such as the view's back buffer.
//
// Coordinates passed to the drawing members are logical: the logical point
// (x, y) is the device pixel (x - origin x, y - origin y), so the origin is
// the logical position of the canvas's top-left pixel. The clip box limits
// every paint; it never reaches outside the pixels. Painting writes 255 into
// the unused byte, which keeps a wrapped 0xffRRGGBB image valid.

#include <vector>

#include "platform/pxtypes.h"

// Raster operations of PxImage::Stretch: bits 16 to 23 are the truth table of
// the result over (pattern, source, destination); the canvas's pattern is
// white, as a fresh device context's brush.
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD DSTINVERT = 0x00550009;

class PxCanvas {
 public:
  // No pixels: every drawing member refuses it.
  PxCanvas() = default;
  // Owned pixels, all black. Invalid when a size is not positive or the
  // buffer would exceed the picture memory limit.
  PxCanvas(LONG width, LONG height);
  // Wraps `bits` (not owned; it must outlive the canvas). Invalid when bits
  // is null, a size is not positive or the stride is below 4 x width.
  PxCanvas(BYTE* bits, LONG width, LONG height, LONG stride);

  PxCanvas(const PxCanvas&) = delete;
  PxCanvas& operator=(const PxCanvas&) = delete;

  bool IsValid() const { return m_Bits != nullptr; }
  LONG GetWidth() const { return m_Width; }
  LONG GetHeight() const { return m_Height; }
  LONG GetStride() const { return m_Stride; }
  // Device row y (0 = top), or null outside the canvas.
  BYTE* GetRow(LONG y) const;

  void SetOrigin(LONG x, LONG y);
  POINT GetOrigin() const { return m_Origin; }

  // Clip box in logical coordinates. SetClipRect replaces it and
  // IntersectClipRect narrows it, both limited to the canvas; ResetClip
  // makes it the whole canvas again.
  void SetClipRect(const RECT& r);
  void IntersectClipRect(const RECT& r);
  void ResetClip();
  RECT GetClipBox() const;

  // Paints the clip box in one colour.
  void Fill(RGBQUAD c);
  // The pixel at a logical position as stored (its fourth byte included),
  // all zero outside the canvas.
  RGBQUAD GetPixel(LONG x, LONG y) const;

 private:
  std::vector<BYTE> m_Owned;
  BYTE* m_Bits = nullptr;
  LONG m_Width = 0;
  LONG m_Height = 0;
  LONG m_Stride = 0;
  POINT m_Origin{0, 0};
  RECT m_Clip{0, 0, 0, 0};  // device pixels
};
