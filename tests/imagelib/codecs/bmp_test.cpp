#include "imagelib/codecs/bmp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "codec_oracles.h"
#include "imagelib/core/pxfile.h"
#include "support/bmpfixture.h"
#include "support/testdata.h"

using testsupport::BmpLayout;
using testsupport::MakeBmp;

namespace {

bool DecodeBmp(const std::vector<BYTE>& bytes, PxImage& img) {
  return img.Decode(const_cast<BYTE*>(bytes.data()), DWORD(bytes.size()), PX_TYPE_BMP);
}

std::vector<BYTE> Entries(std::initializer_list<std::vector<BYTE>> list) {
  std::vector<BYTE> out;
  for (const auto& e : list) out.insert(out.end(), e.begin(), e.end());
  return out;
}

BYTE Blue(const PxImage& img, LONG x, LONG y) { return img.GetPixelColor(x, y, false).rgbBlue; }

// ------------------------------------------------------------ header forms

TEST(BmpDecode, BareBitmapWithoutFileHeader) {
  BmpLayout s;
  s.fileHeader = false;
  s.bitCount = 8;
  s.clrUsed = 2;
  s.table = Entries({{1, 2, 3, 0x77}, {4, 5, 6, 0x77}});
  s.data = {0, 1, 0, 0, 1, 0, 0, 0};
  PxImage img;
  ASSERT_TRUE(DecodeBmp(MakeBmp(s), img)) << img.GetLastError();
  EXPECT_EQ(img.GetBpp(), 8u);
  EXPECT_EQ(img.GetPixelIndex(0, 0), 0);
  EXPECT_EQ(img.GetPixelIndex(1, 0), 1);
  EXPECT_EQ(img.GetPixelIndex(0, 1), 1);
  EXPECT_EQ(img.GetPaletteColor(1).rgbRed, 6);
  EXPECT_EQ(img.GetPaletteColor(1).rgbReserved, 0);  // reserved bytes are cleared
}

TEST(BmpDecode, NegativeHeightIsTopDown) {
  BmpLayout s;
  s.width = 1;
  s.height = -2;
  s.data = {1, 2, 3, 0, 4, 5, 6, 0};
  PxImage img;
  ASSERT_TRUE(DecodeBmp(MakeBmp(s), img)) << img.GetLastError();
  EXPECT_EQ(img.GetHeight(), 2u);
  EXPECT_EQ(Blue(img, 0, 1), 1);  // first file row at the top
  EXPECT_EQ(Blue(img, 0, 0), 4);
}

TEST(BmpDecode, TopDownFileEqualsItsBottomUpTwinAtEveryDepth) {
  // Three rows (the middle one stays), rows with fill bytes, alpha at 32 bits.
  // Pixels and alpha are compared; the fill bytes of converted rows are not.
  for (uint16_t bpp : {1, 4, 8, 16, 24, 32}) {
    BmpLayout up;
    up.width = 5;
    up.height = 3;
    up.bitCount = bpp;
    if (bpp <= 8)
      for (int i = 0; i < (1 << bpp) * 4; ++i) up.table.push_back(uint8_t(i * 37 + 1));
    const size_t rowBytes = (size_t(bpp) * 5 + 31) / 32 * 4;
    std::vector<std::vector<uint8_t>> rows(3, std::vector<uint8_t>(rowBytes));
    for (size_t y = 0; y < 3; ++y)
      for (size_t i = 0; i < rowBytes; ++i) rows[y][i] = uint8_t(y * 101 + i * 13 + 7);
    BmpLayout down = up;
    down.height = -3;
    for (size_t y = 0; y < 3; ++y) {
      up.data.insert(up.data.end(), rows[y].begin(), rows[y].end());
      down.data.insert(down.data.end(), rows[2 - y].begin(), rows[2 - y].end());
    }
    PxImage a, b;
    ASSERT_TRUE(DecodeBmp(MakeBmp(up), a)) << bpp;
    ASSERT_TRUE(DecodeBmp(MakeBmp(down), b)) << bpp;
    ASSERT_EQ(b.GetHeight(), 3u);
    ASSERT_EQ(a.AlphaIsValid(), b.AlphaIsValid()) << bpp;
    for (LONG y = 0; y < 3; ++y) {
      for (LONG x = 0; x < 5; ++x) {
        const RGBQUAD p = a.GetPixelColor(x, y, true), q = b.GetPixelColor(x, y, true);
        EXPECT_EQ(std::memcmp(&p, &q, sizeof p), 0) << bpp << " at " << x << "," << y;
      }
    }
  }
}

TEST(BmpDecode, CoreHeaderWithThreeByteTable) {
  BmpLayout s;
  s.headerSize = 12;
  s.width = 2;
  s.height = 1;
  s.bitCount = 1;
  s.table = {0, 0, 0, 255, 128, 64};
  s.data = {0x40, 0, 0, 0};
  PxImage img;
  ASSERT_TRUE(DecodeBmp(MakeBmp(s), img)) << img.GetLastError();
  const RGBQUAD c = img.GetPixelColor(1, 0, false);
  EXPECT_EQ(c.rgbBlue, 255);
  EXPECT_EQ(c.rgbGreen, 128);
  EXPECT_EQ(c.rgbRed, 64);
  EXPECT_EQ(c.rgbReserved, 0);
  EXPECT_EQ(img.GetPixelIndex(0, 0), 0);
}

// The headers of today's writers: masks inside the header, table after it.
TEST(BmpDecode, LargerInfoHeaders) {
  for (uint32_t size : {52u, 56u, 108u, 124u}) {
    BmpLayout rgbx;
    rgbx.headerSize = size;
    rgbx.width = 1;
    rgbx.height = 1;
    rgbx.bitCount = 32;
    rgbx.compression = 3;
    rgbx.masks = {0xFF000000, 0x00FF0000, 0x0000FF00};
    rgbx.data = {0x99, 30, 20, 10};  // x, blue, green, red
    PxImage img;
    ASSERT_TRUE(DecodeBmp(MakeBmp(rgbx), img)) << size << img.GetLastError();
    const RGBQUAD c = img.GetPixelColor(0, 0, false);
    EXPECT_EQ(c.rgbBlue, 30) << size;
    EXPECT_EQ(c.rgbGreen, 20) << size;
    EXPECT_EQ(c.rgbRed, 10) << size;

    BmpLayout pal;
    pal.headerSize = size;
    pal.width = 3;
    pal.height = 1;
    pal.bitCount = 8;
    pal.clrUsed = 3;
    pal.table = Entries({{0, 0, 0, 0}, {9, 9, 9, 0}, {1, 2, 3, 0}});
    pal.data = {2, 1, 0, 0};
    PxImage p8;
    ASSERT_TRUE(DecodeBmp(MakeBmp(pal), p8)) << size << p8.GetLastError();
    EXPECT_EQ(p8.GetPixelColor(0, 0).rgbRed, 3) << size;

    pal.compression = 1;  // RLE8 behind a large header
    pal.data = {3, 2, 0, 1};
    PxImage rle;
    ASSERT_TRUE(DecodeBmp(MakeBmp(pal), rle)) << size << rle.GetLastError();
    EXPECT_EQ(rle.GetPixelColor(2, 0).rgbRed, 3) << size;
  }
}

TEST(BmpDecode, Header64SkipsItsTail) {
  BmpLayout s;
  s.fileHeader = false;
  s.headerSize = 64;
  s.width = 1;
  s.height = 1;
  s.bitCount = 8;
  s.clrUsed = 1;
  s.table = {7, 8, 9, 0};
  s.data = {0, 0, 0, 0};
  PxImage img;
  ASSERT_TRUE(DecodeBmp(MakeBmp(s), img)) << img.GetLastError();
  EXPECT_EQ(img.GetPixelColor(0, 0).rgbRed, 9);
}

TEST(BmpDecode, DataOffsetCountsFromTheFileHeader) {
  BmpLayout s;
  s.width = 1;
  s.height = 1;
  s.gap = 6;
  s.offBits = 14 + 40 + 6;
  s.data = {11, 12, 13, 0};
  std::vector<BYTE> bytes(9, 0x42);  // something before the picture
  const std::vector<BYTE> bmp = MakeBmp(s);
  bytes.insert(bytes.end(), bmp.begin(), bmp.end());
  PxMemFile f(bytes.data(), DWORD(bytes.size()));
  f.Seek(9, SEEK_SET);
  PxImageBMP codec;
  ASSERT_TRUE(codec.Decode(&f)) << codec.GetLastError();
  EXPECT_EQ(Blue(codec, 0, 0), 11);
}

TEST(BmpDecode, Resolution) {
  BmpLayout s;
  s.xPelsPerMeter = 2835;
  s.yPelsPerMeter = 0;
  s.data.assign(16, 0);
  PxImage img;
  ASSERT_TRUE(DecodeBmp(MakeBmp(s), img));
  EXPECT_EQ(img.GetXDPI(), 72);
  EXPECT_EQ(img.GetYDPI(), 96);
}

// ------------------------------------------------------------- depths

TEST(BmpDecode, ThirtyTwoBitAlphaRules) {
  BmpLayout s;
  s.width = 2;
  s.height = 1;
  s.bitCount = 32;
  s.data = {1, 2, 3, 0, 4, 5, 6, 0};
  PxImage opaque;
  ASSERT_TRUE(DecodeBmp(MakeBmp(s), opaque));
  ASSERT_TRUE(opaque.AlphaIsValid());
  EXPECT_EQ(opaque.AlphaGetStrict(0, 0), 255);  // every fourth byte 0: opaque
  EXPECT_EQ(opaque.AlphaGetStrict(1, 0), 255);
  EXPECT_EQ(opaque.GetPixelColor(1, 0, false).rgbRed, 6);

  s.data = {1, 2, 3, 0, 4, 5, 6, 128};
  PxImage mixed;
  ASSERT_TRUE(DecodeBmp(MakeBmp(s), mixed));
  ASSERT_TRUE(mixed.AlphaIsValid());
  EXPECT_EQ(mixed.AlphaGetStrict(0, 0), 0);
  EXPECT_EQ(mixed.AlphaGetStrict(1, 0), 128);

  s.compression = 3;
  s.masks = {0x00FF0000, 0x0000FF00, 0x000000FF};
  PxImage masked;
  ASSERT_TRUE(DecodeBmp(MakeBmp(s), masked));
  EXPECT_FALSE(masked.AlphaIsValid());
  EXPECT_EQ(masked.GetPixelColor(0, 0, false).rgbGreen, 2);

  // Top-down: the alpha rows turn with the pixels.
  BmpLayout t;
  t.width = 1;
  t.height = -2;
  t.bitCount = 32;
  t.data = {1, 1, 1, 10, 2, 2, 2, 20};
  PxImage flipped;
  ASSERT_TRUE(DecodeBmp(MakeBmp(t), flipped));
  EXPECT_EQ(Blue(flipped, 0, 1), 1);
  EXPECT_EQ(flipped.AlphaGetStrict(0, 1), 10);  // top
  EXPECT_EQ(flipped.AlphaGetStrict(0, 0), 20);
}

// Bit fields with an alpha mask keep their alpha as plain 32-bit files do.
TEST(BmpDecode, BitFieldAlphaMask) {
  const struct {
    uint32_t headerSize;
    std::vector<uint32_t> masks;  // red, green, blue, alpha
    std::vector<BYTE> data;       // two pixels
    bool alpha;
    BYTE a0, a1;
  } cases[] = {
      {56, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, {1, 2, 3, 40, 4, 5, 6, 0}, true, 40, 0},
      {108, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, {1, 2, 3, 40, 4, 5, 6, 200}, true, 40, 200},
      {124, {0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF}, {9, 1, 2, 3, 77, 4, 5, 6}, true, 9, 77},
      {124, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xF0000000}, {1, 2, 3, 0xF0, 4, 5, 6, 0x80}, true, 255, 136},
      // every alpha value 0: opaque, as for files without masks
      {108, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, {1, 2, 3, 0, 4, 5, 6, 0}, true, 255, 255},
      {108, {0x00FF0000, 0x0000FF00, 0x000000FF, 0}, {1, 2, 3, 40, 4, 5, 6, 0}, false, 0, 0},
      {52, {0x00FF0000, 0x0000FF00, 0x000000FF}, {1, 2, 3, 40, 4, 5, 6, 0}, false, 0, 0},
  };
  for (const auto& c : cases) {
    BmpLayout s;
    s.headerSize = c.headerSize;
    s.width = 2;
    s.height = 1;
    s.bitCount = 32;
    s.compression = 3;
    s.masks = c.masks;
    s.data = c.data;
    PxImage img;
    ASSERT_TRUE(DecodeBmp(MakeBmp(s), img)) << c.headerSize << img.GetLastError();
    EXPECT_EQ(img.GetPixelColor(0, 0, false).rgbRed, 3) << c.headerSize;
    EXPECT_EQ(img.GetPixelColor(1, 0, false).rgbBlue, 4) << c.headerSize;
    ASSERT_EQ(img.AlphaIsValid(), c.alpha) << c.headerSize;
    if (!c.alpha) continue;
    EXPECT_EQ(img.AlphaGetPixel(0, 0), c.a0) << c.headerSize;
    EXPECT_EQ(img.AlphaGetPixel(1, 0), c.a1) << c.headerSize;
  }
}

TEST(BmpDecode, SixteenBit) {
  BmpLayout s;
  s.width = 2;
  s.height = 1;
  s.bitCount = 16;
  s.data = {0x00, 0x7C, 0x1F, 0x00};  // 5-5-5 red, blue
  PxImage img;
  ASSERT_TRUE(DecodeBmp(MakeBmp(s), img));
  EXPECT_EQ(img.GetBpp(), 24u);
  EXPECT_EQ(img.GetPixelColor(0, 0, false).rgbRed, 248);
  EXPECT_EQ(img.GetPixelColor(0, 0, false).rgbBlue, 0);
  EXPECT_EQ(img.GetPixelColor(1, 0, false).rgbBlue, 248);

  s.compression = 3;
  s.masks = {0xF800, 0x07E0, 0x001F};
  s.data = {0xFF, 0xFF, 0xE0, 0x07};
  PxImage p565;
  ASSERT_TRUE(DecodeBmp(MakeBmp(s), p565));
  EXPECT_EQ(p565.GetPixelColor(0, 0, false).rgbBlue, 248);
  EXPECT_EQ(p565.GetPixelColor(0, 0, false).rgbGreen, 252);
  EXPECT_EQ(p565.GetPixelColor(0, 0, false).rgbRed, 248);
  EXPECT_EQ(p565.GetPixelColor(1, 0, false).rgbGreen, 252);
  EXPECT_EQ(p565.GetPixelColor(1, 0, false).rgbRed, 0);
}

TEST(BmpDecode, TwoBitGivesClearedFourBitPicture) {
  BmpLayout s;
  s.width = 3;
  s.height = 1;
  s.bitCount = 2;
  s.table = Entries({{1, 1, 1, 0}, {2, 2, 2, 0}, {3, 3, 3, 0}, {4, 4, 4, 0}});
  s.data = {0xFF, 0xFF, 0xFF, 0xFF};
  PxImage img;
  ASSERT_TRUE(DecodeBmp(MakeBmp(s), img)) << img.GetLastError();
  EXPECT_EQ(img.GetBpp(), 4u);
  for (LONG x = 0; x < 3; ++x) EXPECT_EQ(img.GetPixelIndex(x, 0), 0);
  EXPECT_EQ(img.GetPaletteColor(3).rgbRed, 4);
  EXPECT_EQ(img.GetPaletteColor(4).rgbRed, 0);
}

TEST(BmpDecode, ColourCountLargerThanThePalette) {
  std::vector<BYTE> table;
  for (int i = 0; i < 300; ++i) table.insert(table.end(), {BYTE(i), BYTE(i), BYTE(i), 0});
  for (bool fileHeader : {true, false}) {
    BmpLayout s;
    s.fileHeader = fileHeader;
    s.width = 2;
    s.height = 1;
    s.bitCount = 8;
    s.clrUsed = 300;
    s.table = table;
    s.data = {5, 255, 0, 0};
    PxImage img;
    ASSERT_TRUE(DecodeBmp(MakeBmp(s), img)) << img.GetLastError();
    EXPECT_EQ(img.GetPixelIndex(0, 0), 5) << fileHeader;
    EXPECT_EQ(img.GetPixelIndex(1, 0), 255) << fileHeader;
    EXPECT_EQ(img.GetPaletteColor(255).rgbRed, 255);
  }
}

// ---------------------------------------------------------- run lengths

// A 4 x 3 run-length picture with a one-entry table.
BmpLayout RleLayout(uint16_t bitCount, std::vector<BYTE> data) {
  BmpLayout s;
  s.width = 4;
  s.height = 3;
  s.bitCount = bitCount;
  s.compression = bitCount == 8 ? 1 : 2;
  s.clrUsed = 1;
  s.table = {0, 0, 0, 0};
  s.data = std::move(data);
  return s;
}

// want[y][x], rows bottom first.
void ExpectIndices(const PxImage& img, const std::vector<std::vector<BYTE>>& want) {
  for (size_t y = 0; y < want.size(); ++y)
    for (size_t x = 0; x < want[y].size(); ++x)
      EXPECT_EQ(img.GetPixelIndex(LONG(x), LONG(y)), want[y][x]) << x << "," << y;
}

TEST(BmpDecode, Rle8StaysInsideThePicture) {
  const BmpLayout s = RleLayout(8, {
      6, 7,                    // run longer than the row: stops at its end
      0, 0,                    // end of line
      0, 3, 1, 2, 3, 0,        // odd absolute run with its pad byte
      0, 2, 200, 0, 2, 9,      // delta past the row end, run dropped
      0, 0,                    // row 2
      0, 2, 2, 0,              // delta to column 2
      0, 5, 4, 5, 6, 7, 8, 0,  // absolute run past the row end
      0, 2, 0, 9,              // delta far above the picture
      255, 1, 0, 3, 1, 1, 1, 0,
      0, 1,
  });
  PxImage img;
  ASSERT_TRUE(DecodeBmp(MakeBmp(s), img)) << img.GetLastError();
  ExpectIndices(img, {{7, 7, 7, 7}, {1, 2, 3, 0}, {0, 0, 4, 5}});
}

TEST(BmpDecode, Rle4) {
  const BmpLayout s = RleLayout(4, {
      3, 0x12,           // 1, 2, 1
      0, 0,              // row 1
      0, 3, 0x34, 0x50,  // absolute 3, 4, 5: two bytes, no pad
      0, 0,              // row 2
      255, 0xAB,         // long run stops at the row end
      0, 0, 0, 0, 0, 0,  // rows beyond the picture
      9, 0xCD,
      0, 1,
  });
  PxImage img;
  ASSERT_TRUE(DecodeBmp(MakeBmp(s), img)) << img.GetLastError();
  ExpectIndices(img, {{1, 2, 1, 0}, {3, 4, 5, 0}, {10, 11, 10, 11}});
}

TEST(BmpDecode, TruncatedRunLengthDataEndsCleanly) {
  for (uint16_t bits : {4, 8}) {
    for (std::vector<BYTE> data : {std::vector<BYTE>{0}, {0, 2, 1}, {0, 40, 1, 2}, {5}, {0, 3, 0x12}}) {
      PxImage img;
      EXPECT_TRUE(DecodeBmp(MakeBmp(RleLayout(bits, data)), img));
    }
  }
}

// Pixel data that the file cannot hold is refused before the picture is
// made; a file cut inside its last row (with no more missing than there is)
// keeps the zero rest, and data whose size does not follow from the
// picture's (run lengths) is not judged.
TEST(BmpDecode, PixelDataAgainstTheFileSize) {
  struct Case {
    const char* name;
    BmpLayout layout;
    bool decodes;
  };
  auto with = [](auto change) {
    BmpLayout s;
    change(s);
    return s;
  };
  const Case cases[] = {
      {"4000 x 4000 in a few bytes",
       with([](BmpLayout& s) { s.width = 4000, s.height = 4000, s.data.assign(16, 1); }), false},
      {"cut one byte into its last row",
       with([](BmpLayout& s) { s.width = 3, s.height = 4, s.data.assign(3 * 12 + 1, 9); }), true},
      {"cut before its last row",
       with([](BmpLayout& s) { s.width = 3, s.height = 4, s.data.assign(3 * 12 - 1, 9); }), false},
      {"one row, half there",
       with([](BmpLayout& s) { s.width = 4, s.height = 1, s.data.assign(6, 9); }), true},
      {"one row, less than half there",
       with([](BmpLayout& s) { s.width = 4, s.height = 1, s.data.assign(5, 9); }), false},
      {"16-bit, one top-down row of twenty million pixels in a few bytes",
       with([](BmpLayout& s) { s.bitCount = 16, s.width = 20000000, s.height = -1, s.data.assign(16, 7); }),
       false},
      {"32-bit with bit fields, half there",
       with([](BmpLayout& s) {
         s.bitCount = 32, s.compression = 3, s.width = 100, s.height = 100;
         s.masks = {0xFF0000, 0xFF00, 0xFF};
         s.data.assign(20000, 7);
       }), false},
      {"16-bit, whole",
       with([](BmpLayout& s) { s.bitCount = 16, s.width = 3, s.height = 5, s.data.assign(40, 7); }), true},
      {"16-bit, a quarter",
       with([](BmpLayout& s) { s.bitCount = 16, s.width = 300, s.height = 50, s.data.assign(7500, 7); }),
       false},
      {"8-bit, offset beyond the end",
       with([](BmpLayout& s) {
         s.bitCount = 8, s.width = 64, s.height = 64, s.clrUsed = 1, s.table = {1, 2, 3, 0};
         s.data.assign(4096, 0);
         s.offBits = 100000;
       }), false},
      {"bare bitmap without its rows",
       with([](BmpLayout& s) { s.fileHeader = false, s.width = 500, s.height = 500, s.data.assign(8, 0); }),
       false},
      {"RLE8 ending at once",
       with([](BmpLayout& s) {
         s = RleLayout(8, {0, 1});
         s.width = 4000, s.height = 4000;
       }), true},
      {"2-bit, never read",
       with([](BmpLayout& s) { s.bitCount = 2, s.width = 2000, s.height = 2000, s.clrUsed = 1, s.table = {1, 2, 3, 0}; }),
       true},
  };
  for (const Case& c : cases) {
    PxImage img;
    const bool ok = DecodeBmp(MakeBmp(c.layout), img);
    EXPECT_EQ(ok, c.decodes) << c.name << ": " << img.GetLastError();
    if (!c.decodes) {
      EXPECT_STREQ(img.GetLastError(), "BMP: the file is too short for its pixel data") << c.name;
      EXPECT_FALSE(img.IsValid()) << c.name;
    }
  }
  // The last row's missing bytes stay zero.
  PxImage cut;
  ASSERT_TRUE(DecodeBmp(MakeBmp(cases[1].layout), cut));
  EXPECT_EQ(Blue(cut, 0, 3), 9);
  EXPECT_EQ(Blue(cut, 1, 3), 0);
}

// --------------------------------------------------------------- failures

TEST(BmpDecode, ErrorTexts) {
  struct Case {
    const char* name;
    BmpLayout layout;
    const char* text;
  };
  auto with = [](auto change) {
    BmpLayout s;
    s.data.assign(16, 0);
    change(s);
    return s;
  };
  const Case cases[] = {
      {"24-bit RLE", with([](BmpLayout& s) { s.compression = 1; }), "unknown compression"},
      {"32-bit RLE4", with([](BmpLayout& s) { s.bitCount = 32, s.compression = 2; }), "unknown compression"},
      {"8-bit JPEG", with([](BmpLayout& s) { s.bitCount = 8, s.compression = 4; }),
       "compression type not supported"},
      {"header 20", with([](BmpLayout& s) { s.headerSize = 20; }), "Error reading BMP info"},
      {"header 48 without image size", with([](BmpLayout& s) { s.headerSize = 48; }),
       "Error reading BMP info"},
      {"negative width", with([](BmpLayout& s) { s.width = -2; }), "Error reading BMP info"},
      {"height INT_MIN", with([](BmpLayout& s) { s.height = INT32_MIN; }), "Error reading BMP info"},
      {"width 0", with([](BmpLayout& s) { s.width = 0; }),
       "PxImage::Create : width and height must be greater than zero"},
      {"huge", with([](BmpLayout& s) { s.width = 40000, s.height = 40000; }),
       "PXIMAGE_MAX_MEMORY exceeded"},
  };
  for (const Case& c : cases) {
    PxImage img;
    EXPECT_FALSE(DecodeBmp(MakeBmp(c.layout), img)) << c.name;
    EXPECT_STREQ(img.GetLastError(), c.text) << c.name;
  }
  PxImage img;
  EXPECT_FALSE(DecodeBmp({'B', 'M', 1, 2}, img));
  EXPECT_STREQ(img.GetLastError(), "Not a BMP");
}

TEST(BmpDecode, DimensionsOnlyAndCancel) {
  BmpLayout s;
  s.width = 5;
  s.height = -3;
  const std::vector<BYTE> bytes = MakeBmp(s);
  PxImageBMP dims;
  dims.SetEscape(-1);
  PxMemFile f(const_cast<BYTE*>(bytes.data()), DWORD(bytes.size()));
  ASSERT_TRUE(dims.Decode(&f));
  EXPECT_EQ(dims.GetWidth(), 5u);
  EXPECT_EQ(dims.GetHeight(), 3u);
  EXPECT_FALSE(dims.IsValid());
  EXPECT_STREQ(dims.GetLastError(), "output dimensions returned");

  PxImage cancelled;
  cancelled.SetEscape(1);
  EXPECT_FALSE(DecodeBmp(bytes, cancelled));
  EXPECT_STREQ(cancelled.GetLastError(), "Cancelled");
  EXPECT_FALSE(cancelled.IsValid());
}

// ---------------------------------------------------------------- encoder

std::vector<BYTE> EncodeBmp(PxImage& img) {
  BYTE* buffer = nullptr;
  int32_t size = 0;
  EXPECT_TRUE(img.Encode(buffer, size, PX_TYPE_BMP)) << img.GetLastError();
  std::vector<BYTE> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

DWORD Le32At(const std::vector<BYTE>& b, size_t at) {
  return DWORD(b[at]) | DWORD(b[at + 1]) << 8 | DWORD(b[at + 2]) << 16 | DWORD(b[at + 3]) << 24;
}

TEST(BmpEncode, PaletteRoundTrips) {
  for (DWORD bpp : {1u, 4u, 8u}) {
    PxImage img(5, 3, bpp, 0);
    const DWORD n = img.GetNumColors();
    for (DWORD i = 0; i < n; ++i) img.SetPaletteColor(BYTE(i), BYTE(i * 7), BYTE(255 - i), BYTE(i));
    for (LONG y = 0; y < 3; ++y)
      for (LONG x = 0; x < 5; ++x) img.SetPixelIndex(x, y, BYTE((x + 2 * y) % n));
    img.SetXDPI(300);
    const std::vector<BYTE> file = EncodeBmp(img);
    ASSERT_EQ(file.size(), 14 + 40 + 4 * n + img.GetRowBytes() * 3) << bpp;
    EXPECT_EQ(Le32At(file, 2), file.size());
    EXPECT_EQ(Le32At(file, 10), 14 + 40 + 4 * n) << bpp;
    EXPECT_EQ(Le32At(file, 14 + 32), n) << bpp;  // colours used

    PxImage back;
    ASSERT_TRUE(DecodeBmp(file, back)) << back.GetLastError();
    EXPECT_EQ(back.GetBpp(), bpp);
    EXPECT_EQ(back.GetXDPI(), 300);
    for (DWORD i = 0; i < n; ++i) EXPECT_EQ(back.GetPaletteColor(BYTE(i)).rgbRed, BYTE(i * 7));
    for (LONG y = 0; y < 3; ++y)
      for (LONG x = 0; x < 5; ++x) EXPECT_EQ(back.GetPixelIndex(x, y), img.GetPixelIndex(x, y));
  }
}

TEST(BmpEncode, TrueColourAndAlphaRoundTrip) {
  PxImage img(3, 2, 24, 0);
  for (LONG y = 0; y < 2; ++y)
    for (LONG x = 0; x < 3; ++x) img.SetPixelColor(x, y, RGBQUAD{BYTE(x), BYTE(y), BYTE(x * y + 9), 0});
  const std::vector<BYTE> plain = EncodeBmp(img);
  EXPECT_EQ(plain.size(), 14u + 40 + 12 * 2);
  PxImage back;
  ASSERT_TRUE(DecodeBmp(plain, back));
  EXPECT_FALSE(back.AlphaIsValid());

  ASSERT_TRUE(img.AlphaCreate());
  const BYTE levels[6] = {0, 40, 80, 120, 160, 255};
  std::memcpy(img.AlphaGetPointer(0, 0), levels, 6);
  const std::vector<BYTE> rgba = EncodeBmp(img);
  EXPECT_EQ(rgba.size(), 14u + 40 + 4 * 6);
  EXPECT_EQ(Le32At(rgba, 2), rgba.size());
  EXPECT_EQ(rgba[14 + 14], 32);  // bit count
  ASSERT_TRUE(DecodeBmp(rgba, back));
  ASSERT_TRUE(back.AlphaIsValid());
  EXPECT_EQ(0, std::memcmp(back.AlphaGetPointer(0, 0), levels, 6));
  for (LONG y = 0; y < 2; ++y)
    for (LONG x = 0; x < 3; ++x) {
      const RGBQUAD a = img.GetPixelColor(x, y, false), b = back.GetPixelColor(x, y, false);
      EXPECT_EQ(0, std::memcmp(&a, &b, 3)) << x << "," << y;
    }
}

// Accepts a fixed number of bytes, then refuses every write.
class ShortFile : public PxMemFile {
 public:
  explicit ShortFile(long room) : m_room(room) { Open(); }
  unsigned int Write(const void* b, unsigned int size, unsigned int count) override {
    if (Tell() + long(size) * count > m_room) return 0;
    return PxMemFile::Write(b, size, count);
  }

 private:
  long m_room;
};

TEST(BmpEncode, EveryWriteIsChecked) {
  PxImage pal(4, 4, 8, 0);
  PxImage rgba(4, 4, 24, 0);
  ASSERT_TRUE(rgba.AlphaCreate());
  struct Case {
    PxImage* img;
    long room;
    const char* text;  // the failing step
  };
  const Case cases[] = {{&pal, 0, "Error writing BMP file: the headers"},
                        {&pal, 60, "Error writing BMP file: the colour table and rows"},
                        {&rgba, 30, "Error writing BMP file: the headers"},
                        {&rgba, 60, "Error writing BMP file: row 0 of 4"},
                        {&rgba, 80, "Error writing BMP file: row 1 of 4"}};
  for (const Case& c : cases) {
    ShortFile f(c.room);
    c.img->SetLastError("-");
    EXPECT_FALSE(c.img->Encode(&f, PX_TYPE_BMP)) << c.room;
    EXPECT_STREQ(c.img->GetLastError(), c.text) << c.room;
  }
}

// A stream that fails in the system gives the system's reason too.
TEST(BmpEncode, AFullDeviceSaysSo) {
  FILE* fp = std::fopen("/dev/full", "wb");
  if (!fp) GTEST_SKIP() << "no /dev/full";
  std::setvbuf(fp, nullptr, _IONBF, 0);
  PxImage img(64, 64, 24, 0);
  PxIOFile f(fp);
  EXPECT_FALSE(img.Encode(&f, PX_TYPE_BMP));
  EXPECT_STREQ(img.GetLastError(), "Error writing BMP file: the headers: No space left on device");
  std::fclose(fp);
}

// ------------------------------------------------------ files from elsewhere

TEST(BmpReference, MandatoryBitmasksMatchesItsReference) {
  REQUIRE_TESTDATA(bmp, "gdk-pixbuf/test-images/reftests/mandatory-bitmasks.bmp");
  REQUIRE_TESTDATA(ref, "gdk-pixbuf/test-images/reftests/mandatory-bitmasks.bmp.ref.png");
  PxImage img(bmp.c_str(), PX_TYPE_BMP);
  ASSERT_TRUE(img.IsValid()) << img.GetLastError();
  oracle::Rgba want;
  ASSERT_TRUE(oracle::ReadPngRgba(oracle::ReadFileBytes(ref), want));
  const uint32_t w = want.width, h = want.height;
  ASSERT_EQ(img.GetWidth(), w);
  ASSERT_EQ(img.GetHeight(), h);
  // The file's alpha mask makes an alpha plane.
  ASSERT_TRUE(img.AlphaIsValid());
  int mismatches = 0;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const uint8_t* p = want.At(x, y);
      const RGBQUAD c = img.GetPixelColor(LONG(x), LONG(h - 1 - y), false);
      mismatches += c.rgbRed != p[0] || c.rgbGreen != p[1] || c.rgbBlue != p[2] ||
                    img.AlphaGetPixel(LONG(x), LONG(h - 1 - y)) != p[3];
    }
  EXPECT_EQ(mismatches, 0);
}

TEST(BmpReference, DamagedFilesFailOrDecodeCleanly) {
  for (const char* rel : {"gdk-pixbuf/cve-2015-4491.bmp",
                          "gdk-pixbuf/test-images/randomly-modified/valid.1.bmp",
                          "gdk-pixbuf/test-images/randomly-modified/bmp-line-overflow.bmp",
                          "gdk-pixbuf/test-images/fail/bug777315.bmp"}) {
    const std::string path = testsupport::TestDataFile(rel);
    if (path.empty()) GTEST_SKIP() << "test data missing: " << rel;
    PxImage img;
    if (!img.Load(path.c_str(), PX_TYPE_BMP)) {
      EXPECT_STRNE(img.GetLastError(), "") << rel;
    } else {
      EXPECT_TRUE(img.IsValid()) << rel;
    }
  }
  REQUIRE_TESTDATA(valid, "gdk-pixbuf/test-images/randomly-modified/valid.1.bmp");
  PxImage img(valid.c_str(), PX_TYPE_BMP);
  EXPECT_EQ(img.GetWidth(), 48u);
  EXPECT_EQ(img.GetHeight(), 48u);
}

}  // namespace
