#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <utility>

#include "imagelib/core/pximage.h"

namespace {

// A picture with a different value in every pixel (as far as the depth
// allows), a non-trivial palette, and optionally alpha and selection planes.
PxImage Pattern(LONG w, LONG h, DWORD bpp, bool planes, unsigned seed = 1) {
  PxImage img(w, h, bpp, 0);
  unsigned s = seed * 2654435761u;
  auto next = [&s]() {
    s = s * 1103515245u + 12345u;
    return s >> 16;
  };
  if (bpp < 24)
    for (DWORD i = 0; i < img.GetNumColors(); ++i)
      img.SetPaletteColor(BYTE(i), BYTE(i * 7), BYTE(255 - i), BYTE(i * 3), 0);
  for (LONG y = 0; y < h; ++y) {
    for (LONG x = 0; x < w; ++x) {
      if (bpp == 24)
        img.SetPixelColor(x, y, RGBQUAD{BYTE(next()), BYTE(next()), BYTE(next()), 0});
      else
        img.SetPixelIndex(x, y, BYTE(next()));
    }
  }
  if (planes) {
    EXPECT_TRUE(img.AlphaCreate());
    EXPECT_TRUE(img.SelectionCreate());
    for (LONG y = 0; y < h; ++y)
      for (LONG x = 0; x < w; ++x) {
        img.AlphaSetPixel(x, y, BYTE(next()));
        if (next() & 1) img.SelectionSetPixel(x, y, BYTE(1 + next() % 255));
      }
    img.SelectionRebuildBox();
  }
  return img;
}

bool SameColour(RGBQUAD a, RGBQUAD b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every pixel of `got` equals `src` at map(x, y), pixels and planes.
::testing::AssertionResult Maps(const PxImage& got, const PxImage& src,
                                const std::function<POINT(LONG, LONG)>& map, bool planes) {
  for (LONG y = 0; y < LONG(got.GetHeight()); ++y) {
    for (LONG x = 0; x < LONG(got.GetWidth()); ++x) {
      const POINT p = map(x, y);
      if (!SameColour(got.GetPixelColor(x, y, false), src.GetPixelColor(p.x, p.y, false)) ||
          (got.IsIndexed() && got.GetPixelIndex(x, y) != src.GetPixelIndex(p.x, p.y)))
        return ::testing::AssertionFailure() << "pixel " << x << "," << y;
      if (planes && got.AlphaGetPixel(x, y) != src.AlphaGetPixel(p.x, p.y))
        return ::testing::AssertionFailure() << "alpha " << x << "," << y;
      if (planes && got.SelectionGetPixel(x, y) != src.SelectionGetPixel(p.x, p.y))
        return ::testing::AssertionFailure() << "selection " << x << "," << y;
    }
  }
  return ::testing::AssertionSuccess();
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The box a selection rebuilt from its plane would have.
RECT RebuiltBox(const PxImage& img) {
  PxImage copy(img);
  copy.SelectionRebuildBox();
  RECT r;
  copy.SelectionGetBox(r);
  return r;
}

void GiveAreaList(PxImage& img) {
  PxArea** list = new PxArea*[2]{nullptr, nullptr};
  img.SetAreaList(list, 2);
}

// Bits past the last pixel of every row of a 1-bit picture are 0.
bool FillBitsClear(const PxImage& img) {
  const LONG w = LONG(img.GetWidth());
  for (LONG y = 0; y < LONG(img.GetHeight()); ++y) {
    const BYTE* row = img.GetBits(y);
    for (LONG bit = w; bit < LONG(8 * img.GetRowBytes()); ++bit)
      if (row[bit / 8] & (0x80 >> (bit % 8))) return false;
  }
  return true;
}

int AreaCount(const PxImage& img) {
  PxArea** list = nullptr;
  return img.GetAreaList(list);
}

}  // namespace

TEST(FlipMirror, FlipTwiceRestoresAndKeepsTheRest) {
  for (DWORD bpp : {1u, 4u, 8u, 24u}) {
    const PxImage orig = Pattern(7, 5, bpp, true);
    PxImage img(orig);
    GiveAreaList(img);
    ASSERT_TRUE(img.Flip(true, true));
    EXPECT_TRUE(Maps(img, orig, [](LONG x, LONG y) { return POINT{x, 4 - y}; }, true)) << bpp;
    EXPECT_EQ(AreaCount(img), 2) << "Flip keeps the area list";
    ASSERT_TRUE(img.Flip(true, true));
    EXPECT_TRUE(Maps(img, orig, [](LONG x, LONG y) { return POINT{x, y}; }, true));
  }
  // Without the flags the planes stay where they were.
  const PxImage orig = Pattern(3, 4, 24, true);
  PxImage img(orig);
  ASSERT_TRUE(img.Flip(false, false));
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 3; ++x) {
      EXPECT_EQ(img.AlphaGetPixel(x, y), orig.AlphaGetPixel(x, y));
      EXPECT_TRUE(SameColour(img.GetPixelColor(x, y, false), orig.GetPixelColor(x, 3 - y, false)));
    }
  PxImage empty;
  EXPECT_FALSE(empty.Flip());
  EXPECT_FALSE(empty.Mirror());
}

TEST(FlipMirror, MirrorReversesEveryPixelAtEveryDepth) {
  for (DWORD bpp : {1u, 4u, 8u, 24u}) {
    for (LONG w : {1, 5, 9, 33}) {
      const PxImage orig = Pattern(w, 3, bpp, true, w);
      PxImage img(orig);
      ASSERT_TRUE(img.Mirror(true, true));
      EXPECT_TRUE(Maps(img, orig, [w](LONG x, LONG y) { return POINT{w - 1 - x, y}; }, true))
          << bpp << " bits, width " << w;
      RECT box;
      img.SelectionGetBox(box);
      EXPECT_TRUE(SameRect(box, RebuiltBox(img)));
    }
  }
}

TEST(Rotations, ThreeByTwoMapping) {
  PxImage img(3, 2, 24, 0);
  for (LONG y = 0; y < 2; ++y)
    for (LONG x = 0; x < 3; ++x) img.SetPixelColor(x, y, RGBQUAD{BYTE(x), BYTE(y), 9, 0});
  PxImage left;
  ASSERT_TRUE(img.RotateLeft(&left));
  ASSERT_EQ(left.GetWidth(), 2u);
  ASSERT_EQ(left.GetHeight(), 3u);
  // Bottom left goes to bottom right, top right to top left.
  EXPECT_TRUE(SameColour(left.GetPixelColor(1, 0), img.GetPixelColor(0, 0)));
  EXPECT_TRUE(SameColour(left.GetPixelColor(0, 2), img.GetPixelColor(2, 1)));
  PxImage right;
  ASSERT_TRUE(img.RotateRight(&right));
  EXPECT_TRUE(SameColour(right.GetPixelColor(0, 2), img.GetPixelColor(0, 0)));
  EXPECT_TRUE(SameColour(right.GetPixelColor(1, 0), img.GetPixelColor(2, 1)));
  // The source stays as it was.
  EXPECT_EQ(img.GetWidth(), 3u);
  EXPECT_TRUE(SameColour(img.GetPixelColor(2, 1), RGBQUAD{2, 1, 9, 0}));
}

TEST(Rotations, OneBitRoundTripsForManySizes) {
  for (LONG w = 1; w <= 40; ++w) {
    for (LONG h = 1; h <= 17; ++h) {
      const PxImage orig = Pattern(w, h, 1, false, unsigned(w * 31 + h));
      // Fill bits set at the end of every row must not reach the result.
      for (LONG y = 0; y < h; ++y) {
        BYTE* row = orig.GetBits(y);
        for (DWORD b = 0; b < orig.GetRowBytes(); ++b)
          for (int bit = 0; bit < 8; ++bit)
            if (LONG(8 * b) + bit >= w) row[b] |= BYTE(0x80 >> bit);
      }
      // New width h, new height w.
      PxImage left;
      ASSERT_TRUE(PxImage(orig).RotateLeft(&left));
      ASSERT_TRUE(Maps(left, orig, [h](LONG x, LONG y) { return POINT{y, h - 1 - x}; }, false))
          << w << "x" << h;
      PxImage right;
      ASSERT_TRUE(PxImage(orig).RotateRight(&right));
      ASSERT_TRUE(Maps(right, orig, [w](LONG x, LONG y) { return POINT{w - 1 - y, x}; }, false))
          << w << "x" << h;
      // The rotated pictures hold exactly the rotated pixels: their own
      // fill bits stay clear.
      ASSERT_TRUE(FillBitsClear(left)) << w << "x" << h;
      ASSERT_TRUE(FillBitsClear(right)) << w << "x" << h;
      ASSERT_TRUE(left.RotateRight());
      ASSERT_TRUE(Maps(left, orig, [](LONG x, LONG y) { return POINT{x, y}; }, false))
          << w << "x" << h;
    }
  }
}

TEST(Rotations, RoundTripsWithPlanesAtEveryDepth) {
  for (DWORD bpp : {1u, 4u, 8u, 24u}) {
    const std::pair<LONG, LONG> sizes[] = {{1, 1}, {3, 2}, {70, 9}, {5, 130}, {65, 66}};
    for (auto [w, h] : sizes) {
      const PxImage orig = Pattern(w, h, bpp, true, unsigned(w + h));
      PxImage img(orig);
      img.SetXDPI(72);
      img.SetYDPI(300);
      GiveAreaList(img);
      ASSERT_TRUE(img.RotateLeft());
      EXPECT_EQ(AreaCount(img), 0) << "a quarter turn empties the area list";
      EXPECT_EQ(img.GetXDPI(), 72);
      EXPECT_EQ(img.GetYDPI(), 300);
      EXPECT_EQ(img.GetBpp(), bpp);
      const LONG nw = LONG(img.GetWidth());
      EXPECT_TRUE(Maps(img, orig, [nw](LONG x, LONG y) { return POINT{y, nw - 1 - x}; }, true))
          << bpp << " " << w << "x" << h;
      RECT box;
      img.SelectionGetBox(box);
      EXPECT_TRUE(SameRect(box, RebuiltBox(img))) << bpp << " " << w << "x" << h;

      ASSERT_TRUE(img.RotateRight());
      EXPECT_TRUE(Maps(img, orig, [](LONG x, LONG y) { return POINT{x, y}; }, true));
      img.SelectionGetBox(box);
      RECT origBox;
      orig.SelectionGetBox(origBox);
      EXPECT_TRUE(SameRect(box, origBox));

      // Four right turns are the identity; two are Rotate180.
      PxImage half(orig);
      ASSERT_TRUE(half.RotateRight());
      ASSERT_TRUE(half.RotateRight());
      PxImage r180;
      ASSERT_TRUE(PxImage(orig).Rotate180(&r180));
      EXPECT_TRUE(Maps(r180, orig, [w = w, h = h](LONG x, LONG y) {
        return POINT{w - 1 - x, h - 1 - y};
      }, false));
      EXPECT_TRUE(Maps(half, r180, [](LONG x, LONG y) { return POINT{x, y}; }, false));
      for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x)
          ASSERT_EQ(r180.AlphaGetPixel(x, y), orig.AlphaGetPixel(w - 1 - x, h - 1 - y));
      EXPECT_FALSE(r180.SelectionIsValid()) << "a half turn carries no selection";
    }
  }
}

TEST(Rotations, DestinationTakesTheResultAndSourceStays) {
  const PxImage orig = Pattern(6, 4, 8, true);
  PxImage img(orig);
  PxImage dst = Pattern(2, 2, 24, false);
  GiveAreaList(dst);
  ASSERT_TRUE(img.RotateRight(&dst));
  EXPECT_EQ(dst.GetWidth(), 4u);
  EXPECT_EQ(dst.GetHeight(), 6u);
  EXPECT_EQ(dst.GetBpp(), 8u);
  EXPECT_EQ(AreaCount(dst), 0);
  EXPECT_TRUE(Maps(img, orig, [](LONG x, LONG y) { return POINT{x, y}; }, true));
  EXPECT_TRUE(img.AlphaIsValid());

  PxImage empty;
  EXPECT_FALSE(empty.RotateLeft());
  EXPECT_FALSE(empty.RotateRight(&dst));
  EXPECT_FALSE(empty.Rotate180());
  EXPECT_EQ(dst.GetWidth(), 4u);
}
