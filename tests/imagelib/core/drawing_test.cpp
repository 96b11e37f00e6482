#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "imagelib/core/pxcanvas.h"
#include "imagelib/core/pximage.h"
#include "support/samergb.h"

namespace {

RGBQUAD Rgb(BYTE r, BYTE g, BYTE b) { return RGBQUAD{b, g, r, 0}; }

using testsupport::SameRgb;

std::string Text(RGBQUAD c) {
  return "(r" + std::to_string(c.rgbRed) + " g" + std::to_string(c.rgbGreen) + " b" +
         std::to_string(c.rgbBlue) + ")";
}

::testing::AssertionResult RgbIs(RGBQUAD got, RGBQUAD want) {
  if (SameRgb(got, want)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << Text(got) << ", want " << Text(want);
}

// A picture of random pixels; palette pictures get a random palette.
PxImage RandomPicture(LONG w, LONG h, DWORD bpp, uint32_t seed) {
  std::mt19937 rng(seed);
  PxImage img(DWORD(w), DWORD(h), bpp, 0);
  if (bpp <= 8) {
    const DWORD n = img.GetNumColors();
    for (DWORD i = 0; i < n; ++i)
      img.SetPaletteColor(BYTE(i), BYTE(rng()), BYTE(rng()), BYTE(rng()), 0);
    for (LONG y = 0; y < h; ++y)
      for (LONG x = 0; x < w; ++x) img.SetPixelIndex(x, y, BYTE(rng() % n));
  } else {
    for (LONG y = 0; y < h; ++y)
      for (LONG x = 0; x < w; ++x)
        img.SetPixelColor(x, y, Rgb(BYTE(rng()), BYTE(rng()), BYTE(rng())));
  }
  return img;
}

void AddRandomAlpha(PxImage& img, uint32_t seed) {
  std::mt19937 rng(seed);
  ASSERT_TRUE(img.AlphaCreate());
  const BYTE levels[] = {0, 255, 128, 1, 77, 254};
  for (LONG y = 0; y < LONG(img.GetHeight()); ++y)
    for (LONG x = 0; x < LONG(img.GetWidth()); ++x) img.AlphaSetPixel(x, y, levels[rng() % 6]);
}

// The canvas's pixels, top row first.
std::vector<RGBQUAD> Pixels(const PxCanvas& canvas) {
  const POINT o = canvas.GetOrigin();
  std::vector<RGBQUAD> out;
  for (LONG y = 0; y < canvas.GetHeight(); ++y)
    for (LONG x = 0; x < canvas.GetWidth(); ++x) out.push_back(canvas.GetPixel(o.x + x, o.y + y));
  return out;
}

// The drawing rules written out pixel by pixel with the picture's public
// accessors, for a canvas at origin 0 without clipping: what Draw must leave
// on a canvas that showed `before`.
std::vector<RGBQUAD> ReferenceDraw(const PxImage& img, std::vector<RGBQUAD> canvas, LONG cw,
                                   LONG ch, LONG x, LONG y, LONG cx, LONG cy, bool smooth) {
  const LONG W = LONG(img.GetWidth()), H = LONG(img.GetHeight());
  if (cx < 0) cx = W;
  if (cy < 0) cy = H;
  const LONG top = std::min(ch, std::max(0, y)), left = std::min(cw, std::max(0, x));
  const LONG right = std::max(0, std::min(cw, x + cx)), bottom = std::max(0, std::min(ch, y + cy));
  const float fx = float(double(W) / cx), fy = float(double(H) / cy);
  const bool natural = cx == W && cy == H;
  const bool transparent = img.GetTransparentIndex() >= 0;
  const bool alpha = img.AlphaIsValid();
  const bool blending = transparent || alpha || img.AlphaPaletteIsEnabled();
  const bool indexed = img.IsIndexed();
  for (LONG r = 0; r < bottom - top; ++r) {
    for (LONG c = 0; c < right - left; ++c) {
      LONG sx, sy;
      float dx = 0, dy = 0;
      if (natural) {
        sx = c + left - x;
        sy = H - bottom + y + r;
      } else {
        dy = float(H - double(bottom - r - y) * fy);
        dx = float(double(c + left - x) * fx);
        sy = std::max(0, LONG(std::floor(dy)));
        sx = std::max(0, LONG(std::floor(dx)));
      }
      RGBQUAD colour;
      if (smooth && !natural) {
        colour = fx > 1 && fy > 1
                     ? img.GetAreaAverageColor(dx - 0.5f, dy - 0.5f, fx, fy,
                                               PxImage::SampleBilinear, PxImage::EdgeRepeat)
                     : img.GetInterpolatedPixelColor(dx - 0.5f, dy - 0.5f, PxImage::SampleBilinear,
                                                     PxImage::EdgeRepeat);
      } else if (indexed) {
        colour = img.GetPaletteColor(img.GetPixelIndex(sx, sy));
      } else {
        colour = img.GetPixelColor(sx, sy, false);
        colour.rgbReserved = 0;
      }
      RGBQUAD& d = canvas[size_t(bottom - 1 - r) * cw + (left + c)];
      if (!blending) {
        d = RGBQUAD{colour.rgbBlue, colour.rgbGreen, colour.rgbRed, 255};
        continue;
      }
      unsigned a = alpha ? img.AlphaGetPixel(sx, sy) : 255;
      a = (a * (img.AlphaGetMax() + 1u)) >> 8;
      if (indexed) {
        const BYTE ci = img.GetPixelIndex(sx, sy);
        if (img.AlphaPaletteIsEnabled()) a = (a * (img.GetPaletteColor(ci).rgbReserved + 1u)) >> 8;
        if (transparent && ci == img.GetTransparentIndex()) continue;
      } else if (transparent) {
        const RGBQUAD ct = img.GetTransparentColor();
        if (std::memcmp(&colour, &ct, 4) == 0) continue;
      }
      if (a == 0) continue;
      if (a == 255) {
        d = RGBQUAD{colour.rgbBlue, colour.rgbGreen, colour.rgbRed, 255};
        continue;
      }
      d.rgbBlue = BYTE((d.rgbBlue * (255 - a) + colour.rgbBlue * a) >> 8);
      d.rgbGreen = BYTE((d.rgbGreen * (255 - a) + colour.rgbGreen * a) >> 8);
      d.rgbRed = BYTE((d.rgbRed * (255 - a) + colour.rgbRed * a) >> 8);
      d.rgbReserved = 255;
    }
  }
  return canvas;
}

// A canvas of a few colours, so that blending shows what lay beneath.
void Stripes(PxCanvas& canvas) {
  for (LONG y = 0; y < canvas.GetHeight(); ++y) {
    BYTE* p = canvas.GetRow(y);
    for (LONG x = 0; x < canvas.GetWidth(); ++x, p += 4) {
      p[0] = BYTE(40 * (x % 5));
      p[1] = BYTE(200 - 30 * (y % 4));
      p[2] = BYTE(17 * ((x + y) % 9));
      p[3] = 255;
    }
  }
}

}  // namespace

TEST(PxImageDraw, NaturalSizeIsAnExactCopy) {
  for (DWORD bpp : {24u, 8u, 4u, 1u}) {
    SCOPED_TRACE(bpp);
    const PxImage img = RandomPicture(5, 4, bpp, 11 + bpp);
    PxCanvas canvas(12, 9);
    canvas.Fill(Rgb(9, 9, 9));
    ASSERT_EQ(img.Draw(&canvas, 3, 2), 1);
    for (LONG Y = 0; Y < 9; ++Y) {
      for (LONG X = 0; X < 12; ++X) {
        const bool inside = X >= 3 && X < 8 && Y >= 2 && Y < 6;
        // Screen rows count from the top, stored rows from the bottom.
        const RGBQUAD want = inside ? img.GetPixelColor(X - 3, 4 - 1 - (Y - 2)) : Rgb(9, 9, 9);
        ASSERT_TRUE(RgbIs(canvas.GetPixel(X, Y), want)) << X << "," << Y;
        EXPECT_EQ(canvas.GetPixel(X, Y).rgbReserved, 255);
      }
    }
  }
}

TEST(PxImageDraw, HalvingPicksTheSpecifiedCells) {
  // Red tells the column, green the stored row.
  PxImage img(100, 100, 24, 0);
  for (LONG y = 0; y < 100; ++y)
    for (LONG x = 0; x < 100; ++x) img.SetPixelColor(x, y, Rgb(BYTE(x), BYTE(y), 0));
  PxCanvas canvas(50, 50);
  ASSERT_EQ(img.Draw(&canvas, 0, 0, 50, 50, nullptr, false), 1);
  for (LONG Y = 0; Y < 50; ++Y) {
    for (LONG X = 0; X < 50; ++X) {
      // Columns 0, 2, 4, ...; screen row Y shows stored row 100 - 2 (Y + 1).
      ASSERT_TRUE(RgbIs(canvas.GetPixel(X, Y), Rgb(BYTE(2 * X), BYTE(98 - 2 * Y), 0)))
          << X << "," << Y;
    }
  }
}

TEST(PxImageDraw, ScaledPathsFollowTheDrawingRules) {
  struct Case {
    const char* name;
    DWORD bpp;
    LONG w, h;
    LONG x, y, cx, cy;
    bool smooth;
    bool alpha;
    LONG transparentIndex;
    bool paletteAlpha;
  };
  const Case cases[] = {
      {"shrunk both ways, area average", 24, 37, 29, 1, 2, 11, 9, true, false, -1, false},
      {"shrunk in y only, bilinear", 24, 20, 20, 0, 0, 20, 10, true, false, -1, false},
      {"enlarged, bilinear", 24, 9, 7, 2, 1, 40, 30, true, false, -1, false},
      {"enlarged off the left and top", 24, 9, 7, -13, -5, 40, 30, true, false, -1, false},
      {"odd factors, nearest", 24, 31, 17, 3, 4, 23, 41, false, false, -1, false},
      {"8-bit shrunk, area average", 8, 41, 33, 0, 0, 13, 10, true, false, -1, false},
      {"4-bit enlarged, bilinear", 4, 6, 5, 0, 0, 25, 19, true, false, -1, false},
      {"1-bit shrunk, nearest", 1, 50, 40, 0, 0, 17, 13, false, false, -1, false},
      {"alpha plane, natural size", 24, 10, 8, 3, 3, -1, -1, true, true, -1, false},
      {"alpha plane, enlarged smooth", 24, 10, 8, 0, 0, 33, 21, true, true, -1, false},
      {"alpha plane, shrunk smooth", 24, 30, 24, 0, 0, 12, 10, true, true, -1, false},
      {"alpha plane on 8 bits, nearest", 8, 12, 9, 1, 1, 30, 20, false, true, -1, false},
      {"transparent index, smooth", 8, 16, 12, 0, 0, 30, 25, true, false, 3, false},
      {"transparent index with alpha", 8, 16, 12, 0, 0, 7, 5, true, true, 5, false},
      {"palette alpha, nearest", 8, 14, 10, 0, 0, 21, 15, false, false, -1, true},
      {"palette alpha, smooth", 8, 14, 10, 0, 0, 21, 15, true, false, -1, true},
      {"shrunk a lot", 24, 200, 150, 5, 5, 3, 2, true, false, -1, false},
      {"barely shrunk", 24, 47, 37, 0, 0, 46, 35, true, false, -1, false},
      {"barely shrunk, 8 bits with alpha", 8, 47, 37, 1, 0, 45, 36, true, true, -1, false},
      {"shrunk in x only, bilinear", 4, 40, 10, 0, 0, 20, 30, true, false, -1, false},
  };
  uint32_t seed = 1;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    PxImage img = RandomPicture(k.w, k.h, k.bpp, ++seed);
    if (k.alpha) AddRandomAlpha(img, ++seed);
    if (k.transparentIndex >= 0) img.SetTransparentIndex(k.transparentIndex);
    if (k.paletteAlpha) {
      for (DWORD i = 0; i < img.GetNumColors(); ++i) {
        RGBQUAD c = img.GetPaletteColor(BYTE(i));
        c.rgbReserved = BYTE(i * 37);
        img.SetPaletteColor(BYTE(i), c);
      }
      img.AlphaPaletteEnable(true);
    }
    PxCanvas canvas(48, 36);
    Stripes(canvas);
    const std::vector<RGBQUAD> want =
        ReferenceDraw(img, Pixels(canvas), 48, 36, k.x, k.y, k.cx, k.cy, k.smooth);
    ASSERT_EQ(img.Draw(&canvas, k.x, k.y, k.cx, k.cy, nullptr, k.smooth), 1);
    const std::vector<RGBQUAD> got = Pixels(canvas);
    for (size_t i = 0; i < got.size(); ++i)
      ASSERT_TRUE(RgbIs(got[i], want[i])) << "pixel " << i % 48 << "," << i / 48;
  }
}

TEST(PxImageDraw, LargeDrawsMatchTheRulesOnEveryRow) {
  // Big enough to be split into row bands; every band must agree.
  struct Case {
    LONG w, h, cx, cy;
  };
  for (const Case k : {Case{90, 60, 610, 410}, Case{1200, 900, 400, 300}}) {
    const PxImage img = RandomPicture(k.w, k.h, 24, 99);
    PxCanvas canvas(k.cx, k.cy);
    const std::vector<RGBQUAD> want =
        ReferenceDraw(img, Pixels(canvas), k.cx, k.cy, 0, 0, k.cx, k.cy, true);
    ASSERT_EQ(img.Draw(&canvas, 0, 0, k.cx, k.cy, nullptr, true), 1);
    const std::vector<RGBQUAD> got = Pixels(canvas);
    for (size_t i = 0; i < got.size(); ++i)
      ASSERT_TRUE(RgbIs(got[i], want[i]))
          << "pixel " << i % size_t(k.cx) << "," << i / size_t(k.cx);
  }
}

TEST(PxImageDraw, TransparencyKeepsTheBackground) {
  // Palette picture: index 3 shows the canvas, every other index is opaque.
  PxImage pal(4, 1, 8, 0);
  for (BYTE i = 0; i < 4; ++i) {
    pal.SetPaletteColor(i, Rgb(BYTE(10 * i + 10), 0, 0));
    pal.SetPixelIndex(i, 0, i);
  }
  pal.SetTransparentIndex(3);
  PxCanvas canvas(4, 1);
  canvas.Fill(Rgb(0, 200, 0));
  ASSERT_EQ(pal.Draw(&canvas, 0, 0), 1);
  EXPECT_TRUE(RgbIs(canvas.GetPixel(0, 0), Rgb(10, 0, 0)));
  EXPECT_TRUE(RgbIs(canvas.GetPixel(2, 0), Rgb(30, 0, 0)));
  EXPECT_TRUE(RgbIs(canvas.GetPixel(3, 0), Rgb(0, 200, 0)));

  // True colour: the transparent colour is keyed once a transparent index is set.
  PxImage rgb(2, 1, 24, 0);
  rgb.SetPixelColor(0, 0, Rgb(1, 2, 3));
  rgb.SetPixelColor(1, 0, Rgb(1, 2, 4));
  rgb.SetTransparentColor(Rgb(1, 2, 3));
  rgb.SetTransparentIndex(0);
  canvas.Fill(Rgb(0, 200, 0));
  ASSERT_EQ(rgb.Draw(&canvas, 0, 0), 1);
  EXPECT_TRUE(RgbIs(canvas.GetPixel(0, 0), Rgb(0, 200, 0)));
  EXPECT_TRUE(RgbIs(canvas.GetPixel(1, 0), Rgb(1, 2, 4)));
}

TEST(PxImageDraw, AlphaBlendsOverTheBackground) {
  PxImage img(3, 1, 24, 0);
  for (LONG x = 0; x < 3; ++x) img.SetPixelColor(x, 0, Rgb(0, 100, 255));
  ASSERT_TRUE(img.AlphaCreate());
  img.AlphaSetPixel(0, 0, 0);
  img.AlphaSetPixel(1, 0, 255);
  img.AlphaSetPixel(2, 0, 128);
  PxCanvas canvas(3, 1);
  canvas.Fill(Rgb(255, 255, 255));
  ASSERT_EQ(img.Draw(&canvas, 0, 0), 1);
  EXPECT_TRUE(RgbIs(canvas.GetPixel(0, 0), Rgb(255, 255, 255)));
  EXPECT_TRUE(RgbIs(canvas.GetPixel(1, 0), Rgb(0, 100, 255)));
  // (255 x 127 + c x 128) >> 8: white never quite stays white.
  EXPECT_TRUE(
      RgbIs(canvas.GetPixel(2, 0), Rgb((255 * 127) >> 8, (255 * 127 + 100 * 128) >> 8, 254)));

  // An alpha maximum of 0 leaves the canvas as it was.
  img.AlphaSetMax(0);
  canvas.Fill(Rgb(7, 8, 9));
  ASSERT_EQ(img.Draw(&canvas, 0, 0), 1);
  for (LONG x = 0; x < 3; ++x) EXPECT_TRUE(RgbIs(canvas.GetPixel(x, 0), Rgb(7, 8, 9)));
}

TEST(PxImageDraw, PaletteAlphaSurvivesSmoothScaling) {
  // Opaque entries must stay opaque when the smooth sample replaces the colour.
  PxImage img(8, 8, 8, 0);
  img.SetPaletteColor(0, RGBQUAD{0, 0, 200, 255});
  img.AlphaPaletteEnable(true);
  PxCanvas canvas(16, 16);
  canvas.Fill(Rgb(0, 0, 0));
  ASSERT_EQ(img.Draw(&canvas, 0, 0, 16, 16, nullptr, true), 1);
  // Entry alpha 255 keeps the pixel opaque: the bilinear red of a plain area.
  const RGBQUAD p = canvas.GetPixel(5, 5);
  EXPECT_GE(p.rgbRed, 199);
  EXPECT_EQ(p.rgbGreen, 0);
}

TEST(PxImageDraw, ClippingAndOrigin) {
  const PxImage img = RandomPicture(6, 4, 24, 5);
  PxCanvas canvas(10, 10);
  canvas.SetOrigin(100, 50);
  canvas.Fill(Rgb(1, 1, 1));
  // Logical (100, 50) is the canvas's top-left pixel.
  const RECT clip{102, 51, 104, 60};
  ASSERT_EQ(img.Draw(&canvas, 100, 50, -1, -1, &clip, false), 1);
  for (LONG Y = 50; Y < 60; ++Y) {
    for (LONG X = 100; X < 110; ++X) {
      const bool painted = X >= 102 && X < 104 && Y >= 51 && Y < 54;
      const RGBQUAD want = painted ? img.GetPixelColor(X - 100, 3 - (Y - 50)) : Rgb(1, 1, 1);
      ASSERT_TRUE(RgbIs(canvas.GetPixel(X, Y), want)) << X << "," << Y;
    }
  }
  // The canvas's own clip box is untouched by the clip rectangle.
  const RECT box = canvas.GetClipBox();
  EXPECT_EQ(box.left, 100);
  EXPECT_EQ(box.right, 110);

  // The canvas's clip box limits as well; a destination outside it paints
  // nothing and still counts as drawn.
  canvas.Fill(Rgb(1, 1, 1));
  canvas.SetClipRect(RECT{100, 50, 103, 52});
  ASSERT_EQ(img.Draw(&canvas, 101, 50, 12, 8, nullptr, true), 1);
  EXPECT_FALSE(RgbIs(canvas.GetPixel(102, 51), Rgb(1, 1, 1)));
  EXPECT_TRUE(RgbIs(canvas.GetPixel(103, 51), Rgb(1, 1, 1)));
  EXPECT_TRUE(RgbIs(canvas.GetPixel(102, 52), Rgb(1, 1, 1)));
  EXPECT_TRUE(RgbIs(canvas.GetPixel(100, 50), Rgb(1, 1, 1)));
  canvas.ResetClip();
  canvas.Fill(Rgb(1, 1, 1));
  ASSERT_EQ(img.Draw(&canvas, 200, 50), 1);
  ASSERT_EQ(img.Draw(&canvas, RECT{90, 40, 100, 50}), 1);
  for (const RGBQUAD& p : Pixels(canvas)) ASSERT_TRUE(RgbIs(p, Rgb(1, 1, 1)));
}

TEST(PxImageDraw, RefusesWhatCannotBeDrawn) {
  PxImage img = RandomPicture(4, 4, 24, 3);
  PxCanvas canvas(8, 8);
  PxCanvas none;
  EXPECT_EQ(PxImage().Draw(&canvas, 0, 0), 0);
  EXPECT_EQ(img.Draw(nullptr, 0, 0), 0);
  EXPECT_EQ(img.Draw(&none, 0, 0), 0);
  EXPECT_EQ(img.Draw(&canvas, 0, 0, 0, 4), 0);
  EXPECT_EQ(img.Draw(&canvas, 0, 0, 4, 0), 0);
  img.Enable(false);
  EXPECT_EQ(img.Draw(&canvas, 0, 0), 0);
  for (const RGBQUAD& p : Pixels(canvas)) ASSERT_TRUE(RgbIs(p, Rgb(0, 0, 0)));
  // Stretch ignores the enabled flag.
  EXPECT_EQ(img.Stretch(&canvas, 0, 0, 4, 4), 1);
  EXPECT_TRUE(RgbIs(canvas.GetPixel(0, 0), img.GetPixelColor(0, 3)));
  EXPECT_EQ(img.Stretch(&none, 0, 0, 4, 4), 0);
  EXPECT_EQ(PxImage().Stretch(&canvas, 0, 0, 4, 4), 0);
}

TEST(PxImageStretch, FillsAnyRectangle) {
  // A 3 x 2 picture with a transparent colour and an alpha plane, both ignored.
  PxImage img = RandomPicture(3, 2, 24, 8);
  img.SetTransparentColor(img.GetPixelColor(0, 0));
  img.SetTransparentIndex(0);
  ASSERT_TRUE(img.AlphaCreate());
  img.AlphaClear();
  PxCanvas canvas(120, 120);
  // The print rectangle runs from (100, 100) to (100 + width, 100 + height).
  ASSERT_EQ(img.Stretch(&canvas, RECT{100, 100, 106, 104}), 1);
  for (LONG Y = 98; Y < 106; ++Y) {
    for (LONG X = 98; X < 108; ++X) {
      const bool inside = X >= 100 && X < 106 && Y >= 100 && Y < 104;
      const RGBQUAD want =
          inside ? img.GetPixelColor((X - 100) / 2, 1 - (Y - 100) / 2) : Rgb(0, 0, 0);
      ASSERT_TRUE(RgbIs(canvas.GetPixel(X, Y), want)) << X << "," << Y;
    }
  }

  // A negative width mirrors the picture into (x + cx, x).
  PxCanvas mirrored(3, 2);
  ASSERT_EQ(img.Stretch(&mirrored, 3, 0, -3, 2), 1);
  for (LONG X = 0; X < 3; ++X)
    EXPECT_TRUE(RgbIs(mirrored.GetPixel(X, 0), img.GetPixelColor(2 - X, 1)));

  // Other raster operations combine with the canvas.
  PxCanvas xored(3, 2);
  xored.Fill(Rgb(255, 0, 15));
  ASSERT_EQ(img.Stretch(&xored, 0, 0, 3, 2, SRCINVERT), 1);
  const RGBQUAD s = img.GetPixelColor(1, 1);
  EXPECT_TRUE(
      RgbIs(xored.GetPixel(1, 0), Rgb(BYTE(s.rgbRed ^ 255), s.rgbGreen, BYTE(s.rgbBlue ^ 15))));
  ASSERT_EQ(img.Stretch(&xored, 0, 0, 3, 2, DSTINVERT), 1);
  EXPECT_TRUE(RgbIs(xored.GetPixel(1, 0), Rgb(s.rgbRed, BYTE(~s.rgbGreen), BYTE(s.rgbBlue ^ 240))));
}

TEST(PxImageDrawMasked, TransparentColourKeepsTheCanvas) {
  PxImage img(2, 2, 8, 0);
  img.SetPaletteColor(0, Rgb(10, 20, 30));
  img.SetPaletteColor(1, Rgb(90, 90, 90));
  img.SetPaletteColor(2, Rgb(10, 20, 30));  // same colour as the transparent entry
  img.SetPixelIndex(0, 0, 0);
  img.SetPixelIndex(1, 0, 1);
  img.SetPixelIndex(0, 1, 2);
  img.SetPixelIndex(1, 1, 1);
  img.SetTransparentIndex(0);
  PxCanvas canvas(4, 4);
  canvas.Fill(Rgb(5, 5, 5));
  ASSERT_EQ(img.DrawMasked(&canvas, RECT{0, 0, 4, 4}), 1);
  // Stored row 0 is the bottom half; both entries of the key colour show through.
  EXPECT_TRUE(RgbIs(canvas.GetPixel(0, 3), Rgb(5, 5, 5)));
  EXPECT_TRUE(RgbIs(canvas.GetPixel(1, 0), Rgb(5, 5, 5)));
  EXPECT_TRUE(RgbIs(canvas.GetPixel(3, 3), Rgb(90, 90, 90)));
  EXPECT_TRUE(RgbIs(canvas.GetPixel(2, 0), Rgb(90, 90, 90)));

  // Without a transparent index it is a plain stretch; natural size by default.
  img.SetTransparentIndex(-1);
  ASSERT_EQ(img.DrawMasked(&canvas, 0, 0), 1);
  EXPECT_TRUE(RgbIs(canvas.GetPixel(0, 1), Rgb(10, 20, 30)));
  EXPECT_EQ(img.DrawMasked(&canvas, 0, 0, 0, 2), 0);
}

TEST(PxImageTileInto, CoversTheRectangleFromItsTopLeft) {
  const PxImage img = RandomPicture(2, 2, 24, 21);
  PxCanvas canvas(8, 6);
  canvas.Fill(Rgb(3, 3, 3));
  const RECT rect{1, 1, 6, 4};
  ASSERT_EQ(img.TileInto(&canvas, &rect), 1);
  for (LONG Y = 0; Y < 6; ++Y) {
    for (LONG X = 0; X < 8; ++X) {
      const bool inside = X >= 1 && X < 6 && Y >= 1 && Y < 4;
      const RGBQUAD want = inside ? img.GetPixelColor((X - 1) % 2, 1 - (Y - 1) % 2) : Rgb(3, 3, 3);
      ASSERT_TRUE(RgbIs(canvas.GetPixel(X, Y), want)) << X << "," << Y;
    }
  }
  EXPECT_EQ(img.TileInto(&canvas, nullptr), 0);

  // Only the tiles inside the clip box are visited, however large the rectangle.
  const PxImage dot = RandomPicture(1, 1, 24, 2);
  const RECT huge{-2000000000, -2000000000, 2000000000, 2000000000};
  ASSERT_EQ(dot.TileInto(&canvas, &huge), 1);
  EXPECT_TRUE(RgbIs(canvas.GetPixel(7, 5), dot.GetPixelColor(0, 0)));
}

TEST(PxImageDrawLayers, DrawsEachLayerAtItsOffset) {
  PxImage img = RandomPicture(2, 2, 24, 4);
  ASSERT_TRUE(img.LayerInsert());
  PxImage* layer = img.GetLayerAt(0);
  layer->Create(1, 1, 24, 0);
  layer->SetPixelColor(0, 0, Rgb(50, 60, 70));
  layer->SetOffset(3, 1);
  PxCanvas canvas(6, 4);
  ASSERT_TRUE(img.DrawLayers(&canvas, 1, 1, -1, -1));
  EXPECT_TRUE(RgbIs(canvas.GetPixel(4, 2), Rgb(50, 60, 70)));
  // The picture itself is not drawn.
  EXPECT_TRUE(RgbIs(canvas.GetPixel(1, 1), Rgb(0, 0, 0)));
  layer->Enable(false);
  EXPECT_FALSE(img.DrawLayers(&canvas, RECT{0, 0, 2, 2}));
}

TEST(PxImageCreateFromRaster, EachFormatAndRowOrder) {
  // A 3 x 2 raster, rows padded to 16 bytes; as displayed, the top row is
  // red-ish and the bottom row blue-ish.
  struct Case {
    PxImage::RasterFormat format;
    int bytes;
  };
  for (const Case k : {Case{PxImage::RasterBGR24, 3}, Case{PxImage::RasterBGRX32, 4},
                       Case{PxImage::RasterBGRA32, 4}}) {
    for (bool topDown : {true, false}) {
      SCOPED_TRACE(std::to_string(k.format) + (topDown ? " top-down" : " bottom-up"));
      std::vector<BYTE> raster(32, 0xEE);
      auto put = [&](int displayRow, int x, BYTE r, BYTE g, BYTE b, BYTE a) {
        const int row = topDown ? displayRow : 1 - displayRow;
        BYTE* p = raster.data() + row * 16 + x * k.bytes;
        p[0] = b;
        p[1] = g;
        p[2] = r;
        if (k.bytes == 4) p[3] = a;
      };
      for (int x = 0; x < 3; ++x) {
        put(0, x, BYTE(200 + x), 1, 2, BYTE(10 + x));
        put(1, x, 3, 4, BYTE(100 + x), BYTE(20 + x));
      }
      PxImage img;
      ASSERT_TRUE(img.CreateFromRaster(raster.data(), 3, 2, 16, k.format, topDown));
      EXPECT_EQ(img.GetBpp(), 24u);
      EXPECT_EQ(img.GetWidth(), 3u);
      for (int x = 0; x < 3; ++x) {
        // Stored row 1 is the top row as displayed.
        EXPECT_TRUE(RgbIs(img.GetPixelColor(x, 1), Rgb(BYTE(200 + x), 1, 2)));
        EXPECT_TRUE(RgbIs(img.GetPixelColor(x, 0), Rgb(3, 4, BYTE(100 + x))));
      }
      EXPECT_EQ(img.AlphaIsValid(), k.format == PxImage::RasterBGRA32);
      if (img.AlphaIsValid()) {
        EXPECT_EQ(img.AlphaGetPixel(2, 1), 12);
        EXPECT_EQ(img.AlphaGetPixel(0, 0), 20);
      }
    }
  }
}

// Large enough to be copied in bands on several threads: every row lands
// where the one-row-at-a-time order puts it.
TEST(PxImageCreateFromRaster, ALargeRasterLandsRowByRow) {
  constexpr LONG w = 2100, h = 1500, stride = 4 * w + 8;
  std::vector<BYTE> raster(size_t(stride) * h);
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) {
      BYTE* p = raster.data() + size_t(y) * stride + 4 * size_t(x);
      p[0] = BYTE(x), p[1] = BYTE(y), p[2] = BYTE(x ^ y), p[3] = BYTE(x + 3 * y);
    }
  PxImage img;
  ASSERT_TRUE(img.CreateFromRaster(raster.data(), w, h, stride, PxImage::RasterBGRA32, true));
  for (LONG y = 0; y < h; ++y) {
    const LONG from = h - 1 - y;  // top-down raster, bottom-up picture
    const BYTE* row = img.GetBits(DWORD(y));
    for (LONG x = 0; x < w; x += 7) {
      ASSERT_EQ(row[3 * x], BYTE(x)) << x << "," << y;
      ASSERT_EQ(row[3 * x + 1], BYTE(from)) << x << "," << y;
      ASSERT_EQ(row[3 * x + 2], BYTE(x ^ from)) << x << "," << y;
      ASSERT_EQ(img.AlphaGetPixel(x, y), BYTE(x + 3 * from)) << x << "," << y;
    }
  }
}

TEST(PxImageCreateFromRaster, BadArgumentsChangeNothing) {
  std::vector<BYTE> raster(64, 0);
  PxImage img = RandomPicture(5, 5, 8, 1);
  EXPECT_FALSE(img.CreateFromRaster(nullptr, 2, 2, 8, PxImage::RasterBGRX32, true));
  EXPECT_FALSE(img.CreateFromRaster(raster.data(), 0, 2, 8, PxImage::RasterBGRX32, true));
  EXPECT_FALSE(img.CreateFromRaster(raster.data(), 2, -2, 8, PxImage::RasterBGRX32, true));
  EXPECT_FALSE(img.CreateFromRaster(raster.data(), 3, 2, 8, PxImage::RasterBGRX32, true));
  EXPECT_NE(std::string(img.GetLastError()).find("stride"), std::string::npos);
  EXPECT_FALSE(img.CreateFromRaster(raster.data(), 2, 2, 8, PxImage::RasterFormat(7), true));
  EXPECT_FALSE(
      img.CreateFromRaster(raster.data(), 100000, 100000, 400000, PxImage::RasterBGR24, true));
  EXPECT_STREQ(img.GetLastError(), "PXIMAGE_MAX_MEMORY exceeded");
  EXPECT_EQ(img.GetWidth(), 5u);
  EXPECT_EQ(img.GetBpp(), 8u);

  PxImage alias;
  alias.ShareBuffersOf(&img);
  EXPECT_FALSE(alias.CreateFromRaster(raster.data(), 2, 2, 8, PxImage::RasterBGRX32, true));
  EXPECT_EQ(alias.GetWidth(), 5u);
  EXPECT_TRUE(img.IsValid());
}
