#include "imagelib/codecs/ico.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "codec_oracles.h"
#include "imagelib/core/pxfile.h"
#include "netpbm_tools.h"
#include "support/bmpfixture.h"
#include "support/fuzzfoundicon.h"
#include "support/testdata.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::ByteWriter;

// One bitmap entry: its pixel rows (bottom first, padded) and AND mask
// (bottom first, rows of 4 bytes for widths up to 32).
struct IconBitmap {
  uint8_t width = 2;
  uint8_t height = 2;
  uint16_t bitCount = 24;
  uint32_t clrUsed = 0;
  Bytes table;
  Bytes pixels;
  Bytes mask;
  Bytes raw;  // when set, the whole body instead of the above
};

Bytes Body(const IconBitmap& b) {
  if (!b.raw.empty()) return b.raw;
  ByteWriter w;
  w.U32(40);
  w.U32(b.width);
  w.U32(2u * b.height);
  w.U16(1);
  w.U16(b.bitCount);
  w.U32(0);
  w.U32(0);
  w.U32(0);
  w.U32(0);
  w.U32(b.clrUsed);
  w.U32(0);
  w.Append(b.table);
  w.Append(b.pixels);
  w.Append(b.mask);
  return w.bytes;
}

Bytes MakeIco(const std::vector<IconBitmap>& icons, uint16_t type = 1) {
  ByteWriter w;
  w.U16(0);
  w.U16(type);
  w.U16(uint16_t(icons.size()));
  uint32_t offset = 6 + 16 * uint32_t(icons.size());
  std::vector<Bytes> bodies;
  for (const IconBitmap& b : icons) {
    bodies.push_back(Body(b));
    w.U8(b.width);
    w.U8(b.height);
    w.U8(0);
    w.U8(0);
    w.U16(1);
    w.U16(b.bitCount);
    w.U32(uint32_t(bodies.back().size()));
    w.U32(offset);
    offset += uint32_t(bodies.back().size());
  }
  for (const Bytes& b : bodies) w.Append(b);
  return w.bytes;
}

// A 24-bit 2 x 2 icon whose pixels all have blue `tag`.
IconBitmap Tagged(uint8_t tag, Bytes mask = Bytes(8, 0)) {
  IconBitmap b;
  b.pixels = {tag, 1, 1, tag, 2, 2, 0, 0, tag, 3, 3, tag, 4, 4, 0, 0};
  b.mask = mask;
  return b;
}

bool DecodeFrame(const Bytes& bytes, PxImage& img, LONG frame) {
  img.SetFrameNumber(frame);
  return oracle::DecodeBytes(bytes, img, PX_TYPE_ICO);
}

// ------------------------------------------------------------ directory

TEST(IcoDecode, FramesAreChosenByIndexAndCounted) {
  const Bytes file = MakeIco({Tagged(10), Tagged(20), Tagged(30)});
  for (LONG frame : {0, 1, 2}) {
    PxImage img;
    ASSERT_TRUE(DecodeFrame(file, img, frame)) << frame;
    EXPECT_EQ(img.GetPixelColor(0, 0).rgbBlue, 10 * (frame + 1));
    EXPECT_EQ(img.GetNumFrames(), 3);
    EXPECT_EQ(img.GetType(), DWORD(PX_TYPE_ICO));
  }
  for (LONG frame : {3, -1}) {
    PxImage img;
    img.SetLastError("before");
    EXPECT_FALSE(DecodeFrame(file, img, frame)) << frame;
    EXPECT_EQ(img.GetNumFrames(), 3) << frame;
    EXPECT_STREQ(img.GetLastError(), "before");
  }
}

TEST(IcoDecode, HeadersThatAreNotIconsAreRefusedWithoutAText) {
  Bytes badReserved = MakeIco({Tagged(1)});
  badReserved[0] = 1;
  for (const Bytes& b : {MakeIco({Tagged(1)}, 3), badReserved, Bytes{0, 0, 1}, MakeIco({Tagged(1)}, 0)}) {
    PxImage img;
    img.SetLastError("before");
    EXPECT_FALSE(oracle::DecodeBytes(b, img, PX_TYPE_ICO));
    EXPECT_STREQ(img.GetLastError(), "before");
  }
  // Cursors are read like icons.
  PxImage cursor;
  EXPECT_TRUE(oracle::DecodeBytes(MakeIco({Tagged(7)}, 2), cursor, PX_TYPE_ICO));
  EXPECT_EQ(cursor.GetPixelColor(1, 1).rgbBlue, 7);
}

// ------------------------------------------------------------ masks

TEST(IcoDecode, ThirtyTwoBitIconsKeepTheirAlphaAndTheMaskClearsIt) {
  IconBitmap b;
  b.bitCount = 32;
  b.pixels = {1, 1, 1, 10, 2, 2, 2, 20, 3, 3, 3, 30, 4, 4, 4, 40};
  b.mask = {0x40, 0, 0, 0, 0, 0, 0, 0};  // bottom row, second pixel
  PxImage img;
  ASSERT_TRUE(oracle::DecodeBytes(MakeIco({b}), img, PX_TYPE_ICO)) << img.GetLastError();
  ASSERT_TRUE(img.AlphaIsValid());
  EXPECT_EQ(img.AlphaGetPixel(0, 0), 10);
  EXPECT_EQ(img.AlphaGetPixel(1, 0), 0);
  EXPECT_EQ(img.AlphaGetPixel(0, 1), 30);
  EXPECT_EQ(img.AlphaGetPixel(1, 1), 40);
  EXPECT_EQ(img.GetTransparentIndex(), -1);
  EXPECT_EQ(img.GetPixelColor(1, 1).rgbRed, 4);

  // Fourth bytes all 0: opaque where the mask does not hide the pixel.
  b.pixels = {1, 1, 1, 0, 2, 2, 2, 0, 3, 3, 3, 0, 4, 4, 4, 0};
  PxImage old;
  ASSERT_TRUE(oracle::DecodeBytes(MakeIco({b}), old, PX_TYPE_ICO));
  ASSERT_TRUE(old.AlphaIsValid());
  EXPECT_EQ(old.AlphaGetPixel(0, 0), 255);
  EXPECT_EQ(old.AlphaGetPixel(1, 0), 0);
  EXPECT_EQ(old.AlphaGetPixel(1, 1), 255);

  // A mask over everything leaves a 32-bit icon's colours and alpha alone.
  b.mask = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  PxImage all;
  ASSERT_TRUE(oracle::DecodeBytes(MakeIco({b}), all, PX_TYPE_ICO));
  EXPECT_EQ(all.GetPixelColor(0, 0).rgbRed, 1);
  EXPECT_EQ(all.GetTransparentIndex(), -1);
}

TEST(IcoDecode, MaskedPixelsOfOneColourGiveTheTransparentColour) {
  IconBitmap b = Tagged(5);
  b.pixels = {9, 8, 7, 1, 1, 1, 0, 0, 2, 2, 2, 9, 8, 7, 0, 0};
  b.mask = {0x80, 0, 0, 0, 0x40, 0, 0, 0};  // the two (9, 8, 7) pixels
  PxImage img;
  ASSERT_TRUE(oracle::DecodeBytes(MakeIco({b}), img, PX_TYPE_ICO));
  EXPECT_FALSE(img.AlphaIsValid());
  EXPECT_EQ(img.GetTransparentIndex(), 0);
  const RGBQUAD t = img.GetTransparentColor();
  EXPECT_EQ(t.rgbBlue, 9);
  EXPECT_EQ(t.rgbRed, 7);
  EXPECT_TRUE(img.IsPixelTransparent(1, 1));
  EXPECT_FALSE(img.IsPixelTransparent(0, 1));

  // Different colours under the mask: an alpha plane.
  b.pixels[0] = 99;
  PxImage mixed;
  ASSERT_TRUE(oracle::DecodeBytes(MakeIco({b}), mixed, PX_TYPE_ICO));
  ASSERT_TRUE(mixed.AlphaIsValid());
  EXPECT_EQ(mixed.GetTransparentIndex(), -1);
  EXPECT_EQ(mixed.AlphaGetPixel(0, 0), 0);
  EXPECT_EQ(mixed.AlphaGetPixel(1, 0), 255);
  EXPECT_EQ(mixed.AlphaGetPixel(1, 1), 0);

  // Nothing masked: nothing transparent.
  b.mask.assign(8, 0);
  PxImage plain;
  ASSERT_TRUE(oracle::DecodeBytes(MakeIco({b}), plain, PX_TYPE_ICO));
  EXPECT_FALSE(plain.AlphaIsValid());
  EXPECT_EQ(plain.GetTransparentIndex(), -1);
}

TEST(IcoDecode, PaletteIconsMoveMaskedPixelsToTheHighestUnusedIndex) {
  IconBitmap b;
  b.width = 4;
  b.height = 1;
  b.bitCount = 4;
  for (int i = 0; i < 16; ++i) b.table.insert(b.table.end(), {uint8_t(i), uint8_t(i), uint8_t(i + 100), 0});
  b.pixels = {0x12, 0x3F, 0, 0};  // indices 1, 2, 3 and 15
  b.mask = {0xA0, 0, 0, 0};       // pixels 0 and 2: different colours
  PxImage img;
  ASSERT_TRUE(oracle::DecodeBytes(MakeIco({b}), img, PX_TYPE_ICO)) << img.GetLastError();
  EXPECT_EQ(img.GetBpp(), 4u);
  EXPECT_EQ(img.GetTransparentIndex(), 14);
  EXPECT_EQ(img.GetPixelIndex(0, 0), 14);
  EXPECT_EQ(img.GetPixelIndex(1, 0), 2);
  EXPECT_EQ(img.GetPixelIndex(2, 0), 14);
  EXPECT_EQ(img.GetPixelIndex(3, 0), 15);
  EXPECT_FALSE(img.AlphaIsValid());

  // A mask over everything: index 0 transparent, colours inverted.
  b.mask = {0xFF, 0xFF, 0xFF, 0xFF};
  PxImage all;
  ASSERT_TRUE(oracle::DecodeBytes(MakeIco({b}), all, PX_TYPE_ICO));
  EXPECT_EQ(all.GetTransparentIndex(), 0);
  EXPECT_EQ(all.GetPixelColor(1, 0).rgbRed, 255 - 102);
}

TEST(IcoDecode, ColourCountsAboveTheTableAreSteppedOver) {
  IconBitmap b;
  b.width = 4;
  b.height = 1;
  b.bitCount = 8;
  b.clrUsed = 300;
  for (int i = 0; i < 300; ++i) b.table.insert(b.table.end(), {uint8_t(i), 0, 0, 0});
  b.pixels = {5, 255, 0, 0};
  b.mask = {0, 0, 0, 0};
  PxImage img;
  ASSERT_TRUE(oracle::DecodeBytes(MakeIco({b}), img, PX_TYPE_ICO)) << img.GetLastError();
  EXPECT_EQ(img.GetPixelIndex(0, 0), 5);
  EXPECT_EQ(img.GetPixelIndex(1, 0), 255);
  EXPECT_EQ(img.GetPaletteColor(255).rgbBlue, 255);
}

// ------------------------------------------------------------ PNG entries

Bytes SmallPng(uint32_t width, uint32_t height) {
  oracle::PngSpec spec;
  spec.width = width;
  spec.height = height;
  spec.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
  spec.rows.assign(height, Bytes(4 * width, 0));
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      uint8_t* p = &spec.rows[y][4 * x];
      p[0] = uint8_t(x);
      p[1] = uint8_t(y);
      p[2] = 99;
      p[3] = uint8_t(x * 10);
    }
  return oracle::WritePng(spec);
}

TEST(IcoDecode, PngEntriesByTheirSizeOrTheirSignature) {
  const Bytes png = SmallPng(20, 12);
  for (uint8_t entrySize : {0, 20}) {
    IconBitmap e;
    e.width = e.height = entrySize;
    e.raw = png;
    PxImage img;
    ASSERT_TRUE(DecodeFrame(MakeIco({Tagged(1), e}), img, 1)) << int(entrySize) << img.GetLastError();
    EXPECT_EQ(img.GetWidth(), 20u);
    EXPECT_EQ(img.GetHeight(), 12u);
    EXPECT_EQ(img.GetType(), DWORD(PX_TYPE_ICO));
    EXPECT_EQ(img.GetNumFrames(), 2);
    EXPECT_EQ(img.GetFrameNumber(), 1);
    ASSERT_TRUE(img.AlphaIsValid());
    EXPECT_EQ(oracle::TopDown(img, 3, 5).rgbReserved, 30);

    PxImage size;
    size.SetFrameNumber(1);
    Bytes file = MakeIco({Tagged(1), e});
    EXPECT_TRUE(size.CheckFormat(file.data(), DWORD(file.size()), PX_TYPE_ICO));
    EXPECT_EQ(size.GetWidth(), 20u) << int(entrySize);
  }
  // A damaged PNG entry fails with the PNG codec's reason.
  IconBitmap bad;
  bad.width = bad.height = 0;
  bad.raw = png;
  bad.raw.resize(40);
  PxImage img;
  EXPECT_FALSE(DecodeFrame(MakeIco({bad}), img, 0));
  EXPECT_NE(std::string(img.GetLastError()), "");
}

// ------------------------------------------------------------ cut files

// A 13 x 7 icon of the given depth: a colour table of distinct entries, a
// pattern of pixels (32 bits: alpha only in the upper rows) and a mask over
// every third pixel.
IconBitmap Patterned(uint16_t bitCount) {
  IconBitmap b;
  b.width = 13;
  b.height = 7;
  b.bitCount = bitCount;
  if (bitCount <= 8) {
    for (int i = 0; i < (1 << bitCount); ++i) b.table.insert(b.table.end(), {uint8_t(i * 7), uint8_t(255 - i), uint8_t(i * 3 + 1), 0});
  }
  const size_t rowBytes = bitCount == 32 ? 13 * 4 : ((13 * bitCount + 31) / 32) * 4;
  for (size_t y = 0; y < 7; ++y)
    for (size_t i = 0; i < rowBytes; ++i) {
      uint8_t v = uint8_t(y * 41 + i * 37 + 11);
      if (bitCount == 32 && i % 4 == 3) v = y >= 4 ? uint8_t(i * 5 + 1) : 0;
      b.pixels.push_back(v);
    }
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 32; x += 8) {
      uint8_t bits = 0;
      for (int k = 0; k < 8; ++k) bits |= uint8_t(((x + k + y) % 3 == 0) << (7 - k));
      b.mask.push_back(bits);
    }
  return b;
}

// An icon whose entry gives width `width` and height 0, and whose bitmap
// header claims `rows` rows of 32 or 16 bits over a few bytes of pixels.
Bytes TallClaim(uint8_t width, uint32_t rows, uint16_t bitCount) {
  IconBitmap b;
  b.width = width;
  b.height = 0;
  b.bitCount = bitCount;
  ByteWriter body;
  body.U32(40);
  body.U32(width);
  body.U32(2 * rows);
  body.U16(1);
  body.U16(bitCount);
  for (int i = 0; i < 6; ++i) body.U32(0);
  for (int i = 0; i < 300; ++i) body.U8(uint8_t(i * 13 + (i % 4 == 3 ? 1 : 0)));
  b.raw = body.bytes;
  return MakeIco({b});
}

// What each cut decodes to: digests of the decoder's results, pinned so
// that a change to how the rows are read cannot change a picture. Rows the
// file does not hold stay as the picture was created.
TEST(IcoDecode, CutFilesDecodeAsTheyAlwaysDid) {
  const struct {
    uint16_t bitCount;
    const char* header;  // the file cut after the bitmap header
    const char* table;   // inside the colour table, where there is one
    const char* pixels;  // inside the pixels
    const char* mask;    // inside the mask
    const char* whole;
  } cases[] = {
      {1, "0d9803de19c854cc", "0f52883366160b44", "a73c66ae3d978317", "490be4e9157e6873", "286c1ae5c4322e02"},
      {4, "96f305f1538cfc01", "095252a1ae32a2cd", "9f1e458b343371e1", "b6adb9bf80e9fa79", "6e106b9d235ddc40"},
      {8, "c878c4578b8d446c", "7c00736283684aa8", "88546ebfca5c2378", "679cd81abc18bbec", "c40bd07189c73824"},
      {16, "d578d40b65c405cd", nullptr, "9c6065a0b3bc6fed", "85df4c91a45e2e5d", "0712c72b4ceeeec4"},
      {24, "d578d40b65c405cd", nullptr, "e26ea52fd19d1fd0", "4b79292a559350ce", "e0ae15b475f56bd7"},
      {32, "d578d40b65c405cd", nullptr, "3760318bdf159beb", "d0039087b0260d4b", "45306d6f5a48310b"},
  };
  for (const auto& c : cases) {
    const IconBitmap b = Patterned(c.bitCount);
    const Bytes file = MakeIco({b});
    const size_t header = 6 + 16 + 40, table = header + b.table.size(), pixels = table + b.pixels.size();
    const struct {
      const char* name;
      size_t size;
      const char* want;
    } cuts[] = {
        {"header", header, c.header},
        {"table", header + b.table.size() / 2, c.table},
        {"pixels", table + b.pixels.size() / 2 + 1, c.pixels},
        {"mask", pixels + b.mask.size() / 2, c.mask},
        {"whole", file.size(), c.whole},
    };
    for (const auto& cut : cuts) {
      if (!cut.want) continue;
      const Bytes part(file.begin(), file.begin() + long(cut.size));
      EXPECT_EQ(oracle::DecodeDigest(part, PX_TYPE_ICO), cut.want) << c.bitCount << " bits, cut " << cut.name;
    }
  }

  // A 32-bit icon cut before its mask and before any pixel with alpha is
  // opaque: it draws through its mask alone, and it has none.
  const Bytes opaque = MakeIco({Patterned(32)});
  PxImage img;
  ASSERT_TRUE(oracle::DecodeBytes(Bytes(opaque.begin(), opaque.begin() + 6 + 16 + 40 + 100), img, PX_TYPE_ICO));
  EXPECT_FALSE(img.AlphaIsValid());
  EXPECT_EQ(img.GetPixelColor(0, 0, false).rgbBlue, 11);

  // Headers that claim far more rows than the file holds.
  EXPECT_EQ(oracle::DecodeDigest(TallClaim(4, 20000, 32), PX_TYPE_ICO), "99960974b3032ad5");
  EXPECT_EQ(oracle::DecodeDigest(TallClaim(4, 20000, 16), PX_TYPE_ICO), "54dc80a3363d9b66");
  EXPECT_EQ(oracle::DecodeDigest(TallClaim(1, 20000, 24), PX_TYPE_ICO), "69c19ff35448d340");
}

// A 1 x 41,945,136 bitmap of `bitCount` bits whose colour table claims
// `colours` entries, in a file of `size` bytes.
Bytes ColourTableClaim(uint16_t bitCount, uint32_t colours, size_t size = 318) {
  IconBitmap b;
  b.width = 1;
  b.height = 0;
  b.bitCount = bitCount;
  ByteWriter body;
  body.U32(40);
  body.U32(1);
  body.U32(83890272);
  body.U16(1);
  body.U16(bitCount);
  for (int i = 0; i < 4; ++i) body.U32(0);
  body.U32(colours);
  body.U32(0);
  for (size_t i = 0; body.bytes.size() < size - 22; ++i) body.U8(uint8_t(i * 29 + 7));
  b.raw = body.bytes;
  return MakeIco({b});
}

// Whether the first 64 KiB of the picture's rows are 0, as Create leaves
// them. Rows are read from the bottom one up, so whatever a file of a few
// thousand bytes gives lands there.
bool BottomRowsBlank(const PxImage& img) {
  static const Bytes zeros(1 << 16, 0);
  const size_t total = size_t(img.GetRowBytes()) * img.GetHeight();
  return std::memcmp(img.GetBits(0), zeros.data(), std::min(zeros.size(), total)) == 0;
}

// The colour table leaves nothing of the file for the pixels or the mask:
// read from memory or from a file, with the type known or not, each icon is
// its header's size with its rows as Create made them, no mask and the
// first table entries the file holds.
TEST(IcoDecode, ColourTablesRunningPastTheEndReadAlikeFromMemoryAndFromAFile) {
  struct Case {
    std::string name;
    Bytes bytes;
    DWORD bpp;
  };
  std::vector<Case> cases = {{"found by the fuzzer", testsupport::FuzzFoundIcon(), 24}};
  for (uint16_t bits : {1, 4, 8, 16, 24, 32})
    for (uint32_t colours : {1048576u, 0x7FFFFFFFu})
      cases.push_back({std::to_string(bits) + " bits, " + std::to_string(colours) + " colours",
                       ColourTableClaim(bits, colours), bits <= 8 ? bits : 24u});
  // Longer than the 256 entries read: the rest of the table is stepped over
  // beyond 2 GiB, as far in memory as in a file.
  for (uint16_t bits : {8, 32})
    cases.push_back({std::to_string(bits) + " bits, 2000 bytes", ColourTableClaim(bits, 0x7FFFFFFFu, 2000),
                     bits <= 8 ? bits : 24u});
  for (const Case& c : cases) {
    // The program imports with the type unknown; the found icon is read with
    // its own type as well.
    const bool found = c.name == "found by the fuzzer";
    std::vector<DWORD> types = {PX_TYPE_UNKNOWN};
    if (found) types.push_back(PX_TYPE_ICO);
    for (DWORD type : types) {
      SCOPED_TRACE(c.name + (type ? ", type ICO" : ", type unknown"));
      PxImage fromMemory, fromFile;
      ASSERT_TRUE(oracle::DecodeBytes(c.bytes, fromMemory, type)) << fromMemory.GetLastError();
      ASSERT_TRUE(oracle::DecodeBytesFromFile(c.bytes, fromFile, type)) << fromFile.GetLastError();
      for (const PxImage* img : {&fromMemory, &fromFile}) {
        EXPECT_EQ(img->GetType(), DWORD(PX_TYPE_ICO));
        EXPECT_EQ(img->GetWidth(), 1u);
        EXPECT_EQ(img->GetHeight(), 41945136u);
        EXPECT_EQ(img->GetBpp(), c.bpp);
        EXPECT_TRUE(BottomRowsBlank(*img));
        EXPECT_FALSE(img->AlphaIsValid());
        EXPECT_EQ(img->GetTransparentIndex(), -1);
      }
      ASSERT_EQ(fromMemory.GetNumColors(), fromFile.GetNumColors());
      if (fromFile.GetNumColors()) {
        EXPECT_EQ(std::memcmp(fromMemory.GetPalette(), fromFile.GetPalette(), fromFile.GetNumColors() * 4), 0);
        // The table starts right after the bitmap header.
        const size_t at = found ? 40 : 62;
        EXPECT_EQ(fromFile.GetPaletteColor(1).rgbGreen, c.bytes[at + 5]);
      }
    }
  }
}

// ------------------------------------------------------------ real files

TEST(IcoReference, EighteenEntriesWithAPngAmongThem) {
  REQUIRE_TESTDATA(ico, "gdk-pixbuf/test-images/reftests/bug785447.ico");
  REQUIRE_TESTDATA(ref, "gdk-pixbuf/test-images/reftests/bug785447.ico.ref.png");
  const uint32_t sizes[18] = {48, 32, 24, 16, 256, 48, 32, 24, 16, 128, 96, 80, 72, 64, 48, 32, 24, 16};
  for (LONG i = 0; i < 18; ++i) {
    PxImage img;
    img.SetFrameNumber(i);
    ASSERT_TRUE(img.Load(ico.c_str(), PX_TYPE_ICO)) << i << img.GetLastError();
    EXPECT_EQ(img.GetNumFrames(), 18);
    EXPECT_EQ(img.GetWidth(), sizes[i]) << i;
    EXPECT_EQ(img.GetHeight(), sizes[i]) << i;
  }
  PxImage img;
  img.SetFrameNumber(9);
  ASSERT_TRUE(img.Load(ico.c_str(), PX_TYPE_ICO));
  oracle::Rgba want;
  ASSERT_TRUE(oracle::ReadPngRgba(oracle::ReadFileBytes(ref), want));
  ASSERT_EQ(img.GetWidth(), want.width);
  ASSERT_TRUE(img.AlphaIsValid());
  int wrong = 0;
  for (uint32_t y = 0; y < want.height; ++y)
    for (uint32_t x = 0; x < want.width; ++x) {
      const uint8_t* p = want.At(x, y);
      const RGBQUAD c = oracle::TopDown(img, x, y);
      wrong += c.rgbReserved != p[3] || (p[3] && (c.rgbRed != p[0] || c.rgbGreen != p[1] || c.rgbBlue != p[2]));
    }
  EXPECT_EQ(wrong, 0);

  PxImage past;
  past.SetFrameNumber(18);
  Bytes bytes = oracle::ReadFileBytes(ico);
  EXPECT_FALSE(oracle::DecodeBytes(bytes, past, PX_TYPE_ICO));
  EXPECT_EQ(past.GetNumFrames(), 18);
}

TEST(IcoReference, SquaresMatchesItsReference) {
  REQUIRE_TESTDATA(ico, "gdk-pixbuf/test-images/reftests/squares.ico");
  REQUIRE_TESTDATA(ref, "gdk-pixbuf/test-images/reftests/squares.ico.ref.png");
  PxImage img;
  ASSERT_TRUE(img.Load(ico.c_str(), PX_TYPE_ICO)) << img.GetLastError();
  oracle::Rgba want;
  ASSERT_TRUE(oracle::ReadPngRgba(oracle::ReadFileBytes(ref), want));
  ASSERT_EQ(img.GetWidth(), want.width);
  ASSERT_EQ(img.GetHeight(), want.height);
  int wrong = 0;
  for (uint32_t y = 0; y < want.height; ++y)
    for (uint32_t x = 0; x < want.width; ++x) {
      const uint8_t* p = want.At(x, y);
      const LONG py = LONG(want.height - 1 - y);
      if (p[3] == 0) {
        wrong += !img.IsPixelTransparent(LONG(x), py);
        continue;
      }
      const RGBQUAD c = img.GetPixelColor(LONG(x), py, false);
      wrong += img.IsPixelTransparent(LONG(x), py) || c.rgbRed != p[0] || c.rgbGreen != p[1] || c.rgbBlue != p[2];
    }
  EXPECT_EQ(wrong, 0);
}

// ---------------------------------------------------------------- encoder

PxImage Colours(DWORD width, DWORD height) {
  PxImage img(width, height, 24, 0);
  for (LONG y = 0; y < LONG(height); ++y)
    for (LONG x = 0; x < LONG(width); ++x)
      img.SetPixelColor(x, y, RGBQUAD{BYTE(x * 3), BYTE(y * 5), BYTE(x ^ y), 0});
  return img;
}

DWORD Le32(const Bytes& b, size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | DWORD(b[at + 3]) << 24; }

TEST(IcoEncode, AlphaPictureIsWrittenAsThirtyTwoBitsWithItsMask) {
  PxImage img = Colours(32, 32);
  ASSERT_TRUE(img.AlphaCreate());
  img.AlphaSetPixel(0, 0, 0);   // bottom left
  img.AlphaSetPixel(31, 31, 0); // top right
  img.AlphaSetPixel(5, 5, 77);
  const Bytes out = oracle::EncodeToBytes(img, PX_TYPE_ICO);
  ASSERT_EQ(out.size(), 22u + 40 + 4096 + 128);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 6), (Bytes{0, 0, 1, 0, 1, 0}));
  EXPECT_EQ(out[6], 32);
  EXPECT_EQ(out[12] | out[13] << 8, 32);  // bit count
  EXPECT_EQ(Le32(out, 14), 40u + 4096 + 128);
  EXPECT_EQ(Le32(out, 18), 22u);
  EXPECT_EQ(Le32(out, 22 + 8), 64u);       // twice the height
  const size_t mask = 22 + 40 + 4096;
  EXPECT_EQ(out[mask], 0x80);               // bottom row, first pixel
  EXPECT_EQ(out[mask + 31 * 4 + 3], 0x01);  // top row, last pixel
  EXPECT_EQ(out[mask + 1], 0);

  PxImage back;
  ASSERT_TRUE(oracle::DecodeBytes(out, back, PX_TYPE_ICO)) << back.GetLastError();
  ASSERT_TRUE(back.AlphaIsValid());
  EXPECT_EQ(back.AlphaGetPixel(5, 5), 77);
  EXPECT_EQ(back.AlphaGetPixel(0, 0), 0);
  EXPECT_EQ(back.AlphaGetPixel(1, 0), 255);
  EXPECT_EQ(back.GetPixelColor(7, 9).rgbGreen, 45);
}

TEST(IcoEncode, PalettePictureWithATransparentIndexRoundTrips) {
  PxImage img(5, 3, 8, 0);
  for (int i = 0; i < 256; ++i) img.SetPaletteColor(BYTE(i), BYTE(i), BYTE(i / 2), 7);
  for (LONG y = 0; y < 3; ++y)
    for (LONG x = 0; x < 5; ++x) img.SetPixelIndex(x, y, BYTE(x + 10 * y));
  img.SetTransparentIndex(11);
  img.SetTransparentColor(img.GetPaletteColor(11));
  const Bytes out = oracle::EncodeToBytes(img, PX_TYPE_ICO);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out[8], 0);  // 256 colours
  EXPECT_EQ(Le32(out, 22 + 40 + 4 * 11), 0u);  // the transparent entry is written black
  EXPECT_EQ(img.GetPaletteColor(11).rgbRed, 11);  // and stays as it was in the picture
  PxImage back;
  ASSERT_TRUE(oracle::DecodeBytes(out, back, PX_TYPE_ICO)) << back.GetLastError();
  EXPECT_EQ(back.GetBpp(), 8u);
  EXPECT_TRUE(back.IsPixelTransparent(1, 1));
  EXPECT_FALSE(back.IsPixelTransparent(2, 1));
  EXPECT_EQ(back.GetPixelColor(4, 2).rgbRed, 24);
}

TEST(IcoEncode, LargePicturesBecomePngEntries) {
  PxImage img = Colours(300, 300);
  const Bytes out = oracle::EncodeToBytes(img, PX_TYPE_ICO);
  ASSERT_GT(out.size(), 22u + 8);
  EXPECT_EQ(out[6], 0);
  EXPECT_EQ(out[7], 0);
  EXPECT_EQ(Le32(out, 14), out.size() - 22);
  EXPECT_EQ(Bytes(out.begin() + 22, out.begin() + 26), (Bytes{0x89, 'P', 'N', 'G'}));
  PxImage back;
  ASSERT_TRUE(oracle::DecodeBytes(out, back, PX_TYPE_ICO)) << back.GetLastError();
  EXPECT_EQ(back.GetWidth(), 300u);
  EXPECT_EQ(back.GetType(), DWORD(PX_TYPE_ICO));
  EXPECT_EQ(back.GetPixelColor(250, 17).rgbBlue, img.GetPixelColor(250, 17).rgbBlue);
}

TEST(IcoEncode, SeveralPicturesInOneFile) {
  PxImage a = Colours(16, 16), b = Colours(40, 20), big = Colours(260, 10);
  PxImage* pages[] = {&a, &b, &big};
  PxMemFile f;
  f.Open();
  PxImage writer;
  ASSERT_TRUE(writer.Encode(&f, pages, 3, PX_TYPE_ICO)) << writer.GetLastError();
  const BYTE* p = f.GetBuffer(false);
  const Bytes out(p, p + f.Size());
  ASSERT_GT(out.size(), 54u);
  EXPECT_EQ(out[4], 3);
  const DWORD size0 = 40 + 16 * 16 * 3 + 16 * 4, size1 = 40 + 120 * 20 + 8 * 20;
  EXPECT_EQ(Le32(out, 6 + 8), size0);
  EXPECT_EQ(Le32(out, 6 + 12), 54u);
  EXPECT_EQ(Le32(out, 22 + 12), 54u + size0);
  EXPECT_EQ(Le32(out, 38 + 12), 54u + size0 + size1);
  EXPECT_EQ(out.size(), 54u + size0 + size1 + Le32(out, 38 + 8));
  for (LONG i = 0; i < 3; ++i) {
    PxImage back;
    ASSERT_TRUE(DecodeFrame(out, back, i)) << i << back.GetLastError();
    EXPECT_EQ(back.GetWidth(), pages[i]->GetWidth()) << i;
    EXPECT_EQ(back.GetPixelColor(9, 3).rgbRed, pages[i]->GetPixelColor(9, 3).rgbRed) << i;
  }
}

TEST(IcoEncode, Failures) {
  PxImage a = Colours(8, 8), empty;
  PxImage* none[] = {nullptr};
  PxImage* withEmpty[] = {&a, &empty};
  PxImage* one[] = {&a};
  const struct {
    const char* name;
    bool file;
    PxImage** pages;
    int count;
    const char* text;
  } cases[] = {
      {"no file", false, one, 1, "invalid file pointer"},
      {"no list", true, nullptr, 1, "multipage ICO, no images!"},
      {"count 0", true, one, 0, "multipage ICO, no images!"},
      {"null page", true, none, 1, "Bad image pointer"},
      {"empty page", true, withEmpty, 2, "Empty image"},
  };
  for (const auto& c : cases) {
    PxMemFile f;
    f.Open();
    PxImage writer;
    EXPECT_FALSE(writer.Encode(c.file ? &f : nullptr, c.pages, c.count, PX_TYPE_ICO)) << c.name;
    EXPECT_STREQ(writer.GetLastError(), c.text) << c.name;
    EXPECT_EQ(f.Size(), 0) << c.name;
  }
  for (size_t room : {0u, 10u, 22u, 100u}) {
    oracle::FullStream f(room);
    EXPECT_FALSE(a.Encode(&f, PX_TYPE_ICO)) << room;
    EXPECT_STREQ(a.GetLastError(), "Error writing ICO file") << room;
  }
  oracle::FullStream f(200);
  PxImage writer;
  EXPECT_FALSE(writer.Encode(&f, one, 1, PX_TYPE_ICO));
  EXPECT_STREQ(writer.GetLastError(), "Error saving ICO body");
}

// ---------------------------------------------------------------- oracles

TEST(IcoOracle, ImageMagickReadsOurIcons) {
  REQUIRE_TOOL("convert");
  PxImage rgb = Colours(24, 16);
  PxImage alpha = Colours(20, 12);
  alpha.AlphaCreate();
  for (LONG x = 0; x < 20; ++x) alpha.AlphaSetPixel(x, 3, BYTE(x * 12));
  PxImage pal(17, 9, 4, 0);
  for (int i = 0; i < 16; ++i) pal.SetPaletteColor(BYTE(i), BYTE(i * 16), BYTE(200 - i), BYTE(i * 5));
  for (LONG y = 0; y < 9; ++y)
    for (LONG x = 0; x < 17; ++x) pal.SetPixelIndex(x, y, BYTE((x + y) % 16));
  pal.SetTransparentIndex(3);
  pal.SetTransparentColor(pal.GetPaletteColor(3));
  for (PxImage* img : {&rgb, &alpha, &pal}) {
    oracle::Rgba p;
    ASSERT_TRUE(oracle::ReadPngRgba(netpbm::Convert(oracle::EncodeToBytes(*img, PX_TYPE_ICO), "convert ico:in png:out"), p));
    ASSERT_EQ(p.width, img->GetWidth());
    ASSERT_EQ(p.height, img->GetHeight());
    int wrong = 0;
    for (uint32_t y = 0; y < p.height; ++y)
      for (uint32_t x = 0; x < p.width; ++x) {
        const LONG py = LONG(p.height - 1 - y);
        const BYTE a = img->IsPixelTransparent(LONG(x), py) ? 0 : img->AlphaIsValid() ? img->AlphaGetPixel(LONG(x), py) : 255;
        const RGBQUAD c = img->GetPixelColor(LONG(x), py, false);
        const uint8_t* q = p.At(x, y);
        wrong += q[3] != a || (a && (q[0] != c.rgbRed || q[1] != c.rgbGreen || q[2] != c.rgbBlue));
      }
    EXPECT_EQ(wrong, 0) << img->GetBpp();
  }
}

TEST(IcoOracle, WeReadNetpbmIcons) {
  REQUIRE_TOOL("ppmtowinicon");
  int wrong = 0;
  // Few colours: netpbm writes a palette icon.
  PxImage few(16, 16, 24, 0);
  for (LONG y = 0; y < 16; ++y)
    for (LONG x = 0; x < 16; ++x) few.SetPixelColor(x, y, RGBQUAD{BYTE((x / 4) * 60), 0, BYTE(y * 16), 0});
  PxImage back;
  ASSERT_TRUE(oracle::DecodeBytes(netpbm::Convert(netpbm::WritePpm(few), "ppmtowinicon in > out"), back, PX_TYPE_ICO))
      << back.GetLastError();
  ASSERT_EQ(back.GetWidth(), 16u);
  for (LONG y = 0; y < 16; ++y)
    for (LONG x = 0; x < 16; ++x) {
      const RGBQUAD a = few.GetPixelColor(x, y, false), b = back.GetPixelColor(x, y, false);
      wrong += a.rgbRed != b.rgbRed || a.rgbGreen != b.rgbGreen || a.rgbBlue != b.rgbBlue || back.IsPixelTransparent(x, y);
    }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
