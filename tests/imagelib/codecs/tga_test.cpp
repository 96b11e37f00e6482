#include "imagelib/codecs/tga.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "codec_oracles.h"
#include "imagelib/core/pxfile.h"
#include "netpbm_tools.h"
#include "support/bmpfixture.h"
#include "support/testdata.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::ByteWriter;

struct TgaSpec {
  uint8_t idLength = 0;
  uint8_t cmapType = 0;
  uint8_t imageType = 2;
  uint16_t cmapLength = 0;
  uint8_t cmapEntrySize = 0;
  uint16_t width = 2;
  uint16_t height = 2;
  uint8_t depth = 24;
  uint8_t descriptor = 0;
  Bytes cmap;
  Bytes data;
};

Bytes MakeTga(const TgaSpec& s) {
  ByteWriter w;
  w.U8(s.idLength);
  w.U8(s.cmapType);
  w.U8(s.imageType);
  w.U16(0);
  w.U16(s.cmapLength);
  w.U8(s.cmapEntrySize);
  w.U16(0);
  w.U16(0);
  w.U16(s.width);
  w.U16(s.height);
  w.U8(s.depth);
  w.U8(s.descriptor);
  for (int i = 0; i < s.idLength; ++i) w.U8(0x5A);
  w.Append(s.cmap);
  w.Append(s.data);
  return w.bytes;
}

// Pixel colour with y counted from the top.
RGBQUAD Top(const PxImage& img, LONG x, LONG y) { return oracle::TopDown(img, uint32_t(x), uint32_t(y)); }

// A 24-bit picture with distinct colours.
PxImage Colours(DWORD width, DWORD height) {
  PxImage img(width, height, 24, 0);
  for (LONG y = 0; y < LONG(height); ++y)
    for (LONG x = 0; x < LONG(width); ++x)
      img.SetPixelColor(x, y, RGBQUAD{BYTE(x * 40), BYTE(y * 30 + 5), BYTE(x * y + 9), 0});
  return img;
}

// ------------------------------------------------------------ real files

// The logo in every layout our decoder reads, against its reference picture.
TEST(TgaDecode, ReferenceLogosInEveryOrientation) {
  REQUIRE_TESTDATA(dir, "gdk-pixbuf/test-images/reftests/tga");
  int seen = 0;
  for (const char* kind : {"cmap-8bpp", "cmap-rle-8bpp", "gray-8bpp", "gray-rle-8bpp", "24bpp", "rle-24bpp",
                           "32bpp", "rle-32bpp"}) {
    for (const char* corner : {"bottom-left", "bottom-right", "top-left", "top-right"}) {
      const std::string name = dir + "/gtk-logo-" + kind + "-" + corner + ".tga";
      if (!std::filesystem::exists(name)) continue;
      ++seen;
      PxImage img;
      ASSERT_TRUE(img.Load(name.c_str(), PX_TYPE_TGA)) << name << img.GetLastError();
      oracle::Rgba ref;
      ASSERT_TRUE(oracle::ReadPngRgba(oracle::ReadFileBytes(name + ".ref.png"), ref)) << name;
      ASSERT_EQ(img.GetWidth(), ref.width);
      ASSERT_EQ(img.GetHeight(), ref.height);
      const bool alpha = std::string(kind).find("32") != std::string::npos;
      EXPECT_EQ(img.AlphaIsValid(), alpha) << name;
      int wrong = 0;
      for (uint32_t y = 0; y < ref.height; ++y)
        for (uint32_t x = 0; x < ref.width; ++x) {
          const uint8_t* r = ref.At(x, y);
          const RGBQUAD c = oracle::TopDown(img, x, y);
          const bool same = (r[3] == 0 || (c.rgbRed == r[0] && c.rgbGreen == r[1] && c.rgbBlue == r[2])) &&
                            (!alpha || c.rgbReserved == r[3]);
          wrong += !same;
        }
      EXPECT_EQ(wrong, 0) << name;
    }
  }
  EXPECT_GT(seen, 0);
}

// Grey files of 16 bits a pixel: a grey byte and an alpha byte, raw and
// run-length, in every corner, against their grey-and-alpha references.
TEST(TgaDecode, GreyWithAlphaReferenceLogos) {
  const std::string folder = "gdk-pixbuf/test-images/reftests/tga/";
  REQUIRE_TESTDATA(first, folder + "gtk-logo-gray-16bpp-bottom-left.tga");
  for (const char* kind : {"gray-16bpp", "gray-rle-16bpp"}) {
    for (const char* corner : {"bottom-left", "bottom-right", "top-left", "top-right"}) {
      const std::string name = std::string("gtk-logo-") + kind + "-" + corner + ".tga";
      const std::string path = testsupport::TestDataFile(folder + name);
      ASSERT_FALSE(path.empty()) << name;
      PxImage img;
      ASSERT_TRUE(img.Load(path.c_str(), PX_TYPE_TGA)) << name << img.GetLastError();
      oracle::Rgba ref;
      ASSERT_TRUE(oracle::ReadPngRgba(oracle::ReadFileBytes(path + ".ref.png"), ref)) << name;
      ASSERT_EQ(img.GetWidth(), ref.width) << name;
      ASSERT_EQ(img.GetHeight(), ref.height) << name;
      EXPECT_EQ(img.GetBpp(), 8u) << name;
      EXPECT_TRUE(img.IsGrayScale()) << name;
      ASSERT_TRUE(img.AlphaIsValid()) << name;
      int wrongGrey = 0, wrongAlpha = 0;
      for (uint32_t y = 0; y < ref.height; ++y)
        for (uint32_t x = 0; x < ref.width; ++x) {
          const uint8_t* r = ref.At(x, y);
          const RGBQUAD c = oracle::TopDown(img, x, y);
          wrongGrey += !(c.rgbRed == r[0] && c.rgbGreen == r[1] && c.rgbBlue == r[2]);
          wrongAlpha += c.rgbReserved != r[3];
        }
      EXPECT_EQ(wrongGrey, 0) << name;
      EXPECT_EQ(wrongAlpha, 0) << name;
    }
  }
}

TEST(TgaDecode, GreyWithAlphaPixels) {
  const struct {
    const char* name;
    uint8_t imageType;
    uint8_t descriptor;
    Bytes data;
    BYTE grey[2][2];  // stored rows, bottom first
    BYTE alpha[2][2];
  } cases[] = {
      {"raw", 3, 0x08, {10, 255, 20, 128, 30, 0, 40, 64}, {{10, 20}, {30, 40}}, {{255, 128}, {0, 64}}},
      {"raw top-down", 3, 0x28, {10, 255, 20, 128, 30, 0, 40, 64}, {{30, 40}, {10, 20}}, {{0, 64}, {255, 128}}},
      // A run of three that carries into the second row, then one literal pixel.
      {"run-length", 11, 0x08, {0x82, 50, 200, 0x00, 70, 2}, {{50, 50}, {50, 70}}, {{200, 200}, {200, 2}}},
      {"run-length mirrored", 11, 0x18, {0x82, 50, 200, 0x00, 70, 2}, {{50, 50}, {70, 50}}, {{200, 200}, {2, 200}}},
  };
  for (const auto& c : cases) {
    TgaSpec s;
    s.imageType = c.imageType;
    s.depth = 16;
    s.descriptor = c.descriptor;
    s.data = c.data;
    PxImage img;
    ASSERT_TRUE(oracle::DecodeBytes(MakeTga(s), img, PX_TYPE_TGA)) << c.name << img.GetLastError();
    EXPECT_EQ(img.GetBpp(), 8u) << c.name;
    EXPECT_TRUE(img.IsGrayScale()) << c.name;
    ASSERT_TRUE(img.AlphaIsValid()) << c.name;
    for (LONG y = 0; y < 2; ++y)
      for (LONG x = 0; x < 2; ++x) {
        EXPECT_EQ(img.GetPixelIndex(x, y), c.grey[y][x]) << c.name << " " << x << "," << y;
        EXPECT_EQ(img.AlphaGetPixel(x, y), c.alpha[y][x]) << c.name << " " << x << "," << y;
      }
  }
}

// ------------------------------------------------------------ run lengths

TEST(TgaDecode, RunPacketCrossesTwoRows) {
  TgaSpec s;
  s.imageType = 10;
  s.width = 50;
  s.height = 3;
  s.data = {0xFF, 1, 2, 3,  // 128 pixels of one colour
            0x95, 7, 8, 9}; // the last 22 pixels
  PxImage img;
  ASSERT_TRUE(oracle::DecodeBytes(MakeTga(s), img, PX_TYPE_TGA)) << img.GetLastError();
  for (LONG x = 0; x < 50; ++x) {
    EXPECT_EQ(img.GetPixelColor(x, 0).rgbRed, 3) << x;  // bottom rows come first in the file
    EXPECT_EQ(img.GetPixelColor(x, 1).rgbRed, 3) << x;
    EXPECT_EQ(img.GetPixelColor(x, 2).rgbRed, x < 28 ? 3 : 9) << x;
  }
}

TEST(TgaDecode, LiteralPacketCrossesARow) {
  TgaSpec s;
  s.imageType = 11;  // grey
  s.depth = 8;
  s.width = 3;
  s.height = 2;
  s.data = {0x04, 10, 20, 30, 40, 50,  // five literal pixels
            0x80, 60};
  PxImage img;
  ASSERT_TRUE(oracle::DecodeBytes(MakeTga(s), img, PX_TYPE_TGA)) << img.GetLastError();
  const BYTE want[2][3] = {{10, 20, 30}, {40, 50, 60}};
  for (LONG y = 0; y < 2; ++y)
    for (LONG x = 0; x < 3; ++x) EXPECT_EQ(img.GetPixelIndex(x, y), want[y][x]) << x << "," << y;
  EXPECT_EQ(img.GetPaletteColor(50).rgbGreen, 50);
}

TEST(TgaDecode, ThirtyTwoBitRunsCarryAlphaAcrossRowsOfATopDownFile) {
  TgaSpec s;
  s.imageType = 10;
  s.depth = 32;
  s.descriptor = 0x20;
  s.width = 2;
  s.height = 2;
  s.data = {0x82, 1, 2, 3, 77,  // three pixels
            0x00, 4, 5, 6, 88};
  PxImage img;
  ASSERT_TRUE(oracle::DecodeBytes(MakeTga(s), img, PX_TYPE_TGA)) << img.GetLastError();
  ASSERT_TRUE(img.AlphaIsValid());
  EXPECT_EQ(img.AlphaGetPixel(0, 1), 77);  // top row
  EXPECT_EQ(img.AlphaGetPixel(1, 1), 77);
  EXPECT_EQ(img.AlphaGetPixel(0, 0), 77);
  EXPECT_EQ(img.AlphaGetPixel(1, 0), 88);
  EXPECT_EQ(img.GetPixelColor(1, 0).rgbRed, 6);
}

// ------------------------------------------------------------ pixel forms

TEST(TgaDecode, SixteenBitPixelsAndMirroredRows) {
  TgaSpec s;
  s.depth = 16;
  s.width = 2;
  s.height = 1;
  s.descriptor = 0x10;  // right to left
  s.data = {0xFF, 0x7F, 0x1F, 0x00};
  PxImage img;
  ASSERT_TRUE(oracle::DecodeBytes(MakeTga(s), img, PX_TYPE_TGA)) << img.GetLastError();
  EXPECT_EQ(img.GetBpp(), 24u);
  const RGBQUAD white = img.GetPixelColor(1, 0), blue = img.GetPixelColor(0, 0);
  EXPECT_EQ(white.rgbBlue, 248);
  EXPECT_EQ(white.rgbGreen, 248);
  EXPECT_EQ(white.rgbRed, 248);
  EXPECT_EQ(blue.rgbBlue, 248);
  EXPECT_EQ(blue.rgbRed, 0);
}

TEST(TgaDecode, ColourMapEntriesOfEverySize) {
  const struct {
    uint8_t entrySize;
    Bytes map;  // entries 0 and 1
    RGBQUAD want1;
  } cases[] = {
      {24, {1, 2, 3, 4, 5, 6}, {4, 5, 6, 0}},
      {32, {1, 2, 3, 255, 4, 5, 6, 255}, {4, 5, 6, 0}},
      {16, {0x00, 0x00, 0x1F, 0x7C}, {248, 0, 248, 0}},
      {15, {0x00, 0x00, 0xE0, 0x03}, {0, 248, 0, 0}},
  };
  for (const auto& c : cases) {
    TgaSpec s;
    s.cmapType = 1;
    s.imageType = 1;
    s.cmapLength = 2;
    s.cmapEntrySize = c.entrySize;
    s.cmap = c.map;
    s.depth = 8;
    s.width = 2;
    s.height = 1;
    s.idLength = 3;
    s.data = {1, 0};
    PxImage img;
    ASSERT_TRUE(oracle::DecodeBytes(MakeTga(s), img, PX_TYPE_TGA)) << int(c.entrySize);
    const RGBQUAD got = img.GetPixelColor(0, 0);
    EXPECT_EQ(got.rgbBlue, c.want1.rgbBlue) << int(c.entrySize);
    EXPECT_EQ(got.rgbGreen, c.want1.rgbGreen) << int(c.entrySize);
    EXPECT_EQ(got.rgbRed, c.want1.rgbRed) << int(c.entrySize);
    EXPECT_EQ(img.GetPixelIndex(1, 0), 0) << int(c.entrySize);  // the pixels start after the map
  }
}

TEST(TgaDecode, GreyFilesGetTheGreyRampOverTheirColourMap) {
  TgaSpec s;
  s.cmapType = 1;
  s.imageType = 3;
  s.cmapLength = 1;
  s.cmapEntrySize = 24;
  s.cmap = {9, 9, 200};
  s.depth = 8;
  s.width = 1;
  s.height = 1;
  s.data = {0};
  PxImage img;
  ASSERT_TRUE(oracle::DecodeBytes(MakeTga(s), img, PX_TYPE_TGA));
  EXPECT_EQ(img.GetPaletteColor(0).rgbRed, 0);
  EXPECT_TRUE(img.IsGrayScale());
}

TEST(TgaDecode, ErrorTexts) {
  auto with = [](auto change) {
    TgaSpec s;
    s.data.assign(12, 0);
    change(s);
    return MakeTga(s);
  };
  const struct {
    const char* name;
    Bytes bytes;
    const char* text;
  } cases[] = {
      {"short header", Bytes(17, 0), "Not a TGA"},
      {"image type 0", with([](TgaSpec& s) { s.imageType = 0; }), "Unknown TGA image type"},
      {"image type 32", with([](TgaSpec& s) { s.imageType = 32; }), "Unknown TGA image type"},
      {"map of 257", with([](TgaSpec& s) { s.cmapType = 1, s.cmapLength = 257; }), "bad TGA header"},
      {"width 0", with([](TgaSpec& s) { s.width = 0; }), "bad TGA header"},
      {"depth 0", with([](TgaSpec& s) { s.depth = 0; }), "bad TGA header"},
      {"depth 12", with([](TgaSpec& s) { s.depth = 12; }), "bad TGA header"},
      {"rows missing", with([](TgaSpec& s) { s.data.resize(4); }), "corrupted TGA"},
      {"too large", with([](TgaSpec& s) { s.width = s.height = 65535; }), "TGA Create failed"},
  };
  for (const auto& c : cases) {
    PxImage img;
    EXPECT_FALSE(oracle::DecodeBytes(c.bytes, img, PX_TYPE_TGA)) << c.name;
    EXPECT_STREQ(img.GetLastError(), c.text) << c.name;
  }
  // A file that ends where its last row starts is at its end only once that
  // row comes up short: the row stays as the picture was made, from memory
  // as from a file.
  for (bool fromFile : {false, true}) {
    PxImage img;
    const Bytes bytes = with([](TgaSpec& s) { s.data.resize(6); });
    ASSERT_TRUE(fromFile ? oracle::DecodeBytesFromFile(bytes, img, PX_TYPE_TGA)
                         : oracle::DecodeBytes(bytes, img, PX_TYPE_TGA))
        << img.GetLastError();
    EXPECT_EQ(img.GetHeight(), 2u);
    EXPECT_EQ(Top(img, 1, 0).rgbRed, 0);
  }
}

TEST(TgaDecode, SizeOnlyAndCancel) {
  TgaSpec s;
  s.width = 300;
  s.height = 2;
  s.data.assign(300 * 2 * 3, 9);
  const Bytes file = MakeTga(s);
  PxImage size;
  Bytes copy = file;
  EXPECT_TRUE(size.CheckFormat(copy.data(), DWORD(copy.size()), PX_TYPE_TGA));
  EXPECT_EQ(size.GetWidth(), 300u);
  EXPECT_FALSE(size.IsValid());

  // Set while the header is read, or while the first rows are.
  for (int cancelAt : {1, 2}) {
    PxImageTGA codec;
    oracle::CancellingStream f(file, codec, cancelAt);
    EXPECT_FALSE(codec.Decode(&f)) << cancelAt;
    EXPECT_STREQ(codec.GetLastError(), "Cancelled") << cancelAt;
  }
}

// ---------------------------------------------------------------- encoder

TEST(TgaEncode, HeaderAndRowsBottomFirst) {
  PxImage img = Colours(3, 2);
  const Bytes out = oracle::EncodeToBytes(img, PX_TYPE_TGA);
  ASSERT_EQ(out.size(), 18u + 18u);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 18),
            (Bytes{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 24, 0}));
  const RGBQUAD c = img.GetPixelColor(1, 0);
  EXPECT_EQ(out[18 + 3], c.rgbBlue);
  EXPECT_EQ(out[18 + 5], c.rgbRed);

  PxImage pal(2, 1, 8, 0);
  pal.SetPaletteColor(255, 1, 2, 3);
  pal.SetPixelIndex(1, 0, 255);
  const Bytes p = oracle::EncodeToBytes(pal, PX_TYPE_TGA);
  ASSERT_EQ(p.size(), 18u + 768u + 2u);
  EXPECT_EQ(Bytes(p.begin(), p.begin() + 8), (Bytes{0, 1, 1, 0, 0, 0, 1, 24}));
  EXPECT_EQ(Bytes(p.begin() + 18 + 765, p.begin() + 18 + 768), (Bytes{3, 2, 1}));
  EXPECT_EQ(p.back(), 255);
}

TEST(TgaEncode, AlphaIsWrittenAsThirtyTwoBitsAndComesBack) {
  PxImage img = Colours(5, 4);
  ASSERT_TRUE(img.AlphaCreate());
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 5; ++x) img.AlphaSetPixel(x, y, BYTE(x * 50 + y));
  const Bytes out = oracle::EncodeToBytes(img, PX_TYPE_TGA);
  ASSERT_GT(out.size(), 18u);
  EXPECT_EQ(out[16], 32);
  EXPECT_EQ(out[17], 0);
  PxImage back;
  ASSERT_TRUE(oracle::DecodeBytes(out, back, PX_TYPE_TGA)) << back.GetLastError();
  ASSERT_TRUE(back.AlphaIsValid());
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 5; ++x) {
      EXPECT_EQ(back.AlphaGetPixel(x, y), img.AlphaGetPixel(x, y));
      EXPECT_EQ(back.GetPixelColor(x, y, false).rgbRed, img.GetPixelColor(x, y, false).rgbRed);
    }
}

TEST(TgaEncode, Refusals) {
  for (DWORD bpp : {1u, 4u}) {
    PxImage img(3, 3, bpp, 0);
    BYTE* buffer = nullptr;
    int32_t size = 0;
    EXPECT_FALSE(img.Encode(buffer, size, PX_TYPE_TGA));
    EXPECT_STREQ(img.GetLastError(), "Bit depth must be 8 or 24");
  }
  PxImage wide(70000, 1, 24, 0);
  BYTE* buffer = nullptr;
  int32_t size = 0;
  EXPECT_FALSE(wide.Encode(buffer, size, PX_TYPE_TGA));
  EXPECT_STREQ(wide.GetLastError(), "TGA: the picture is too large for the format");

  PxImage img = Colours(20, 20);
  for (size_t room : {0u, 18u, 300u}) {
    oracle::FullStream f(room);
    EXPECT_FALSE(img.Encode(&f, PX_TYPE_TGA)) << room;
    EXPECT_STREQ(img.GetLastError(), "Error writing TGA file") << room;
  }
}

// ---------------------------------------------------------------- oracles

TEST(TgaOracle, NetpbmReadsOurFiles) {
  REQUIRE_TOOL("tgatoppm");
  PxImage rgb = Colours(7, 5);
  PxImage pal(7, 5, 8, 0);
  for (int i = 0; i < 256; ++i) pal.SetPaletteColor(BYTE(i), BYTE(i), BYTE(255 - i), BYTE(i * 3));
  for (LONG y = 0; y < 5; ++y)
    for (LONG x = 0; x < 7; ++x) pal.SetPixelIndex(x, y, BYTE(x * 31 + y * 7));
  for (PxImage* img : {&rgb, &pal}) {
    netpbm::Pnm p;
    ASSERT_TRUE(netpbm::ReadPnm(netpbm::Convert(oracle::EncodeToBytes(*img, PX_TYPE_TGA), "tgatoppm in > out"), p))
        << img->GetBpp();
    ASSERT_EQ(p.width, 7u);
    for (uint32_t y = 0; y < 5; ++y)
      for (uint32_t x = 0; x < 7; ++x) {
        const RGBQUAD c = Top(*img, LONG(x), LONG(y));
        EXPECT_EQ(p.At(x, y)[0], c.rgbRed);
        EXPECT_EQ(p.At(x, y)[1], c.rgbGreen);
        EXPECT_EQ(p.At(x, y)[2], c.rgbBlue);
      }
  }
}

TEST(TgaOracle, WeReadNetpbmFiles) {
  REQUIRE_TOOL("ppmtotga");
  // Long flat stretches give runs that cross rows.
  PxImage img(37, 9, 24, 0);
  for (LONG y = 0; y < 9; ++y)
    for (LONG x = 0; x < 37; ++x)
      img.SetPixelColor(x, y, (x + 37 * y) % 50 < 30 ? RGBQUAD{10, 20, 30, 0} : RGBQUAD{BYTE(x), BYTE(y), 200, 0});
  const Bytes ppm = netpbm::WritePpm(img);
  for (const char* options : {"-rgb", "-rgb -norle", "-cmap", "-cmap -norle"}) {
    PxImage back;
    const Bytes tga = netpbm::Convert(ppm, std::string("ppmtotga ") + options + " in > out");
    ASSERT_TRUE(oracle::DecodeBytes(tga, back, PX_TYPE_TGA)) << options << back.GetLastError();
    for (LONG y = 0; y < 9; ++y)
      for (LONG x = 0; x < 37; ++x) {
        const RGBQUAD a = img.GetPixelColor(x, y), b = back.GetPixelColor(x, y);
        EXPECT_TRUE(a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue)
            << options << " " << x << "," << y;
      }
  }
}

}  // namespace
