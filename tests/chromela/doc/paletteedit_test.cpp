// The edited palette of the custom colours on the effect picture: every
// pixel keeps its colour through deletions, recolourings and additions.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chromela/doc/chromeladoc.h"
#include "chromela/doc/workrecorder.h"

namespace {

RGBQUAD Q(BYTE r, BYTE g, BYTE b) { return RGBQUAD{b, g, r, 0}; }

TEST(MapEditedPalette, EachOldEntryGoesWhereItsPixelsKeepTheirColour) {
  const RGBQUAD red = Q(200, 0, 0), green = Q(0, 200, 0), blue = Q(0, 0, 200), dark = Q(10, 10, 10),
                pink = Q(200, 20, 20), white = Q(255, 255, 255), sky = Q(0, 60, 200);
  struct Case {
    const char* what;
    std::vector<RGBQUAD> old, edited;
    std::vector<int> origins, map;
  };
  const Case cases[] = {
      {"unchanged", {red, green, blue}, {red, green, blue}, {0, 1, 2}, {0, 1, 2}},
      {"middle deleted: nearest kept colour", {red, pink, green}, {red, green}, {0, 2}, {0, 0, 1}},
      {"recoloured entry keeps its pixels", {red, green, blue}, {red, white, blue}, {0, 1, 2}, {0, 1, 2}},
      // The deleted green is nearest the added one, which has no pixels yet.
      {"added colours take no pixels", {red, green, sky}, {red, sky, Q(0, 190, 0)}, {0, 2, -1}, {0, 1, 1}},
      // Black is as far from red as from blue: the lower index wins.
      {"tie to the lower index", {Q(0, 0, 0), Q(100, 0, 0), Q(0, 0, 100)}, {Q(100, 0, 0), Q(0, 0, 100)}, {1, 2},
       {0, 0, 1}},
      // A deleted entry goes to the recoloured colour, not the one it had.
      {"nearest by the edited colours", {red, dark, blue}, {white, blue}, {1, 2}, {1, 0, 1}},
      // Two equal entries: the first was deleted, the second takes its pixels.
      {"duplicates", {red, green, red}, {green, red}, {1, 2}, {1, 0, 1}},
      {"nothing kept: all colours compete", {red, green}, {Q(0, 180, 0), Q(190, 0, 0)}, {-1, -1}, {1, 0}},
      {"entries beyond the edited ones", {red, green, blue, pink}, {red, green}, {0, 1}, {0, 1, 0, 0}},
      {"empty edited palette", {red}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CChromelaDoc::MapEditedPalette(c.old, c.edited, c.origins), c.map) << c.what;
  }
}

class ApplyEditedPalette : public doctest::WatchedDocument {
 protected:
  // A 6 x 2 picture whose column x holds entry x % colours.
  void Separated(DWORD bpp, std::vector<RGBQUAD> colours) {
    PxImage& effect = doc.GetEffectImage();
    ASSERT_TRUE(effect.Create(6, 2, bpp, 0));
    for (size_t i = 0; i < colours.size(); ++i) effect.SetPaletteColor(BYTE(i), colours[i]);
    for (LONG y = 0; y < 2; ++y)
      for (LONG x = 0; x < 6; ++x) effect.SetPixelIndex(x, y, BYTE(size_t(x) % colours.size()));
    effect.SetPaletteUsedClrCount(unsigned(colours.size()));
  }
  RGBQUAD Colour(LONG x) { return doc.GetEffectImage().GetPixelColor(x, 1); }
  static bool Same(const RGBQUAD& a, const RGBQUAD& b) {
    return a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue;
  }
  std::string error;
};

TEST_F(ApplyEditedPalette, PixelsFollowTheirEntriesAndUndoBringsThePictureBack) {
  const RGBQUAD a = Q(200, 0, 0), b = Q(190, 10, 0), c = Q(0, 0, 200);
  Separated(8, {a, b, c});
  const PxImage before(doc.GetEffectImage());
  // b deleted, c recoloured, one added.
  const std::vector<RGBQUAD> edited = {a, Q(1, 2, 3), Q(9, 9, 9)};
  ASSERT_TRUE(doc.ApplyEditedPalette(edited, std::vector<int>{0, 2, -1}, error)) << error;
  for (LONG x = 0; x < 6; ++x) {
    const RGBQUAD expected = x % 3 == 2 ? Q(1, 2, 3) : a;
    EXPECT_TRUE(Same(Colour(x), expected)) << x;
  }
  EXPECT_EQ(doc.GetEffectImage().GetPaletteUsedClrCount(), 3u);
  EXPECT_EQ(doc.GetUndoPos(), 1);
  doc.OnEditUndo();
  EXPECT_TRUE(doctest::SamePixels(doc.GetEffectImage(), before));
  EXPECT_EQ(doc.GetEffectImage().GetPaletteUsedClrCount(), 3u);
}

TEST_F(ApplyEditedPalette, ASmallPictureGrowsTo8BitsOnlyWhenThePaletteDoes) {
  std::vector<RGBQUAD> colours;
  for (int i = 0; i < 16; ++i) colours.push_back(Q(BYTE(i * 16), 0, 0));
  Separated(4, colours);
  std::vector<RGBQUAD> edited(colours.begin() + 1, colours.end());  // the first deleted
  std::vector<int> origins;
  for (int i = 1; i < 16; ++i) origins.push_back(i);
  ASSERT_TRUE(doc.ApplyEditedPalette(edited, origins, error)) << error;
  EXPECT_EQ(doc.GetEffectImage().GetBpp(), 4u);
  EXPECT_TRUE(Same(Colour(0), colours[1])) << "the deleted black goes to the nearest red";
  EXPECT_TRUE(Same(Colour(5), colours[5]));

  edited.push_back(Q(0, 0, 255));
  edited.push_back(Q(0, 255, 0));
  origins.assign({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, -1, -1});
  ASSERT_TRUE(doc.ApplyEditedPalette(edited, origins, error)) << error;
  EXPECT_EQ(doc.GetEffectImage().GetBpp(), 8u);
  EXPECT_EQ(doc.GetEffectImage().GetPaletteUsedClrCount(), 17u);
  for (LONG x = 1; x < 6; ++x) EXPECT_TRUE(Same(Colour(x), colours[size_t(x)])) << x;
  EXPECT_EQ(doc.GetUndoPos(), 2);
}

TEST_F(ApplyEditedPalette, RefusalsAndAnUneditedPaletteChangeNothing) {
  // No palette picture yet.
  EXPECT_FALSE(doc.ApplyEditedPalette(std::vector<RGBQUAD>{Q(1, 1, 1)}, std::vector<int>{0}, error));
  EXPECT_FALSE(error.empty());
  doc.GetEffectImage().Create(2, 2, 24, 0);
  EXPECT_FALSE(doc.ApplyEditedPalette(std::vector<RGBQUAD>{Q(1, 1, 1)}, std::vector<int>{0}, error));

  const RGBQUAD a = Q(200, 0, 0), c = Q(0, 0, 200);
  Separated(8, {a, c});
  const PxImage before(doc.GetEffectImage());
  EXPECT_FALSE(doc.ApplyEditedPalette({}, {}, error));
  EXPECT_FALSE(doc.ApplyEditedPalette(std::vector<RGBQUAD>(257, a), std::vector<int>(257, -1), error));
  // Confirmed as it was: no new state.
  EXPECT_TRUE(doc.ApplyEditedPalette(std::vector<RGBQUAD>{a, c}, std::vector<int>{0, 1}, error));
  EXPECT_TRUE(doctest::SamePixels(doc.GetEffectImage(), before));
  EXPECT_EQ(doc.GetEffectImage().GetPaletteUsedClrCount(), 2u);
  EXPECT_EQ(doc.GetUndoPos(), 0);
}

}  // namespace
