#include "imagelib/codecs/ska.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec_oracles.h"
#include "imagelib/core/pxfile.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Header(uint16_t width, uint16_t height, uint8_t exponent = 3, Bytes mark = {0, 0, 0, 1}) {
  Bytes b = {uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8), exponent};
  for (uint8_t m : mark) b.push_back(m);
  return b;
}

// A file of the given size whose palette entry i is (i, 255 - i, i / 2) and
// whose pixel at file row r, column c is r * 16 + c.
Bytes MakeSka(uint16_t width, uint16_t height) {
  Bytes b = Header(width, height);
  for (int i = 0; i < 256; ++i) b.insert(b.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)});
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) b.push_back(uint8_t(r * 16 + c));
  return b;
}

TEST(SkaDecode, UnpaddedRowsLandInTheirPlacesTopRowFirst) {
  for (uint16_t width : {5, 8, 13}) {
    PxImage img;
    ASSERT_TRUE(oracle::DecodeBytes(MakeSka(width, 4), img, PX_TYPE_SKA)) << width << img.GetLastError();
    EXPECT_EQ(img.GetBpp(), 8u);
    EXPECT_EQ(img.GetType(), DWORD(PX_TYPE_SKA));
    for (LONG r = 0; r < 4; ++r)
      for (LONG c = 0; c < width; ++c) EXPECT_EQ(img.GetPixelIndex(c, 3 - r), r * 16 + c) << width << " " << c << "," << r;
    const RGBQUAD p = img.GetPaletteColor(200);
    EXPECT_EQ(p.rgbRed, 200);
    EXPECT_EQ(p.rgbGreen, 55);
    EXPECT_EQ(p.rgbBlue, 100);
  }
}

TEST(SkaDecode, WrongHeadersFailWithoutAText) {
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"wide", Header(32768, 1)},
      {"tall", Header(1, 32768)},
      {"exponent", Header(2, 2, 2)},
      {"mark", Header(2, 2, 3, {1, 0, 0, 0})},
      {"short", Bytes{2, 0, 2, 0, 3, 0}},
  };
  for (const auto& c : cases) {
    Bytes b = c.bytes;
    b.resize(b.size() + 800, 0);
    PxImage img;
    img.SetLastError("before");
    EXPECT_FALSE(oracle::DecodeBytes(c.name == std::string("short") ? c.bytes : b, img, PX_TYPE_SKA)) << c.name;
    EXPECT_STREQ(img.GetLastError(), "before") << c.name;
  }
  PxImage empty;
  EXPECT_FALSE(oracle::DecodeBytes(MakeSka(0, 3), empty, PX_TYPE_SKA));
  EXPECT_STREQ(empty.GetLastError(), "PxImage::Create : width and height must be greater than zero");

  PxImage size;
  Bytes file = MakeSka(300, 2);
  EXPECT_TRUE(size.CheckFormat(file.data(), DWORD(file.size()), PX_TYPE_SKA));
  EXPECT_EQ(size.GetWidth(), 300u);
  EXPECT_FALSE(size.IsValid());
}

// What each cut decodes to, pinned as digests of the decoder's results:
// rows the file does not hold stay as the picture was created.
TEST(SkaDecode, CutFilesDecodeAsTheyAlwaysDid) {
  const struct {
    uint16_t width;
    const char* header;  // the file cut after the header
    const char* palette; // inside the palette
    const char* pixels;  // inside the pixels
    const char* whole;
  } cases[] = {
      {5, "16b0fb880595b65f", "102a357af4f9f3e1", "f17cdb5ae4c23b70", "5880efbefe17bee5"},
      {8, "dd91c9970a5a8430", "f0c6b211a4e5b130", "b4e59651551b6029", "1c76588d89722e68"},
  };
  for (const auto& c : cases) {
    const Bytes file = MakeSka(c.width, 6);
    const struct {
      const char* name;
      size_t size;
      const char* want;
    } cuts[] = {
        {"header", 9, c.header},
        {"palette", 9 + 300, c.palette},
        {"pixels", 777 + 3 * size_t{c.width} + 2, c.pixels},
        {"whole", file.size(), c.whole},
    };
    for (const auto& cut : cuts) {
      const Bytes part(file.begin(), file.begin() + long(cut.size));
      EXPECT_EQ(oracle::DecodeDigest(part, PX_TYPE_SKA), cut.want) << c.width << " wide, cut " << cut.name;
    }
  }
  // A header that claims far more than the file holds.
  Bytes claim = MakeSka(300, 2000);
  claim.resize(9 + 768 + 450);
  EXPECT_EQ(oracle::DecodeDigest(claim, PX_TYPE_SKA), "8f73a2d98ac57855");
}

TEST(SkaEncode, LayoutAndRoundTrip) {
  PxImage img(3, 2, 8, 0);
  for (int i = 0; i < 256; ++i) img.SetPaletteColor(BYTE(i), BYTE(i), BYTE(i ^ 0x55), BYTE(255 - i));
  for (LONG y = 0; y < 2; ++y)
    for (LONG x = 0; x < 3; ++x) img.SetPixelIndex(x, y, BYTE(10 * y + x));
  const Bytes out = oracle::EncodeToBytes(img, PX_TYPE_SKA);
  ASSERT_EQ(out.size(), 9u + 768 + 6);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 9), (Bytes{3, 0, 2, 0, 3, 0, 0, 0, 1}));
  EXPECT_EQ(Bytes(out.begin() + 9 + 3 * 7, out.begin() + 9 + 3 * 8), (Bytes{7, 7 ^ 0x55, 248}));
  EXPECT_EQ(Bytes(out.end() - 6, out.end()), (Bytes{10, 11, 12, 0, 1, 2}));  // top row first
  PxImage back;
  ASSERT_TRUE(oracle::DecodeBytes(out, back, PX_TYPE_SKA));
  for (LONG y = 0; y < 2; ++y)
    for (LONG x = 0; x < 3; ++x) EXPECT_EQ(back.GetPixelIndex(x, y), img.GetPixelIndex(x, y));
  EXPECT_EQ(back.GetPaletteColor(77).rgbGreen, 77 ^ 0x55);
}

TEST(SkaEncode, LowerDepthsAreWidenedForTheFileOnly) {
  PxImage img(9, 2, 1, 0);
  img.SetPaletteColor(0, 200, 10, 20);
  img.SetPaletteColor(1, 30, 40, 250);
  img.SetPixelIndex(8, 1, 1);
  const Bytes out = oracle::EncodeToBytes(img, PX_TYPE_SKA);
  ASSERT_EQ(out.size(), 9u + 768 + 18);
  EXPECT_EQ(Bytes(out.begin() + 9, out.begin() + 15), (Bytes{200, 10, 20, 30, 40, 250}));
  EXPECT_EQ(Bytes(out.begin() + 15, out.begin() + 9 + 768), Bytes(768 - 6, 0));
  EXPECT_EQ(out[9 + 768 + 8], 1);
  EXPECT_EQ(out[9 + 768 + 9 + 8], 0);
  EXPECT_EQ(img.GetBpp(), 1u);
}

TEST(SkaEncode, Refusals) {
  PxImage rgb(4, 4, 24, 0);
  BYTE* buffer = nullptr;
  int32_t size = 0;
  EXPECT_FALSE(rgb.Encode(buffer, size, PX_TYPE_SKA));
  EXPECT_STREQ(rgb.GetLastError(), "SKA Images must be 8 bit or less");

  PxImage wide(40000, 1, 8, 0);
  EXPECT_FALSE(wide.Encode(buffer, size, PX_TYPE_SKA));
  EXPECT_STREQ(wide.GetLastError(), "SKA: the picture is too large for the format");

  PxImage img(30, 30, 8, 0);
  for (size_t room : {0u, 9u, 800u}) {
    oracle::FullStream f(room);
    EXPECT_FALSE(img.Encode(&f, PX_TYPE_SKA)) << room;
    EXPECT_STREQ(img.GetLastError(), "Error writing SKA file") << room;
  }
}

}  // namespace
