#include "imagelib/codecs/wbmp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec_oracles.h"
#include "imagelib/core/pxfile.h"
#include "netpbm_tools.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A 1-bit picture with black and white entries and a pattern that differs
// from row to row; (x, y) counted from the top.
PxImage Pattern(DWORD width, DWORD height) {
  PxImage img(width, height, 1, 0);
  img.SetGrayPalette();
  for (DWORD y = 0; y < height; ++y)
    for (DWORD x = 0; x < width; ++x)
      img.SetPixelIndex(LONG(x), LONG(height - 1 - y), BYTE((x * 7 + y * 3) % 5 < 2));
  return img;
}

Bytes Written(DWORD value) {
  PxMemFile f;
  f.Open();
  EXPECT_TRUE(PxImageWBMP::WriteMultiByteInt(&f, value));
  const BYTE* p = f.GetBuffer(false);
  return Bytes(p, p + f.Size());
}

TEST(WbmpIntegers, WrittenAndReadBack) {
  const struct {
    DWORD value;
    Bytes bytes;
  } cases[] = {
      {0, {0x00}},
      {100, {0x64}},
      {127, {0x7F}},
      {128, {0x81, 0x00}},
      {200, {0x81, 0x48}},
      {16384, {0x81, 0x80, 0x00}},
      {0xFFFFFFFFu, {0x8F, 0xFF, 0xFF, 0xFF, 0x7F}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Written(c.value), c.bytes) << c.value;
    Bytes b = c.bytes;
    PxMemFile f(b.data(), DWORD(b.size()));
    DWORD v = 1;
    EXPECT_TRUE(PxImageWBMP::ReadMultiByteInt(&f, v)) << c.value;
    EXPECT_EQ(v, c.value);
  }
}

TEST(WbmpIntegers, ValuesBeyondThirtyTwoBitsAndTheEndOfTheFile) {
  const struct {
    Bytes bytes;
    bool overflow;
  } cases[] = {
      {{0x90, 0x80, 0x80, 0x80, 0x00}, true},        // 2^32
      {{0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, true},  // six bytes, small value
      {{0x81, 0x80}, false},                         // ends inside the value
      {{}, false},
  };
  for (const auto& c : cases) {
    Bytes b = c.bytes;
    PxMemFile f(b.empty() ? nullptr : b.data(), DWORD(b.size()));
    DWORD v;
    bool overflow = !c.overflow;
    EXPECT_FALSE(PxImageWBMP::ReadMultiByteInt(&f, v, &overflow)) << b.size();
    EXPECT_EQ(overflow, c.overflow) << b.size();
  }
}

TEST(WbmpEncode, LayoutTopRowFirst) {
  PxImage img(10, 2, 1, 0);
  img.SetGrayPalette();
  img.SetPixelIndex(0, 1, 1);  // top left
  img.SetPixelIndex(9, 0, 1);  // bottom right
  const Bytes out = oracle::EncodeToBytes(img, PX_TYPE_WBMP);
  EXPECT_EQ(out, (Bytes{0x00, 0x00, 0x0A, 0x02, 0x80, 0x00, 0x00, 0x40}));
}

TEST(WbmpEncode, RefusesWhatIsNotOneBit) {
  for (DWORD bpp : {4u, 8u, 24u}) {
    PxImage img(4, 4, bpp, 0);
    BYTE* buffer = nullptr;
    int32_t size = 0;
    EXPECT_FALSE(img.Encode(buffer, size, PX_TYPE_WBMP)) << bpp;
    EXPECT_STREQ(img.GetLastError(), "Can't save this image as WBMP") << bpp;
  }
}

TEST(WbmpEncode, AFullStreamIsAFailure) {
  PxImage img = Pattern(40, 30);
  for (size_t room : {0u, 3u, 50u}) {
    oracle::FullStream f(room);
    img.SetLastError("before");
    EXPECT_FALSE(img.Encode(&f, PX_TYPE_WBMP)) << room;
    EXPECT_STREQ(img.GetLastError(), "Error writing WBMP file") << room;
  }
}

TEST(WbmpDecode, ErrorTexts) {
  const struct {
    const char* name;
    Bytes bytes;
    const char* text;
  } cases[] = {
      {"type 1", {0x01, 0x00, 0x02, 0x02, 0x00, 0x00}, "Unsupported WBMP type"},
      {"width 0", {0x00, 0x00, 0x00, 0x02, 0x00, 0x00}, "Corrupted WBMP"},
      {"height 0", {0x00, 0x00, 0x02, 0x00, 0x00, 0x00}, "Corrupted WBMP"},
      {"width 2^31", {0x00, 0x00, 0x88, 0x80, 0x80, 0x80, 0x00, 0x01, 0x00}, "Corrupted WBMP"},
      {"width of six bytes", {0x00, 0x00, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01, 0x01, 0x00}, "Corrupted WBMP"},
      {"header cut short", {0x00, 0x00, 0x05}, "Not a WBMP"},
      {"too large", {0x00, 0x00, 0x87, 0xFF, 0xFF, 0x7F, 0x87, 0xFF, 0xFF, 0x7F, 0x00}, "WBMP Create failed"},
  };
  for (const auto& c : cases) {
    PxImage img;
    EXPECT_FALSE(oracle::DecodeBytes(c.bytes, img, PX_TYPE_WBMP)) << c.name;
    EXPECT_STREQ(img.GetLastError(), c.text) << c.name;
  }
}

TEST(WbmpDecode, ShortRowsStayClearedAndTheSizeAloneIsRead) {
  const Bytes bytes = {0x00, 0x00, 0x81, 0x48, 0x03, 0xFF};  // 200 x 3, one data byte
  PxImage img;
  ASSERT_TRUE(oracle::DecodeBytes(bytes, img, PX_TYPE_WBMP)) << img.GetLastError();
  EXPECT_EQ(img.GetWidth(), 200u);
  EXPECT_EQ(img.GetBpp(), 1u);
  EXPECT_EQ(img.GetPixelIndex(7, 2), 1);  // the top row's first byte
  EXPECT_EQ(img.GetPixelIndex(8, 2), 0);
  EXPECT_EQ(img.GetPixelIndex(0, 0), 0);
  EXPECT_EQ(img.GetPaletteColor(1).rgbRed, 255);

  // A header without rows is a picture of rows never read, from memory as
  // from a file.
  for (bool fromFile : {false, true}) {
    const Bytes header = {0x00, 0x00, 0x05, 0x05};
    PxImage blank;
    ASSERT_TRUE(fromFile ? oracle::DecodeBytesFromFile(header, blank, PX_TYPE_WBMP)
                         : oracle::DecodeBytes(header, blank, PX_TYPE_WBMP))
        << blank.GetLastError();
    EXPECT_EQ(blank.GetWidth(), 5u);
    EXPECT_EQ(blank.GetPixelIndex(4, 4), 0);
  }

  PxImage size;
  Bytes copy = bytes;
  EXPECT_TRUE(size.CheckFormat(copy.data(), DWORD(copy.size()), PX_TYPE_WBMP));
  EXPECT_EQ(size.GetWidth(), 200u);
  EXPECT_EQ(size.GetHeight(), 3u);
  EXPECT_FALSE(size.IsValid());
}

TEST(WbmpOracle, NetpbmReadsOurFilesAndWeReadTheirs) {
  REQUIRE_TOOL("pbmtowbmp");
  for (DWORD width : {1u, 8u, 13u, 64u}) {
    PxImage img = Pattern(width, 5);
    // pbmtopbm's view: 1 = black; ours: index 1 = white.
    const Bytes pbm = netpbm::Convert(oracle::EncodeToBytes(img, PX_TYPE_WBMP), "wbmptopbm in > out");
    netpbm::Pnm p;
    ASSERT_TRUE(netpbm::ReadPnm(pbm, p)) << width;
    ASSERT_EQ(p.width, width);
    for (uint32_t y = 0; y < 5; ++y)
      for (uint32_t x = 0; x < width; ++x)
        EXPECT_EQ(*p.At(x, y), 1 - img.GetPixelIndex(LONG(x), LONG(4 - y))) << x << "," << y;

    const Bytes theirs = netpbm::Convert(pbm, "pbmtowbmp in > out");
    PxImage back;
    ASSERT_TRUE(oracle::DecodeBytes(theirs, back, PX_TYPE_WBMP)) << back.GetLastError();
    for (LONG y = 0; y < 5; ++y)
      for (LONG x = 0; x < LONG(width); ++x)
        EXPECT_EQ(back.GetPixelIndex(x, y), img.GetPixelIndex(x, y)) << x << "," << y;
  }
}

TEST(WbmpEncode, APictureWithTheBrightColourFirstKeepsItsLook) {
  REQUIRE_TOOL("wbmptopbm");
  PxImage img = Pattern(11, 4);
  PxImage swapped = img;
  swapped.SetPaletteColor(0, 255, 255, 255);
  swapped.SetPaletteColor(1, 0, 0, 0);
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 11; ++x) swapped.SetPixelIndex(x, y, BYTE(1 - img.GetPixelIndex(x, y)));
  EXPECT_EQ(oracle::EncodeToBytes(swapped, PX_TYPE_WBMP), oracle::EncodeToBytes(img, PX_TYPE_WBMP));
}

}  // namespace
