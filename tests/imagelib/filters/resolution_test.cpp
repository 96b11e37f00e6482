#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "imagelib/core/pximage.h"
#include "imagelib/core/pximage_probe.h"

namespace {

// A 24-bit picture at 300 x 150 DPI (11811 and 5906 pixels per metre).
PxImage At300By150() {
  PxImage img(6, 4, 24, 0);
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 6; ++x)
      img.SetPixelColor(x, y, RGBQUAD{BYTE(40 * x), BYTE(60 * y), BYTE(x * y), 0});
  img.SetXDPI(300);
  img.SetYDPI(150);
  return img;
}

}  // namespace

// Every result built beside a picture keeps its resolution: in the info block,
// in the picture's header and in the pixel block's own copy of the header.
TEST(ResultsBuiltBeside, KeepTheResolutionInInfoAndHeader) {
  struct Case {
    const char* name;
    std::function<bool(PxImage&, PxImage&)> run;  // picture, destination
    bool intoDestination;
  };
  const Case cases[] = {
      {"RotateLeft", [](PxImage& p, PxImage&) { return p.RotateLeft(); }, false},
      {"RotateRight into a destination", [](PxImage& p, PxImage& d) { return p.RotateRight(&d); }, true},
      {"Rotate180", [](PxImage& p, PxImage&) { return p.Rotate180(); }, false},
      {"Resample nearest", [](PxImage& p, PxImage&) { return p.Resample(9, 5, 1); }, false},
      {"Resample shrink into a destination", [](PxImage& p, PxImage& d) { return p.Resample(3, 2, 2, &d); }, true},
      {"Resample2", [](PxImage& p, PxImage&) {
         return p.Resample2(9, 5, PxImage::SampleBilinear, PxImage::EdgeColour);
       }, false},
      {"DecreaseBpp then IncreaseBpp", [](PxImage& p, PxImage&) {
         return p.DecreaseBpp(4, false) && p.IncreaseBpp(24);
       }, false},
      {"GrayScale", [](PxImage& p, PxImage&) { return p.GrayScale(); }, false},
      {"Dither", [](PxImage& p, PxImage&) { return p.Dither(); }, false},
  };
  for (const Case& c : cases) {
    PxImage pic = At300By150();
    PxImage dst(2, 2, 8, 0);
    ASSERT_TRUE(c.run(pic, dst)) << c.name;
    const PxImage& out = c.intoDestination ? dst : pic;
    EXPECT_EQ(out.GetXDPI(), 300) << c.name;
    EXPECT_EQ(out.GetYDPI(), 150) << c.name;
    const BITMAPINFOHEADER& own = PxImageProbe::HeaderOf(out);
    BITMAPINFOHEADER block;
    std::memcpy(&block, out.GetDIB(), sizeof block);
    EXPECT_EQ(own.biXPelsPerMeter, 11811) << c.name;
    EXPECT_EQ(own.biYPelsPerMeter, 5906) << c.name;
    EXPECT_EQ(block.biXPelsPerMeter, 11811) << c.name;
    EXPECT_EQ(block.biYPelsPerMeter, 5906) << c.name;
  }
}
