#include "imagelib/codecs/pcx.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec_oracles.h"
#include "imagelib/core/pxfile.h"
#include "netpbm_tools.h"
#include "support/bmpfixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::ByteWriter;

struct PcxSpec {
  uint8_t manufacturer = 10;
  uint8_t encoding = 1;
  uint8_t bits = 8;
  uint16_t width = 2;
  uint16_t height = 1;
  uint16_t hres = 300;
  uint16_t vres = 150;
  Bytes colourMap;  // up to 48 bytes
  uint8_t planes = 1;
  uint16_t bytesPerLine = 2;
  Bytes data;       // already run-length coded
  Bytes tail;       // what follows the data
};

Bytes MakePcx(const PcxSpec& s) {
  ByteWriter w;
  w.U8(s.manufacturer);
  w.U8(5);
  w.U8(s.encoding);
  w.U8(s.bits);
  w.U16(0);
  w.U16(0);
  w.U16(uint16_t(s.width - 1));
  w.U16(uint16_t(s.height - 1));
  w.U16(s.hres);
  w.U16(s.vres);
  Bytes map = s.colourMap;
  map.resize(48, 0);
  w.Append(map);
  w.U8(0);
  w.U8(s.planes);
  w.U16(s.bytesPerLine);
  w.U16(1);
  w.Append(Bytes(58, 0));
  w.Append(s.data);
  w.Append(s.tail);
  return w.bytes;
}

Bytes GreyTail() {
  Bytes t{12};
  for (int i = 0; i < 256; ++i) t.insert(t.end(), {uint8_t(i), uint8_t(i), uint8_t(i)});
  return t;
}

// The coded rows of an encoded file: what lies between the header and the
// 256-colour table (when there is one).
Bytes Rows(const Bytes& file, bool withTable) {
  return Bytes(file.begin() + 128, file.end() - (withTable ? 769 : 0));
}

// A picture of `colours` palette colours (24 bits when 0), distinct pixels.
PxImage Picture(DWORD width, DWORD height, int colours) {
  const DWORD bpp = colours == 0 ? 24 : colours <= 2 ? 1 : colours <= 16 ? 4 : 8;
  PxImage img(width, height, bpp, 0);
  for (int i = 0; i < colours; ++i)
    img.SetPaletteColor(BYTE(i), BYTE(i * 70 % 256), BYTE(255 - i * 13), BYTE(i * 29 % 256));
  for (LONG y = 0; y < LONG(height); ++y)
    for (LONG x = 0; x < LONG(width); ++x) {
      if (colours)
        img.SetPixelIndex(x, y, BYTE((x + 3 * y) % colours));
      else
        img.SetPixelColor(x, y, RGBQUAD{BYTE(x * 9), BYTE(y * 17), BYTE(x * y), 0});
    }
  return img;
}

// How a 1-bit file shows a two-colour picture: black and white, the
// brighter colour white.
PxImage BlackAndWhite(const PxImage& img) {
  PxImage shown = img;
  shown.SetPaletteColor(0, 0, 0, 0);
  shown.SetPaletteColor(1, 255, 255, 255);
  const RGBQUAD c0 = img.GetPaletteColor(0), c1 = img.GetPaletteColor(1);
  if (PxImage::CompareLuminance(&c0, &c1) > 0)
    for (LONG y = 0; y < LONG(img.GetHeight()); ++y)
      for (LONG x = 0; x < LONG(img.GetWidth()); ++x) shown.SetPixelIndex(x, y, BYTE(1 - img.GetPixelIndex(x, y)));
  return shown;
}

void ExpectSameColours(const PxImage& a, const PxImage& b, const std::string& what) {
  ASSERT_EQ(a.GetWidth(), b.GetWidth()) << what;
  ASSERT_EQ(a.GetHeight(), b.GetHeight()) << what;
  int wrong = 0;
  for (LONG y = 0; y < LONG(a.GetHeight()); ++y)
    for (LONG x = 0; x < LONG(a.GetWidth()); ++x) {
      const RGBQUAD p = a.GetPixelColor(x, y, false), q = b.GetPixelColor(x, y, false);
      wrong += p.rgbRed != q.rgbRed || p.rgbGreen != q.rgbGreen || p.rgbBlue != q.rgbBlue;
    }
  EXPECT_EQ(wrong, 0) << what;
}

// ---------------------------------------------------------------- decoder

TEST(PcxDecode, ThreePlanesWithAPaddedPlaneRow) {
  PcxSpec s;
  s.width = 5;
  s.height = 1;
  s.planes = 3;
  s.bytesPerLine = 6;
  s.data = {1, 2, 3, 4, 5, 0,             // red and its padding byte
            0xC5, 9, 0xC1, 0xEE,          // green: five 9s, a coded padding byte
            0xC1, 0xD0, 7, 7, 7, 7, 0};   // blue
  PxImage img;
  ASSERT_TRUE(oracle::DecodeBytes(MakePcx(s), img, PX_TYPE_PCX)) << img.GetLastError();
  EXPECT_EQ(img.GetBpp(), 24u);
  EXPECT_FALSE(img.AlphaIsValid());
  const RGBQUAD c0 = img.GetPixelColor(0, 0), c4 = img.GetPixelColor(4, 0);
  EXPECT_EQ(c0.rgbRed, 1);
  EXPECT_EQ(c0.rgbGreen, 9);
  EXPECT_EQ(c0.rgbBlue, 0xD0);
  EXPECT_EQ(c4.rgbRed, 5);
  EXPECT_EQ(c4.rgbBlue, 7);
  EXPECT_EQ(img.GetXDPI(), 300);
  EXPECT_EQ(img.GetYDPI(), 150);
}

TEST(PcxDecode, FourPlanesCarryAlphaAndRowsRunFromTheTop) {
  PcxSpec s;
  s.width = 1;
  s.height = 2;
  s.planes = 4;
  s.bytesPerLine = 2;
  s.data = {1, 0, 2, 0, 3, 0, 40, 0,   // top row
            5, 0, 6, 0, 7, 0, 80, 0};  // bottom row
  PxImage img;
  ASSERT_TRUE(oracle::DecodeBytes(MakePcx(s), img, PX_TYPE_PCX)) << img.GetLastError();
  ASSERT_TRUE(img.AlphaIsValid());
  EXPECT_EQ(img.GetPixelColor(0, 1).rgbRed, 1);
  EXPECT_EQ(img.AlphaGetPixel(0, 1), 40);
  EXPECT_EQ(img.GetPixelColor(0, 0).rgbBlue, 7);
  EXPECT_EQ(img.AlphaGetPixel(0, 0), 80);
}

TEST(PcxDecode, OneBitPlanesMakeFourBitPicturesWithTheHeaderColours) {
  // Pixel x has index x: plane p holds bit p.
  for (uint8_t planes : {2, 3, 4}) {
    PcxSpec s;
    s.bits = 1;
    s.width = 8;
    s.planes = planes;
    s.bytesPerLine = 2;
    const Bytes planeRows[4] = {{0x55, 0}, {0x33, 0}, {0x0F, 0}, {0x00, 0}};
    for (int p = 0; p < planes; ++p) s.data.insert(s.data.end(), planeRows[p].begin(), planeRows[p].end());
    for (int i = 0; i < 16; ++i) s.colourMap.insert(s.colourMap.end(), {uint8_t(i * 10), 1, 2});
    PxImage img;
    ASSERT_TRUE(oracle::DecodeBytes(MakePcx(s), img, PX_TYPE_PCX)) << int(planes) << img.GetLastError();
    EXPECT_EQ(img.GetBpp(), 4u);
    const int mask = (1 << planes) - 1;
    for (LONG x = 0; x < 8; ++x) {
      EXPECT_EQ(img.GetPixelIndex(x, 0), x & mask) << int(planes) << " " << x;
      EXPECT_EQ(img.GetPixelColor(x, 0).rgbRed, (x & mask) * 10) << int(planes);
    }
  }
}

TEST(PcxDecode, ResolutionZeroStaysZero) {
  PcxSpec s;
  s.hres = s.vres = 0;
  s.data = {1, 2};
  s.tail = GreyTail();
  PxImage img;
  ASSERT_TRUE(oracle::DecodeBytes(MakePcx(s), img, PX_TYPE_PCX)) << img.GetLastError();
  EXPECT_EQ(img.GetXDPI(), 0);
  EXPECT_EQ(img.GetYDPI(), 0);
  EXPECT_EQ(img.GetPixelColor(1, 0).rgbGreen, 2);
}

TEST(PcxDecode, ErrorTexts) {
  auto with = [](auto change) {
    PcxSpec s;
    s.data = {1, 2};
    s.tail = GreyTail();
    change(s);
    return MakePcx(s);
  };
  const struct {
    const char* name;
    Bytes bytes;
    const char* text;
  } cases[] = {
      {"short header", Bytes(100, 10), "Can't read PCX image"},
      {"manufacturer", with([](PcxSpec& s) { s.manufacturer = 11; }), "Error: Not a PCX file"},
      {"encoding", with([](PcxSpec& s) { s.encoding = 0; }), "PCX file has unknown encoding scheme"},
      {"five planes", with([](PcxSpec& s) { s.planes = 5; }), "Can't handle image with more than 4 planes"},
      {"no planes", with([](PcxSpec& s) { s.planes = 0; }), "corrupted PCX"},
      {"bytes per line 0", with([](PcxSpec& s) { s.bytesPerLine = 0; }), "corrupted PCX"},
      {"bytes per line short", with([](PcxSpec& s) { s.width = 3; }), "corrupted PCX"},
      {"3 bits", with([](PcxSpec& s) { s.bits = 3; }), "corrupted PCX"},
      {"16 bits", with([](PcxSpec& s) { s.bits = 16, s.bytesPerLine = 4; }), "corrupted PCX"},
      {"8 bits in 2 planes", with([](PcxSpec& s) { s.planes = 2; }),
       "PCX_PlanesToPixels: more than 4 planes or more than 1 bit per pixel"},
      {"data cut", with([](PcxSpec& s) { s.data = {1}, s.tail.clear(); }), "corrupted PCX"},
      {"count without value", with([](PcxSpec& s) { s.data = {0xC2}, s.tail.clear(); }), "corrupted PCX"},
      {"run past the end", with([](PcxSpec& s) { s.data = {0xC3, 1}; }), "repeat count spans end of image"},
      {"data far too short", with([](PcxSpec& s) { s.width = s.height = s.bytesPerLine = 4000; }), "corrupted PCX"},
      {"marker not next", with([](PcxSpec& s) { s.data = {1, 2, 0}; }), "bad color map signature"},
      {"no table", with([](PcxSpec& s) { s.tail.clear(); }), "bad color map signature"},
      {"huge", with([](PcxSpec& s) { s.width = 60000, s.height = 60000, s.bytesPerLine = 60000; }),
       "PXIMAGE_MAX_MEMORY exceeded"},
  };
  for (const auto& c : cases) {
    PxImage img;
    EXPECT_FALSE(oracle::DecodeBytes(c.bytes, img, PX_TYPE_PCX)) << c.name;
    EXPECT_STREQ(img.GetLastError(), c.text) << c.name;
  }
}

TEST(PcxDecode, SizeOnlyAndCancel) {
  PcxSpec s;
  s.width = 300;
  s.bytesPerLine = 300;
  s.data = {0xFF, 4, 0xFF, 4, 0xFF, 4, 0xFF, 4, 0xC0 | 48, 4};
  s.tail = GreyTail();
  const Bytes file = MakePcx(s);
  PxImage size;
  Bytes copy = file;
  EXPECT_TRUE(size.CheckFormat(copy.data(), DWORD(copy.size()), PX_TYPE_PCX));
  EXPECT_EQ(size.GetWidth(), 300u);
  EXPECT_FALSE(size.IsValid());

  PxImage whole;
  ASSERT_TRUE(oracle::DecodeBytes(file, whole, PX_TYPE_PCX)) << whole.GetLastError();
  EXPECT_EQ(whole.GetPixelIndex(299, 0), 4);

  // Set while the header is read, or while the first rows are.
  for (int cancelAt : {1, 2}) {
    PxImagePCX codec;
    oracle::CancellingStream f(file, codec, cancelAt);
    EXPECT_FALSE(codec.Decode(&f)) << cancelAt;
    EXPECT_STREQ(codec.GetLastError(), "Cancelled") << cancelAt;
  }
}

// ---------------------------------------------------------------- encoder

TEST(PcxEncode, RunLengthBytes) {
  const struct {
    const char* name;
    std::vector<BYTE> indices;
    Bytes rows;
  } cases[] = {
      {"100 sevens", std::vector<BYTE>(100, 7), {0xFF, 0x07, 0xE5, 0x07}},
      {"high byte alone", {0xC5, 0x41}, {0xC1, 0xC5, 0x41}},
      {"odd width pads", {3, 3, 3}, {0xC3, 3, 0}},
      {"63 then one", std::vector<BYTE>(64, 9), {0xFF, 9, 9}},
  };
  for (const auto& c : cases) {
    PxImage img(DWORD(c.indices.size()), 1, 8, 0);
    for (size_t x = 0; x < c.indices.size(); ++x) img.SetPixelIndex(LONG(x), 0, c.indices[x]);
    const Bytes out = oracle::EncodeToBytes(img, PX_TYPE_PCX);
    ASSERT_GT(out.size(), 128u + 769u) << c.name;
    EXPECT_EQ(Rows(out, true), c.rows) << c.name;
    EXPECT_EQ(out[128 + c.rows.size()], 12) << c.name;
  }
}

TEST(PcxEncode, HeaderFields) {
  const struct {
    int colours;
    bool alpha;
    uint8_t bits, planes;
    uint16_t bytesPerLine, paletteInfo;
  } cases[] = {
      {0, false, 8, 3, 6, 1},  {0, true, 8, 4, 6, 1},  {256, false, 8, 1, 6, 0},
      {16, false, 1, 4, 2, 0}, {2, false, 1, 1, 2, 0},
  };
  for (const auto& c : cases) {
    PxImage img = Picture(5, 3, c.colours);
    if (c.alpha) img.AlphaCreate();
    img.SetXDPI(200);
    const Bytes out = oracle::EncodeToBytes(img, PX_TYPE_PCX);
    ASSERT_GE(out.size(), 128u) << c.colours;
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[1], 5);
    EXPECT_EQ(out[2], 1);
    EXPECT_EQ(out[3], c.bits) << c.colours;
    EXPECT_EQ(out[8] | out[9] << 8, 4);
    EXPECT_EQ(out[10] | out[11] << 8, 2);
    EXPECT_EQ(out[12] | out[13] << 8, 200);
    EXPECT_EQ(out[65], c.planes) << c.colours;
    EXPECT_EQ(out[66] | out[67] << 8, c.bytesPerLine) << c.colours;
    EXPECT_EQ(out[68] | out[69] << 8, c.paletteInfo) << c.colours;
  }
}

TEST(PcxEncode, RoundTrips) {
  for (int colours : {0, 2, 16, 256}) {
    for (DWORD width : {1u, 7u, 8u, 130u}) {
      PxImage img = Picture(width, 4, colours);
      if (colours == 0 && width == 7) {
        img.AlphaCreate();
        for (LONG x = 0; x < 7; ++x) img.AlphaSetPixel(x, 1, BYTE(x * 30));
      }
      PxImage back;
      ASSERT_TRUE(oracle::DecodeBytes(oracle::EncodeToBytes(img, PX_TYPE_PCX), back, PX_TYPE_PCX))
          << colours << " " << width << back.GetLastError();
      EXPECT_EQ(back.GetBpp(), img.GetBpp()) << colours;
      ExpectSameColours(colours == 2 ? BlackAndWhite(img) : img, back,
                        std::to_string(colours) + " colours, width " + std::to_string(width));
      if (colours == 16) {
        for (BYTE i = 0; i < 16; ++i) EXPECT_EQ(back.GetPaletteColor(i).rgbRed, img.GetPaletteColor(i).rgbRed);
      }
      if (img.AlphaIsValid()) {
        ASSERT_TRUE(back.AlphaIsValid());
        for (LONG x = 0; x < 7; ++x) EXPECT_EQ(back.AlphaGetPixel(x, 1), x * 30);
      }
    }
  }
}

TEST(PcxEncode, OneBitWithTheBrightColourFirstIsWrittenInverted) {
  PxImage img(9, 2, 1, 0);
  img.SetPaletteColor(0, 255, 255, 255);
  img.SetPaletteColor(1, 0, 0, 0);
  img.SetPixelIndex(0, 1, 1);  // one black pixel top left
  const Bytes out = oracle::EncodeToBytes(img, PX_TYPE_PCX);
  // Top row: pixel 0 black (0), the other eight white (1), then the
  // bottom row all white.
  EXPECT_EQ(Bytes(out.begin() + 128, out.end()), (Bytes{0x7F, 0x80, 0xC1, 0xFF, 0x80}));
  PxImage back;
  ASSERT_TRUE(oracle::DecodeBytes(out, back, PX_TYPE_PCX));
  ExpectSameColours(img, back, "inverted");
}

TEST(PcxEncode, WriteFailuresAreReported) {
  PxImage img = Picture(40, 40, 256);
  const struct {
    size_t room;
    const char* text;
  } cases[] = {{0, "cannot write PCX header"}, {128, "Error writing PCX file"}, {300, "Error writing PCX file"}};
  for (const auto& c : cases) {
    oracle::FullStream f(c.room);
    EXPECT_FALSE(img.Encode(&f, PX_TYPE_PCX)) << c.room;
    EXPECT_STREQ(img.GetLastError(), c.text) << c.room;
  }
}

// ---------------------------------------------------------------- oracles

TEST(PcxOracle, NetpbmReadsOurFiles) {
  REQUIRE_TOOL("pcxtoppm");
  for (int colours : {0, 2, 16, 256}) {
    PxImage img = Picture(13, 6, colours);
    netpbm::Pnm p;
    ASSERT_TRUE(netpbm::ReadPnm(netpbm::Convert(oracle::EncodeToBytes(img, PX_TYPE_PCX), "pcxtoppm in > out"), p))
        << colours;
    ASSERT_EQ(p.width, 13u);
    ASSERT_EQ(p.height, 6u);
    // A 1-bit file's map is black and white.
    const PxImage shown = colours == 2 ? BlackAndWhite(img) : img;
    for (uint32_t y = 0; y < 6; ++y)
      for (uint32_t x = 0; x < 13; ++x) {
        const RGBQUAD c = oracle::TopDown(shown, x, y);
        EXPECT_EQ(p.At(x, y)[0], c.rgbRed) << colours << " " << x << "," << y;
        EXPECT_EQ(p.At(x, y)[1], c.rgbGreen) << colours;
        EXPECT_EQ(p.At(x, y)[2], c.rgbBlue) << colours;
      }
  }
}

TEST(PcxOracle, WeReadNetpbmFiles) {
  REQUIRE_TOOL("ppmtopcx");
  const struct {
    int colours;
    const char* options;
    DWORD bpp;
  } cases[] = {
      {0, "-24bit", 24},  {200, "-8bit", 8},     {16, "", 4},
      {4, "-planes=2", 4}, {8, "-planes=3", 4}, {2, "-planes=1", 1},  {4, "-packed", 4},
      {16, "-packed", 4},  {2, "-packed", 1},
  };
  for (const auto& c : cases) {
    for (DWORD width : {5u, 16u, 67u}) {
      PxImage img = Picture(width, 5, c.colours);
      const Bytes pcx = netpbm::Convert(netpbm::WritePpm(img), std::string("ppmtopcx ") + c.options + " in > out");
      PxImage back;
      const std::string what = std::string(c.options) + " " + std::to_string(c.colours) + " width " +
                               std::to_string(width);
      ASSERT_TRUE(oracle::DecodeBytes(pcx, back, PX_TYPE_PCX)) << what << back.GetLastError();
      EXPECT_EQ(back.GetBpp(), c.bpp) << what;
      if (c.colours != 2) {
        ExpectSameColours(img, back, what);
        continue;
      }
      // One bit in one plane reads as black and white: the indices keep
      // the picture, in either order.
      int same = 0;
      for (LONG y = 0; y < 5; ++y)
        for (LONG x = 0; x < LONG(width); ++x) same += back.GetPixelIndex(x, y) == img.GetPixelIndex(x, y);
      EXPECT_TRUE(same == 0 || same == int(5 * width)) << what;
    }
  }
}

}  // namespace
