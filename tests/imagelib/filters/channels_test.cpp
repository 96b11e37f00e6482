#include <gtest/gtest.h>

#include <string>

#include "imagelib/core/pximage.h"
#include "imagelib/core/pximage_probe.h"
#include "pixel_lists.h"

namespace {

std::vector<BYTE> Channel(const PxImage& p, int which) {
  return PixelList(p, [&](LONG x, LONG y) {
    const RGBQUAD c = p.GetPixelColor(x, y);
    return which == 0 ? c.rgbRed : which == 1 ? c.rgbGreen : c.rgbBlue;
  });
}

TEST(ChannelsTest, EverySplitOfAKnownColour) {
  PxImage p(3, 2, 24, 0);
  const RGBQUAD c = Quad(200, 100, 50);
  for (LONG y = 0; y < 2; ++y)
    for (LONG x = 0; x < 3; ++x) p.SetPixelColor(x, y, c);
  struct Case {
    const char* name;
    bool (PxImage::*split)(PxImage*, PxImage*, PxImage*);
    RGBQUAD expected;
  } cases[] = {{"RGB", &PxImage::SplitRGB, c},
               {"YUV", &PxImage::SplitYUV, PxImage::RGBtoYUV(c)},
               {"YIQ", &PxImage::SplitYIQ, PxImage::RGBtoYIQ(c)},
               {"XYZ", &PxImage::SplitXYZ, PxImage::RGBtoXYZ(c)},
               {"HSL", &PxImage::SplitHSL, PxImage::RGBtoHSL(c)}};
  for (const Case& k : cases) {
    PxImage a, b, d(7, 7, 24, 0);  // the third output's old content goes
    ASSERT_TRUE((p.*k.split)(&a, &b, &d)) << k.name;
    for (PxImage* out : {&a, &b, &d}) {
      EXPECT_EQ(out->GetBpp(), 8u) << k.name;
      EXPECT_TRUE(out->IsGrayScale()) << k.name;
      EXPECT_EQ(out->GetWidth(), 3u);
      EXPECT_EQ(out->GetHeight(), 2u);
    }
    EXPECT_EQ(a.GetPixelIndex(2, 1), k.expected.rgbRed) << k.name;
    EXPECT_EQ(b.GetPixelIndex(2, 1), k.expected.rgbGreen) << k.name;
    EXPECT_EQ(d.GetPixelIndex(2, 1), k.expected.rgbBlue) << k.name;
  }

  PxImage white(2, 2, 24, 0);
  white.Clear(255);
  PxImage cc, m, y, k;
  ASSERT_TRUE(white.SplitCMYK(&cc, &m, &y, &k));
  EXPECT_EQ(cc.GetPixelIndex(1, 1), 0);
  EXPECT_EQ(m.GetPixelIndex(1, 1), 0);
  EXPECT_EQ(y.GetPixelIndex(1, 1), 0);
  EXPECT_EQ(k.GetPixelIndex(1, 1), 255);  // the luminance itself
}

TEST(ChannelsTest, SplitWritesOnlyTheOutputsGivenAndNeedsOne) {
  PxImage p = Colourful(4, 3);
  PxImage g;
  ASSERT_TRUE(p.SplitRGB(nullptr, &g, nullptr));
  EXPECT_EQ(Indices(g), Channel(p, 1));
  EXPECT_FALSE(p.SplitRGB(nullptr, nullptr, nullptr));
  EXPECT_FALSE(PxImage().SplitYUV(&g, nullptr, nullptr));
}

TEST(ChannelsTest, SplitRgbThenCombineRestoresThePicture) {
  PxImageProbe p(6, 5, 24, 0);
  const PxImage colours = Colourful(6, 5);
  for (LONG y = 0; y < 5; ++y)
    for (LONG x = 0; x < 6; ++x) p.SetPixelColor(x, y, colours.GetPixelColor(x, y));
  p.MakeAlpha(0);
  p.AlphaSetPixel(3, 2, 77);
  PxImage r, g, b, a;
  ASSERT_TRUE(p.SplitRGB(&r, &g, &b));
  ASSERT_TRUE(p.AlphaSplit(&a));
  PxImage out(1, 1, 8, 0);
  ASSERT_TRUE(out.Combine(&r, &g, &b, &a, 0));
  EXPECT_EQ(out.GetBpp(), 24u);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(Channel(out, c), Channel(p, c));
  EXPECT_EQ(out.AlphaGetPixel(3, 2), 77);
  EXPECT_EQ(out.AlphaGetPixel(0, 0), 0);
}

TEST(ChannelsTest, CombineConvertsFromItsSpaceAndResizesTheOtherChannels) {
  PxImage y(4, 4, 8, 0), u(2, 2, 8, 0), v(2, 2, 8, 0);
  for (PxImage* c : {&y, &u, &v}) c->SetGrayPalette();
  y.Clear(150);
  u.Clear(100);
  v.Clear(170);
  PxImage out;
  ASSERT_TRUE(out.Combine(&y, &u, &v, nullptr, 2));
  EXPECT_EQ(u.GetWidth(), 4u);  // the caller's pictures take the first one's size
  EXPECT_EQ(v.GetHeight(), 4u);
  const RGBQUAD expected = PxImage::YUVtoRGB(Quad(150, 100, 170));
  const RGBQUAD got = out.GetPixelColor(3, 3);
  EXPECT_EQ(got.rgbRed, expected.rgbRed);
  EXPECT_EQ(got.rgbGreen, expected.rgbGreen);
  EXPECT_EQ(got.rgbBlue, expected.rgbBlue);
}

TEST(ChannelsTest, CombineAndRepairPlaneRefuseUnfitChannels) {
  PxImage p = Colourful(3, 3);
  const std::vector<BYTE> before = Channel(p, 0);
  PxImage grey(3, 3, 8, 0), colour(3, 3, 24, 0), four(3, 3, 4, 0), empty;
  struct Case {
    const char* name;
    PxImage* r;
    PxImage* g;
    PxImage* b;
    PxImage* a;
  } cases[] = {{"null", nullptr, &grey, &grey, nullptr},
               {"24-bit", &grey, &colour, &grey, nullptr},
               {"4-bit", &grey, &grey, &four, nullptr},
               {"empty", &empty, &grey, &grey, nullptr},
               {"itself", &grey, &p, &grey, nullptr},
               {"itself as alpha", &grey, &grey, &grey, &p},
               {"24-bit alpha", &grey, &grey, &grey, &colour}};
  for (const Case& c : cases) {
    EXPECT_FALSE(p.Combine(c.r, c.g, c.b, c.a, 0)) << c.name;
    EXPECT_EQ(p.GetBpp(), 24u) << c.name;
    EXPECT_EQ(Channel(p, 0), before) << c.name;
  }
  EXPECT_FALSE(p.RepairPlane(nullptr));
  EXPECT_FALSE(p.RepairPlane(&colour));
  EXPECT_STREQ(p.GetLastError(), "RepairPlane: a channel must be an 8-bit picture");
  PxImage g8(3, 3, 8, 0);
  EXPECT_FALSE(g8.RepairPlane(&g8));
  EXPECT_STREQ(g8.GetLastError(), "RepairPlane: a channel can't be the picture itself");
}

TEST(ChannelsTest, RepairPlaneSmoothsASpikeAndKeepsFlatAreas) {
  PxImage host(1, 1, 24, 0);
  PxImage c(5, 5, 8, 0);
  c.SetGrayPalette();
  c.Clear(100);
  ASSERT_TRUE(host.RepairPlane(&c, 0.25f));
  EXPECT_EQ(Indices(c), std::vector<BYTE>(25, 100));

  c.SetPixelIndex(2, 2, 200);
  ASSERT_TRUE(host.RepairPlane(&c, 0.25f));
  // ixx = iyy = -200 at the spike: 200 + 0.25 * -400 + 0.5 truncates to
  // 100; beside it the steep slope (ix = 50) damps the curvature to nothing.
  EXPECT_EQ(Indices(c), std::vector<BYTE>(25, 100));
}

TEST(ChannelsTest, RepairWorksOnEveryShapeAndKeepsAlpha) {
  for (DWORD w : {1u, 2u, 7u})
    for (DWORD h : {1u, 3u}) {
      PxImageProbe p(w, h, 24, 0);
      const PxImage colours = Colourful(w, h);
      for (LONG y = 0; y < LONG(h); ++y)
        for (LONG x = 0; x < LONG(w); ++x) p.SetPixelColor(x, y, colours.GetPixelColor(x, y));
      p.MakeAlpha(90);
      for (LONG space : {0, 2}) {
        PxImage q(p);
        ASSERT_TRUE(q.Repair(0.25f, 2, space)) << w << "x" << h;
        EXPECT_EQ(q.GetWidth(), w);
        EXPECT_EQ(q.GetBpp(), 24u);
        EXPECT_EQ(q.AlphaGetPixel(0, 0), 90);
      }
    }
  // A flat picture stays flat through the RGB channels.
  PxImage flat(6, 6, 24, 0);
  flat.Clear(120);
  ASSERT_TRUE(flat.Repair(0.5f, 3, 0));
  EXPECT_EQ(Channel(flat, 1), std::vector<BYTE>(36, 120));
  EXPECT_FALSE(PxImage().Repair());
}

}  // namespace
