#include "imagelib/codecs/tif.h"

#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "codec_oracles.h"
#include "imagelib/core/pxfile.h"
#include "support/runcommand.h"
#include "support/scratchdir.h"
#include "support/testdata.h"

using oracle::DecodeBytes;
using oracle::EncodeToBytes;
using oracle::FullStream;
using oracle::TopDown;
using testsupport::ScratchDir;

namespace {

// ------------------------------------------------- pages written by libtiff

struct Page {
  uint32_t width = 1;
  uint32_t height = 1;
  uint16_t spp = 1;
  uint16_t bps = 8;
  uint16_t photometric = PHOTOMETRIC_MINISBLACK;
  uint16_t compression = COMPRESSION_NONE;
  uint16_t orientation = 0;   // 0: no tag
  std::vector<std::vector<uint8_t>> rows;  // scanlines as stored, top first
  std::vector<uint16_t> red, green, blue;  // colour map
  std::vector<uint16_t> extra;             // ExtraSamples
  uint32_t tileWidth = 0, tileLength = 0;  // tiled when set
  uint32_t rowsPerStrip = 0;               // 0: libtiff's default
  std::optional<float> xres, yres;
  uint16_t resUnit = RESUNIT_INCH;
  bool jpegRgbInput = false;               // YCbCr JPEG fed with RGB rows
};

// mode "w" (host order), "wl" or "wb" (little- or big-endian).
std::vector<uint8_t> WriteTiff(const std::vector<Page>& pages, const char* mode = "w") {
  ScratchDir dir;
  const std::string path = dir.File("page.tif");
  TIFF* tif = TIFFOpen(path.c_str(), mode);
  if (!tif) {
    ADD_FAILURE() << "TIFFOpen failed";
    return {};
  }
  for (const Page& p : pages) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, p.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, p.height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, int{p.spp});
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, int{p.bps});
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, int{p.photometric});
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, int{PLANARCONFIG_CONTIG});
    TIFFSetField(tif, TIFFTAG_COMPRESSION, int{p.compression});
    if (p.jpegRgbInput) TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, int{JPEGCOLORMODE_RGB});
    if (p.orientation) TIFFSetField(tif, TIFFTAG_ORIENTATION, int{p.orientation});
    if (!p.red.empty()) TIFFSetField(tif, TIFFTAG_COLORMAP, p.red.data(), p.green.data(), p.blue.data());
    if (!p.extra.empty()) TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, int(p.extra.size()), p.extra.data());
    if (p.xres) TIFFSetField(tif, TIFFTAG_XRESOLUTION, double(*p.xres));
    if (p.yres) TIFFSetField(tif, TIFFTAG_YRESOLUTION, double(*p.yres));
    if (p.xres || p.yres) TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, int{p.resUnit});
    if (pages.size() > 1) TIFFSetField(tif, TIFFTAG_SUBFILETYPE, uint32_t{FILETYPE_PAGE});
    if (p.tileWidth) {
      TIFFSetField(tif, TIFFTAG_TILEWIDTH, p.tileWidth);
      TIFFSetField(tif, TIFFTAG_TILELENGTH, p.tileLength);
      const size_t pixelBytes = size_t{p.bps} * p.spp / 8;
      std::vector<uint8_t> tile(TIFFTileSize(tif));
      for (uint32_t ty = 0; ty < p.height; ty += p.tileLength) {
        for (uint32_t tx = 0; tx < p.width; tx += p.tileWidth) {
          std::fill(tile.begin(), tile.end(), 0);
          for (uint32_t r = 0; r < p.tileLength && ty + r < p.height; ++r) {
            const uint32_t cols = std::min(p.tileWidth, p.width - tx);
            std::memcpy(&tile[r * p.tileWidth * pixelBytes], &p.rows[ty + r][tx * pixelBytes], cols * pixelBytes);
          }
          EXPECT_GE(TIFFWriteTile(tif, tile.data(), tx, ty, 0, 0), 0);
        }
      }
    } else {
      TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, p.rowsPerStrip ? p.rowsPerStrip : TIFFDefaultStripSize(tif, 0));
      for (uint32_t y = 0; y < p.height; ++y) {
        std::vector<uint8_t> row = p.rows[y];
        EXPECT_EQ(TIFFWriteScanline(tif, row.data(), y, 0), 1);
      }
    }
    TIFFWriteDirectory(tif);
  }
  TIFFClose(tif);
  return testsupport::ReadFileBytes(path);
}

// What libtiff reads back from one page.
struct ReadBack {
  uint32_t width = 0, height = 0, rowsPerStrip = 0, subfileType = 0;
  uint16_t spp = 0, bps = 0, photometric = 0, compression = 0, predictor = 0, resUnit = 0;
  uint16_t pageNumber = 0, pageCount = 0;
  float xres = 0, yres = 0;
  bool hasColormap = false;
  std::vector<uint16_t> red, green, blue;
  std::vector<uint16_t> extra;
  std::string pageName;
  std::vector<std::vector<uint8_t>> rows;  // decoded scanlines, top first
};

std::vector<ReadBack> ReadTiff(const std::vector<uint8_t>& bytes) {
  ScratchDir dir;
  const std::string path = dir.File("back.tif");
  testsupport::WriteFileBytes(path, bytes);
  std::vector<ReadBack> pages;
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (!tif) return pages;
  do {
    ReadBack p;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &p.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &p.height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &p.spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &p.bps);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &p.photometric);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &p.compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &p.rowsPerStrip);
    // Only the codecs that know the tag answer for it.
    if (p.compression == COMPRESSION_LZW || p.compression == COMPRESSION_ADOBE_DEFLATE) {
      TIFFGetFieldDefaulted(tif, TIFFTAG_PREDICTOR, &p.predictor);
    }
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &p.resUnit);
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &p.xres);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &p.yres);
    TIFFGetField(tif, TIFFTAG_SUBFILETYPE, &p.subfileType);
    TIFFGetField(tif, TIFFTAG_PAGENUMBER, &p.pageNumber, &p.pageCount);
    char* name = nullptr;
    if (TIFFGetField(tif, TIFFTAG_PAGENAME, &name) && name) p.pageName = name;
    uint16_t* r = nullptr;
    uint16_t* g = nullptr;
    uint16_t* b = nullptr;
    if (TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b)) {
      p.hasColormap = true;
      const size_t n = size_t{1} << p.bps;
      p.red.assign(r, r + n);
      p.green.assign(g, g + n);
      p.blue.assign(b, b + n);
    }
    uint16_t count = 0;
    uint16_t* types = nullptr;
    if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &types)) p.extra.assign(types, types + count);
    std::vector<uint8_t> line(TIFFScanlineSize(tif));
    for (uint32_t y = 0; y < p.height; ++y) {
      if (TIFFReadScanline(tif, line.data(), y, 0) < 0) break;
      p.rows.push_back(line);
    }
    pages.push_back(std::move(p));
  } while (TIFFReadDirectory(tif));
  TIFFClose(tif);
  return pages;
}

// Rows of `height` scanlines made by f(x, y) for one-byte samples.
std::vector<std::vector<uint8_t>> Rows(uint32_t width, uint32_t height, uint16_t spp,
                                       const std::function<uint8_t(uint32_t, uint32_t, uint16_t)>& f) {
  std::vector<std::vector<uint8_t>> rows(height, std::vector<uint8_t>(size_t{width} * spp));
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      for (uint16_t s = 0; s < spp; ++s) rows[y][size_t{x} * spp + s] = f(x, y, s);
  return rows;
}

// Packs values of `bits` bits from the most significant end.
std::vector<uint8_t> Pack(const std::vector<uint32_t>& values, unsigned bits) {
  std::vector<uint8_t> out((values.size() * bits + 7) / 8);
  size_t bit = 0;
  for (uint32_t v : values) {
    for (unsigned i = 0; i < bits; ++i, ++bit)
      if ((v >> (bits - 1 - i)) & 1) out[bit / 8] |= uint8_t(0x80 >> (bit % 8));
  }
  return out;
}

// Host-order 16-bit samples, as libtiff takes them for writing.
std::vector<uint8_t> Host16(const std::vector<uint16_t>& values) {
  std::vector<uint8_t> out(values.size() * 2);
  std::memcpy(out.data(), values.data(), out.size());
  return out;
}

PxImage Decoded(const std::vector<uint8_t>& bytes, LONG frame = 0) {
  PxImage img;
  img.SetFrameNumber(frame);
  EXPECT_TRUE(DecodeBytes(bytes, img, PX_TYPE_TIF)) << img.GetLastError();
  return img;
}

BYTE Index(const PxImage& img, uint32_t x, uint32_t yFromTop) {
  return img.GetPixelIndex(LONG(x), LONG(img.GetHeight() - 1 - yFromTop));
}

BYTE AlphaAt(const PxImage& img, uint32_t x, uint32_t yFromTop) {
  return img.AlphaGetPixel(LONG(x), LONG(img.GetHeight() - 1 - yFromTop));
}

bool SameColour(RGBQUAD a, BYTE r, BYTE g, BYTE b) {
  return a.rgbRed == r && a.rgbGreen == g && a.rgbBlue == b;
}

// Runs f with the process's standard output and error sent to a file;
// returns what was written there.
std::string Console(const std::function<void()>& f) {
  std::fflush(nullptr);
  FILE* sink = std::tmpfile();
  const int savedOut = ::dup(1), savedErr = ::dup(2);
  ::dup2(::fileno(sink), 1);
  ::dup2(::fileno(sink), 2);
  f();
  std::fflush(nullptr);
  ::dup2(savedOut, 1);
  ::dup2(savedErr, 2);
  ::close(savedOut);
  ::close(savedErr);
  std::string text;
  std::rewind(sink);
  for (int c; (c = std::fgetc(sink)) != EOF;) text.push_back(char(c));
  std::fclose(sink);
  return text;
}

// ------------------------------------------------------------- decoding

TEST(TifDecode, BilevelPagesGetTheirPhotometricPalette) {
  // 10 x 3 checker of ones and zeros, written with several compressions.
  struct Case {
    uint16_t photometric, compression;
  } cases[] = {{PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4},
               {PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX3},
               {PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE},
               {PHOTOMETRIC_MINISBLACK, COMPRESSION_PACKBITS}};
  for (const Case& c : cases) {
    Page p;
    p.width = 10;
    p.height = 3;
    p.bps = 1;
    p.photometric = c.photometric;
    p.compression = c.compression;
    for (uint32_t y = 0; y < 3; ++y) {
      std::vector<uint32_t> v;
      for (uint32_t x = 0; x < 10; ++x) v.push_back((x + y) % 2);
      p.rows.push_back(Pack(v, 1));
    }
    PxImage img = Decoded(WriteTiff({p}));
    ASSERT_EQ(img.GetBpp(), 1u) << c.compression;
    const BYTE white = c.photometric == PHOTOMETRIC_MINISWHITE ? 0 : 1;
    EXPECT_TRUE(SameColour(img.GetPaletteColor(white), 255, 255, 255));
    EXPECT_TRUE(SameColour(img.GetPaletteColor(1 - white), 0, 0, 0));
    for (uint32_t y = 0; y < 3; ++y)
      for (uint32_t x = 0; x < 10; ++x) EXPECT_EQ(Index(img, x, y), (x + y) % 2) << x << "," << y;
    EXPECT_EQ(img.GetCodecOption(PX_TYPE_TIF), c.compression);
  }
}

TEST(TifDecode, GreyPagesOfFewBitsGetARamp) {
  struct Case {
    uint16_t bps, photometric;
    DWORD bpp;
  } cases[] = {{4, PHOTOMETRIC_MINISBLACK, 4}, {4, PHOTOMETRIC_MINISWHITE, 4},
               {2, PHOTOMETRIC_MINISBLACK, 8}, {8, PHOTOMETRIC_MINISWHITE, 8}};
  for (const Case& c : cases) {
    const unsigned levels = 1u << c.bps;
    Page p;
    p.width = 7;
    p.height = 2;
    p.bps = c.bps;
    p.photometric = c.photometric;
    for (uint32_t y = 0; y < 2; ++y) {
      std::vector<uint32_t> v;
      for (uint32_t x = 0; x < 7; ++x) v.push_back((x * 3 + y * 5) % levels);
      p.rows.push_back(Pack(v, c.bps));
    }
    PxImage img = Decoded(WriteTiff({p}));
    ASSERT_EQ(img.GetBpp(), c.bpp) << c.bps;
    const unsigned step = 255 / (levels - 1);
    for (unsigned i = 0; i < levels; ++i) {
      const BYTE v = BYTE(c.photometric == PHOTOMETRIC_MINISBLACK ? i * step : 255 - i * step);
      EXPECT_TRUE(SameColour(img.GetPaletteColor(BYTE(i)), v, v, v)) << c.bps << " entry " << i;
    }
    for (uint32_t y = 0; y < 2; ++y)
      for (uint32_t x = 0; x < 7; ++x) EXPECT_EQ(Index(img, x, y), (x * 3 + y * 5) % levels);
  }
}

TEST(TifDecode, ColourMapsOfEightAndSixteenBits) {
  // Entry i: red i, green 255 - i, blue 7 * i (mod 256), either as 8-bit
  // values or scaled to 16 bits.
  for (bool sixteen : {false, true}) {
    Page p;
    p.width = 16;
    p.height = 16;
    p.photometric = PHOTOMETRIC_PALETTE;
    p.red.resize(256);
    p.green.resize(256);
    p.blue.resize(256);
    for (unsigned i = 0; i < 256; ++i) {
      const unsigned scale = sixteen ? 257 : 1;
      p.red[i] = uint16_t(i * scale);
      p.green[i] = uint16_t((255 - i) * scale);
      p.blue[i] = uint16_t((7 * i % 256) * scale);
    }
    p.rows = Rows(16, 16, 1, [](uint32_t x, uint32_t y, uint16_t) { return uint8_t(y * 16 + x); });
    PxImage img = Decoded(WriteTiff({p}));
    ASSERT_EQ(img.GetBpp(), 8u);
    for (unsigned i = 0; i < 256; ++i)
      EXPECT_TRUE(SameColour(img.GetPaletteColor(BYTE(i)), BYTE(i), BYTE(255 - i), BYTE(7 * i % 256))) << i;
    EXPECT_EQ(Index(img, 3, 5), 5 * 16 + 3);
  }
}

TEST(TifDecode, SixteenBitGreyTakesTheScaleOfTheBrightestRow) {
  // Brightest sample 0x0FFF in the first row, 0x03FF in the second: all rows
  // are shifted right by 4. Both byte orders, since libtiff hands out samples
  // in host order.
  for (const char* mode : {"wl", "wb"}) {
    Page p;
    p.width = 3;
    p.height = 2;
    p.bps = 16;
    p.rows = {Host16({0x0FFF, 0x0800, 0x0010}), Host16({0x03FF, 0x0100, 0x0000})};
    PxImage img = Decoded(WriteTiff({p}, mode));
    ASSERT_EQ(img.GetBpp(), 8u);
    EXPECT_TRUE(img.IsGrayScale());
    const BYTE expected[2][3] = {{0xFF, 0x80, 0x01}, {0x3F, 0x10, 0x00}};
    for (uint32_t y = 0; y < 2; ++y)
      for (uint32_t x = 0; x < 3; ++x) EXPECT_EQ(Index(img, x, y), expected[y][x]) << mode << " " << x << "," << y;
  }
}

TEST(TifDecode, WideSamplesKeepTheirTopByte) {
  struct Case {
    uint16_t bps;
    const char* mode;
  } cases[] = {{12, "wl"}, {12, "wb"}, {24, "wl"}, {24, "wb"}, {32, "wl"}, {32, "wb"}};
  for (const Case& c : cases) {
    const std::vector<uint32_t> tops = {0x00, 0x12, 0xAB, 0xFF, 0x7E};
    std::vector<uint8_t> row;
    if (c.bps == 12) {
      std::vector<uint32_t> v;
      for (uint32_t t : tops) v.push_back((t << 4) | 0x9);
      row = Pack(v, 12);
    } else {
      // libtiff takes 24- and 32-bit samples in host order.
      for (uint32_t t : tops) {
        const uint32_t v = (t << (c.bps - 8)) | 0x5A;
        uint8_t bytes[4];
        std::memcpy(bytes, &v, 4);
        row.insert(row.end(), bytes, bytes + c.bps / 8);
      }
    }
    Page p;
    p.width = uint32_t(tops.size());
    p.bps = c.bps;
    p.rows = {row};
    PxImage img = Decoded(WriteTiff({p}, c.mode));
    ASSERT_EQ(img.GetBpp(), 8u);
    for (uint32_t x = 0; x < tops.size(); ++x)
      EXPECT_EQ(Index(img, x, 0), tops[x]) << c.bps << " " << c.mode << " x " << x;
  }
}

TEST(TifDecode, TwoSamplesGiveIndicesAndAlpha) {
  for (uint16_t photometric : {uint16_t{PHOTOMETRIC_MINISBLACK}, uint16_t{PHOTOMETRIC_PALETTE}}) {
    Page p;
    p.width = 5;
    p.height = 4;
    p.spp = 2;
    p.photometric = photometric;
    p.extra = {EXTRASAMPLE_UNASSALPHA};
    if (photometric == PHOTOMETRIC_PALETTE) {
      p.red.assign(256, 0);
      p.green.assign(256, 0);
      p.blue.assign(256, 0);
      for (unsigned i = 0; i < 256; ++i) p.red[i] = uint16_t(i * 257);
    }
    p.rows = Rows(5, 4, 2, [](uint32_t x, uint32_t y, uint16_t s) { return uint8_t(s ? 200 - x * 10 - y : x * 40 + y); });
    PxImage img = Decoded(WriteTiff({p}));
    ASSERT_EQ(img.GetBpp(), 8u);
    ASSERT_TRUE(img.AlphaIsValid());
    for (uint32_t y = 0; y < 4; ++y)
      for (uint32_t x = 0; x < 5; ++x) {
        EXPECT_EQ(Index(img, x, y), x * 40 + y);
        EXPECT_EQ(AlphaAt(img, x, y), 200 - x * 10 - y);
      }
    if (photometric == PHOTOMETRIC_PALETTE) {
      EXPECT_TRUE(SameColour(img.GetPaletteColor(77), 77, 0, 0));
    }
  }
}

TEST(TifDecode, TiledPagesWithPartialTiles) {
  // Width 300 with 256-pixel tiles: the second tile column is cut at 44.
  for (uint16_t bps : {uint16_t{8}, uint16_t{16}}) {
    Page p;
    p.width = 300;
    p.height = 20;
    p.bps = bps;
    p.tileWidth = 256;
    p.tileLength = 16;
    for (uint32_t y = 0; y < 20; ++y) {
      if (bps == 8) {
        std::vector<uint8_t> row(300);
        for (uint32_t x = 0; x < 300; ++x) row[x] = uint8_t(x + 3 * y);
        p.rows.push_back(row);
      } else {
        std::vector<uint16_t> row(300);
        for (uint32_t x = 0; x < 300; ++x) row[x] = uint16_t((uint8_t(x + 3 * y) << 8) | 0x77);
        p.rows.push_back(Host16(row));
      }
    }
    PxImage img = Decoded(WriteTiff({p}));
    ASSERT_EQ(img.GetWidth(), 300u);
    ASSERT_EQ(img.GetHeight(), 20u);
    for (uint32_t y = 0; y < 20; ++y)
      for (uint32_t x = 0; x < 300; ++x) ASSERT_EQ(Index(img, x, y), uint8_t(x + 3 * y)) << bps << ": " << x << "," << y;
  }
}

TEST(TifDecode, LargePalettesGiveTrueColour) {
  // 12- and 16-bit indices into maps of 4096 and 65536 entries.
  for (uint16_t bps : {uint16_t{12}, uint16_t{16}}) {
    const size_t n = size_t{1} << bps;
    Page p;
    p.width = 6;
    p.height = 2;
    p.bps = bps;
    p.photometric = PHOTOMETRIC_PALETTE;
    p.red.resize(n);
    p.green.resize(n);
    p.blue.resize(n);
    for (size_t i = 0; i < n; ++i) {
      p.red[i] = uint16_t((i & 0xFF) * 257);
      p.green[i] = uint16_t(((i >> 4) & 0xFF) * 257);
      p.blue[i] = uint16_t((i % 3) * 100 * 257);
    }
    const std::vector<uint32_t> indices = {0, 1, uint32_t(n - 1), 0x123, 0xABC, 0x800};
    for (uint32_t y = 0; y < 2; ++y) p.rows.push_back(bps == 12 ? Pack(indices, 12) : Host16({0, 1, 0xFFFF, 0x123, 0xABC, 0x800}));
    PxImage img = Decoded(WriteTiff({p}, "wb"));
    ASSERT_EQ(img.GetBpp(), 24u);
    for (uint32_t x = 0; x < indices.size(); ++x) {
      const uint32_t i = indices[x];
      EXPECT_TRUE(SameColour(TopDown(img, x, 1), BYTE(i & 0xFF), BYTE((i >> 4) & 0xFF), BYTE((i % 3) * 100)))
          << bps << " index " << i;
    }
  }
}

TEST(TifDecode, CieLabPages) {
  Page p;
  p.width = 3;
  p.spp = 3;
  p.photometric = PHOTOMETRIC_CIELAB;
  // White, black and a strong red (L 54, a 80, b 67).
  p.rows = {{255, 0, 0, 0, 0, 0, 138, 80, 67}};
  PxImage img = Decoded(WriteTiff({p}));
  ASSERT_EQ(img.GetBpp(), 24u);
  const RGBQUAD white = TopDown(img, 0, 0), black = TopDown(img, 1, 0), red = TopDown(img, 2, 0);
  EXPECT_GE(std::min({white.rgbRed, white.rgbGreen, white.rgbBlue}), 250);
  EXPECT_LE(std::max({black.rgbRed, black.rgbGreen, black.rgbBlue}), 10);
  EXPECT_GE(red.rgbRed, 230);
  EXPECT_LE(red.rgbGreen, 40);
  EXPECT_LE(red.rgbBlue, 40);
}

TEST(TifDecode, RgbPagesThroughTheRgbaReader) {
  struct Case {
    const char* name;
    uint16_t bps, compression, photometric;
    int tolerance;
  } cases[] = {{"8-bit LZW", 8, COMPRESSION_LZW, PHOTOMETRIC_RGB, 0},
               {"16-bit", 16, COMPRESSION_NONE, PHOTOMETRIC_RGB, 0},
               {"YCbCr JPEG", 8, COMPRESSION_JPEG, PHOTOMETRIC_YCBCR, 12}};
  for (const Case& c : cases) {
    Page p;
    p.width = 24;
    p.height = 16;
    p.spp = 3;
    p.bps = c.bps;
    p.compression = c.compression;
    p.photometric = c.photometric;
    p.jpegRgbInput = c.photometric == PHOTOMETRIC_YCBCR;
    auto value = [](uint32_t x, uint32_t y, uint16_t s) { return uint8_t(s == 0 ? x * 10 : s == 1 ? y * 15 : 128); };
    for (uint32_t y = 0; y < 16; ++y) {
      if (c.bps == 8) {
        p.rows.push_back(Rows(24, 1, 3, [&](uint32_t x, uint32_t, uint16_t s) { return value(x, y, s); })[0]);
      } else {
        std::vector<uint16_t> row;
        for (uint32_t x = 0; x < 24; ++x)
          for (uint16_t s = 0; s < 3; ++s) row.push_back(uint16_t(value(x, y, s) * 257));
        p.rows.push_back(Host16(row));
      }
    }
    PxImage img = Decoded(WriteTiff({p}));
    ASSERT_EQ(img.GetBpp(), 24u) << c.name;
    EXPECT_FALSE(img.AlphaIsValid());
    int worst = 0;
    for (uint32_t y = 0; y < 16; ++y)
      for (uint32_t x = 0; x < 24; ++x) {
        const RGBQUAD q = TopDown(img, x, y);
        worst = std::max({worst, std::abs(q.rgbRed - value(x, y, 0)), std::abs(q.rgbGreen - value(x, y, 1)),
                          std::abs(q.rgbBlue - value(x, y, 2))});
      }
    EXPECT_LE(worst, c.tolerance) << c.name;
  }
}

TEST(TifDecode, UnassociatedAlphaIsReadWithoutPremultiplying) {
  Page p;
  p.width = 2;
  p.spp = 4;
  p.photometric = PHOTOMETRIC_RGB;
  p.extra = {EXTRASAMPLE_UNASSALPHA};
  p.rows = {{200, 100, 50, 128, 10, 20, 30, 0}};
  PxImage img = Decoded(WriteTiff({p}));
  ASSERT_TRUE(img.AlphaIsValid());
  EXPECT_TRUE(SameColour(TopDown(img, 0, 0), 200, 100, 50));
  EXPECT_EQ(AlphaAt(img, 0, 0), 128);
  EXPECT_TRUE(SameColour(TopDown(img, 1, 0), 10, 20, 30));
  EXPECT_EQ(AlphaAt(img, 1, 0), 0);
}

// Pixel at (x, y) of a page shown with orientation o, from the file's rows.
uint8_t Oriented(const std::vector<std::vector<uint8_t>>& rows, uint16_t o, uint32_t x, uint32_t y) {
  const uint32_t h = uint32_t(rows.size()), w = uint32_t(rows[0].size());
  switch (o) {
    case 2: return rows[y][w - 1 - x];
    case 3: return rows[h - 1 - y][w - 1 - x];
    case 4: return rows[h - 1 - y][x];
    case 5: return rows[x][y];                  // row 0 on the left, column 0 at the top
    case 6: return rows[h - 1 - x][y];          // row 0 on the right, column 0 at the top
    case 7: return rows[h - 1 - x][w - 1 - y];  // row 0 on the right, column 0 at the bottom
    case 8: return rows[x][w - 1 - y];          // row 0 on the left, column 0 at the bottom
    default: return rows[y][x];
  }
}

TEST(TifDecode, OrientationsTurnAndMirrorThePage) {
  // Grey pages and RGB pages (read through libtiff's RGBA reader).
  const std::vector<std::vector<uint8_t>> grey = {{10, 20, 30}, {40, 50, 60}};
  for (bool rgb : {false, true}) {
    Page p;
    p.width = 3;
    p.height = 2;
    p.spp = rgb ? 3 : 1;
    p.photometric = rgb ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    p.rows = Rows(3, 2, p.spp, [&](uint32_t x, uint32_t y, uint16_t s) { return uint8_t(grey[y][x] + s); });
    for (uint16_t o = 1; o <= 8; ++o) {
      p.orientation = o;
      PxImage img = Decoded(WriteTiff({p}));
      const bool turned = o >= 5;
      ASSERT_EQ(img.GetWidth(), turned ? 2u : 3u) << o;
      ASSERT_EQ(img.GetHeight(), turned ? 3u : 2u) << o;
      for (uint32_t y = 0; y < img.GetHeight(); ++y)
        for (uint32_t x = 0; x < img.GetWidth(); ++x) {
          EXPECT_EQ(TopDown(img, x, y).rgbRed, Oriented(grey, o, x, y))
              << (rgb ? "RGB" : "grey") << " orientation " << o << " at " << x << "," << y;
        }
    }
  }
}

TEST(TifDecode, ResolutionAndPosition) {
  struct Case {
    float x, y;
    uint16_t unit;
    LONG dpiX, dpiY;
  } cases[] = {{118.11f, 236.22f, RESUNIT_CENTIMETER, 300, 600}, {72, 150.9f, RESUNIT_INCH, 72, 150},
               {0, 1e30f, RESUNIT_INCH, 96, 96}};
  for (const Case& c : cases) {
    Page p;
    p.rows = {{9}};
    p.xres = c.x;
    p.yres = c.y;
    p.resUnit = c.unit;
    PxImage img = Decoded(WriteTiff({p}));
    EXPECT_EQ(img.GetXDPI(), c.dpiX) << c.x;
    EXPECT_EQ(img.GetYDPI(), c.dpiY) << c.y;
  }
}

TEST(TifDecode, FramesAreSelectedAndCounted) {
  std::vector<Page> pages(3);
  for (int i = 0; i < 3; ++i) {
    pages[i].width = 4 + i;
    pages[i].height = 2;
    pages[i].rows = Rows(4 + i, 2, 1, [i](uint32_t, uint32_t, uint16_t) { return uint8_t(50 * i); });
  }
  const std::vector<uint8_t> bytes = WriteTiff(pages);
  PxImage third = Decoded(bytes, 2);
  EXPECT_EQ(third.GetWidth(), 6u);
  EXPECT_EQ(third.GetNumFrames(), 3);
  EXPECT_EQ(Index(third, 0, 0), 100);

  for (LONG frame : {3, -1}) {
    PxImage img;
    img.SetFrameNumber(frame);
    EXPECT_FALSE(DecodeBytes(bytes, img, PX_TYPE_TIF));
    EXPECT_STREQ(img.GetLastError(), "Error: page not present in TIFF file");
    EXPECT_EQ(img.GetNumFrames(), 3);
    EXPECT_FALSE(img.IsValid());
  }
}

TEST(TifDecode, DimensionsOnly) {
  Page p;
  p.width = 33;
  p.height = 17;
  p.rows = Rows(33, 17, 1, [](uint32_t x, uint32_t, uint16_t) { return uint8_t(x); });
  const std::vector<uint8_t> bytes = WriteTiff({p});
  for (DWORD type : {DWORD{PX_TYPE_TIF}, DWORD{PX_TYPE_UNKNOWN}}) {
    PxImage img;
    img.SetEscape(-1);
    ASSERT_TRUE(DecodeBytes(bytes, img, type));
    EXPECT_EQ(img.GetWidth(), 33u);
    EXPECT_EQ(img.GetHeight(), 17u);
    EXPECT_EQ(img.GetType(), DWORD{PX_TYPE_TIF});
    EXPECT_FALSE(img.IsValid());
    EXPECT_STREQ(img.GetLastError(), "output dimensions returned");
  }
}

// Sets the codec's escape flag at a given read, as another thread would.
// It never hands over the whole stream in one read, so that the decoder
// reads strip by strip.
class CancellingAt : public PxMemFile {
 public:
  CancellingAt(const std::vector<uint8_t>& bytes, PxImage& target, int at)
      : PxMemFile(const_cast<BYTE*>(bytes.data()), DWORD(bytes.size())), m_Target(target), m_At(at) {}
  unsigned int Read(void* buffer, unsigned int size, unsigned int count) override {
    if (size_t{size} * count >= size_t(Size())) return 0;
    if (++reads == m_At) m_Target.SetEscape(1);
    return PxMemFile::Read(buffer, size, count);
  }
  int reads = 0;

 private:
  PxImage& m_Target;
  int m_At;
};

TEST(TifDecode, CancelledBetweenBands) {
  for (uint16_t photometric : {uint16_t{PHOTOMETRIC_MINISBLACK}, uint16_t{PHOTOMETRIC_RGB}}) {
    Page p;
    p.width = 8;
    p.height = 64;
    p.rowsPerStrip = 4;
    p.photometric = photometric;
    p.spp = photometric == PHOTOMETRIC_RGB ? 3 : 1;
    p.rows = Rows(8, 64, p.spp, [](uint32_t x, uint32_t y, uint16_t) { return uint8_t(x + y); });
    const std::vector<uint8_t> bytes = WriteTiff({p});
    // Count the reads of a whole decode, then cancel half-way.
    PxImageTIF probe;
    CancellingAt counter(bytes, probe, -1);
    ASSERT_TRUE(probe.Decode(&counter)) << probe.GetLastError();
    PxImageTIF codec;
    ASSERT_GT(counter.reads, 4);
    CancellingAt file(bytes, codec, counter.reads / 2);
    EXPECT_FALSE(codec.Decode(&file));
    EXPECT_STREQ(codec.GetLastError(), "Cancelled") << photometric;
  }
}

TEST(TifDecode, RefusedInputsSayWhy) {
  Page zeroBits;
  zeroBits.rows = {{1}};
  // A SHORT tag's value in its directory entry replaced.
  auto patched = [&](uint8_t tagLow, uint8_t tagHigh, uint16_t value) {
    std::vector<uint8_t> bytes = WriteTiff({zeroBits}, "wl");
    bool found = false;
    for (size_t i = 8; i + 12 <= bytes.size(); ++i) {
      if (bytes[i] == tagLow && bytes[i + 1] == tagHigh && bytes[i + 2] == 3 && bytes[i + 3] == 0) {
        bytes[i + 8] = uint8_t(value);
        bytes[i + 9] = uint8_t(value >> 8);
        found = true;
      }
    }
    EXPECT_TRUE(found);
    return bytes;
  };
  const std::vector<uint8_t> noBits = patched(0x02, 0x01, 0);           // bits per sample
  const std::vector<uint8_t> manySamples = patched(0x15, 0x01, 0xFB01);  // samples per pixel
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"not a TIFF", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}},
      {"header only", std::vector<uint8_t>{'I', 'I', 42, 0, 8, 0, 0, 0}},
      {"directory past the end", std::vector<uint8_t>{'I', 'I', 42, 0, 0xF0, 0xFF, 0, 0}},
      {"no bits per sample", noBits},
      {"64257 samples per pixel", manySamples},
  };
  for (const Case& c : cases) {
    PxImage img;
    const std::string console = Console([&] { EXPECT_FALSE(DecodeBytes(c.bytes, img, PX_TYPE_TIF)) << c.name; });
    EXPECT_NE(img.GetLastError()[0], 0) << c.name;
    EXPECT_EQ(console, "") << c.name;
    // Type 0 drops the codecs' texts and prints nothing either.
    PxImage any;
    EXPECT_EQ(Console([&] { EXPECT_FALSE(DecodeBytes(c.bytes, any, PX_TYPE_UNKNOWN)); }), "") << c.name;
    EXPECT_STREQ(any.GetLastError(), "Decode: Unknown or wrong format") << c.name;
  }
}

TEST(TifDecode, AStripThatCannotBeReadKeepsTheRowsBeforeIt) {
  Page p;
  p.width = 4;
  p.height = 8;
  p.rowsPerStrip = 2;
  p.rows = Rows(4, 8, 1, [](uint32_t, uint32_t, uint16_t) { return uint8_t(200); });
  std::vector<uint8_t> bytes = WriteTiff({p}, "wl");
  // The four strips follow the header; their offsets stand as an array of
  // little-endian words elsewhere. Point every strip but the first past the end.
  const uint32_t offsets[4] = {8, 16, 24, 32};
  std::vector<uint8_t> pattern(16);
  std::memcpy(pattern.data(), offsets, 16);
  auto at = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
  ASSERT_NE(at, bytes.end());
  const uint32_t far[3] = {0x00FFFF00, 0x00FFFF00, 0x00FFFF00};
  std::memcpy(&*(at + 4), far, 12);
  PxImage img;
  EXPECT_TRUE(DecodeBytes(bytes, img, PX_TYPE_TIF)) << img.GetLastError();
  EXPECT_EQ(Index(img, 0, 0), 200);
  EXPECT_EQ(Index(img, 3, 1), 200);
  EXPECT_EQ(Index(img, 0, 2), 0);
}

TEST(TifDecode, FilesRewrittenByTheLibtiffTools) {
  // One RGB and one palette page, rewritten by tiffcp in other layouts and
  // compressions; ppm2tiff makes an RGB page of its own.
  ScratchDir dir;
  Page rgb;
  rgb.width = 37;
  rgb.height = 21;
  rgb.spp = 3;
  rgb.photometric = PHOTOMETRIC_RGB;
  auto rgbValue = [](uint32_t x, uint32_t y, uint16_t s) { return uint8_t(s == 0 ? x * 7 : s == 1 ? y * 12 : x ^ y); };
  rgb.rows = Rows(37, 21, 3, rgbValue);
  Page pal = rgb;
  pal.spp = 1;
  pal.photometric = PHOTOMETRIC_PALETTE;
  pal.red.assign(256, 0);
  pal.green.assign(256, 0);
  pal.blue.assign(256, 0);
  for (unsigned i = 0; i < 256; ++i) {
    pal.red[i] = uint16_t(i * 257);
    pal.blue[i] = uint16_t((255 - i) * 257);
  }
  auto palValue = [](uint32_t x, uint32_t y, uint16_t) { return uint8_t(x * 3 + y * 5); };
  pal.rows = Rows(37, 21, 1, palValue);
  testsupport::WriteFileBytes(dir.File("rgb.tif"), WriteTiff({rgb}));
  testsupport::WriteFileBytes(dir.File("pal.tif"), WriteTiff({pal}));
  {
    std::string ppm = "P6\n37 21\n255\n";
    for (const auto& row : rgb.rows) ppm.append(row.begin(), row.end());
    testsupport::WriteFileBytes(dir.File("rgb.ppm"), std::vector<uint8_t>(ppm.begin(), ppm.end()));
  }
  struct Case {
    const char* command;  // makes out.tif in the folder
    bool palette;
  } cases[] = {{"tiffcp -c zip rgb.tif out.tif", false},      {"tiffcp -c packbits rgb.tif out.tif", false},
               {"tiffcp -p separate rgb.tif out.tif", false}, {"tiffcp -t -w 16 -l 16 rgb.tif out.tif", false},
               {"tiffcp -c lzw:2 pal.tif out.tif", true},      {"tiffcp -t -w 16 -l 16 pal.tif out.tif", true},
               {"tiffcp -r 5 -c zip pal.tif out.tif", true},   {"ppm2tiff -c lzw rgb.ppm out.tif", false}};
  for (const Case& c : cases) {
    const std::string out = dir.File("out.tif");
    std::remove(out.c_str());
    testsupport::RunCommand("cd '" + dir.Path().string() + "' && " + c.command + " 2>&1");
    PxImage img(out.c_str(), PX_TYPE_TIF);
    ASSERT_TRUE(img.IsValid()) << c.command << ": " << img.GetLastError();
    ASSERT_EQ(img.GetWidth(), 37u) << c.command;
    ASSERT_EQ(img.GetHeight(), 21u) << c.command;
    for (uint32_t y = 0; y < 21; ++y)
      for (uint32_t x = 0; x < 37; ++x) {
        const RGBQUAD q = TopDown(img, x, y);
        if (c.palette) {
          const uint8_t i = palValue(x, y, 0);
          ASSERT_TRUE(SameColour(q, i, 0, BYTE(255 - i))) << c.command << " at " << x << "," << y;
        } else {
          ASSERT_TRUE(SameColour(q, rgbValue(x, y, 0), rgbValue(x, y, 1), rgbValue(x, y, 2)))
              << c.command << " at " << x << "," << y;
        }
      }
  }
}

// ----------------------------------------------------------- real files

TEST(TifRealFiles, DpiTiffMatchesImageMagick) {
  REQUIRE_TESTDATA(path, "gdk-pixbuf/dpi.tiff");
  PxImage img(path.c_str(), PX_TYPE_TIF);
  ASSERT_TRUE(img.IsValid()) << img.GetLastError();
  EXPECT_EQ(img.GetXDPI(), 300);
  EXPECT_EQ(img.GetYDPI(), 600);
  ASSERT_TRUE(img.AlphaIsValid());
  ASSERT_EQ(img.GetWidth(), 48u);
  const std::string rgba = testsupport::RunCommand("convert '" + path + "' -depth 8 rgba:- 2>/dev/null");
  ASSERT_EQ(rgba.size(), 48u * 48 * 4);
  for (uint32_t y = 0; y < 48; ++y)
    for (uint32_t x = 0; x < 48; ++x) {
      const uint8_t* m = reinterpret_cast<const uint8_t*>(rgba.data()) + 4 * (y * 48 + x);
      ASSERT_EQ(AlphaAt(img, x, y), m[3]) << x << "," << y;
      if (m[3] == 0) continue;  // colour of invisible pixels is free
      const RGBQUAD q = TopDown(img, x, y);
      ASSERT_TRUE(SameColour(q, m[0], m[1], m[2])) << x << "," << y;
    }
}

TEST(TifRealFiles, ValidFilesDecodeLikeImageMagick) {
  const char* files[] = {"gdk-pixbuf/test-images/randomly-modified/valid.1.tiff", "skimage/multipage.tif"};
  for (const char* rel : files) {
    const std::string path = testsupport::TestDataFile(rel);
    if (path.empty()) continue;
    PxImage img(path.c_str(), PX_TYPE_TIF);
    ASSERT_TRUE(img.IsValid()) << rel << ": " << img.GetLastError();
    const std::string rgb = testsupport::RunCommand("convert '" + path + "[0]' -depth 8 rgb:- 2>/dev/null");
    ASSERT_EQ(rgb.size(), size_t{img.GetWidth()} * img.GetHeight() * 3) << rel;
    int worst = 0;
    for (uint32_t y = 0; y < img.GetHeight(); ++y)
      for (uint32_t x = 0; x < img.GetWidth(); ++x) {
        const uint8_t* m = reinterpret_cast<const uint8_t*>(rgb.data()) + 3 * (size_t{y} * img.GetWidth() + x);
        const RGBQUAD q = TopDown(img, x, y);
        worst = std::max({worst, std::abs(q.rgbRed - m[0]), std::abs(q.rgbGreen - m[1]), std::abs(q.rgbBlue - m[2])});
      }
    EXPECT_LE(worst, 1) << rel;
  }
  REQUIRE_TESTDATA(multi, "skimage/multipage.tif");
  PxImage second;
  second.SetFrameNumber(1);
  ASSERT_TRUE(second.Load(multi.c_str(), PX_TYPE_TIF)) << second.GetLastError();
  EXPECT_EQ(second.GetNumFrames(), 2);
}

TEST(TifRealFiles, SixteenBitSamplesBelow256KeepTheirValue) {
  // Every row's brightest sample has a high byte of 0: no row is shifted.
  REQUIRE_TESTDATA(path, "skimage/chessboard_GRAY_U16.tif");
  PxImage img(path.c_str(), PX_TYPE_TIF);
  ASSERT_TRUE(img.IsValid()) << img.GetLastError();
  ASSERT_EQ(img.GetBpp(), 8u);
  const std::string grey = testsupport::RunCommand("convert '" + path + "' -depth 16 -endian LSB gray:- 2>/dev/null");
  ASSERT_EQ(grey.size(), size_t{img.GetWidth()} * img.GetHeight() * 2);
  for (uint32_t y = 0; y < img.GetHeight(); ++y)
    for (uint32_t x = 0; x < img.GetWidth(); ++x) {
      uint16_t v;
      std::memcpy(&v, grey.data() + 2 * (size_t{y} * img.GetWidth() + x), 2);
      ASSERT_LT(v, 256);
      ASSERT_EQ(Index(img, x, y), v) << x << "," << y;
    }
}

TEST(TifRealFiles, DamagedAndUnusualFilesFailQuietlyWithAText) {
  const char* files[] = {"gdk-pixbuf/test-images/fail/bug780269.tif",
                         "gdk-pixbuf/test-images/fail/bug784903-overflow-dimensions.tiff",
                         "skimage/multipage_rgb.tif", "skimage/_blobs_3d_fiji_skeleton.tif"};
  for (const char* rel : files) {
    const std::string path = testsupport::TestDataFile(rel);
    if (path.empty()) continue;
    for (DWORD type : {DWORD{PX_TYPE_TIF}, DWORD{PX_TYPE_UNKNOWN}}) {
      PxImage img;
      bool ok = false;
      EXPECT_EQ(Console([&] { ok = img.Load(path.c_str(), type); }), "") << rel;
      if (ok) {
        EXPECT_TRUE(img.IsValid()) << rel;
      } else {
        EXPECT_NE(img.GetLastError()[0], 0) << rel;
      }
    }
  }
}

// --------------------------------------------------------------- helpers

TEST(TifUnpacking, ExpandBitsOfEveryWidth) {
  for (unsigned bits : {1u, 2u, 3u, 5u, 7u, 9u, 13u, 17u, 31u}) {
    std::vector<uint32_t> values;
    for (uint32_t i = 0; i < 11; ++i) values.push_back((i * 2654435761u) & ((bits == 32 ? 0 : 1u << bits) - 1));
    std::vector<uint8_t> packed = Pack(values, bits);
    packed.resize(packed.size() + 8);
    std::vector<BYTE> out(values.size());
    PxImageTIF::ExpandBits(out.data(), packed.data(), DWORD(values.size()), bits);
    for (size_t i = 0; i < values.size(); ++i) {
      const uint32_t expected = bits <= 8 ? values[i] : values[i] >> (bits - 8);
      EXPECT_EQ(out[i], expected) << bits << " bits, sample " << i;
    }
  }
}

TEST(TifUnpacking, TileToStripSkipsOnBothSides) {
  const BYTE in[] = {1, 2, 3, 9, 4, 5, 6, 9};
  BYTE out[10] = {};
  PxImageTIF::TileToStrip(out, in, 2, 3, 2, 1);
  const BYTE expected[10] = {1, 2, 3, 0, 0, 4, 5, 6, 0, 0};
  EXPECT_EQ(std::memcmp(out, expected, sizeof out), 0);
}

// --------------------------------------------------------------- encoding

// A picture of the given depth whose pixels all differ from their neighbours.
PxImage Picture(DWORD bpp, bool alpha, bool greyRamp, DWORD w = 19, DWORD h = 11) {
  PxImage img(w, h, bpp, 0);
  const DWORD n = img.GetNumColors();
  if (greyRamp && n) {
    img.SetGrayPalette();
  } else {
    for (DWORD i = 0; i < n; ++i) img.SetPaletteColor(BYTE(i), BYTE(i * 37 + 5), BYTE(255 - i * 11), BYTE(i * 7));
  }
  for (DWORD y = 0; y < h; ++y)
    for (DWORD x = 0; x < w; ++x) {
      if (bpp == 24) {
        img.SetPixelColor(LONG(x), LONG(y), RGBQUAD{BYTE(x * 13), BYTE(y * 23), BYTE(x * y), 0});
      } else {
        img.SetPixelIndex(LONG(x), LONG(y), BYTE((x * 5 + y * 3) % n));
      }
    }
  if (alpha) {
    img.AlphaCreate();
    for (DWORD y = 0; y < h; ++y)
      for (DWORD x = 0; x < w; ++x) img.AlphaSetPixel(LONG(x), LONG(y), BYTE(x * 17 + y * 3));
  }
  return img;
}

TEST(TifEncode, TagsFollowTheDepthAndTheOptionWord) {
  struct Case {
    const char* name;
    DWORD bpp;
    bool alpha, greyRamp;
    DWORD option;
    uint16_t spp, bps, photometric, compression, predictor;  // 0 for codecs without one
    bool colormap;
  } cases[] = {
      {"1 bit", 1, false, false, 0, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4, 0, false},
      {"4-bit ramp", 4, false, true, 0, 1, 4, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW, 1, false},
      {"4-bit colours", 4, false, false, 0, 1, 4, PHOTOMETRIC_PALETTE, COMPRESSION_LZW, 1, true},
      {"8-bit grey", 8, false, true, 0, 1, 8, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW, 2, false},
      {"8-bit colours", 8, false, false, 0, 1, 8, PHOTOMETRIC_PALETTE, COMPRESSION_LZW, 2, true},
      {"8-bit with alpha", 8, true, false, 0, 2, 8, PHOTOMETRIC_PALETTE, COMPRESSION_LZW, 2, true},
      {"24 bits", 24, false, false, 0, 3, 8, PHOTOMETRIC_RGB, COMPRESSION_JPEG, 0, false},
      {"24 bits with alpha", 24, true, false, 0, 4, 8, PHOTOMETRIC_RGB, COMPRESSION_JPEG, 0, false},
      {"24 bits, LZW asked", 24, false, false, COMPRESSION_LZW, 3, 8, PHOTOMETRIC_RGB, COMPRESSION_LZW, 2, false},
      {"24 bits, deflate asked", 24, true, false, COMPRESSION_ADOBE_DEFLATE, 4, 8, PHOTOMETRIC_RGB,
       COMPRESSION_ADOBE_DEFLATE, 1, false},
      {"24 bits, G4 asked", 24, false, false, COMPRESSION_CCITTFAX4, 3, 8, PHOTOMETRIC_RGB, COMPRESSION_JPEG, 0,
       false},
      {"24 bits, old JPEG asked", 24, false, false, COMPRESSION_OJPEG, 3, 8, PHOTOMETRIC_RGB, COMPRESSION_JPEG, 0,
       false},
      {"8-bit colours, JPEG asked", 8, false, false, COMPRESSION_JPEG, 1, 8, PHOTOMETRIC_PALETTE, COMPRESSION_LZW,
       2, true},
      {"8-bit grey, JPEG asked", 8, false, true, COMPRESSION_JPEG, 1, 8, PHOTOMETRIC_MINISBLACK, COMPRESSION_JPEG,
       0, false},
      {"1 bit, none asked", 1, false, false, COMPRESSION_NONE, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_NONE, 0,
       false},
      {"1 bit, unknown asked", 1, false, false, 60000, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4, 0,
       false},
  };
  for (const Case& c : cases) {
    PxImage img = Picture(c.bpp, c.alpha, c.greyRamp);
    img.SetCodecOption(c.option, PX_TYPE_TIF);
    img.SetXDPI(300);
    img.SetYDPI(150);
    const std::vector<ReadBack> pages = ReadTiff(EncodeToBytes(img, PX_TYPE_TIF));
    ASSERT_EQ(pages.size(), 1u) << c.name;
    const ReadBack& p = pages[0];
    EXPECT_EQ(p.width, 19u) << c.name;
    EXPECT_EQ(p.height, 11u) << c.name;
    EXPECT_EQ(p.spp, c.spp) << c.name;
    EXPECT_EQ(p.bps, c.bps) << c.name;
    EXPECT_EQ(p.photometric, c.photometric) << c.name;
    EXPECT_EQ(p.compression, c.compression) << c.name;
    EXPECT_EQ(p.predictor, c.predictor) << c.name;
    EXPECT_EQ(p.hasColormap, c.colormap) << c.name;
    EXPECT_EQ(p.extra, (c.spp == 2 || c.spp == 4) ? std::vector<uint16_t>{EXTRASAMPLE_UNASSALPHA} : std::vector<uint16_t>{})
        << c.name;
    EXPECT_EQ(p.resUnit, RESUNIT_INCH) << c.name;
    EXPECT_FLOAT_EQ(p.xres, 300) << c.name;
    EXPECT_FLOAT_EQ(p.yres, 150) << c.name;
    EXPECT_EQ(p.subfileType, 0u) << c.name;
    if (c.compression == COMPRESSION_JPEG) {
      EXPECT_EQ(p.rowsPerStrip % 8, 0u) << c.name;
    }
    EXPECT_EQ(p.rows.size(), 11u) << c.name;
  }
}

TEST(TifEncode, LosslessPagesReadBackUnchanged) {
  struct Case {
    const char* name;
    DWORD bpp;
    bool alpha, greyRamp;
    DWORD option;
  } cases[] = {{"1 bit", 1, false, false, 0},        {"4-bit ramp", 4, false, true, 0},
               {"4-bit colours", 4, false, false, 0}, {"8-bit grey", 8, false, true, 0},
               {"8-bit colours", 8, false, false, 0}, {"8-bit with alpha", 8, true, false, 0},
               {"24-bit LZW", 24, false, false, COMPRESSION_LZW},
               {"24-bit with alpha, LZW", 24, true, false, COMPRESSION_LZW}};
  for (const Case& c : cases) {
    PxImage img = Picture(c.bpp, c.alpha, c.greyRamp);
    if (c.bpp == 1) {
      img.SetPaletteColor(0, 0, 0, 0);
      img.SetPaletteColor(1, 255, 255, 255);
    }
    img.SetCodecOption(c.option, PX_TYPE_TIF);
    const PxImage before(img);
    PxImage back = Decoded(EncodeToBytes(img, PX_TYPE_TIF));
    ASSERT_EQ(back.GetWidth(), 19u) << c.name;
    ASSERT_EQ(back.GetHeight(), 11u) << c.name;
    EXPECT_EQ(back.AlphaIsValid(), c.alpha) << c.name;
    for (LONG y = 0; y < 11; ++y)
      for (LONG x = 0; x < 19; ++x) {
        const RGBQUAD a = before.GetPixelColor(x, y, false), b = back.GetPixelColor(x, y, false);
        ASSERT_TRUE(SameColour(b, a.rgbRed, a.rgbGreen, a.rgbBlue)) << c.name << " at " << x << "," << y;
        if (c.alpha) {
          ASSERT_EQ(back.AlphaGetPixel(x, y), before.AlphaGetPixel(x, y)) << c.name;
        }
      }
  }
}

TEST(TifEncode, OneBitPicturesAreWrittenLightFirstAndStillLookTheSame) {
  PxImage img = Picture(1, false, false);
  img.SetPaletteColor(0, 0, 0, 0);
  img.SetPaletteColor(1, 255, 255, 255);
  const PxImage before(img);
  const std::vector<ReadBack> pages = ReadTiff(EncodeToBytes(img, PX_TYPE_TIF));
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].photometric, PHOTOMETRIC_MINISWHITE);
  // The caller's picture holds the exchanged palette and inverted bits.
  EXPECT_TRUE(SameColour(img.GetPaletteColor(0), 255, 255, 255));
  EXPECT_EQ(img.GetPixelIndex(0, 0), 1 - before.GetPixelIndex(0, 0));
  for (LONG y = 0; y < 11; ++y)
    for (LONG x = 0; x < 19; ++x) {
      const RGBQUAD a = before.GetPixelColor(x, y), b = img.GetPixelColor(x, y);
      EXPECT_TRUE(SameColour(b, a.rgbRed, a.rgbGreen, a.rgbBlue));
      // In the file a set bit is black.
      const bool black = (pages[0].rows[10 - y][x / 8] >> (7 - x % 8)) & 1;
      EXPECT_EQ(black, a.rgbRed == 0);
    }
}

TEST(TifEncode, JpegPagesReadBackClose) {
  struct Case {
    const char* name;
    DWORD bpp;
    bool alpha;
  } cases[] = {{"grey", 8, false}, {"true colour", 24, false}, {"true colour with alpha", 24, true}};
  for (const Case& c : cases) {
    PxImage img = Picture(c.bpp, c.alpha, true, 40, 30);
    img.SetJpegQuality(95);
    img.SetCodecOption(COMPRESSION_JPEG, PX_TYPE_TIF);
    PxImage back = Decoded(EncodeToBytes(img, PX_TYPE_TIF));
    ASSERT_EQ(back.GetBpp(), c.bpp) << c.name;
    ASSERT_EQ(back.AlphaIsValid(), c.alpha) << c.name;
    EXPECT_EQ(back.GetCodecOption(PX_TYPE_TIF), DWORD{COMPRESSION_JPEG});
    double sum = 0;
    int alphaOff = 0;
    for (LONG y = 0; y < 30; ++y)
      for (LONG x = 0; x < 40; ++x) {
        const RGBQUAD a = img.GetPixelColor(x, y, false), b = back.GetPixelColor(x, y, false);
        sum += std::abs(a.rgbRed - b.rgbRed) + std::abs(a.rgbGreen - b.rgbGreen) + std::abs(a.rgbBlue - b.rgbBlue);
        if (c.alpha) alphaOff = std::max(alphaOff, std::abs(img.AlphaGetPixel(x, y) - back.AlphaGetPixel(x, y)));
      }
    EXPECT_LE(sum / (40.0 * 30 * 3), 4) << c.name;
    EXPECT_LE(alphaOff, 24) << c.name;
  }
}

TEST(TifEncode, PagesOfAListAndAppendedPages) {
  PxImage a = Picture(8, false, true), b = Picture(24, false, false, 7, 5), c = Picture(4, false, false, 3, 9);
  PxImage* list[] = {&a, &b, &c};
  PxMemFile listed;
  listed.Open();
  ASSERT_TRUE(a.Encode(&listed, list, 3, PX_TYPE_TIF)) << a.GetLastError();

  PxMemFile appended;
  appended.Open();
  PxImageTIF writer;
  for (int i = 0; i < 3; ++i) {
    writer.ShareBuffersOf(list[i]);
    ASSERT_TRUE(writer.Encode(&appended, i < 2)) << writer.GetLastError();
  }

  for (PxMemFile* f : {&listed, &appended}) {
    const std::vector<uint8_t> bytes(f->GetBuffer(false), f->GetBuffer(false) + f->Size());
    const std::vector<ReadBack> pages = ReadTiff(bytes);
    ASSERT_EQ(pages.size(), 3u);
    for (uint16_t i = 0; i < 3; ++i) {
      EXPECT_EQ(pages[i].subfileType, uint32_t{FILETYPE_PAGE});
      EXPECT_EQ(pages[i].pageNumber, i + 1);
      EXPECT_EQ(pages[i].pageCount, i + 1);
      EXPECT_EQ(pages[i].pageName, "Page " + std::to_string(i + 1));
      PxImage page = Decoded(bytes, i);
      EXPECT_EQ(page.GetWidth(), list[i]->GetWidth());
      EXPECT_EQ(page.GetNumFrames(), 3);
    }
  }
}

TEST(TifEncode, AListIntoAFileOpenedForWritingOnly) {
  PxImage a = Picture(24, false, false), b = Picture(8, true, false, 5, 6);
  PxImage* list[] = {&a, &b};
  ScratchDir dir;
  const std::string path = dir.File("pages.tif");
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(a.Encode(f, list, 2, PX_TYPE_TIF)) << a.GetLastError();
  EXPECT_EQ(std::ferror(f), 0);
  std::fclose(f);
  const std::vector<ReadBack> pages = ReadTiff(testsupport::ReadFileBytes(path));
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[1].width, 5u);
  EXPECT_EQ(pages[1].spp, 2);
}

TEST(TifEncode, RefusedListsSayWhy) {
  PxImage good = Picture(8, false, true), empty;
  PxImage* withNull[] = {&good, nullptr};
  PxImage* withEmpty[] = {&good, &empty};
  PxMemFile f;
  f.Open();
  PxImageTIF codec;
  codec.ShareBuffersOf(&good);
  EXPECT_FALSE(codec.Encode(nullptr, withNull, 1));
  EXPECT_STREQ(codec.GetLastError(), "invalid file pointer");
  EXPECT_FALSE(codec.Encode(&f, nullptr, 1));
  EXPECT_STREQ(codec.GetLastError(), "multipage TIFF, no images!");
  EXPECT_FALSE(codec.Encode(&f, withNull, 0));
  EXPECT_STREQ(codec.GetLastError(), "multipage TIFF, no images!");
  EXPECT_FALSE(codec.Encode(&f, withNull, 2));
  EXPECT_STREQ(codec.GetLastError(), "Bad image pointer");
  EXPECT_FALSE(codec.Encode(&f, withEmpty, 2));
  EXPECT_STREQ(codec.GetLastError(), "Empty image");
  EXPECT_EQ(f.Size(), 0);
  PxImage none;
  EXPECT_FALSE(none.Encode(&f, PX_TYPE_TIF));
  EXPECT_STREQ(none.GetLastError(), "null image!!!");
}

TEST(TifEncode, AFullStreamFailsWithAText) {
  for (size_t room : {size_t{0}, size_t{16}, size_t{300}, size_t{2000}}) {
    PxImage img = Picture(24, false, false, 64, 64);
    img.SetCodecOption(COMPRESSION_NONE, PX_TYPE_TIF);
    FullStream f(room);
    std::string console = Console([&] { EXPECT_FALSE(img.Encode(&f, PX_TYPE_TIF)) << room; });
    EXPECT_NE(img.GetLastError()[0], 0) << room;
    EXPECT_EQ(console, "") << room;
  }
}

TEST(TifEncode, PagesInsideALargerStream) {
  PxImage img = Picture(8, false, false);
  PxMemFile f;
  f.Open();
  const char prefix[] = "leading bytes";
  f.Write(prefix, 1, sizeof prefix);
  ASSERT_TRUE(img.Encode(&f, PX_TYPE_TIF)) << img.GetLastError();
  f.Seek(sizeof prefix, SEEK_SET);
  PxImage back;
  ASSERT_TRUE(back.Decode(&f, PX_TYPE_TIF)) << back.GetLastError();
  EXPECT_EQ(back.GetPixelIndex(3, 4), img.GetPixelIndex(3, 4));
}

TEST(TifEncode, SavedFilesKeepTheirCompressionWherePossible) {
  // A G4 page and an LZW page imported, then saved: Save writes palette
  // pictures as 24-bit, where G4 cannot be written and LZW can.
  ScratchDir dir;
  Page g4;
  g4.width = 16;
  g4.height = 4;
  g4.bps = 1;
  g4.photometric = PHOTOMETRIC_MINISWHITE;
  g4.compression = COMPRESSION_CCITTFAX4;
  for (int y = 0; y < 4; ++y) g4.rows.push_back({uint8_t(0xF0 >> y), 0x0F});
  Page lzw;
  lzw.width = 16;
  lzw.height = 4;
  lzw.compression = COMPRESSION_LZW;
  lzw.rows = Rows(16, 4, 1, [](uint32_t x, uint32_t y, uint16_t) { return uint8_t(x * 16 + y); });
  struct Case {
    const char* name;
    Page page;
    uint16_t compression;
  } cases[] = {{"g4.tif", g4, COMPRESSION_JPEG}, {"lzw.tif", lzw, COMPRESSION_LZW}};
  for (const Case& c : cases) {
    const std::string in = dir.File(std::string("in-") + c.name), out = dir.File(c.name);
    testsupport::WriteFileBytes(in, WriteTiff({c.page}));
    PxImage img(in.c_str(), PX_TYPE_UNKNOWN);
    ASSERT_TRUE(img.IsValid()) << img.GetLastError();
    EXPECT_EQ(img.GetType(), DWORD{PX_TYPE_TIF});
    ASSERT_TRUE(img.Save(out.c_str(), PX_TYPE_TIF)) << img.GetLastError();
    const std::vector<ReadBack> pages = ReadTiff(testsupport::ReadFileBytes(out));
    ASSERT_EQ(pages.size(), 1u) << c.name;
    EXPECT_EQ(pages[0].photometric, PHOTOMETRIC_RGB) << c.name;
    EXPECT_EQ(pages[0].compression, c.compression) << c.name;
    PxImage back(out.c_str(), PX_TYPE_TIF);
    ASSERT_TRUE(back.IsValid()) << back.GetLastError();
    const RGBQUAD a = img.GetPixelColor(0, 3), b = back.GetPixelColor(0, 3);
    EXPECT_NEAR(a.rgbGreen, b.rgbGreen, 8) << c.name;
  }
}

TEST(TifEncode, ImageMagickReadsWhatWeWrite) {
  ScratchDir dir;
  const std::string path = dir.File("rgb.tif");
  PxImage img = Picture(24, false, false);
  img.SetCodecOption(COMPRESSION_LZW, PX_TYPE_TIF);
  ASSERT_TRUE(img.Save(path.c_str(), PX_TYPE_TIF)) << img.GetLastError();
  const std::string rgb = testsupport::RunCommand("convert '" + path + "' -depth 8 rgb:- 2>/dev/null");
  ASSERT_EQ(rgb.size(), 19u * 11 * 3);
  for (uint32_t y = 0; y < 11; ++y)
    for (uint32_t x = 0; x < 19; ++x) {
      const uint8_t* m = reinterpret_cast<const uint8_t*>(rgb.data()) + 3 * (y * 19 + x);
      EXPECT_TRUE(SameColour(TopDown(img, x, y), m[0], m[1], m[2])) << x << "," << y;
    }
}

}  // namespace
