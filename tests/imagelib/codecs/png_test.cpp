#include "imagelib/codecs/png.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "codec_oracles.h"
#include "imagelib/core/pxfile.h"
#include "support/testdata.h"

using oracle::CancellingStream;
using oracle::DecodeBytes;
using oracle::EncodeToBytes;
using oracle::FullStream;
using oracle::PngInfo;
using oracle::PngSpec;
using oracle::Rgba;
using oracle::TopDown;

namespace {

// Reaches the planes of any picture.
class Planes : public PxImage {
 public:
  static BYTE* Alpha(const PxImage& p) { return p.*(&Planes::m_Alpha); }
};

// ------------------------------------------------------------ test pictures

enum class Kind { Palette1, Palette4, Palette8, Grey8, Rgb, RgbAlpha, GreyAlpha };

const char* KindName(Kind k) {
  switch (k) {
    case Kind::Palette1: return "Palette1";
    case Kind::Palette4: return "Palette4";
    case Kind::Palette8: return "Palette8";
    case Kind::Grey8: return "Grey8";
    case Kind::Rgb: return "Rgb";
    case Kind::RgbAlpha: return "RgbAlpha";
    case Kind::GreyAlpha: return "GreyAlpha";
  }
  return "?";
}

// Odd sizes, so that packed rows end inside a byte and rows carry padding.
constexpr DWORD kW = 37;
constexpr DWORD kH = 23;

PxImage MakePicture(Kind kind, DWORD w = kW, DWORD h = kH) {
  const DWORD bpp = kind == Kind::Palette1 ? 1
                    : kind == Kind::Palette4 ? 4
                    : (kind == Kind::Rgb || kind == Kind::RgbAlpha) ? 24
                                                                    : 8;
  PxImage img(w, h, bpp, 0);
  const DWORD n = img.GetNumColors();
  if (kind == Kind::Grey8 || kind == Kind::GreyAlpha) {
    img.SetGrayPalette();
  } else {
    for (DWORD i = 0; i < n; ++i)
      img.SetPaletteColor(BYTE(i), BYTE(i * 37 + 5), BYTE(255 - i * 11), BYTE((i * 7) ^ 0x5A));
  }
  for (DWORD y = 0; y < h; ++y) {
    for (DWORD x = 0; x < w; ++x) {
      if (bpp == 24) {
        img.SetPixelColor(LONG(x), LONG(y), RGBQUAD{BYTE(x * 7), BYTE(y * 11), BYTE(x * y + 3), 0});
      } else {
        img.SetPixelIndex(LONG(x), LONG(y), BYTE((x * 5 + y * 3) % n));
      }
    }
  }
  if (kind == Kind::RgbAlpha || kind == Kind::GreyAlpha) {
    img.AlphaCreate();
    for (DWORD y = 0; y < h; ++y)
      for (DWORD x = 0; x < w; ++x) img.AlphaSetPixel(LONG(x), LONG(y), BYTE(x * 17 + y * 3));
  }
  return img;
}

// What a reader sees at (x, y from the top): colour and alpha.
void ExpectSameLook(const PxImage& img, const Rgba& want) {
  ASSERT_EQ(img.GetWidth(), want.width);
  ASSERT_EQ(img.GetHeight(), want.height);
  const bool paletteAlpha = img.AlphaPaletteIsEnabled();
  int bad = 0;
  for (uint32_t y = 0; y < want.height && bad < 5; ++y) {
    for (uint32_t x = 0; x < want.width && bad < 5; ++x) {
      const RGBQUAD c = TopDown(img, x, y);
      int alpha = 255;
      if (img.AlphaIsValid() || paletteAlpha) {
        alpha = c.rgbReserved;
      } else if (img.IsTransparent()) {
        const RGBQUAD t = img.GetTransparentColor();
        const LONG sy = LONG(img.GetHeight() - 1 - y);
        const bool hit = img.GetBpp() == 24
                             ? (c.rgbRed == t.rgbRed && c.rgbGreen == t.rgbGreen && c.rgbBlue == t.rgbBlue)
                             : img.GetPixelIndex(LONG(x), sy) == img.GetTransparentIndex();
        alpha = hit ? 0 : 255;
      }
      const uint8_t* p = want.At(x, y);
      const bool same = c.rgbRed == p[0] && c.rgbGreen == p[1] && c.rgbBlue == p[2] && alpha == p[3];
      if (!same) {
        ++bad;
        ADD_FAILURE() << "pixel " << x << "," << y << ": got " << int(c.rgbRed) << " " << int(c.rgbGreen)
                      << " " << int(c.rgbBlue) << " a" << alpha << ", want " << int(p[0]) << " "
                      << int(p[1]) << " " << int(p[2]) << " a" << int(p[3]);
      }
    }
  }
}

// Raw pixels and alpha of two pictures are the same.
void ExpectSamePixels(const PxImage& a, const PxImage& b) {
  ASSERT_EQ(a.GetWidth(), b.GetWidth());
  ASSERT_EQ(a.GetHeight(), b.GetHeight());
  ASSERT_EQ(a.GetBpp(), b.GetBpp());
  for (DWORD y = 0; y < a.GetHeight(); ++y) {
    for (DWORD x = 0; x < a.GetWidth(); ++x) {
      const RGBQUAD ca = a.GetPixelColor(LONG(x), LONG(y), true);
      const RGBQUAD cb = b.GetPixelColor(LONG(x), LONG(y), true);
      ASSERT_EQ(std::memcmp(&ca, &cb, sizeof ca), 0) << x << "," << y;
      if (a.GetNumColors()) {
        ASSERT_EQ(a.GetPixelIndex(LONG(x), LONG(y)), b.GetPixelIndex(LONG(x), LONG(y)));
      }
    }
  }
  ASSERT_EQ(a.AlphaIsValid(), b.AlphaIsValid());
}

// ------------------------------------------------------------- round trips

struct RoundTripCase {
  Kind kind;
  bool interlaced;
  int colorType;
  int bitDepth;
};

class PngRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(PngRoundTrip, PixelsPaletteAndAlphaSurvive) {
  const RoundTripCase& c = GetParam();
  PxImage src = MakePicture(c.kind);
  src.SetCodecOption(c.interlaced ? 1 : 0, PX_TYPE_PNG);
  const std::vector<uint8_t> file = EncodeToBytes(src, PX_TYPE_PNG);
  ASSERT_FALSE(file.empty()) << src.GetLastError();

  PngInfo info;
  ASSERT_TRUE(oracle::ReadPngInfo(file, info));
  EXPECT_EQ(info.colorType, c.colorType);
  EXPECT_EQ(info.bitDepth, c.bitDepth);
  EXPECT_EQ(info.interlace, c.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE);

  // An independent reader sees the picture's colours and alpha.
  Rgba look;
  ASSERT_TRUE(oracle::ReadPngRgba(file, look));
  ExpectSameLook(src, look);

  PxImage back;
  ASSERT_TRUE(DecodeBytes(file, back, PX_TYPE_PNG)) << back.GetLastError();
  EXPECT_EQ(back.GetType(), DWORD(PX_TYPE_PNG));
  EXPECT_EQ(back.GetCodecOption(PX_TYPE_PNG), c.interlaced ? 1u : 0u);
  ExpectSamePixels(src, back);
  for (DWORD i = 0; i < src.GetNumColors(); ++i) {
    const RGBQUAD a = src.GetPaletteColor(BYTE(i));
    const RGBQUAD b = back.GetPaletteColor(BYTE(i));
    EXPECT_TRUE(a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue) << "entry " << i;
  }
  if (c.kind == Kind::Grey8 || c.kind == Kind::GreyAlpha) {
    EXPECT_TRUE(back.IsGrayScale());
  }
  if (src.AlphaIsValid()) {
    EXPECT_EQ(std::memcmp(Planes::Alpha(src), Planes::Alpha(back), size_t(kW) * kH), 0);
  }
}

std::vector<RoundTripCase> RoundTripCases() {
  const RoundTripCase base[] = {
      {Kind::Palette1, false, PNG_COLOR_TYPE_PALETTE, 1}, {Kind::Palette4, false, PNG_COLOR_TYPE_PALETTE, 4},
      {Kind::Palette8, false, PNG_COLOR_TYPE_PALETTE, 8}, {Kind::Grey8, false, PNG_COLOR_TYPE_GRAY, 8},
      {Kind::Rgb, false, PNG_COLOR_TYPE_RGB, 8},          {Kind::RgbAlpha, false, PNG_COLOR_TYPE_RGB_ALPHA, 8},
      {Kind::GreyAlpha, false, PNG_COLOR_TYPE_GRAY_ALPHA, 8},
  };
  std::vector<RoundTripCase> all;
  for (RoundTripCase c : base) {
    all.push_back(c);
    c.interlaced = true;
    all.push_back(c);
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(Table, PngRoundTrip, testing::ValuesIn(RoundTripCases()),
                         [](const testing::TestParamInfo<RoundTripCase>& i) {
                           return std::string(KindName(i.param.kind)) + (i.param.interlaced ? "Interlaced" : "");
                         });

// ------------------------------------------------- files written by libpng

// Sample rows in file layout for a fixture, derived from (x, y).
std::vector<std::vector<uint8_t>> Rows(uint32_t w, uint32_t h, int depth, int channels) {
  std::vector<std::vector<uint8_t>> rows(h);
  const size_t bits = size_t(w) * depth * channels;
  for (uint32_t y = 0; y < h; ++y) {
    rows[y].assign((bits + 7) / 8, 0);
    for (uint32_t x = 0; x < w; ++x) {
      for (int ch = 0; ch < channels; ++ch) {
        const uint32_t v = (x * 7 + y * 13 + ch * 101 + x * y) * 2654435761u >> 8;
        const size_t s = size_t(x) * channels + ch;
        if (depth == 16) {
          rows[y][2 * s] = uint8_t(v >> 8);
          rows[y][2 * s + 1] = uint8_t(v);
        } else if (depth == 8) {
          rows[y][s] = uint8_t(v);
        } else {
          const size_t bit = s * depth;
          const unsigned val = v & ((1u << depth) - 1);
          rows[y][bit / 8] |= uint8_t(val << (8 - depth - bit % 8));
        }
      }
    }
  }
  return rows;
}

// Sample s of file row `row` at the given depth (the high byte of 16-bit samples).
unsigned Sample(const std::vector<uint8_t>& row, size_t s, int depth) {
  if (depth == 16) return row[2 * s];
  if (depth == 8) return row[s];
  const size_t bit = s * depth;
  return (row[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
}

TEST(PngFixture, TwoBitGreyWidensToFourBitsWithFourGreys) {
  PngSpec s;
  s.width = 7;
  s.height = 3;
  s.bitDepth = 2;
  s.colorType = PNG_COLOR_TYPE_GRAY;
  s.rows = Rows(s.width, s.height, 2, 1);
  PxImage img;
  ASSERT_TRUE(DecodeBytes(oracle::WritePng(s), img, PX_TYPE_PNG)) << img.GetLastError();
  ASSERT_EQ(img.GetBpp(), 4u);
  const BYTE greys[4] = {0x00, 0x55, 0xAA, 0xFF};
  for (BYTE i = 0; i < 16; ++i) {
    const RGBQUAD c = img.GetPaletteColor(i);
    const BYTE want = i < 4 ? greys[i] : 0;
    EXPECT_TRUE(c.rgbRed == want && c.rgbGreen == want && c.rgbBlue == want) << "entry " << int(i);
  }
  for (uint32_t y = 0; y < s.height; ++y)
    for (uint32_t x = 0; x < s.width; ++x)
      EXPECT_EQ(img.GetPixelIndex(LONG(x), LONG(s.height - 1 - y)), Sample(s.rows[y], x, 2)) << x << "," << y;
}

TEST(PngFixture, SixteenBitSamplesKeepTheirHighByte) {
  struct Case {
    int colorType;
    int channels;
  } cases[] = {{PNG_COLOR_TYPE_RGB, 3}, {PNG_COLOR_TYPE_GRAY, 1}, {PNG_COLOR_TYPE_RGB_ALPHA, 4},
               {PNG_COLOR_TYPE_GRAY_ALPHA, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colorType);
    PngSpec s;
    s.width = 5;
    s.height = 4;
    s.bitDepth = 16;
    s.colorType = c.colorType;
    s.rows = Rows(s.width, s.height, 16, c.channels);
    PxImage img;
    ASSERT_TRUE(DecodeBytes(oracle::WritePng(s), img, PX_TYPE_PNG)) << img.GetLastError();
    const bool colour = c.channels >= 3;
    EXPECT_EQ(img.GetBpp(), colour ? 24u : 8u);
    if (!colour) {
      EXPECT_TRUE(img.IsGrayScale());
    }
    EXPECT_EQ(img.AlphaIsValid(), c.channels == 2 || c.channels == 4);
    for (uint32_t y = 0; y < s.height; ++y) {
      for (uint32_t x = 0; x < s.width; ++x) {
        const RGBQUAD p = TopDown(img, x, y);
        const size_t s0 = size_t(x) * c.channels;
        if (colour) {
          EXPECT_EQ(p.rgbRed, Sample(s.rows[y], s0, 16));
          EXPECT_EQ(p.rgbGreen, Sample(s.rows[y], s0 + 1, 16));
          EXPECT_EQ(p.rgbBlue, Sample(s.rows[y], s0 + 2, 16));
        } else {
          EXPECT_EQ(p.rgbBlue, Sample(s.rows[y], s0, 16));
        }
        if (img.AlphaIsValid()) {
          EXPECT_EQ(p.rgbReserved, Sample(s.rows[y], s0 + c.channels - 1, 16));
        }
      }
    }
  }
}

// An interlaced file decodes to the same picture as its plain twin.
TEST(PngFixture, InterlacedTwinsDecodeAlike) {
  struct Format {
    int colorType;
    int depth;
    int channels;
  } formats[] = {{PNG_COLOR_TYPE_GRAY, 1, 1},       {PNG_COLOR_TYPE_GRAY, 2, 1},
                 {PNG_COLOR_TYPE_GRAY, 16, 1},      {PNG_COLOR_TYPE_PALETTE, 4, 1},
                 {PNG_COLOR_TYPE_PALETTE, 2, 1},    {PNG_COLOR_TYPE_RGB, 8, 3},
                 {PNG_COLOR_TYPE_RGB, 16, 3},       {PNG_COLOR_TYPE_GRAY_ALPHA, 8, 2},
                 {PNG_COLOR_TYPE_GRAY_ALPHA, 16, 2}, {PNG_COLOR_TYPE_RGB_ALPHA, 8, 4},
                 {PNG_COLOR_TYPE_RGB_ALPHA, 16, 4}};
  const uint32_t sizes[][2] = {{1, 1}, {3, 5}, {9, 17}, {33, 10}};
  for (const Format& f : formats) {
    for (const auto& size : sizes) {
      SCOPED_TRACE(testing::Message() << "type " << f.colorType << " depth " << f.depth << " size "
                                      << size[0] << "x" << size[1]);
      PngSpec s;
      s.width = size[0];
      s.height = size[1];
      s.bitDepth = f.depth;
      s.colorType = f.colorType;
      s.rows = Rows(s.width, s.height, f.depth, f.channels);
      if (f.colorType == PNG_COLOR_TYPE_PALETTE) {
        for (int i = 0; i < (1 << f.depth); ++i) s.plte.push_back(png_color{uint8_t(i * 50), uint8_t(i), 7});
      }
      PxImage plain, interlaced;
      ASSERT_TRUE(DecodeBytes(oracle::WritePng(s), plain, PX_TYPE_PNG)) << plain.GetLastError();
      s.interlace = true;
      const std::vector<uint8_t> file = oracle::WritePng(s);
      ASSERT_TRUE(DecodeBytes(file, interlaced, PX_TYPE_PNG)) << interlaced.GetLastError();
      EXPECT_EQ(plain.GetCodecOption(PX_TYPE_PNG), 0u);
      EXPECT_EQ(interlaced.GetCodecOption(PX_TYPE_PNG), 1u);
      ExpectSamePixels(plain, interlaced);
      if (plain.AlphaIsValid()) {
        EXPECT_EQ(std::memcmp(Planes::Alpha(plain), Planes::Alpha(interlaced), size_t(s.width) * s.height), 0);
      }
      Rgba look;
      ASSERT_TRUE(oracle::ReadPngRgba(file, look));
      ExpectSameLook(interlaced, look);
    }
  }
}

TEST(PngFixture, TransparencyChunks) {
  PngSpec pal;
  pal.width = 4;
  pal.height = 1;
  pal.bitDepth = 8;
  pal.colorType = PNG_COLOR_TYPE_PALETTE;
  pal.rows = {{0, 1, 2, 4}};
  for (int i = 0; i < 5; ++i) pal.plte.push_back(png_color{uint8_t(10 * i), 1, 2});

  {  // one fully transparent entry: the transparent index
    PngSpec s = pal;
    s.trnsAlpha = {0};
    PxImage img;
    ASSERT_TRUE(DecodeBytes(oracle::WritePng(s), img, PX_TYPE_PNG)) << img.GetLastError();
    EXPECT_EQ(img.GetTransparentIndex(), 0);
    EXPECT_FALSE(img.AlphaPaletteIsEnabled());
  }
  {  // several entries: alpha in the palette's fourth bytes, 255 past the table
    PngSpec s = pal;
    s.trnsAlpha = {255, 128, 0};
    PxImage img;
    ASSERT_TRUE(DecodeBytes(oracle::WritePng(s), img, PX_TYPE_PNG)) << img.GetLastError();
    EXPECT_TRUE(img.AlphaPaletteIsEnabled());
    EXPECT_EQ(img.GetTransparentIndex(), -1);
    const BYTE want[] = {255, 128, 0, 255, 255, 255};
    for (BYTE i = 0; i < 6; ++i) EXPECT_EQ(img.GetPaletteColor(i).rgbReserved, want[i]) << int(i);
    EXPECT_EQ(img.GetClrImportant(), 5u);
  }
  {  // one entry that is not transparent stays a palette alpha, not a transparent index
    PngSpec s = pal;
    s.trnsAlpha = {200};
    PxImage img;
    ASSERT_TRUE(DecodeBytes(oracle::WritePng(s), img, PX_TYPE_PNG)) << img.GetLastError();
    EXPECT_EQ(img.GetTransparentIndex(), -1);
    EXPECT_TRUE(img.AlphaPaletteIsEnabled());
    EXPECT_EQ(img.GetPaletteColor(0).rgbReserved, 200);
    EXPECT_EQ(img.GetPaletteColor(1).rgbReserved, 255);
  }
  struct GreyCase {
    int depth;
    uint16_t grey;
    LONG index;
  } greys[] = {{8, 77, 77}, {16, 0x4D12, 0x4D}, {4, 9, 9}};
  for (const GreyCase& g : greys) {
    PngSpec s;
    s.width = 3;
    s.height = 2;
    s.bitDepth = g.depth;
    s.colorType = PNG_COLOR_TYPE_GRAY;
    s.rows = Rows(3, 2, g.depth, 1);
    png_color_16 t{};
    t.gray = g.grey;
    s.trnsColor = t;
    PxImage img;
    ASSERT_TRUE(DecodeBytes(oracle::WritePng(s), img, PX_TYPE_PNG)) << img.GetLastError();
    EXPECT_EQ(img.GetTransparentIndex(), g.index) << "depth " << g.depth;
  }
  for (int depth : {8, 16}) {
    PngSpec s;
    s.width = 3;
    s.height = 2;
    s.bitDepth = depth;
    s.colorType = PNG_COLOR_TYPE_RGB;
    s.rows = Rows(3, 2, depth, 3);
    png_color_16 t{};
    const int k = depth == 16 ? 256 : 1;
    t.red = png_uint_16(10 * k + 1 % k);
    t.green = png_uint_16(20 * k);
    t.blue = png_uint_16(30 * k);
    s.trnsColor = t;
    PxImage img;
    ASSERT_TRUE(DecodeBytes(oracle::WritePng(s), img, PX_TYPE_PNG)) << img.GetLastError();
    EXPECT_EQ(img.GetTransparentIndex(), 0);
    const RGBQUAD c = img.GetTransparentColor();
    EXPECT_EQ(c.rgbRed, 10);
    EXPECT_EQ(c.rgbGreen, 20);
    EXPECT_EQ(c.rgbBlue, 30);
  }
}

TEST(PngFixture, ResolutionFromPhys) {
  struct Case {
    std::optional<uint32_t> x, y;
    int unit;
    LONG wantX, wantY;
  } cases[] = {
      {std::nullopt, std::nullopt, PNG_RESOLUTION_METER, 96, 96},  // none: 96 whatever was there
      {2835, 2835, PNG_RESOLUTION_METER, 72, 72},
      {11811, 23622, PNG_RESOLUTION_METER, 300, 600},
      {72, 72, PNG_RESOLUTION_UNKNOWN, 96, 96},  // an aspect ratio is no density
  };
  for (const Case& c : cases) {
    PngSpec s;
    s.rows = {{1, 2, 3}};
    s.physX = c.x;
    s.physY = c.y;
    s.physUnit = c.unit;
    PxImage img;
    img.SetXDPI(150);
    img.SetYDPI(150);
    ASSERT_TRUE(DecodeBytes(oracle::WritePng(s), img, PX_TYPE_PNG)) << img.GetLastError();
    EXPECT_EQ(img.GetXDPI(), c.wantX);
    EXPECT_EQ(img.GetYDPI(), c.wantY);
  }
}

// ------------------------------------------------------------- the encoder

TEST(PngEncode, TransparentPaletteEntryIsWrittenFirstAndThePictureStays) {
  for (Kind kind : {Kind::Palette8, Kind::Palette4, Kind::Palette1}) {
    SCOPED_TRACE(KindName(kind));
    PxImage img = MakePicture(kind);
    const BYTE t = kind == Kind::Palette1 ? 1 : 5;
    img.SetTransparentIndex(t);
    const PxImage before(img);
    const std::vector<uint8_t> file = EncodeToBytes(img, PX_TYPE_PNG);
    ASSERT_FALSE(file.empty()) << img.GetLastError();

    // The caller's palette and pixels are as they were.
    ASSERT_EQ(std::memcmp(img.GetDIB(), before.GetDIB(), img.GetSize()), 0);

    PngInfo info;
    ASSERT_TRUE(oracle::ReadPngInfo(file, info));
    ASSERT_EQ(info.colorType, PNG_COLOR_TYPE_PALETTE);
    ASSERT_GT(info.plte.size(), size_t(t));
    EXPECT_EQ(info.plte[0].red, img.GetPaletteColor(t).rgbRed);
    EXPECT_EQ(info.plte[t].red, img.GetPaletteColor(0).rgbRed);
    ASSERT_EQ(info.trnsAlpha, std::vector<uint8_t>{0});
    ASSERT_TRUE(info.hasBkgd);
    EXPECT_EQ(info.bkgd.index, 0);

    Rgba look;
    ASSERT_TRUE(oracle::ReadPngRgba(file, look));
    ExpectSameLook(img, look);

    PxImage back;
    ASSERT_TRUE(DecodeBytes(file, back, PX_TYPE_PNG)) << back.GetLastError();
    EXPECT_EQ(back.GetTransparentIndex(), 0);
    for (DWORD y = 0; y < kH; ++y)
      for (DWORD x = 0; x < kW; ++x) {
        const RGBQUAD a = img.GetPixelColor(LONG(x), LONG(y), false);
        const RGBQUAD b = back.GetPixelColor(LONG(x), LONG(y), false);
        ASSERT_TRUE(a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue);
      }
  }
}

TEST(PngEncode, TransparentColourClearsAlphaInTheFileOnly) {
  PxImage img = MakePicture(Kind::RgbAlpha);
  const RGBQUAD t = img.GetPixelColor(3, 4, false);
  img.SetTransparentIndex(0);
  img.SetTransparentColor(t);
  std::vector<BYTE> alphaBefore(Planes::Alpha(img), Planes::Alpha(img) + size_t(kW) * kH);
  const std::vector<uint8_t> file = EncodeToBytes(img, PX_TYPE_PNG);
  ASSERT_FALSE(file.empty()) << img.GetLastError();
  EXPECT_EQ(std::memcmp(Planes::Alpha(img), alphaBefore.data(), alphaBefore.size()), 0);

  PngInfo info;
  ASSERT_TRUE(oracle::ReadPngInfo(file, info));
  EXPECT_FALSE(info.hasTrns);  // an alpha channel carries it
  Rgba look;
  ASSERT_TRUE(oracle::ReadPngRgba(file, look));
  int cleared = 0;
  for (uint32_t y = 0; y < kH; ++y)
    for (uint32_t x = 0; x < kW; ++x) {
      const RGBQUAD c = TopDown(img, x, y);
      const bool hit = c.rgbRed == t.rgbRed && c.rgbGreen == t.rgbGreen && c.rgbBlue == t.rgbBlue;
      EXPECT_EQ(look.At(x, y)[3], hit ? 0 : c.rgbReserved) << x << "," << y;
      cleared += hit;
    }
  EXPECT_GT(cleared, 0);
}

TEST(PngEncode, TransparencyOfGreyAndRgbPictures) {
  {
    PxImage img = MakePicture(Kind::Grey8);
    img.SetTransparentIndex(42);
    PngInfo info;
    ASSERT_TRUE(oracle::ReadPngInfo(EncodeToBytes(img, PX_TYPE_PNG), info));
    ASSERT_TRUE(info.hasTrns);
    EXPECT_EQ(info.trnsColor.gray, 42);
  }
  {
    PxImage img = MakePicture(Kind::Rgb);
    img.SetTransparentIndex(0);
    img.SetTransparentColor(RGBQUAD{30, 20, 10, 0});
    PngInfo info;
    ASSERT_TRUE(oracle::ReadPngInfo(EncodeToBytes(img, PX_TYPE_PNG), info));
    ASSERT_TRUE(info.hasTrns);
    EXPECT_EQ(info.trnsColor.red, 10);
    EXPECT_EQ(info.trnsColor.green, 20);
    EXPECT_EQ(info.trnsColor.blue, 30);
    EXPECT_EQ(info.bkgd.red, 10);  // the background is the transparent colour
  }
  {
    PxImage img = MakePicture(Kind::Rgb);
    PngInfo info;
    ASSERT_TRUE(oracle::ReadPngInfo(EncodeToBytes(img, PX_TYPE_PNG), info));
    EXPECT_FALSE(info.hasTrns);
    EXPECT_EQ(info.bkgd.red, 255);
  }
}

TEST(PngEncode, PaletteAlphaBecomesTheTransparencyTable) {
  PxImage img = MakePicture(Kind::Palette4);
  for (BYTE i = 0; i < 16; ++i) {
    RGBQUAD c = img.GetPaletteColor(i);
    c.rgbReserved = BYTE(i * 16);
    img.SetPaletteColor(i, c);
  }
  img.AlphaPaletteEnable(true);
  const std::vector<uint8_t> file = EncodeToBytes(img, PX_TYPE_PNG);
  PngInfo info;
  ASSERT_TRUE(oracle::ReadPngInfo(file, info));
  ASSERT_EQ(info.trnsAlpha.size(), 16u);
  EXPECT_EQ(info.trnsAlpha[3], 48);
  PxImage back;
  ASSERT_TRUE(DecodeBytes(file, back, PX_TYPE_PNG));
  EXPECT_TRUE(back.AlphaPaletteIsEnabled());
  EXPECT_EQ(back.GetPaletteColor(3).rgbReserved, 48);
}

TEST(PngEncode, ResolutionAndRefusals) {
  PxImage img = MakePicture(Kind::Rgb);
  img.SetXDPI(300);
  img.SetYDPI(150);
  PngInfo info;
  ASSERT_TRUE(oracle::ReadPngInfo(EncodeToBytes(img, PX_TYPE_PNG), info));
  EXPECT_EQ(info.physUnit, PNG_RESOLUTION_METER);
  EXPECT_EQ(info.physX, 11811u);
  EXPECT_EQ(info.physY, 5906u);

  PxImage colourWithAlpha = MakePicture(Kind::Palette8);
  colourWithAlpha.AlphaCreate();
  EXPECT_TRUE(EncodeToBytes(colourWithAlpha, PX_TYPE_PNG).empty());
  EXPECT_STREQ(colourWithAlpha.GetLastError(), "Error saving PNG file");

  PxImage empty;
  EXPECT_TRUE(EncodeToBytes(empty, PX_TYPE_PNG).empty());
  EXPECT_STREQ(empty.GetLastError(), "null image!!!");
}

TEST(PngEncode, ShortWriteFails) {
  PxImage img = MakePicture(Kind::Rgb);
  FullStream f(100);
  EXPECT_FALSE(img.Encode(&f, PX_TYPE_PNG));
  EXPECT_STREQ(img.GetLastError(), "Error saving PNG file");
}

// ------------------------------------------------------- damaged and cut

TEST(PngDecode, DamagedStreamsFailWithAText) {
  PxImage src = MakePicture(Kind::Rgb);
  const std::vector<uint8_t> file = EncodeToBytes(src, PX_TYPE_PNG);
  {
    std::vector<uint8_t> cut(file.begin(), file.begin() + file.size() / 2);
    PxImage img;
    EXPECT_FALSE(DecodeBytes(cut, img, PX_TYPE_PNG));
    EXPECT_STREQ(img.GetLastError(), "Read Error");
    EXPECT_FALSE(img.IsValid());
  }
  {
    std::vector<uint8_t> bad = file;
    bad[1] = 'Q';
    PxImage img;
    EXPECT_FALSE(DecodeBytes(bad, img, PX_TYPE_PNG));
    EXPECT_NE(img.GetLastError()[0], '\0');
  }
  {
    std::vector<uint8_t> bad = file;
    bad[8 + 8 + 9] = 5;  // colour type 5 in the header
    PxImage img;
    EXPECT_FALSE(DecodeBytes(bad, img, PX_TYPE_PNG));
    EXPECT_NE(img.GetLastError()[0], '\0');
  }
}

TEST(PngDecode, CancelAndDimensionsOnly) {
  PxImage src = MakePicture(Kind::RgbAlpha);
  const std::vector<uint8_t> file = EncodeToBytes(src, PX_TYPE_PNG);
  {
    PxImagePNG codec;
    codec.SetLastError("before");
    codec.SetEscape(1);
    PxMemFile f(const_cast<BYTE*>(file.data()), DWORD(file.size()));
    EXPECT_FALSE(codec.Decode(&f));
    EXPECT_STREQ(codec.GetLastError(), "before");
  }
  {
    PxImage img;
    img.SetLastError("before");
    img.SetEscape(-1);
    ASSERT_TRUE(DecodeBytes(file, img, PX_TYPE_PNG));
    EXPECT_EQ(img.GetWidth(), kW);
    EXPECT_EQ(img.GetHeight(), kH);
    EXPECT_EQ(img.GetType(), DWORD(PX_TYPE_PNG));
    EXPECT_FALSE(img.IsValid());
    EXPECT_STREQ(img.GetLastError(), "before");
  }
}

TEST(PngDecode, CancelBetweenRows) {
  PxImage src = MakePicture(Kind::Rgb, 600, 600);
  const std::vector<uint8_t> file = EncodeToBytes(src, PX_TYPE_PNG);
  int total;
  {
    PxImagePNG codec;
    CancellingStream f(file, codec, -1);
    ASSERT_TRUE(codec.Decode(&f));
    total = f.reads;
  }
  PxImagePNG codec;
  codec.SetLastError("before");
  CancellingStream f(file, codec, total / 2);  // amid the image data
  EXPECT_FALSE(codec.Decode(&f));
  EXPECT_STREQ(codec.GetLastError(), "before");
  EXPECT_LT(f.reads, total);
}

// Nothing of libpng's reaches the console.
TEST(PngDecode, WarningsStayQuiet) {
  PxImage src = MakePicture(Kind::Grey8);
  std::vector<uint8_t> file = EncodeToBytes(src, PX_TYPE_PNG);
  // A damaged checksum of the (ancillary) bKGD chunk only warns.
  const uint8_t tag[] = {'b', 'K', 'G', 'D'};
  auto it = std::search(file.begin(), file.end(), std::begin(tag), std::end(tag));
  ASSERT_NE(it, file.end());
  const uint32_t len = (uint32_t(it[-4]) << 24) | (uint32_t(it[-3]) << 16) | (uint32_t(it[-2]) << 8) | it[-1];
  it[4 + len] ^= 0xFF;
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  PxImage img;
  EXPECT_TRUE(DecodeBytes(file, img, PX_TYPE_PNG)) << img.GetLastError();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// ------------------------------------------- sizes the file cannot back

// A PNG stream put together chunk by chunk; a chunk may claim a length its
// bytes do not have (then it gets no checksum either).
class ChunkWriter {
 public:
  ChunkWriter() { bytes = {137, 80, 78, 71, 13, 10, 26, 10}; }
  void Header(uint32_t w, uint32_t h, uint8_t depth, uint8_t colorType) {
    std::vector<uint8_t> d;
    Be32(d, w);
    Be32(d, h);
    d.insert(d.end(), {depth, colorType, 0, 0, 0});
    Chunk("IHDR", d);
  }
  void Chunk(const char* type, const std::vector<uint8_t>& data, uint32_t claimed = 0) {
    Be32(bytes, claimed ? claimed : uint32_t(data.size()));
    const size_t start = bytes.size();
    bytes.insert(bytes.end(), type, type + 4);
    bytes.insert(bytes.end(), data.begin(), data.end());
    if (!claimed) Be32(bytes, uint32_t(crc32(0, bytes.data() + start, uInt(bytes.size() - start))));
  }
  // Filtered rows (filter byte 0 and zeros) deflated as far as zlib goes.
  void BlankImageData(uint32_t h, size_t rowBytes) {
    const std::vector<uint8_t> raw(h * (rowBytes + 1), 0);
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> z(size);
    ASSERT_EQ(compress2(z.data(), &size, raw.data(), uLong(raw.size()), 9), Z_OK);
    z.resize(size);
    Chunk("IDAT", z);
  }
  std::vector<uint8_t> bytes;

 private:
  static void Be32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
  }
};

// A 186-byte file whose chunk claims 690 MB: the chunk is refused or skipped
// as the file runs out, never read into memory of that size (the benchmark
// bench_damagedfiles measures the time and memory).
TEST(PngDecode, ChunksClaimingMoreThanTheFileHoldsFailAtOnce) {
  for (const char* type : {"tEXt", "zTXt", "iTXt", "iCCP", "sPLT", "eXIf", "gAMA", "prVt"}) {
    ChunkWriter w;
    w.Header(10, 10, 8, PNG_COLOR_TYPE_RGB);
    w.Chunk(type, std::vector<uint8_t>(186 - w.bytes.size() - 8, 'a'), 690000000);
    ASSERT_EQ(w.bytes.size(), 186u);
    PxImage img;
    EXPECT_FALSE(DecodeBytes(w.bytes, img, PX_TYPE_PNG)) << type;
    EXPECT_STREQ(img.GetLastError(), "Read Error") << type;
    EXPECT_FALSE(img.IsValid()) << type;
  }
}

TEST(PngDecode, PictureLargerThanItsImageDataCanHoldIsRefusedBeforeAllocation) {
  struct Case {
    uint32_t w, h;
    uint8_t depth, colorType;
    bool fits;
  };
  // Blank rows deflated at the best level: the largest picture per byte a
  // file can honestly hold decodes; a header that promises more does not.
  const Case cases[] = {{2000, 2000, 8, PNG_COLOR_TYPE_RGB, true},
                        {1500, 1000, 16, PNG_COLOR_TYPE_RGB_ALPHA, true},
                        {6000, 6000, 1, PNG_COLOR_TYPE_GRAY, true},
                        {9000, 9000, 8, PNG_COLOR_TYPE_RGB, false},
                        {30000, 30000, 1, PNG_COLOR_TYPE_GRAY, false}};
  for (const Case& c : cases) {
    const int channels = c.colorType == PNG_COLOR_TYPE_RGB ? 3 : c.colorType == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 1;
    const size_t rowBytes = (size_t(c.w) * channels * c.depth + 7) / 8;
    ChunkWriter w;
    w.Header(c.w, c.h, c.depth, c.colorType);
    // The data of a small picture stands for the large one's.
    w.BlankImageData(c.fits ? c.h : 100, c.fits ? rowBytes : 100);
    w.Chunk("IEND", {});
    PxImage img;
    img.SetLastError("before");
    const bool ok = DecodeBytes(w.bytes, img, PX_TYPE_PNG);
    EXPECT_EQ(ok, c.fits) << c.w << " x " << c.h << ": " << img.GetLastError();
    if (c.fits) {
      EXPECT_EQ(img.GetWidth(), c.w);
      EXPECT_EQ(img.GetPixelColor(LONG(c.w - 1), 0).rgbRed, 0);
    } else {
      EXPECT_STREQ(img.GetLastError(), "PNG: the file is too short for its picture size");
      EXPECT_FALSE(img.IsValid());
    }
  }
}

// Raises from a frame of plain data, as the decoder does; true once back at
// the jump point.
static bool RaiseFromJumpPoint(PxImagePNG& png, const char* message) {
  std::jmp_buf jump;
  if (setjmp(jump)) return true;
  png.RaiseError(jump, message);
}

TEST(PngDecode, RaiseErrorJumpsBackWithItsTextCutToTheBuffer) {
  PxImagePNG png;
  png.SetLastError("before");
  EXPECT_TRUE(RaiseFromJumpPoint(png, ""));
  EXPECT_STREQ(png.GetLastError(), "before");  // an empty text keeps the old one

  const std::string longText(300, 'x');
  EXPECT_TRUE(RaiseFromJumpPoint(png, longText.c_str()));
  EXPECT_EQ(std::string(png.GetLastError()), longText.substr(0, 255));
}

// A text chunk of a few kilobytes is skipped and the picture decodes.
TEST(PngDecode, TextAndProfileChunksAreSkipped) {
  ChunkWriter w;
  w.Header(3, 2, 8, PNG_COLOR_TYPE_GRAY);
  std::vector<uint8_t> text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0};
  text.resize(5000, 'x');
  w.Chunk("tEXt", text);
  w.BlankImageData(2, 3);
  w.Chunk("IEND", {});
  PxImage img;
  ASSERT_TRUE(DecodeBytes(w.bytes, img, PX_TYPE_PNG)) << img.GetLastError();
  EXPECT_EQ(img.GetBpp(), 8u);
  EXPECT_EQ(img.GetHeight(), 2u);
}

// ----------------------------------------------------------- real files

struct RealFile {
  const char* path;
  LONG xdpi, ydpi;
  DWORD bpp;
};

class PngRealFile : public testing::TestWithParam<RealFile> {};

TEST_P(PngRealFile, DecodesLikeAnIndependentReader) {
  const RealFile& r = GetParam();
  REQUIRE_TESTDATA(path, r.path);
  const std::vector<uint8_t> bytes = oracle::ReadFileBytes(path);
  PxImage img;
  ASSERT_TRUE(DecodeBytes(bytes, img, PX_TYPE_UNKNOWN)) << img.GetLastError();
  EXPECT_EQ(img.GetType(), DWORD(PX_TYPE_PNG));
  EXPECT_EQ(img.GetBpp(), r.bpp);
  EXPECT_EQ(img.GetXDPI(), r.xdpi);
  EXPECT_EQ(img.GetYDPI(), r.ydpi);
  Rgba look;
  ASSERT_TRUE(oracle::ReadPngRgba(bytes, look));
  ExpectSameLook(img, look);
}

INSTANTIATE_TEST_SUITE_P(
    Files, PngRealFile,
    testing::Values(RealFile{"skimage/astronaut.png", 300, 300, 24},
                    RealFile{"skimage/coffee.png", 96, 96, 24}, RealFile{"skimage/chelsea.png", 72, 72, 24},
                    RealFile{"skimage/camera.png", 72, 72, 8}, RealFile{"skimage/horse.png", 72, 72, 24},
                    RealFile{"skimage/checker_bilevel.png", 100, 100, 1},
                    RealFile{"skimage/chessboard_RGB.png", 96, 96, 24},
                    RealFile{"skimage/foo3x5x4indexed.png", 96, 96, 8},
                    RealFile{"skimage/palette_color.png", 96, 96, 8},
                    RealFile{"skimage/green_palette.png", 96, 96, 8},
                    RealFile{"gdk-pixbuf/dpi.png", 300, 600, 24},
                    RealFile{"gdk-pixbuf/icc-profile.png", 90, 90, 24}),
    [](const testing::TestParamInfo<RealFile>& i) { return oracle::TestName(i.param.path); });

// Its image data stops a third of the way through the picture.
TEST(PngReference, FileCutInsideItsImageDataFails) {
  REQUIRE_TESTDATA(path, "gdk-pixbuf/test-images/reftests/bug696331.png");
  PxImage img;
  EXPECT_FALSE(img.Load(path.c_str(), PX_TYPE_PNG));
  EXPECT_STREQ(img.GetLastError(), "Read Error");
}

TEST(PngReference, TooLargeFailsWithTheLimit) {
  REQUIRE_TESTDATA(path, "gdk-pixbuf/large.png");
  PxImage img;
  EXPECT_FALSE(img.Load(path.c_str(), PX_TYPE_PNG));
  EXPECT_STREQ(img.GetLastError(), "PXIMAGE_MAX_MEMORY exceeded");
}

}  // namespace
