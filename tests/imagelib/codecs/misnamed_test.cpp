// Files whose name says another format are found by trying every codec.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec_oracles.h"
#include "imagelib/core/pximage.h"
#include "support/scratchdir.h"

namespace {

TEST(MisnamedFile, SmallFormatsAreFoundByTheirContents) {
  struct Case {
    const char* name;
    DWORD type;
    DWORD bpp;
    DWORD width, height;
  } cases[] = {
      {"ICO", PX_TYPE_ICO, 24, 12, 7},  {"TGA", PX_TYPE_TGA, 24, 12, 7}, {"TGA", PX_TYPE_TGA, 8, 12, 7},
      {"PCX", PX_TYPE_PCX, 24, 12, 7},  {"PCX", PX_TYPE_PCX, 1, 12, 7},  {"WBMP", PX_TYPE_WBMP, 1, 20, 7},
      {"SKA", PX_TYPE_SKA, 8, 5, 4},
  };
  testsupport::ScratchDir dir;
  for (const Case& c : cases) {
    PxImage img(c.width, c.height, c.bpp, 0);
    if (c.bpp <= 8) img.SetGrayPalette();
    for (LONG y = 0; y < LONG(c.height); ++y)
      for (LONG x = 0; x < LONG(c.width); ++x) {
        if (c.bpp <= 8)
          img.SetPixelIndex(x, y, BYTE((x + y) % (c.bpp == 1 ? 2 : 200)));
        else
          img.SetPixelColor(x, y, RGBQUAD{BYTE(x * 20), BYTE(y * 30), 77, 0});
      }
    const std::vector<uint8_t> bytes = oracle::EncodeToBytes(img, c.type);
    ASSERT_FALSE(bytes.empty()) << c.name << " " << c.bpp;
    const std::string path = dir.File(std::string("picture-") + c.name + std::to_string(c.bpp) + ".jpg");
    testsupport::WriteFileBytes(path, bytes);

    PxImage back;
    ASSERT_TRUE(back.Load(path.c_str(), PX_TYPE_JPG)) << c.name << " " << c.bpp << back.GetLastError();
    EXPECT_EQ(back.GetType(), c.type) << c.name << " " << c.bpp;
    EXPECT_EQ(back.GetWidth(), c.width) << c.name;
    EXPECT_EQ(back.GetPixelColor(3, 2, false).rgbRed, img.GetPixelColor(3, 2, false).rgbRed) << c.name;
  }
}

}  // namespace
