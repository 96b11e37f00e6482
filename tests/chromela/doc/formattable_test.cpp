// The format table behind the image file dialogs: which rows each dialog
// lists, the mapping between filter positions and type ids, and the suffix a
// dialog appends.

#include "chromela/doc/formattable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<int> Types(const std::vector<ImageFormatRow>& rows) {
  std::vector<int> types;
  for (const ImageFormatRow& row : rows) types.push_back(row.type);
  return types;
}

TEST(FormatTable, OpenListsAllButSvgAndSaveAllButMetafilesAndRaw) {
  ASSERT_EQ(ImageFormatTable().size(), 20u);
  EXPECT_EQ(Types(UsableImageFormats(true)),
            (std::vector<int>{-1, 1, 2, 3, 4, 17, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 14, 18, 19}));
  EXPECT_EQ(Types(UsableImageFormats(false)),
            (std::vector<int>{-1, 1, 2, 3, 4, 17, 5, 6, 7, 8, 9, 11, 12, 13, 15, 14, 18, 20}));
  EXPECT_STREQ(UsableImageFormats(true).front().description, "所有支持的文件类型");
  EXPECT_STREQ(UsableImageFormats(false).back().description, "SVG files");
}

TEST(FormatTable, FilterPositionsAndTypesMapBothWays) {
  struct Case {
    int type;
    bool open;
    int index;
  } cases[] = {
      {-1, true, 0},  {1, true, 1},   {17, true, 5},  {10, true, 11}, {15, true, 15}, {14, true, 16},
      {19, true, 18}, {20, true, -1}, {16, true, -1}, {0, true, -1},  {-1, false, 0}, {4, false, 4},
      {11, false, 11}, {14, false, 15}, {18, false, 16}, {20, false, 17}, {10, false, -1}, {19, false, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetFilterIndexOfType(c.type, c.open), c.index) << c.type << (c.open ? " open" : " save");
    if (c.index >= 0) {
      EXPECT_EQ(GetTypeOfFilterIndex(c.index, c.open), c.type) << c.index;
    }
  }
  // Past either end there is no type.
  for (int index : {-1, 19, 100}) EXPECT_EQ(GetTypeOfFilterIndex(index, true), -1) << index;
  for (int index : {-1, 18}) EXPECT_EQ(GetTypeOfFilterIndex(index, false), -1) << index;
}

TEST(FormatTable, DescriptionsExtensionsSaveFlagsAndSuffixes) {
  struct Case {
    int type;
    const char* description;
    const char* extensions;
    bool canSave;
    const char* suffix;
  } cases[] = {
      {-1, "所有支持的文件类型", nullptr, true, "bmp"},
      {1, "BMP files", "*.bmp", true, "bmp"},
      {3, "JPG files", "*.jpg;*.jpeg", true, "jpg"},
      {17, "MNG files", "*.mng;*.jng;*.png", true, "mng"},
      {9, "WBMP files", "*.wbmp", true, "wbm"},
      {10, "WMF EMF files", "*.wmf;*.emf", false, "wmf"},
      {14, "PNM files", "*.pnm;*.pgm;*.ppm", true, "pnm"},
      {19, "RAW files", nullptr, false, "nef"},
      {20, "SVG files", "*.svg", true, "svg"},
      {16, "", "", false, ""},
      {0, "", "", false, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetImageTypeDescription(c.type), c.description) << c.type;
    if (c.extensions) {
      EXPECT_EQ(GetImageTypeExtensions(c.type), c.extensions) << c.type;
    }
    EXPECT_EQ(CanSaveImageType(c.type), c.canSave) << c.type;
    EXPECT_EQ(GetImageTypeDefaultExtension(c.type), c.suffix) << c.type;
  }
}

TEST(FormatTable, EveryPatternOfARowIsInTheRowOfAllTypes) {
  const std::string all = std::string(ImageFormatTable()[0].extensions) + ";";
  for (const ImageFormatRow& row : ImageFormatTable().subspan(1)) {
    if (row.type == 20 || row.type == 5) continue;  // SVG is only written; "*.cur" is only listed with icons
    std::string patterns = row.extensions;
    size_t start = 0;
    while (start <= patterns.size()) {
      const size_t end = std::min(patterns.find(';', start), patterns.size());
      EXPECT_NE(all.find(patterns.substr(start, end - start) + ";"), std::string::npos)
          << row.description << ": " << patterns.substr(start, end - start);
      start = end + 1;
    }
  }
}

}  // namespace
