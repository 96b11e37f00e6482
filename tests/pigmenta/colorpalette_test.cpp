#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "pigmenta/colorpalette.h"

namespace {

// The entries of a model as 4-byte groups, copied out.
std::vector<std::array<BYTE, 4>> Entries(CColorPalette& model) {
  int count = -1;
  const unsigned char* data = model.GetPaletteData(count);
  std::vector<std::array<BYTE, 4>> out;
  EXPECT_GE(count, 0);
  if (count > 0) {
    EXPECT_NE(data, nullptr);
  }
  for (int i = 0; i < count; ++i)
    out.push_back({data[i * 4], data[i * 4 + 1], data[i * 4 + 2], data[i * 4 + 3]});
  return out;
}

using Bytes = std::array<BYTE, 4>;

// Stored order of the standard tables: blue, green, red, 0.
Bytes Bgr(int r, int g, int b) {
  return {static_cast<BYTE>(b), static_cast<BYTE>(g), static_cast<BYTE>(r), 0};
}

int Count(CColorPalette& model) {
  int count = -1;
  model.GetPaletteData(count);
  return count;
}

}  // namespace

TEST(ColorPalette, NewModelHoldsTheStandard256Palette) {
  CColorPalette model;
  EXPECT_EQ(model.GetPaletteName(), "Standard");
  EXPECT_EQ(model.GetColorBits(), 8);
  const auto e = Entries(model);
  ASSERT_EQ(e.size(), 256u);
  EXPECT_EQ(e[0], (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(e[1], (Bytes{0, 0, 128, 0}));
  EXPECT_EQ(e[255], (Bytes{255, 255, 255, 0}));
}

struct LoadCase {
  const char* name;
  int bits;
  int count;
  const char* expectName;
  int expectBits;
};

TEST(ColorPalette, LoadPaletteByNameAndDepth) {
  const LoadCase cases[] = {
      {"Standard", 4, 16, "Standard", 4},
      {"Standard", 1, 2, "Standard", 1},
      {"Standard", 2, 0, "Standard", 2},
      {"Standard", 24, 0, "Standard", 24},
      {"Pantone", 8, 904, "Pantone", 8},
      {"Pantone", 1, 904, "Pantone", 1},
      // Unknown names, case included, change nothing.
      {"standard", 4, 256, "Standard", 8},
      {"Custom", 4, 256, "Standard", 8},
      {"", 1, 256, "Standard", 8},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "/" + std::to_string(c.bits));
    CColorPalette model;
    model.loadPalette(c.name, c.bits);
    EXPECT_EQ(Count(model), c.count);
    EXPECT_EQ(model.GetPaletteName(), c.expectName);
    EXPECT_EQ(model.GetColorBits(), c.expectBits);
  }
}

TEST(ColorPalette, SmallStandardTables) {
  CColorPalette model;
  model.loadPalette("Standard", 1);
  EXPECT_EQ(Entries(model), (std::vector<Bytes>{Bgr(0, 0, 0), Bgr(255, 255, 255)}));

  model.loadPalette("Standard", 4);
  const auto e = Entries(model);
  ASSERT_EQ(e.size(), 16u);
  EXPECT_EQ(e[1], Bgr(128, 0, 0));
  EXPECT_EQ(e[7], Bgr(192, 192, 192));
  EXPECT_EQ(e[8], Bgr(128, 128, 128));
  EXPECT_EQ(e[12], Bgr(0, 0, 255));
  EXPECT_EQ(e[14], Bgr(0, 255, 255));
  EXPECT_EQ(e[15], Bgr(255, 255, 255));
}

TEST(ColorPalette, Standard256Anchors) {
  struct Anchor {
    int index, r, g, b;
  };
  const Anchor anchors[] = {
      {8, 192, 220, 192},  {9, 166, 202, 240},
      {10, 255, 240, 212},  // first tint of the 40-degree ramp
      {16, 255, 170, 0},    // its pure colour
      {21, 80, 50, 0},      // its darkest shade
      {22, 255, 227, 212},  // 20 degrees: middle channel 85
      {28, 255, 85, 0},     {33, 80, 25, 0},
      {34, 255, 212, 212},  // 0 degrees: pure red ramp
      {40, 254, 0, 0},      {45, 80, 0, 0},
      {52, 255, 0, 85},     // 340 degrees
      {76, 254, 0, 254},    // pure magenta
      {118, 212, 227, 255}, // 220 degrees, first tint
      {220, 254, 254, 0},   // pure yellow
      {215, 255, 255, 177}, {225, 80, 80, 0},
      {226, 242, 242, 242}, {245, 14, 14, 14},
      {246, 255, 251, 240}, {247, 160, 160, 164}, {249, 255, 0, 0}, {255, 255, 255, 255},
  };
  CColorPalette model;
  const auto e = Entries(model);
  ASSERT_EQ(e.size(), 256u);
  for (const Anchor& a : anchors) {
    SCOPED_TRACE(a.index);
    EXPECT_EQ(e[a.index], Bgr(a.r, a.g, a.b));
  }
  // Every ramp is six tints, a pure colour and five shades: the largest
  // channel of the shades steps down by 35.
  for (int ramp = 0; ramp < 18; ++ramp) {
    for (int j = 1; j <= 5; ++j) {
      const Bytes& s = e[10 + ramp * 12 + 6 + j];
      EXPECT_EQ(std::max({s[0], s[1], s[2]}), 255 - 35 * j) << "ramp " << ramp;
    }
  }
  for (const auto& entry : e) EXPECT_EQ(entry[3], 0);
}

TEST(ColorPalette, PantoneKeepsItsStoredOrder) {
  CColorPalette model;
  model.loadPalette("Pantone", 4);
  const auto e = Entries(model);
  ASSERT_EQ(e.size(), 904u);
  struct Row {
    int index;
    Bytes bytes;
  };
  const Row rows[] = {
      {0, {243, 237, 134, 0}}, {1, {245, 236, 98, 0}}, {2, {250, 230, 0, 0}},
      {5, {129, 114, 20, 0}},  {132, {234, 4, 55, 0}}, {271, {0, 71, 190, 0}},
      {289, {11, 35, 69, 0}},  {290, {0, 0, 3, 0}},   {291, {0, 39, 124, 0}},
      {294, {0, 40, 12, 0}},   {305, {2, 144, 92, 0}}, {903, {0, 129, 28, 0}},
  };
  for (const Row& r : rows) EXPECT_EQ(e[r.index], r.bytes) << r.index;
  for (const auto& entry : e) EXPECT_EQ(entry[3], 0);
  // A later standard load replaces it whole.
  model.loadPalette("Standard", 1);
  EXPECT_EQ(Count(model), 2);
}

TEST(ColorPalette, SetShowPaletteCopiesTheCallersArray) {
  CColorPalette model;
  std::vector<RGBQUAD> mine = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
  model.SetShowPalette(mine.data(), 3);
  mine[0].rgbBlue = 99;  // the caller keeps its own array
  const auto e = Entries(model);
  EXPECT_EQ(e, (std::vector<Bytes>{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}}));
  // Name and depth keep describing the built-in palette loaded last.
  EXPECT_EQ(model.GetPaletteName(), "Standard");
  EXPECT_EQ(model.GetColorBits(), 8);

  // A prefix only: the count says how much is read.
  model.SetShowPalette(mine.data(), 1);
  EXPECT_EQ(Count(model), 1);
}

TEST(ColorPalette, EmptyAndNullPalettes) {
  RGBQUAD one = {1, 2, 3, 0};
  for (int count : {0, -1, -1000}) {
    CColorPalette model;
    model.SetShowPalette(&one, count);
    int n = -1;
    EXPECT_EQ(model.GetPaletteData(n), nullptr);
    EXPECT_EQ(n, 0);
  }
  CColorPalette model;
  model.SetShowPalette(nullptr, 5);
  int n = -1;
  EXPECT_EQ(model.GetPaletteData(n), nullptr);
  EXPECT_EQ(n, 0);

  // An empty model takes deletes, lookups and then a first colour.
  model.DeleteColor(RGB(1, 2, 3));
  EXPECT_EQ(Count(model), 0);
  EXPECT_EQ(model.GetColorNameByValue(one), "");
  model.AddNewColor(RGB(3, 2, 1));
  EXPECT_EQ(Entries(model), (std::vector<Bytes>{{1, 2, 3, 0}}));
}

TEST(ColorPalette, AddNewColorAppendsOnceInEntryOrder) {
  CColorPalette model;
  model.loadPalette("Standard", 1);
  model.AddNewColor(RGB(1, 2, 3));
  auto e = Entries(model);
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[2], (Bytes{3, 2, 1, 0}));
  model.AddNewColor(RGB(1, 2, 3));
  model.AddNewColor(0xFF000000u | RGB(1, 2, 3));  // bits 24-31 are ignored
  model.AddNewColor(RGB(255, 255, 255));
  EXPECT_EQ(Count(model), 3);
  model.AddNewColor(0xAB000000u | RGB(7, 8, 9));
  e = Entries(model);
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[3], (Bytes{9, 8, 7, 0}));
}

TEST(ColorPalette, DeleteColorRemovesTheFirstMatchInPlace) {
  CColorPalette model;
  const RGBQUAD pal[] = {{3, 2, 1, 0}, {6, 5, 4, 0}, {3, 2, 1, 0}, {9, 8, 7, 0}};
  model.SetShowPalette(pal, 4);
  int count = 0;
  const unsigned char* before = model.GetPaletteData(count);

  model.DeleteColor(0x5A000000u | RGB(1, 2, 3));
  const unsigned char* after = model.GetPaletteData(count);
  EXPECT_EQ(after, before);  // shrunk in place, the old pointer still reads
  ASSERT_EQ(count, 3);
  EXPECT_EQ(std::memcmp(before, "\x06\x05\x04\x00\x03\x02\x01\x00\x09\x08\x07\x00", 12), 0);

  model.DeleteColor(RGB(100, 100, 100));  // absent: nothing
  EXPECT_EQ(Count(model), 3);
  model.DeleteColor(RGB(1, 2, 3));
  model.DeleteColor(RGB(1, 2, 3));
  EXPECT_EQ(Entries(model), (std::vector<Bytes>{{6, 5, 4, 0}, {9, 8, 7, 0}}));
  model.DeleteColor(RGB(4, 5, 6));
  model.DeleteColor(RGB(7, 8, 9));
  EXPECT_EQ(Count(model), 0);
  model.DeleteColor(RGB(7, 8, 9));
  EXPECT_EQ(Count(model), 0);
}

TEST(ColorPalette, ReservedByteIsNotComparedByAddAndDelete) {
  CColorPalette model;
  const RGBQUAD pal[] = {{3, 2, 1, 0x77}};
  model.SetShowPalette(pal, 1);
  model.AddNewColor(RGB(1, 2, 3));
  EXPECT_EQ(Entries(model), (std::vector<Bytes>{{3, 2, 1, 0x77}}));
  model.DeleteColor(RGB(1, 2, 3));
  EXPECT_EQ(Count(model), 0);
}

TEST(ColorPalette, NamesAreAlwaysEmpty) {
  CColorPalette model;
  for (int i : {-1, 0, 1, 255, 256, 1 << 30}) EXPECT_EQ(model.GetColorNameByIndex(i), "");
  EXPECT_EQ(model.GetColorNameByValue(RGBQUAD{0, 0, 0, 0}), "");
  EXPECT_EQ(model.GetColorNameByValue(RGBQUAD{0, 0, 128, 0}), "");
  model.loadPalette("Pantone", 8);
  EXPECT_EQ(model.GetColorNameByValue(RGBQUAD{243, 237, 134, 0}), "");
}

TEST(ColorPalette, EntryOriginsFollowDeletesAndAdditions) {
  CColorPalette model;
  // Duplicates: the first of two equal entries is the one deleted.
  const RGBQUAD pal[] = {{3, 2, 1, 0}, {6, 5, 4, 0}, {3, 2, 1, 0}, {9, 8, 7, 0}};
  model.SetShowPalette(pal, 4);
  EXPECT_EQ(model.GetEntryOrigins(), (std::vector<int>{0, 1, 2, 3}));
  model.DeleteColor(RGB(1, 2, 3));
  EXPECT_EQ(model.GetEntryOrigins(), (std::vector<int>{1, 2, 3}));
  model.AddNewColor(RGB(10, 11, 12));
  model.AddNewColor(RGB(4, 5, 6));  // present: neither entry nor origin
  EXPECT_EQ(model.GetEntryOrigins(), (std::vector<int>{1, 2, 3, -1}));
  model.DeleteColor(RGB(7, 8, 9));
  model.DeleteColor(RGB(100, 100, 100));  // absent
  EXPECT_EQ(model.GetEntryOrigins(), (std::vector<int>{1, 2, -1}));
  // A colour changed in place through the handed-out array keeps its origin.
  int count = 0;
  model.GetPaletteData(count)[0] = 200;
  EXPECT_EQ(model.GetEntryOrigins(), (std::vector<int>{1, 2, -1}));
  model.DeleteColor(RGB(1, 2, 3));  // the second of the equal pair
  model.AddNewColor(RGB(1, 2, 3));  // back as a new entry
  EXPECT_EQ(model.GetEntryOrigins(), (std::vector<int>{1, -1, -1}));

  // Setting or loading a palette starts the origins afresh.
  model.SetShowPalette(pal, 2);
  EXPECT_EQ(model.GetEntryOrigins(), (std::vector<int>{0, 1}));
  model.SetShowPalette(nullptr, 3);
  EXPECT_TRUE(model.GetEntryOrigins().empty());
  model.loadPalette("Standard", 1);
  EXPECT_EQ(model.GetEntryOrigins(), (std::vector<int>{0, 1}));
  CColorPalette fresh;
  EXPECT_EQ(fresh.GetEntryOrigins().size(), 256u);
}
