// QImage <-> PxImage at every depth and layout, both directions, and the
// canvas over a QImage.

#include <QImage>
#include <gtest/gtest.h>
#include <vector>

#include "chromela/ui/qtimageadapter.h"
#include "imagelib/core/pxcanvas.h"
#include "imagelib/core/pximage.h"

namespace {

constexpr int kW = 13;  // odd: packed rows end inside a byte
constexpr int kH = 5;

QRgb ToQRgb(RGBQUAD c) { return qRgb(c.rgbRed, c.rgbGreen, c.rgbBlue); }

// A picture of the depth whose every pixel differs from its neighbours;
// palette pictures use all their entries, each a distinct colour.
PxImage Pattern(DWORD bpp) {
  PxImage p(kW, kH, bpp, 0);
  const int n = bpp < 24 ? 1 << bpp : 0;
  for (int i = 0; i < n; ++i) p.SetPaletteColor(BYTE(i), BYTE(i * 15 + 3), BYTE(250 - i * 13), BYTE(i * 7 + 1));
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      if (n)
        p.SetPixelIndex(x, y, BYTE((x + 3 * y) % n));
      else
        p.SetPixelColor(x, y, RGBQUAD{BYTE(x * 19), BYTE(y * 50), BYTE(x * y + 9), 0});
    }
  return p;
}

// Picture pixel (x, y) with rows from the top.
QRgb PictureAt(const PxImage& p, int x, int y) {
  return ToQRgb(p.GetPixelColor(x, LONG(p.GetHeight()) - 1 - y, false));
}

TEST(QtImageAdapter, PicturesBecomeQImagesTopDownAndComeBack) {
  const struct {
    DWORD bpp;
    QImage::Format format;
    DWORD backBpp;  // a QImage has no 4-bit layout
  } cases[] = {
      {1, QImage::Format_Mono, 1},
      {4, QImage::Format_Indexed8, 8},
      {8, QImage::Format_Indexed8, 8},
      {24, QImage::Format_BGR888, 24},
  };
  for (const auto& c : cases) {
    const PxImage pic = Pattern(c.bpp);
    const QImage image = PxImageToQImage(pic);
    ASSERT_EQ(image.format(), c.format) << c.bpp;
    ASSERT_EQ(image.size(), QSize(kW, kH));
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) ASSERT_EQ(image.pixel(x, y), PictureAt(pic, x, y)) << c.bpp << ": " << x << "," << y;

    PxImage back;
    ASSERT_TRUE(QImageToPxImage(image, back)) << back.GetLastError();
    EXPECT_EQ(back.GetBpp(), c.backBpp);
    ASSERT_EQ(back.GetWidth(), DWORD(kW));
    ASSERT_EQ(back.GetHeight(), DWORD(kH));
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        ASSERT_EQ(PictureAt(back, x, y), PictureAt(pic, x, y)) << c.bpp << ": " << x << "," << y;
        if (c.bpp < 24) {
          ASSERT_EQ(back.GetPixelIndex(x, y), pic.GetPixelIndex(x, y));
        }
      }
  }
}

TEST(QtImageAdapter, AlphaTravelsAsStraightAlphaBothWays) {
  for (DWORD bpp : {8u, 24u}) {
    PxImage pic = Pattern(bpp);
    ASSERT_TRUE(pic.AlphaCreate());
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) pic.AlphaSetPixel(x, y, BYTE(x * 20 + y));
    const QImage image = PxImageToQImage(pic);
    ASSERT_EQ(image.format(), QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(image.pixel(2, 0)), 2 * 20 + kH - 1);
    EXPECT_EQ(image.pixel(2, 0) & 0xffffff, PictureAt(pic, 2, 0) & 0xffffff);

    PxImage back;
    ASSERT_TRUE(QImageToPxImage(image, back));
    EXPECT_EQ(back.GetBpp(), 24u);
    ASSERT_TRUE(back.AlphaIsValid());
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        ASSERT_EQ(back.AlphaGetPixel(x, y), pic.AlphaGetPixel(x, y));
        ASSERT_EQ(PictureAt(back, x, y), PictureAt(pic, x, y));
      }
  }
}

TEST(QtImageAdapter, EveryQImageLayoutGivesItsDepth) {
  const struct {
    QImage::Format format;
    DWORD bpp;
    bool alpha;
  } cases[] = {
      {QImage::Format_Mono, 1, false},      {QImage::Format_MonoLSB, 1, false},
      {QImage::Format_Indexed8, 8, false},  {QImage::Format_RGB888, 24, false},
      {QImage::Format_BGR888, 24, false},   {QImage::Format_RGB32, 24, false},
      {QImage::Format_ARGB32, 24, true},    {QImage::Format_ARGB32_Premultiplied, 24, true},
      {QImage::Format_RGB16, 24, false},    {QImage::Format_RGBA8888, 24, true},
  };
  // The source: an opaque 24-bit pattern, or the 1-bit one for Mono layouts.
  const PxImage colours = Pattern(24);
  for (const auto& c : cases) {
    QImage image;
    if (c.bpp < 24) {
      image = PxImageToQImage(Pattern(c.bpp)).convertToFormat(c.format);
    } else {
      image = QImage(kW, kH, c.format);
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) image.setPixel(x, y, PictureAt(colours, x, y));
    }
    ASSERT_EQ(image.format(), c.format);
    PxImage pic;
    ASSERT_TRUE(QImageToPxImage(image, pic)) << int(c.format);
    EXPECT_EQ(pic.GetBpp(), c.bpp) << int(c.format);
    EXPECT_EQ(pic.AlphaIsValid(), c.alpha) << int(c.format);
    // Pixel for pixel as Qt itself reads them, top row first.
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        ASSERT_EQ(PictureAt(pic, x, y), image.pixel(x, y) | 0xff000000u) << int(c.format) << ": " << x << "," << y;
  }
}

TEST(QtImageAdapter, ResolutionIsCarried) {
  PxImage pic = Pattern(24);
  pic.SetXDPI(300);
  pic.SetYDPI(150);
  const QImage image = PxImageToQImage(pic);
  EXPECT_EQ(image.dotsPerMeterX(), 11811);
  EXPECT_EQ(image.dotsPerMeterY(), 5906);
  PxImage back;
  ASSERT_TRUE(QImageToPxImage(image, back));
  EXPECT_EQ(back.GetXDPI(), 300);
  EXPECT_EQ(back.GetYDPI(), 150);
}

TEST(QtImageAdapter, AnEmptySideIsRefusedAndTheTargetKept) {
  EXPECT_TRUE(PxImageToQImage(PxImage()).isNull());
  PxImage target = Pattern(8);
  EXPECT_FALSE(QImageToPxImage(QImage(), target));
  EXPECT_STRNE(target.GetLastError(), "");
  EXPECT_EQ(target.GetWidth(), DWORD(kW));
  EXPECT_EQ(target.GetBpp(), 8u);
}

TEST(QtImageAdapter, CanvasOnImageDrawsStraightIntoTheQImage) {
  QImage buffer(20, 12, QImage::Format_RGB32);
  buffer.fill(Qt::black);
  const uchar* const bits = buffer.constBits();
  {
    PxCanvas canvas = CanvasOnImage(buffer);
    ASSERT_TRUE(canvas.IsValid());
    canvas.SetOrigin(-2, -3);  // logical (0, 0) is the image's (2, 3)
    const PxImage pic = Pattern(24);
    ASSERT_EQ(pic.Draw(&canvas, 0, 0), 1);
  }
  EXPECT_EQ(buffer.constBits(), bits);  // no copy was drawn
  const PxImage pic = Pattern(24);
  EXPECT_EQ(buffer.pixel(2, 3), PictureAt(pic, 0, 0));
  EXPECT_EQ(buffer.pixel(2 + kW - 1, 3 + kH - 1), PictureAt(pic, kW - 1, kH - 1));
  EXPECT_EQ(buffer.pixel(1, 3), qRgb(0, 0, 0));

  QImage rgb(4, 4, QImage::Format_RGB888);
  EXPECT_FALSE(CanvasOnImage(rgb).IsValid());
  QImage none;
  EXPECT_FALSE(CanvasOnImage(none).IsValid());
}

}  // namespace
