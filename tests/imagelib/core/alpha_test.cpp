#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "imagelib/core/pximage.h"
#include "pximage_probe.h"

namespace {

// An 8-bit picture whose palette is the identity grey ramp.
PxImage GreyPicture(DWORD w, DWORD h) {
  PxImage p(w, h, 8, 0);
  p.SetGrayPalette();
  return p;
}

void FillPlane(PxImage& p, BYTE (*value)(LONG x, LONG y)) {
  for (LONG y = 0; y < LONG(p.GetHeight()); ++y)
    for (LONG x = 0; x < LONG(p.GetWidth()); ++x) p.AlphaSetPixel(x, y, value(x, y));
}

}  // namespace

TEST(AlphaPlane, CreateFillsOpaqueAndKeepsAnExistingPlane) {
  PxImage p(3, 2, 24, 0);
  EXPECT_FALSE(p.AlphaIsValid());
  ASSERT_TRUE(p.AlphaCreate());
  EXPECT_EQ(p.AlphaGetPixel(2, 1), 255);
  p.AlphaSetPixel(1, 1, 7);
  EXPECT_TRUE(p.AlphaCreate());
  EXPECT_EQ(p.AlphaGetPixel(1, 1), 7);
  EXPECT_EQ(p.GetColorType(), 4);
  p.AlphaDelete();
  EXPECT_FALSE(p.AlphaIsValid());
}

TEST(AlphaPlane, WholePlaneOperations) {
  PxImage p(3, 2, 24, 0);
  p.AlphaFill(9);  // nothing without a plane
  p.AlphaInvert();
  ASSERT_TRUE(p.AlphaCreate());
  p.AlphaFill(40);
  EXPECT_EQ(p.AlphaGetPixel(0, 0), 40);
  p.AlphaInvert();
  EXPECT_EQ(p.AlphaGetPixel(2, 1), 215);
  p.AlphaClear();
  EXPECT_EQ(p.AlphaGetPixel(1, 0), 0);
  p.AlphaSetMax(128);
  EXPECT_EQ(p.AlphaGetMax(), 128);
  p.AlphaPaletteEnable(true);
  EXPECT_TRUE(p.AlphaPaletteIsEnabled());
}

TEST(AlphaPlane, AccessorsOutsideThePictureOrWithoutAPlane) {
  PxImage p(2, 2, 24, 0);
  EXPECT_EQ(p.AlphaGetPixel(0, 0), 0);
  EXPECT_EQ(p.AlphaGetPointer(0, 0), nullptr);
  EXPECT_THROW(p.AlphaGetStrict(0, 0), int);
  ASSERT_TRUE(p.AlphaCreate());
  EXPECT_EQ(p.AlphaGetPixel(-1, 0), 0);
  EXPECT_EQ(p.AlphaGetPointer(2, 0), nullptr);
  try {
    p.AlphaGetStrict(-1, 0);
    FAIL() << "no exception";
  } catch (int e) {
    EXPECT_EQ(e, 0);
  }
  p.AlphaSetPixel(5, 5, 1);  // ignored
  p.AlphaSetPixel(1, 1, 3);
  EXPECT_EQ(p.AlphaGetStrict(1, 1), 3);
  EXPECT_EQ(*p.AlphaGetPointer(1, 1), 3);
  EXPECT_EQ(p.AlphaGetPointer(0, 1) + 1, p.AlphaGetPointer(1, 1));  // rows are not padded
}

TEST(AlphaPlane, FlipAndMirrorKeepTheMiddle) {
  PxImage p(3, 3, 24, 0);
  EXPECT_FALSE(p.AlphaFlip());
  EXPECT_FALSE(p.AlphaMirror());
  ASSERT_TRUE(p.AlphaCreate());
  FillPlane(p, [](LONG x, LONG y) { return BYTE(10 * y + x); });
  ASSERT_TRUE(p.AlphaFlip());
  for (LONG y = 0; y < 3; ++y)
    for (LONG x = 0; x < 3; ++x) EXPECT_EQ(p.AlphaGetPixel(x, y), 10 * (2 - y) + x);
  ASSERT_TRUE(p.AlphaMirror());
  for (LONG y = 0; y < 3; ++y)
    for (LONG x = 0; x < 3; ++x) EXPECT_EQ(p.AlphaGetPixel(x, y), 10 * (2 - y) + (2 - x));
}

TEST(AlphaPlane, CopyTakesThePlaneAndTheMaximum) {
  PxImage src(3, 2, 24, 0), dst(3, 2, 8, 0), other(2, 2, 24, 0);
  EXPECT_FALSE(dst.AlphaCopy(src));  // no plane to copy
  ASSERT_TRUE(src.AlphaCreate());
  FillPlane(src, [](LONG x, LONG y) { return BYTE(x + 3 * y); });
  src.AlphaSetMax(77);
  ASSERT_TRUE(dst.AlphaCopy(src));
  EXPECT_EQ(dst.AlphaGetPixel(2, 1), 5);
  EXPECT_EQ(dst.AlphaGetMax(), 77);
  EXPECT_FALSE(other.AlphaCopy(src));
  EXPECT_FALSE(other.AlphaIsValid());
}

TEST(AlphaPlane, SetFromGrayCopiesIndicesRowByRow) {
  // Width 3: the grey rows are padded to 4 bytes, the plane rows are not.
  PxImage grey = GreyPicture(3, 2);
  for (LONG y = 0; y < 2; ++y)
    for (LONG x = 0; x < 3; ++x) grey.SetPixelIndex(x, y, BYTE(50 * y + x));
  PxImage p(3, 2, 24, 0);
  p.AlphaSetMax(99);
  ASSERT_TRUE(p.AlphaSetFromGray(grey));
  for (LONG y = 0; y < 2; ++y)
    for (LONG x = 0; x < 3; ++x) EXPECT_EQ(p.AlphaGetPixel(x, y), 50 * y + x);
  EXPECT_EQ(p.AlphaGetMax(), 99);

  // Another height: refused, the plane stays.
  PxImage tall = GreyPicture(3, 3);
  EXPECT_FALSE(p.AlphaSetFromGray(tall));
  EXPECT_EQ(p.AlphaGetPixel(1, 1), 51);

  // A colour palette or a short identity ramp (4 bits) is not a one-byte grey source.
  PxImage colour(3, 2, 8, 0);
  colour.SetStandardPalette();
  EXPECT_FALSE(p.AlphaSetFromGray(colour));
  PxImage ramp4(3, 2, 4, 0);
  for (BYTE i = 0; i < 16; ++i) ramp4.SetPaletteColor(i, i, i, i);
  ASSERT_TRUE(ramp4.IsGrayScale());
  EXPECT_FALSE(p.AlphaSetFromGray(ramp4));
}

TEST(AlphaPlane, SplitAndPaletteAlphaGiveGreyPictures) {
  PxImage p(3, 2, 8, 0);
  PxImage out;
  EXPECT_FALSE(p.AlphaSplit(&out));
  ASSERT_TRUE(p.AlphaCreate());
  FillPlane(p, [](LONG x, LONG y) { return BYTE(100 + 10 * y + x); });
  EXPECT_FALSE(p.AlphaSplit(nullptr));
  ASSERT_TRUE(p.AlphaSplit(&out));
  ASSERT_TRUE(out.IsValid());
  EXPECT_EQ(out.GetBpp(), 8u);
  EXPECT_TRUE(out.IsGrayScale());
  EXPECT_EQ(out.GetPixelIndex(2, 1), 112);
  EXPECT_TRUE(p.AlphaIsValid());  // the picture keeps its plane

  // Palette alpha: the entry's reserved byte without a plane, the plane's byte with one.
  PxImage pal(2, 1, 8, 0);
  EXPECT_FALSE(pal.PaletteAlphaToGray(&out));
  pal.SetPaletteColor(1, 10, 20, 30, 66);
  pal.SetPixelIndex(0, 0, 1);
  ASSERT_TRUE(pal.PaletteAlphaToGray(&out));
  EXPECT_EQ(out.GetPixelIndex(0, 0), 66);
  EXPECT_EQ(out.GetPixelIndex(1, 0), 0);
  ASSERT_TRUE(pal.AlphaCreate());
  pal.AlphaSetPixel(0, 0, 5);
  ASSERT_TRUE(pal.PaletteAlphaToGray(&out));
  EXPECT_EQ(out.GetPixelIndex(0, 0), 5);
}

TEST(AlphaPlane, CutTransparentClearsTransparentPixels) {
  PxImage p(3, 1, 8, 0);
  EXPECT_FALSE(p.AlphaCutTransparent());  // no transparent index
  p.SetTransparentIndex(2);
  p.SetPixelIndex(1, 0, 2);
  ASSERT_TRUE(p.AlphaCutTransparent());
  EXPECT_EQ(p.AlphaGetPixel(0, 0), 255);
  EXPECT_EQ(p.AlphaGetPixel(1, 0), 0);
  EXPECT_EQ(p.AlphaGetPixel(2, 0), 255);
}

TEST(AlphaPlane, PaletteAlphaValidityAndClear) {
  PxImage rgb(2, 2, 24, 0);
  EXPECT_FALSE(rgb.AlphaPaletteIsValid());
  PxImage p(2, 2, 8, 0);
  EXPECT_FALSE(p.AlphaPaletteIsValid());
  p.SetPaletteColor(255, 1, 2, 3, 9);
  EXPECT_TRUE(p.AlphaPaletteIsValid());
  p.AlphaPaletteClear();
  EXPECT_FALSE(p.AlphaPaletteIsValid());
  EXPECT_TRUE(SameQuad(p.GetPaletteColor(255), Quad(1, 2, 3, 0)));
}

TEST(AlphaFlatten, TrueColourBlendsAgainstTheTransparentColour) {
  struct Case {
    BYTE alpha, alphaMax, pixel, bg, expected;
  };
  // (c * a + bg * (256 - a)) >> 8 with a = alpha * max / 255.
  const Case cases[] = {
      {0, 255, 10, 255, 255},     // transparent: the background
      {255, 255, 200, 0, 199},    // opaque is not exact: (255 * 200) >> 8
      {255, 255, 200, 100, 199},  // (51000 + 100) >> 8
      {128, 255, 0, 255, 127},    // (255 * 128) >> 8
      {255, 128, 0, 255, 127},    // the maximum scales the plane
      {200, 0, 50, 30, 30},       // maximum 0: all background
  };
  for (const Case& c : cases) {
    PxImage p(1, 1, 24, 0);
    p.SetPixelColor(0, 0, Quad(c.pixel, c.pixel, c.pixel));
    ASSERT_TRUE(p.AlphaCreate());
    p.AlphaSetPixel(0, 0, c.alpha);
    p.AlphaSetMax(c.alphaMax);
    p.SetTransparentColor(Quad(c.bg, c.bg, c.bg));
    p.AlphaFlatten();
    EXPECT_FALSE(p.AlphaIsValid());
    EXPECT_EQ(p.GetBpp(), 24u);
    EXPECT_EQ(p.GetPixelColor(0, 0).rgbGreen, c.expected)
        << int(c.alpha) << " " << int(c.alphaMax) << " " << int(c.pixel) << " " << int(c.bg);
  }
}

TEST(AlphaFlatten, TransparentEverywhereGivesWhite) {
  PxImage p(4, 3, 24, 0);
  p.Clear(40);
  ASSERT_TRUE(p.AlphaCreate());
  p.AlphaClear();
  p.SetTransparentColor(Quad(255, 255, 255));
  p.AlphaFlatten();
  for (LONG y = 0; y < 3; ++y)
    for (LONG x = 0; x < 4; ++x) EXPECT_TRUE(SameQuad(p.GetPixelColor(x, y, false), Quad(255, 255, 255)));
}

TEST(AlphaFlatten, NothingToFlattenChangesNothing) {
  PxImage p(2, 2, 24, 0);
  p.Clear(33);
  p.SetTransparentColor(Quad(255, 0, 0));
  p.AlphaFlatten();
  EXPECT_EQ(p.GetPixelColor(1, 1).rgbRed, 33);
  PxImage pal(2, 2, 8, 0);
  pal.AlphaFlatten();
  EXPECT_EQ(pal.GetBpp(), 8u);
}

TEST(AlphaFlatten, PaletteAlphaWithoutPlaneUsesTheMaximum) {
  PxImage p(2, 1, 8, 0);
  p.SetPaletteColor(0, 10, 20, 30, 255);
  p.SetPaletteColor(1, 200, 200, 200, 0);
  p.SetPixelIndex(1, 0, 1);
  p.SetTransparentColor(Quad(7, 8, 9));
  p.AlphaSetMax(0);
  p.AlphaFlatten();
  ASSERT_EQ(p.GetBpp(), 24u);
  EXPECT_TRUE(SameQuad(p.GetPixelColor(0, 0, false), Quad(7, 8, 9)));
  EXPECT_TRUE(SameQuad(p.GetPixelColor(1, 0, false), Quad(7, 8, 9)));
}

TEST(AlphaFlatten, PalettePictureBecomesTrueColourWithFreshInfo) {
  PxImage p(2, 1, 8, 0);
  p.SetPaletteColor(0, 100, 100, 100, 128);  // palette alpha, weighed in as the entry's byte
  p.SetPaletteColor(1, 40, 40, 40, 0);
  p.SetPixelIndex(1, 0, 1);
  p.SetTransparentIndex(1);
  p.SetTransparentColor(Quad(0, 0, 0));
  ASSERT_TRUE(p.AlphaCreate());  // plane 255: a = entry byte * 255 / 255
  p.AlphaFlatten();
  ASSERT_EQ(p.GetBpp(), 24u);
  EXPECT_FALSE(p.AlphaIsValid());
  EXPECT_EQ(p.GetTransparentIndex(), -1);
  EXPECT_EQ(p.GetPixelColor(0, 0, false).rgbRed, (100 * 128) >> 8);
  EXPECT_EQ(p.GetPixelColor(1, 0, false).rgbRed, 0);

  // A plane without palette alpha: the plane alone.
  PxImage q(1, 1, 8, 0);
  q.SetPaletteColor(0, 100, 100, 100, 0);
  ASSERT_TRUE(q.AlphaCreate());
  q.AlphaSetPixel(0, 0, 128);
  q.SetTransparentColor(Quad(0, 0, 0));
  q.AlphaFlatten();
  ASSERT_EQ(q.GetBpp(), 24u);
  EXPECT_EQ(q.GetPixelColor(0, 0, false).rgbRed, (100 * 128) >> 8);
}

TEST(AlphaPlane, AnAliasNeverFreesTheOwnersPlane) {
  PxImage owner(2, 2, 24, 0);
  ASSERT_TRUE(owner.AlphaCreate());
  owner.AlphaSetPixel(0, 0, 17);
  {
    PxImage alias;
    alias.ShareBuffersOf(&owner);
    EXPECT_EQ(alias.AlphaGetPixel(0, 0), 17);
    alias.AlphaFlatten();  // refused: it would replace borrowed buffers
    EXPECT_NE(std::string(alias.GetLastError()).find("shares the buffers"), std::string::npos);
    alias.AlphaDelete();
    EXPECT_FALSE(alias.AlphaIsValid());
    EXPECT_FALSE(alias.AlphaCreate());
  }
  EXPECT_EQ(owner.AlphaGetPixel(0, 0), 17);
}
