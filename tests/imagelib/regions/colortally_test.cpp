#include <gtest/gtest.h>

#include "imagelib/regions/colortally.h"

namespace {

bool Same(RGBQUAD a, RGBQUAD b) {
  return a.rgbBlue == b.rgbBlue && a.rgbGreen == b.rgbGreen && a.rgbRed == b.rgbRed &&
         a.rgbReserved == b.rgbReserved;
}

TEST(ColorTallyTest, CountsKeysWithAllFourBytes) {
  PxColorTally t;
  const RGBQUAD plain{1, 2, 3, 0}, marked{1, 2, 3, 9};
  t.AddColor(plain);
  t.AddColor(plain);
  t.AddColor(marked);
  EXPECT_EQ(t.GetColorCount(), 2u);
  EXPECT_TRUE(Same(t.GetColorAt(0), plain));
  EXPECT_TRUE(Same(t.GetColorAt(1), marked));
  EXPECT_TRUE(Same(t.GetMostFrequentColor(), plain));
  EXPECT_TRUE(Same(t.GetColorAt(2), RGBQUAD{0, 0, 0, 0}));
  EXPECT_TRUE(Same(t.GetColorAt(-1), RGBQUAD{0, 0, 0, 0}));
}

TEST(ColorTallyTest, KeysSortByFourthByteThenRedGreenBlue) {
  PxColorTally t;
  const RGBQUAD redOne{0x10, 0, 0x01, 0}, blueFull{0xFF, 0, 0x00, 0};
  t.AddColor(redOne);
  t.AddColor(blueFull);
  EXPECT_TRUE(Same(t.GetColorAt(0), blueFull));
  EXPECT_TRUE(Same(t.GetColorAt(1), redOne));
  EXPECT_TRUE(Same(t.GetMostFrequentColor(), blueFull));  // a tie goes to the smaller key
  EXPECT_EQ(PxColorTally::ColorToKey(RGBQUAD{1, 2, 3, 4}), 0x04030201u);
  EXPECT_TRUE(Same(PxColorTally::KeyToColor(0x04030201u), RGBQUAD{1, 2, 3, 4}));
  EXPECT_TRUE(Same(PxColorTally().GetMostFrequentColor(), RGBQUAD{0, 0, 0, 0}));
}

}  // namespace
