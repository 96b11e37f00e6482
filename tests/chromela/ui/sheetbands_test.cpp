// The sheet painted in bands of rows, each on its own thread, gives the
// pixels of one painter over the whole surface: on made display lists with
// curves and numbers across the band borders at several scales, and on the
// sheet of a real photograph. The rasteriser, which paints bands straight
// into the picture's rows, gives the picture it made from one whole
// surface, and on a real photo's kit the pictures recorded from that code.

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

#include "chromela/doc/chromeladoc.h"
#include "chromela/ui/qtimageadapter.h"
#include "chromela/ui/sheetpainter.h"
#include "imagelib/core/pximage.h"
#include "support/testdata.h"

namespace {

QImage Painted(const SheetDisplayList& list, int width, int height, unsigned bands) {
  QImage surface(width, height, QImage::Format_RGB32);
  surface.fill(Qt::black);
  RasteriseSheetInBands(surface, list, bands);
  return surface;
}

// Random outlines (short and long, some leaving the sheet) and numbers of
// every size, in sheet units for a width x height device surface.
SheetDisplayList MadeList(int width, int height, float scale, uint32_t seed) {
  SheetDisplayList list;
  list.groundWidth = width;
  list.groundHeight = height;
  list.scaleX = list.scaleY = scale;
  uint32_t state = seed;
  auto next = [&state](uint32_t n) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % n;
  };
  const uint32_t w = uint32_t(width / scale) + 1, h = uint32_t(height / scale) + 1;
  for (int c = 0; c < 300; ++c) {
    SheetCurve curve{{}, COLORREF(next(2) ? 0 : 0x0000FF), 1.0f / scale};
    const size_t points = 2 + next(14);
    LONG x = LONG(next(w)), y = LONG(next(h));
    const LONG step = LONG(1 + next(c % 5 == 0 ? h / 2 : 12));
    for (size_t k = 0; k < points; ++k) {
      curve.points.push_back(POINT{x, y});
      x += LONG(next(2 * step + 1)) - step;
      y += LONG(next(2 * step + 1)) - step;
    }
    list.items.emplace_back(std::move(curve));
  }
  for (int t = 0; t < 60; ++t) {
    list.items.emplace_back(SheetText{std::to_string(1 + next(40)), float(next(w)),
                                      float(next(h)), int(4 + next(60)), COLORREF(0x808080)});
  }
  return list;
}

TEST(SheetBands, EqualOnePainterOnMadeLists) {
  struct Case {
    int width, height;
    float scale;
  };
  for (const Case& c : {Case{320, 240, 1.0f}, Case{301, 407, 0.37f}, Case{250, 199, 2.5f}}) {
    const SheetDisplayList list = MadeList(c.width, c.height, c.scale, uint32_t(c.width));
    const QImage whole = Painted(list, c.width, c.height, 1);
    for (unsigned bands : {2u, 3u, 8u}) {
      SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.scale
                                      << ", " << bands << " bands");
      EXPECT_TRUE(Painted(list, c.width, c.height, bands) == whole);
    }
  }
}

// The coffee photo imported, separated into 32 colours (minimum region 10),
// split and traced, as the program does before it draws the sheet.
void SplitKit(CChromelaDoc& doc, const std::string& path) {
  std::string error;
  ASSERT_TRUE(doc.ImportImageFile(path, error)) << error;
  doc.m_nColourCount = 32;
  doc.m_nMinRegion = 10;
  ASSERT_TRUE(doc.SeparateColours(false)) << doc.GetEffectImage().GetLastError();
  PxImage& source = *doc.m_pSourceImage;
  ASSERT_TRUE(source.AreaDepartment(&doc.GetEffectImage()));
  ASSERT_TRUE(source.GetAreaPath());
}

TEST(SheetBands, EqualOnePainterOnARealPhotosSheet) {
  REQUIRE_TESTDATA(path, "skimage/coffee.png");
  CChromelaDoc doc;
  SplitKit(doc, path);
  if (HasFatalFailure()) return;
  PxImage& source = *doc.m_pSourceImage;
  const int width = int(source.GetWidth()), height = int(source.GetHeight());
  SheetDisplayList list;
  ASSERT_TRUE(doc.DrawSheet(list, false, 1.0f, 1.0f, QtSheetRasteriser::Instance()));
  list.groundWidth = width;
  list.groundHeight = height;
  const QImage whole = Painted(list, width, height, 1);
  for (unsigned bands : {4u, 7u}) {
    SCOPED_TRACE(bands);
    EXPECT_TRUE(Painted(list, width, height, bands) == whole);
  }
}

// The picture of one whole surface painted by one painter clipped to it (a
// clip changes some antialiased pixels by a level; where it lies does not).
PxImage OneSurfacePicture(const SheetDisplayList& list, int width, int height) {
  QImage surface(width, height, QImage::Format_RGB32);
  surface.fill(Qt::black);
  {
    QPainter painter(&surface);
    painter.setClipRect(QRect(0, 0, width, height));
    PaintSheetRows(painter, list, 0, height);
  }
  PxImage picture;
  EXPECT_TRUE(QImageToPxImage(surface, picture)) << picture.GetLastError();
  return picture;
}

bool SamePicture(const PxImage& a, const PxImage& b) {
  return a.GetSize() == b.GetSize() && a.GetSize() > 0 &&
         std::memcmp(a.GetDIB(), b.GetDIB(), a.GetSize()) == 0 &&
         a.GetPaletteUsedClrCount() == b.GetPaletteUsedClrCount() && a.GetXDPI() == b.GetXDPI() &&
         a.GetYDPI() == b.GetYDPI();
}

// FNV-1a, 64 bits, over the whole pixel block with its header.
uint64_t PictureSum(const PxImage& picture) {
  uint64_t hash = 0xcbf29ce484222325ull;
  const auto* p = static_cast<const unsigned char*>(picture.GetDIB());
  for (size_t i = 0; i < picture.GetSize(); ++i) hash = (hash ^ p[i]) * 0x100000001b3ull;
  return hash;
}

TEST(SheetRaster, EqualsTheOneSurfacePictureOnMadeLists) {
  struct Case {
    int width, height;
    float scale;
    bool ground;
  };
  for (const Case& c : {Case{320, 240, 1.0f, true}, Case{301, 407, 0.37f, true},
                        Case{250, 199, 2.5f, true}, Case{97, 1000, 1.3f, true},
                        Case{400, 15, 1.0f, true}, Case{1, 60, 0.2f, true},
                        Case{130, 170, 1.0f, false}}) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.scale);
    SheetDisplayList list = MadeList(c.width, c.height, c.scale, uint32_t(c.height));
    if (!c.ground) list.groundWidth = list.groundHeight = 0;
    PxImage picture;
    ASSERT_TRUE(QtSheetRasteriser::Instance().Rasterise(list, c.width, c.height, picture))
        << picture.GetLastError();
    EXPECT_EQ(picture.GetBpp(), 24u);
    EXPECT_TRUE(SamePicture(picture, OneSurfacePicture(list, c.width, c.height)));
  }
}

TEST(SheetRaster, CancelledLeavesAnError) {
  SheetDisplayList list = MadeList(200, 150, 1.0f, 3);
  list.cancelled = [] { return true; };
  PxImage picture;
  EXPECT_FALSE(QtSheetRasteriser::Instance().Rasterise(list, 200, 150, picture));
  EXPECT_STREQ(picture.GetLastError(), "Cancelled");
  EXPECT_FALSE(picture.IsValid());
}

TEST(SheetRaster, RealPhotosKitAsRecorded) {
  REQUIRE_TESTDATA(path, "skimage/coffee.png");
  CChromelaDoc doc;
  SplitKit(doc, path);
  if (HasFatalFailure()) return;
  SheetRasteriser* previous = SetSheetRasteriser(&QtSheetRasteriser::Instance());
  struct Case {
    int width, height;
    bool omitNumbers;
    uint64_t sum;
  };
  // Heights of 1024 rows or more: the one-surface code painted them in
  // clipped bands on any number of cores.
  for (const Case& c : {Case{1500, 1024, false, 7102409856806687362uLL},
                        Case{611, 1033, false, 10917084197352512853uLL},
                        Case{1500, 1024, true, 6705298221698675717uLL}}) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    PxImage sheet;
    ASSERT_TRUE(doc.RenderSheetToImage(&sheet, c.omitNumbers, c.width, c.height))
        << sheet.GetLastError();
    EXPECT_EQ(PictureSum(sheet), c.sum);
  }
  SetSheetRasteriser(previous);
}

}  // namespace
