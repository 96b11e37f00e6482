#include "imagelib/core/pxcanvas.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

bool IsColour(RGBQUAD p, BYTE r, BYTE g, BYTE b) {
  return p.rgbRed == r && p.rgbGreen == g && p.rgbBlue == b;
}

}  // namespace

TEST(PxCanvas, OwnedAndWrappedBuffers) {
  PxCanvas owned(3, 2);
  ASSERT_TRUE(owned.IsValid());
  EXPECT_EQ(owned.GetStride(), 12);
  EXPECT_TRUE(IsColour(owned.GetPixel(2, 1), 0, 0, 0));

  // A wrapped buffer with padding: rows are `stride` bytes apart, top first.
  std::vector<BYTE> bits(2 * 16, 0);
  PxCanvas wrapped(bits.data(), 3, 2, 16);
  ASSERT_TRUE(wrapped.IsValid());
  wrapped.Fill(RGBQUAD{1, 2, 3, 0});
  EXPECT_EQ(bits[16 + 8], 1);   // blue of (2, 1)
  EXPECT_EQ(bits[16 + 10], 3);  // red
  EXPECT_EQ(bits[16 + 11], 255);
  EXPECT_EQ(bits[12], 0);  // padding untouched
  EXPECT_EQ(wrapped.GetRow(1), bits.data() + 16);
  EXPECT_EQ(wrapped.GetRow(2), nullptr);
}

TEST(PxCanvas, RefusesBadBuffers) {
  std::vector<BYTE> bits(64);
  EXPECT_FALSE(PxCanvas(0, 5).IsValid());
  EXPECT_FALSE(PxCanvas(5, -1).IsValid());
  EXPECT_FALSE(PxCanvas(100000, 100000).IsValid());  // past the memory limit
  EXPECT_FALSE(PxCanvas(nullptr, 2, 2, 8).IsValid());
  EXPECT_FALSE(PxCanvas(bits.data(), 4, 2, 15).IsValid());  // stride below a row
  EXPECT_FALSE(PxCanvas().IsValid());
}

TEST(PxCanvas, ClipBoxFollowsTheOriginAndStaysInside) {
  PxCanvas canvas(10, 8);
  canvas.SetOrigin(100, 50);
  RECT box = canvas.GetClipBox();
  EXPECT_EQ(box.left, 100);
  EXPECT_EQ(box.top, 50);
  EXPECT_EQ(box.right, 110);
  EXPECT_EQ(box.bottom, 58);

  canvas.SetClipRect(RECT{90, 52, 104, 70});
  box = canvas.GetClipBox();
  EXPECT_EQ(box.left, 100);  // limited to the canvas
  EXPECT_EQ(box.top, 52);
  EXPECT_EQ(box.right, 104);
  EXPECT_EQ(box.bottom, 58);

  canvas.IntersectClipRect(RECT{102, 0, 200, 55});
  box = canvas.GetClipBox();
  EXPECT_EQ(box.left, 102);
  EXPECT_EQ(box.right, 104);
  EXPECT_EQ(box.bottom, 55);

  // Fill paints the clip box only.
  canvas.Fill(RGBQUAD{0, 0, 255, 0});
  EXPECT_TRUE(IsColour(canvas.GetPixel(102, 52), 255, 0, 0));
  EXPECT_TRUE(IsColour(canvas.GetPixel(103, 54), 255, 0, 0));
  EXPECT_TRUE(IsColour(canvas.GetPixel(101, 52), 0, 0, 0));
  EXPECT_TRUE(IsColour(canvas.GetPixel(102, 55), 0, 0, 0));

  // Disjoint rectangles leave an empty box; reset gives the whole canvas.
  canvas.IntersectClipRect(RECT{0, 0, 5, 5});
  box = canvas.GetClipBox();
  EXPECT_EQ(box.right - box.left, 0);
  canvas.ResetClip();
  box = canvas.GetClipBox();
  EXPECT_EQ(box.left, 100);
  EXPECT_EQ(box.bottom, 58);

  // Outside the canvas a read answers zero.
  EXPECT_EQ(canvas.GetPixel(99, 50).rgbReserved, 0);
  EXPECT_EQ(canvas.GetPixel(110, 50).rgbRed, 0);
}
