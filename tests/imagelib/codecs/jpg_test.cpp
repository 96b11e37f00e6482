#include "imagelib/codecs/jpg.h"

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "codec_oracles.h"
#include "exif_builder.h"
#include "imagelib/core/pxfile.h"
#include "support/testdata.h"

using exiftest::ExifBuilder;
using oracle::CancellingStream;
using oracle::DecodeBytes;
using oracle::EncodeToBytes;
using oracle::FullStream;
using oracle::JpegStream;
using oracle::TopDown;

namespace {

// A smooth colour picture (JPEG keeps it close).
PxImage Gradient(DWORD w, DWORD h) {
  PxImage img(w, h, 24, 0);
  for (DWORD y = 0; y < h; ++y)
    for (DWORD x = 0; x < w; ++x)
      img.SetPixelColor(LONG(x), LONG(y), RGBQUAD{BYTE(x * 255 / w), BYTE(y * 255 / h), BYTE(128), 0});
  return img;
}

// Pseudo-random noise: compresses badly, so decoding takes many reads.
PxImage Noise(DWORD w, DWORD h) {
  PxImage img(w, h, 24, 0);
  uint32_t s = 7;
  for (DWORD y = 0; y < h; ++y) {
    BYTE* row = img.GetBits(y);
    for (DWORD i = 0; i < 3 * w; ++i) {
      s = s * 1664525u + 1013904223u;
      row[i] = BYTE(s >> 24);
    }
  }
  return img;
}

std::vector<uint8_t> SmallJpeg(DWORD w = 16, DWORD h = 8) { return EncodeToBytes(Gradient(w, h), PX_TYPE_JPG); }

// Our encoder writes the JFIF section right after the start of image.
void SetJfifDensity(std::vector<uint8_t>& jpeg, uint8_t unit, uint16_t x, uint16_t y) {
  ASSERT_EQ(std::memcmp(&jpeg[6], "JFIF", 4), 0);
  jpeg[13] = unit;
  jpeg[14] = uint8_t(x >> 8);
  jpeg[15] = uint8_t(x);
  jpeg[16] = uint8_t(y >> 8);
  jpeg[17] = uint8_t(y);
}

void InsertAfterStart(std::vector<uint8_t>& jpeg, const std::vector<uint8_t>& section) {
  jpeg.insert(jpeg.begin() + 2, section.begin(), section.end());
}

// Colours of our picture against the library's own samples (first row on top).
void ExpectSameAsLibrary(const PxImage& img, const JpegStream& ref) {
  ASSERT_EQ(img.GetWidth(), ref.width);
  ASSERT_EQ(img.GetHeight(), ref.height);
  for (uint32_t y = 0; y < ref.height; ++y) {
    for (uint32_t x = 0; x < ref.width; ++x) {
      const uint8_t* s = ref.samples.data() + (size_t(y) * ref.width + x) * ref.outComponents;
      uint8_t r, g, b;
      if (ref.outComponents == 1) {
        r = g = b = s[0];
      } else if (ref.outComponents == 4) {  // inverted CMYK: the product with k
        r = uint8_t(unsigned(s[3]) * s[0] / 255);
        g = uint8_t(unsigned(s[3]) * s[1] / 255);
        b = uint8_t(unsigned(s[3]) * s[2] / 255);
      } else {
        r = s[0];
        g = s[1];
        b = s[2];
      }
      const RGBQUAD c = TopDown(img, x, y);
      ASSERT_TRUE(c.rgbRed == r && c.rgbGreen == g && c.rgbBlue == b)
          << x << "," << y << ": " << int(c.rgbRed) << " " << int(c.rgbGreen) << " " << int(c.rgbBlue) << " want "
          << int(r) << " " << int(g) << " " << int(b);
    }
  }
}

// ------------------------------------------------------------- resolution

struct DpiCase {
  const char* path;
  LONG xdpi, ydpi;
};

class JpgRealFile : public testing::TestWithParam<DpiCase> {};

TEST_P(JpgRealFile, DecodesWithItsResolutionAndTheLibrarysPixels) {
  const DpiCase& c = GetParam();
  REQUIRE_TESTDATA(path, c.path);
  const std::vector<uint8_t> bytes = oracle::ReadFileBytes(path);
  PxImage img;
  ASSERT_TRUE(DecodeBytes(bytes, img, PX_TYPE_UNKNOWN)) << img.GetLastError();
  EXPECT_EQ(img.GetType(), DWORD(PX_TYPE_JPG));
  EXPECT_EQ(img.GetXDPI(), c.xdpi);
  EXPECT_EQ(img.GetYDPI(), c.ydpi);
  JpegStream ref;
  ASSERT_TRUE(oracle::ReadJpeg(bytes, ref));
  ExpectSameAsLibrary(img, ref);
}

INSTANTIATE_TEST_SUITE_P(Files, JpgRealFile,
                         testing::Values(DpiCase{"gdk-pixbuf/dpi.jpeg", 300, 600},
                                         DpiCase{"gdk-pixbuf/icc-profile.jpeg", 89, 89},  // 35 per cm
                                         DpiCase{"gdk-pixbuf/bug725582-testrotate.jpg", 180, 180},
                                         DpiCase{"gdk-pixbuf/bug143608-comment.jpg", 180, 180},
                                         DpiCase{"gdk-pixbuf/issue70.jpg", 72, 72},
                                         DpiCase{"gdk-pixbuf/test-images/reftests/cat.jpg", 72, 72},
                                         DpiCase{"skimage/rocket.jpg", 72, 72},
                                         DpiCase{"skimage/retina.jpg", 150, 150},
                                         DpiCase{"skimage/hubble_deep_field.jpg", 300, 300}),
                         [](const testing::TestParamInfo<DpiCase>& i) { return oracle::TestName(i.param.path); });

TEST(JpgResolution, JfifDensity) {
  struct Case {
    uint8_t unit;
    uint16_t x, y;
    LONG callerX;
    LONG wantX, wantY;
  } cases[] = {
      {2, 28, 28, 96, 71, 71},    // floor(28 * 2.54 + 0.5)
      {0, 1, 2, 96, 96, 192},     // an aspect ratio: twice the caller's horizontal resolution
      {0, 1, 2, 150, 150, 300},
      {0, 0, 0, 96, 96, 96},
      {1, 0, 0, 150, 96, 96},     // no density: the default
      {1, 300, 72, 96, 300, 72},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "unit " << int(c.unit) << " " << c.x << "x" << c.y);
    std::vector<uint8_t> jpeg = SmallJpeg();
    SetJfifDensity(jpeg, c.unit, c.x, c.y);
    PxImage img;
    img.SetXDPI(c.callerX);
    ASSERT_TRUE(DecodeBytes(jpeg, img, PX_TYPE_JPG)) << img.GetLastError();
    EXPECT_EQ(img.GetXDPI(), c.wantX);
    EXPECT_EQ(img.GetYDPI(), c.wantY);
  }
}

TEST(JpgResolution, ExifResolution) {
  struct Case {
    const char* what;
    bool motorola;
    std::vector<exiftest::Tag> (*tags)(const ExifBuilder&);
    LONG wantX, wantY;
  };
  const Case cases[] = {
      {"300 per inch", true,
       [](const ExifBuilder& b) {
         return std::vector<exiftest::Tag>{b.Rational(0x011A, 300, 1), b.Rational(0x011B, 300, 1), b.Short(0x0128, 2)};
       },
       300, 300},
      {"no unit means inches", false,
       [](const ExifBuilder& b) {
         return std::vector<exiftest::Tag>{b.Rational(0x011A, 200, 1), b.Rational(0x011B, 100, 1)};
       },
       200, 100},
      {"per centimetre", false,
       [](const ExifBuilder& b) {
         return std::vector<exiftest::Tag>{b.Rational(0x011A, 2835, 100), b.Rational(0x011B, 2835, 100),
                                           b.Short(0x0128, 3)};
       },
       72, 72},
      // Whole numbers per inch stay whole through the unit's float factor;
      // anything else is truncated.
      {"100 per centimetre", true,
       [](const ExifBuilder& b) {
         return std::vector<exiftest::Tag>{b.Rational(0x011A, 100, 1), b.Rational(0x011B, 50, 1), b.Short(0x0128, 3)};
       },
       254, 127},
      {"10 per millimetre", false,
       [](const ExifBuilder& b) {
         return std::vector<exiftest::Tag>{b.Rational(0x011A, 10, 1), b.Rational(0x011B, 1000, 1), b.Short(0x0128, 4)};
       },
       254, 25400},
      {"just below a whole number", false,
       [](const ExifBuilder& b) {
         return std::vector<exiftest::Tag>{b.Rational(0x011A, 2999, 10), b.Rational(0x011B, 99999, 1000),
                                           b.Short(0x0128, 2)};
       },
       299, 99},
      {"no resolution: the JFIF density", true,
       [](const ExifBuilder& b) { return std::vector<exiftest::Tag>{b.Ascii(0x010F, "Maker")}; }, 123, 45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExifBuilder b(c.motorola);
    b.AddDirectory(c.tags(b));
    std::vector<uint8_t> jpeg = SmallJpeg();
    SetJfifDensity(jpeg, 1, 123, 45);
    InsertAfterStart(jpeg, b.Segment());
    PxImageJPG codec;
    PxMemFile f(jpeg.data(), DWORD(jpeg.size()));
    ASSERT_TRUE(codec.Decode(&f)) << codec.GetLastError();
    EXPECT_TRUE(codec.GetExifInfo().isExif);
    EXPECT_EQ(codec.GetXDPI(), c.wantX);
    EXPECT_EQ(codec.GetYDPI(), c.wantY);
  }
}

TEST(JpgResolution, MainPictureResolutionWinsOverTheThumbnails) {
  ExifBuilder b(false);
  const uint32_t thumb = b.AddDirectory({b.Rational(0x011A, 72, 1), b.Rational(0x011B, 72, 1), b.Short(0x0128, 2)});
  const uint32_t main = b.AddDirectory({b.Rational(0x011A, 300, 1), b.Rational(0x011B, 300, 1), b.Short(0x0128, 2)}, thumb);
  b.SetFirst(main);
  std::vector<uint8_t> jpeg = SmallJpeg();
  InsertAfterStart(jpeg, b.Segment());
  PxImage img;
  ASSERT_TRUE(DecodeBytes(jpeg, img, PX_TYPE_JPG)) << img.GetLastError();
  EXPECT_EQ(img.GetXDPI(), 300);
  EXPECT_EQ(img.GetYDPI(), 300);
}

// --------------------------------------------------------------- decoding

TEST(JpgDecode, OrientationIsReportedAndThePixelsAreAsStored) {
  REQUIRE_TESTDATA(path, "gdk-pixbuf/bug725582-testrotate.jpg");
  REQUIRE_TESTDATA(ref, "gdk-pixbuf/bug725582-testrotate.png");
  std::vector<uint8_t> bytes = oracle::ReadFileBytes(path);
  PxImageJPG codec;
  PxMemFile f(bytes.data(), DWORD(bytes.size()));
  ASSERT_TRUE(codec.Decode(&f)) << codec.GetLastError();
  EXPECT_EQ(codec.GetExifInfo().orientation, 6);  // stored as a signed long in the main directory
  EXPECT_EQ(codec.GetWidth(), 640u);
  EXPECT_EQ(codec.GetHeight(), 428u);

  // Turned a quarter clockwise, as orientation 6 asks, it is the reference.
  PxImage turned;
  ASSERT_TRUE(codec.RotateRight(&turned));
  oracle::Rgba want;
  ASSERT_TRUE(oracle::ReadPngRgba(oracle::ReadFileBytes(ref), want));
  ASSERT_EQ(turned.GetWidth(), want.width);
  ASSERT_EQ(turned.GetHeight(), want.height);
  uint64_t sum = 0;
  int worst = 0;
  for (uint32_t y = 0; y < want.height; ++y)
    for (uint32_t x = 0; x < want.width; ++x) {
      const RGBQUAD c = TopDown(turned, x, y);
      const uint8_t* p = want.At(x, y);
      for (int d : {std::abs(c.rgbRed - p[0]), std::abs(c.rgbGreen - p[1]), std::abs(c.rgbBlue - p[2])}) {
        sum += d;
        worst = std::max(worst, d);
      }
    }
  EXPECT_LT(double(sum) / (3.0 * want.width * want.height), 1.0);
  EXPECT_LE(worst, 8);
}

TEST(JpgDecode, GreyGivesEightBitsWithTheGreyRamp) {
  REQUIRE_TESTDATA(path, "gdk-pixbuf/test-images/reftests/cat.jpg");
  REQUIRE_TESTDATA(ref, "gdk-pixbuf/test-images/reftests/cat.jpg.ref.png");
  PxImage img;
  ASSERT_TRUE(img.Load(path.c_str(), PX_TYPE_JPG)) << img.GetLastError();
  EXPECT_EQ(img.GetBpp(), 8u);
  EXPECT_TRUE(img.IsGrayScale());
  EXPECT_EQ(img.GetNumColors(), 256u);
  oracle::Rgba want;
  ASSERT_TRUE(oracle::ReadPngRgba(oracle::ReadFileBytes(ref), want));
  int worst = 0;
  for (uint32_t y = 0; y < want.height; ++y)
    for (uint32_t x = 0; x < want.width; ++x)
      worst = std::max(worst, std::abs(TopDown(img, x, y).rgbBlue - want.At(x, y)[0]));
  EXPECT_LE(worst, 2);
}

TEST(JpgDecode, CmykFileCutShortDecodes) {
  REQUIRE_TESTDATA(path, "gdk-pixbuf/premature-end.jpg");
  const std::vector<uint8_t> bytes = oracle::ReadFileBytes(path);
  PxImage img;
  ASSERT_TRUE(DecodeBytes(bytes, img, PX_TYPE_JPG)) << img.GetLastError();
  EXPECT_EQ(img.GetBpp(), 24u);
  EXPECT_STREQ(img.GetLastError(), "Premature end of JPEG file");
  JpegStream ref;
  ASSERT_TRUE(oracle::ReadJpeg(bytes, ref));
  ASSERT_EQ(ref.outComponents, 4);
  ExpectSameAsLibrary(img, ref);
}

TEST(JpgDecode, StreamCutAfterTheHeaderDecodes) {
  std::vector<uint8_t> jpeg = EncodeToBytes(Gradient(64, 64), PX_TYPE_JPG);
  // Up to and a little past the start of scan.
  const uint8_t sos[] = {0xFF, 0xDA};
  auto it = std::search(jpeg.begin(), jpeg.end(), std::begin(sos), std::end(sos));
  ASSERT_NE(it, jpeg.end());
  jpeg.erase(it + 20, jpeg.end());
  PxImage img;
  ASSERT_TRUE(DecodeBytes(jpeg, img, PX_TYPE_JPG)) << img.GetLastError();
  EXPECT_EQ(img.GetWidth(), 64u);
  EXPECT_STREQ(img.GetLastError(), "Premature end of JPEG file");
}

TEST(JpgDecode, ScaleByte) {
  const std::vector<uint8_t> jpeg = SmallJpeg(100, 60);
  struct Case {
    BYTE scale;
    DWORD w, h;
  } cases[] = {{0, 100, 60}, {1, 100, 60}, {2, 50, 30}, {4, 25, 15}, {8, 13, 8}};
  for (const Case& c : cases) {
    for (LONG escape : {0, -1}) {
      PxImage img;
      img.SetJpegScale(c.scale);
      img.SetEscape(escape);
      ASSERT_TRUE(DecodeBytes(jpeg, img, PX_TYPE_JPG)) << img.GetLastError();
      EXPECT_EQ(img.GetWidth(), c.w) << "scale " << int(c.scale);
      EXPECT_EQ(img.GetHeight(), c.h) << "scale " << int(c.scale);
      EXPECT_EQ(img.IsValid(), escape == 0);
    }
  }
}

TEST(JpgDecode, DecodingOptions) {
  const std::vector<uint8_t> jpeg = SmallJpeg(40, 20);
  {
    PxImage img;
    img.SetCodecOption(PX_JPG_DECODE_GREY, PX_TYPE_JPG);
    ASSERT_TRUE(DecodeBytes(jpeg, img, PX_TYPE_JPG)) << img.GetLastError();
    EXPECT_EQ(img.GetBpp(), 8u);
    EXPECT_TRUE(img.IsGrayScale());
  }
  {
    PxImage img;
    img.SetCodecOption(PX_JPG_QUANTIZE | PX_JPG_ONE_PASS, PX_TYPE_JPG);
    img.SetJpegQuality(16);  // the number of colours
    ASSERT_TRUE(DecodeBytes(jpeg, img, PX_TYPE_JPG)) << img.GetLastError();
    EXPECT_EQ(img.GetBpp(), 8u);
    EXPECT_LE(img.GetClrImportant(), 16u);  // the colours the library chose
    EXPECT_GT(img.GetClrImportant(), 1u);
  }
}

TEST(JpgDecode, FailuresCarryTheLibrarysText) {
  {
    PxImage img;
    PxMemFile f;
    EXPECT_FALSE(img.Decode(&f, PX_TYPE_JPG));
    EXPECT_STREQ(img.GetLastError(), "Empty input file");
  }
  {
    std::vector<uint8_t> notJpeg = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0};
    PxImage img;
    EXPECT_FALSE(DecodeBytes(notJpeg, img, PX_TYPE_JPG));
    EXPECT_STREQ(img.GetLastError(), "Not a JPEG file: starts with 0x47 0x49");
  }
}

TEST(JpgDecode, PicturesAboveTheLimitFailBeforeTheLibraryBuffers) {
  for (const char* rel : {"gdk-pixbuf/large.jpg", "gdk-pixbuf/issue205.jpg"}) {
    REQUIRE_TESTDATA(path, rel);
    PxImage img;
    EXPECT_FALSE(img.Load(path.c_str(), PX_TYPE_JPG)) << rel;
    EXPECT_STREQ(img.GetLastError(), "PXIMAGE_MAX_MEMORY exceeded") << rel;
  }
  REQUIRE_TESTDATA(path, "gdk-pixbuf/large.jpg");
  PxImage img;
  img.SetEscape(-1);
  ASSERT_TRUE(img.Load(path.c_str(), PX_TYPE_JPG));
  EXPECT_EQ(img.GetWidth(), 22500u);
  EXPECT_EQ(img.GetHeight(), 33300u);
}

TEST(JpgDecode, CancelAndDimensionsOnly) {
  const std::vector<uint8_t> jpeg = EncodeToBytes(Noise(400, 400), PX_TYPE_JPG);
  {
    PxImageJPG codec;
    codec.SetLastError("before");
    codec.SetEscape(1);
    PxMemFile f(const_cast<BYTE*>(jpeg.data()), DWORD(jpeg.size()));
    EXPECT_FALSE(codec.Decode(&f));
    EXPECT_STREQ(codec.GetLastError(), "before");
  }
  {
    int total;
    {
      PxImageJPG codec;
      CancellingStream f(jpeg, codec, -1);
      ASSERT_TRUE(codec.Decode(&f));
      total = f.reads;
    }
    PxImageJPG codec;
    codec.SetLastError("before");
    CancellingStream f(jpeg, codec, total / 2);
    EXPECT_FALSE(codec.Decode(&f));
    EXPECT_STREQ(codec.GetLastError(), "before");
    EXPECT_LT(f.reads, total);
  }
  {
    PxImage img;
    img.SetLastError("before");
    img.SetEscape(-1);
    ASSERT_TRUE(DecodeBytes(jpeg, img, PX_TYPE_JPG));
    EXPECT_EQ(img.GetWidth(), 400u);
    EXPECT_EQ(img.GetType(), DWORD(PX_TYPE_JPG));
    EXPECT_FALSE(img.IsValid());
    EXPECT_STREQ(img.GetLastError(), "before");
  }
}

TEST(JpgDecode, NothingReachesTheConsole) {
  REQUIRE_TESTDATA(path, "gdk-pixbuf/premature-end.jpg");
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  PxImage img;
  EXPECT_TRUE(img.Load(path.c_str(), PX_TYPE_JPG));
  PxImage junk;
  std::vector<uint8_t> bad = {0xFF, 0xD8, 0xFF, 0xD9};
  EXPECT_FALSE(DecodeBytes(bad, junk, PX_TYPE_JPG));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// --------------------------------------------------------------- encoding

TEST(JpgEncode, DefaultSettingsReadBackWithTheLibrary) {
  PxImage img = Gradient(64, 48);
  img.SetXDPI(300);
  img.SetYDPI(150);
  const std::vector<uint8_t> jpeg = EncodeToBytes(img, PX_TYPE_JPG);
  ASSERT_FALSE(jpeg.empty()) << img.GetLastError();
  JpegStream s;
  ASSERT_TRUE(oracle::ReadJpeg(jpeg, s));
  EXPECT_EQ(s.numComponents, 3);
  EXPECT_EQ(s.colorSpace, JCS_YCbCr);
  EXPECT_EQ(s.hSamp[0], 2);
  EXPECT_EQ(s.vSamp[0], 2);
  EXPECT_EQ(s.hSamp[1], 1);
  EXPECT_EQ(s.vSamp[2], 1);
  EXPECT_TRUE(s.sawJfif);
  EXPECT_EQ(s.densityUnit, 1);
  EXPECT_EQ(s.xDensity, 300);
  EXPECT_EQ(s.yDensity, 150);
  EXPECT_FALSE(s.progressive);
  EXPECT_EQ(s.quant0, oracle::LuminanceTableFor(90));

  // Close to the picture, red and blue where they belong.
  uint64_t sum = 0;
  for (uint32_t y = 0; y < s.height; ++y)
    for (uint32_t x = 0; x < s.width; ++x) {
      const RGBQUAD c = TopDown(img, x, y);
      const uint8_t* p = s.samples.data() + 3 * (size_t(y) * s.width + x);
      sum += std::abs(c.rgbRed - p[0]) + std::abs(c.rgbGreen - p[1]) + std::abs(c.rgbBlue - p[2]);
    }
  EXPECT_LT(double(sum) / (3.0 * s.width * s.height), 2.0);
}

TEST(JpgEncode, OptionWordAndQuality) {
  struct Case {
    DWORD options;
    BYTE quality;
    int h0, v0;
    bool progressive, arithmetic;
  } cases[] = {
      {PX_JPG_SUBSAMPLE_H, 90, 2, 1, false, false},
      {PX_JPG_NO_SUBSAMPLING | PX_JPG_PROGRESSIVE, 50, 1, 1, true, false},
      {PX_JPG_SUBSAMPLE_H | PX_JPG_NO_SUBSAMPLING | PX_JPG_OPTIMIZE, 75, 1, 1, false, false},
      {PX_JPG_ARITHMETIC | PX_JPG_BASELINE, 20, 2, 2, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    PxImage img = Gradient(32, 32);
    img.SetCodecOption(c.options, PX_TYPE_JPG);
    img.SetJpegQuality(c.quality);
    const std::vector<uint8_t> jpeg = EncodeToBytes(img, PX_TYPE_JPG);
    JpegStream s;
    ASSERT_TRUE(oracle::ReadJpeg(jpeg, s));
    EXPECT_EQ(s.hSamp[0], c.h0);
    EXPECT_EQ(s.vSamp[0], c.v0);
    EXPECT_EQ(s.progressive, c.progressive);
    EXPECT_EQ(s.arithmetic, c.arithmetic);
    EXPECT_EQ(s.quant0, oracle::LuminanceTableFor(c.quality, (c.options & PX_JPG_BASELINE) != 0));
  }
  PxImage img = Gradient(32, 32);
  img.SetCodecOption(PX_JPG_GREY, PX_TYPE_JPG);
  JpegStream s;
  ASSERT_TRUE(oracle::ReadJpeg(EncodeToBytes(img, PX_TYPE_JPG), s));
  EXPECT_EQ(s.numComponents, 1);
}

TEST(JpgEncode, GreyAndPalettePictures) {
  for (DWORD bpp : {8u, 4u, 1u}) {
    SCOPED_TRACE(bpp);
    PxImage img(21, 9, bpp, 0);
    const DWORD n = img.GetNumColors();
    for (DWORD i = 0; i < n; ++i) img.SetPaletteColor(BYTE(i), BYTE(i), BYTE(i), BYTE(i));  // identity ramp
    ASSERT_TRUE(img.IsGrayScale());
    for (DWORD y = 0; y < 9; ++y)
      for (DWORD x = 0; x < 21; ++x) img.SetPixelIndex(LONG(x), LONG(y), BYTE(bpp == 8 ? 100 : n - 1));
    const std::vector<uint8_t> jpeg = EncodeToBytes(img, PX_TYPE_JPG);
    ASSERT_FALSE(jpeg.empty()) << img.GetLastError();
    JpegStream s;
    ASSERT_TRUE(oracle::ReadJpeg(jpeg, s));
    EXPECT_EQ(s.numComponents, 1);
    EXPECT_EQ(s.hSamp[0], 1);
    const int want = bpp == 8 ? 100 : int(n - 1);  // the index is the grey level
    for (uint8_t v : s.samples) EXPECT_NEAR(v, want, 2);
  }
  PxImage colours(8, 8, 4, 0);
  colours.SetPaletteColor(1, 255, 0, 0);
  EXPECT_TRUE(EncodeToBytes(colours, PX_TYPE_JPG).empty());
  EXPECT_STREQ(colours.GetLastError(), "JPEG can save only RGB or GreyScale images");
}

TEST(JpgEncode, ShortWriteFailsWithTheLibrarysText) {
  PxImage img = Noise(200, 200);
  FullStream f(5000);
  EXPECT_FALSE(img.Encode(&f, PX_TYPE_JPG));
  EXPECT_STREQ(img.GetLastError(), "Output file write error --- out of disk space?");
}

// A codec object that decoded a file with EXIF puts that section (and the
// comment) back in front of what it encodes.
TEST(JpgEncode, DecodedExifAndCommentGoBackIntoTheFile) {
  REQUIRE_TESTDATA(path, "gdk-pixbuf/bug143608-comment.jpg");
  std::vector<uint8_t> bytes = oracle::ReadFileBytes(path);
  PxImageJPG codec;
  {
    PxMemFile in(bytes.data(), DWORD(bytes.size()));
    ASSERT_TRUE(codec.Decode(&in)) << codec.GetLastError();
  }
  ASSERT_TRUE(codec.GetExifInfo().isExif);
  EXPECT_STREQ(codec.GetExifInfo().comments, "COMMENT HERE");
  PxMemFile out;
  out.Open();
  ASSERT_TRUE(codec.Encode(&out)) << codec.GetLastError();
  const BYTE* p = out.GetBuffer(false);
  std::vector<uint8_t> written(p, p + out.Size());

  ASSERT_GT(written.size(), 20u);
  EXPECT_EQ(written[0], 0xFF);
  EXPECT_EQ(written[1], 0xD8);
  EXPECT_EQ(written[2], 0xFF);
  EXPECT_EQ(written[3], 0xE1);
  EXPECT_EQ(std::memcmp(&written[6], "Exif", 4), 0);
  const size_t exifEnd = 4 + (size_t(written[4]) << 8 | written[5]);
  EXPECT_EQ(written[exifEnd], 0xFF);
  EXPECT_EQ(written[exifEnd + 1], 0xFE);

  // The result is a whole JPEG again, with the section readable.
  JpegStream s;
  ASSERT_TRUE(oracle::ReadJpeg(written, s));
  EXPECT_EQ(s.width, 640u);
  PxImageJPG again;
  PxMemFile in(written.data(), DWORD(written.size()));
  ASSERT_TRUE(again.Decode(&in)) << again.GetLastError();
  EXPECT_EQ(again.GetExifInfo().orientation, 6);
  EXPECT_STREQ(again.GetExifInfo().comments, "COMMENT HERE");
}

}  // namespace
