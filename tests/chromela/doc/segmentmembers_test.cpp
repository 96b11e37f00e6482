// The document's smaller segmentation members: the green gradient, the
// segmentation without merging, the L*u*v* round trip of the effect picture
// and the back-conversion's message without a target buffer.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "chromela/doc/chromeladoc.h"
#include "imagelib/filters/pixel_lists.h"
#include "imagelib/regions/segmentpictures.h"
#include "support/photolike.h"

namespace {

const std::string kNoBufferMessage = "传入内存未分配，在MyColorSpace::RGBtoHSV";

struct RecordingView : CChromelaDocObserver {
  std::vector<int> hints;
  std::vector<std::string> messages;
  void OnDocumentUpdate(int hint) override { hints.push_back(hint); }
  void OnMessage(const std::string& text) override { messages.push_back(text); }
};

class SegmentMembers : public ::testing::Test {
 protected:
  void SetUp() override { doc.AddObserver(&view); }
  void TearDown() override { doc.RemoveObserver(&view); }

  CChromelaDoc doc;
  RecordingView view;
};

}  // namespace

TEST(DocGradientMap, GreenDifferencesInsideAndBordersFromTheInnerNeighbours) {
  struct Case {
    const char* name;
    int w, h;
    std::vector<BYTE> green;   // row-major, row 0 first
    std::vector<BYTE> others;  // blue and red of every pixel (one value each)
    std::vector<float> expected;
  };
  // By hand at (1, 1): gx = (0 + 30 + 90 - 0 - 0 - 0) / 3 = 40, gy = (0 + 0
  // + 0 - 0 - 20 - 90) / 3 = -36 (truncated toward zero, not -37): the
  // magnitude is sqrt(40 * 40 + 36 * 36) = sqrt(2896). The other inside
  // values: (2, 1) gx 50, gy -76; (1, 2) gx 73, gy -120; (2, 2) gx 100, gy
  // -150. Columns 0 and 3 repeat columns 1 and 2, then rows 0 and 3 repeat
  // rows 1 and 2, so every corner has its inner diagonal's value.
  const float a = std::sqrt(2896.0f), b = std::sqrt(8276.0f);
  const float c = std::sqrt(19729.0f), d = std::sqrt(32500.0f);
  const Case cases[] = {
      {"by hand", 4, 4,
       {0, 0, 0, 0,  //
        0, 9, 30, 60,  //
        0, 20, 90, 120,  //
        100, 100, 200, 250},
       std::vector<BYTE>(16, 0),
       {a, a, b, b,  //
        a, a, b, b,  //
        c, c, d, d,  //
        c, c, d, d}},
      // Blue and red take no part.
      {"flat green", 3, 3, std::vector<BYTE>(9, 140),
       {0, 255, 7, 200, 0, 99, 255, 1, 60},
       std::vector<float>(9, 0.0f)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const size_t n = size_t(k.w) * size_t(k.h);
    std::vector<BYTE> colour(3 * n);
    for (size_t p = 0; p < n; ++p) {
      colour[3 * p] = k.others[p];
      colour[3 * p + 1] = k.green[p];
      colour[3 * p + 2] = BYTE(255 - k.others[p]);
    }
    std::vector<float> magnitude(n, -1.0f);
    CChromelaDoc::GradientMap(colour.data(), k.w, k.h, magnitude.data());
    for (size_t p = 0; p < n; ++p)
      EXPECT_FLOAT_EQ(magnitude[p], k.expected[p]) << "x " << p % k.w << ", y " << p / k.w;
  }
}

TEST_F(SegmentMembers, SegmentationWithoutMergingLeavesTheColoursAt24Bits) {
  // A palette picture with blocks of three colours and lone pixels, and a
  // photo-like 24-bit picture.
  const std::vector<RGBQUAD> palette = {
      {30, 200, 10, 0}, {250, 20, 90, 0}, {5, 5, 5, 0}, {180, 180, 40, 0}};
  PxImage blocks;
  segtest::MakePalettePicture(blocks, 13, 9, palette, [](LONG x, LONG y) {
    if ((x * 7 + y * 3) % 17 == 0) return BYTE(3);
    return BYTE(x < 5 ? 0 : y < 4 ? 1 : 2);
  });
  blocks.SetPaletteUsedClrCount(4);
  const struct {
    const char* name;
    PxImage picture;
  } cases[] = {{"palette blocks", blocks}, {"photo-like", testsupport::PhotoLike(40, 30, 5)}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    view.hints.clear();
    doc.GetEffectImage() = k.picture;
    const std::vector<BYTE> before = Colours(k.picture);

    ASSERT_TRUE(doc.SegmentRegionsNoMerge()) << doc.GetEffectImage().GetLastError();
    const PxImage& effect = doc.GetEffectImage();
    EXPECT_EQ(effect.GetBpp(), 24u);
    EXPECT_EQ(effect.GetWidth(), k.picture.GetWidth());
    EXPECT_EQ(effect.GetHeight(), k.picture.GetHeight());
    EXPECT_EQ(Colours(effect), before);
    EXPECT_EQ(doc.GetSegWidth(), int(k.picture.GetWidth()));
    EXPECT_EQ(doc.GetSegHeight(), int(k.picture.GetHeight()));
    EXPECT_EQ(doc.GetLuvBuffer(), nullptr);
    EXPECT_EQ(view.hints, std::vector<int>{CChromelaDocObserver::HintRepaint});
  }
  EXPECT_TRUE(view.messages.empty());
}

TEST_F(SegmentMembers, LuvRoundTripOfKnownColours) {
  // An 8-bit picture is raised to 24 bits first. Black stays black; pure red
  // comes back as (254, 0, 0) through the 256 steps of L* and the
  // truncation.
  struct Case {
    RGBQUAD in;
    BYTE red, green, blue;
  } const cases[] = {
      {{0, 0, 0, 0}, 0, 0, 0},
      {{0, 0, 255, 0}, 254, 0, 0},
  };
  std::vector<RGBQUAD> palette;
  for (const Case& k : cases) palette.push_back(k.in);
  PxImage& effect = doc.GetEffectImage();
  segtest::MakePalettePicture(effect, 4, 3, palette,
                              [](LONG x, LONG y) { return BYTE((x + y) % 2); });

  ASSERT_TRUE(doc.LuvRoundTrip());
  EXPECT_EQ(effect.GetBpp(), 24u);
  for (LONG y = 0; y < 3; ++y)
    for (LONG x = 0; x < 4; ++x) {
      const Case& k = cases[(x + y) % 2];
      const RGBQUAD c = effect.GetPixelColor(x, y);
      EXPECT_EQ(c.rgbRed, k.red) << x << ", " << y;
      EXPECT_EQ(c.rgbGreen, k.green) << x << ", " << y;
      EXPECT_EQ(c.rgbBlue, k.blue) << x << ", " << y;
    }
  EXPECT_EQ(view.hints, std::vector<int>{CChromelaDocObserver::HintRepaint});
  EXPECT_TRUE(view.messages.empty());
}

TEST_F(SegmentMembers, APictureWithoutPixelsIsLeftAlone) {
  PxImage& effect = doc.GetEffectImage();
  effect.SetLastError("before");
  EXPECT_FALSE(doc.LuvRoundTrip());
  EXPECT_FALSE(doc.SegmentRegionsNoMerge());
  EXPECT_FALSE(effect.IsValid());
  EXPECT_STREQ(effect.GetLastError(), "before");
  EXPECT_EQ(doc.GetSegWidth(), 0);
  EXPECT_EQ(doc.GetLuvBuffer(), nullptr);
  EXPECT_TRUE(view.hints.empty());
  EXPECT_TRUE(view.messages.empty());
}

TEST_F(SegmentMembers, BackConversionWithoutATargetShowsTheMessage) {
  const BYTE blackAndRed[6] = {0, 0, 0, 0, 0, 255};
  float luv[6];
  ASSERT_TRUE(CChromelaDoc::RgbToLuv(blackAndRed, 2, 1, luv));
  RecordingView second;
  doc.AddObserver(&second);
  EXPECT_FALSE(doc.LuvBufferToRgb(luv, 2, 1, nullptr));
  // Once, to the main view.
  EXPECT_EQ(view.messages, std::vector<std::string>{kNoBufferMessage});
  EXPECT_TRUE(second.messages.empty());

  BYTE pixels[6] = {};
  EXPECT_TRUE(doc.LuvBufferToRgb(luv, 2, 1, pixels));
  EXPECT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(std::vector<BYTE>(pixels, pixels + 6), (std::vector<BYTE>{0, 0, 0, 0, 0, 254}));
  doc.RemoveObserver(&second);
}
