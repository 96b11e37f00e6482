// The JPEG decoder's pixel block against libjpeg's own output for every kind
// of output the option word and the scale byte ask for: colour rows in the
// picture's byte order, grey, inverted CMYK, quantised indices with their
// colour map, reduced sizes and plain upsampling, on real files of every
// sampling, baseline and progressive.

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "codec_oracles.h"
#include "imagelib/codecs/jpg.h"
#include "support/testdata.h"

namespace {

struct Options {
  const char* name;
  DWORD word;     // codec option word
  BYTE scale;     // JPEG scale byte
  BYTE colours;   // the quality byte: colours of a quantised output
};

// What libjpeg makes of the file with the settings the decoder applies for
// these options, in the layout of our pixel block: rows bottom-up, padded to
// four bytes, colour samples blue first, CMYK as the product with k.
struct Expected {
  uint32_t width = 0, height = 0;
  DWORD bpp = 0;
  std::vector<uint8_t> rows;
  std::vector<RGBQUAD> palette;  // empty for 24 bits
  bool quantised = false;
};

struct Errors {
  jpeg_error_mgr pub;
  jmp_buf jump;
};
[[noreturn]] void ErrorExit(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<Errors*>(cinfo->err)->jump, 1); }
void Quiet(j_common_ptr) {}

bool DecodeWithLibrary(const std::vector<uint8_t>& bytes, const Options& o, Expected& e) {
  jpeg_decompress_struct cinfo{};
  Errors err{};
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = ErrorExit;
  err.pub.output_message = Quiet;
  std::vector<JSAMPLE> line;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  if (o.word & PX_JPG_DECODE_GREY) cinfo.out_color_space = JCS_GRAYSCALE;
  if (o.word & PX_JPG_QUANTIZE) {
    cinfo.quantize_colors = TRUE;
    cinfo.desired_number_of_colors = o.colours;
  }
  if (o.word & PX_JPG_ONE_PASS) cinfo.two_pass_quantize = FALSE;
  if (o.word & PX_JPG_NO_FANCY_UPSAMPLING) cinfo.do_fancy_upsampling = FALSE;
  if (o.scale > 1) {
    cinfo.scale_num = 1;
    cinfo.scale_denom = o.scale;
  }
  jpeg_start_decompress(&cinfo);
  e.width = cinfo.output_width;
  e.height = cinfo.output_height;
  const int comps = cinfo.output_components;
  e.quantised = cinfo.quantize_colors;
  e.bpp = comps == 1 ? 8 : 24;
  const size_t rowBytes = ((size_t(e.bpp) * e.width + 31) / 32) * 4;
  e.rows.assign(rowBytes * e.height, 0);
  line.resize(size_t(e.width) * comps);
  while (cinfo.output_scanline < cinfo.output_height) {
    uint8_t* out = e.rows.data() + rowBytes * (e.height - 1 - cinfo.output_scanline);
    JSAMPROW row = line.data();
    jpeg_read_scanlines(&cinfo, &row, 1);
    for (uint32_t x = 0; x < e.width; ++x) {
      const JSAMPLE* s = line.data() + size_t(x) * comps;
      if (comps == 1) {
        out[x] = s[0];
      } else if (comps == 3) {
        out[3 * x] = s[2], out[3 * x + 1] = s[1], out[3 * x + 2] = s[0];
      } else {
        out[3 * x] = uint8_t(unsigned(s[3]) * s[2] / 255);
        out[3 * x + 1] = uint8_t(unsigned(s[3]) * s[1] / 255);
        out[3 * x + 2] = uint8_t(unsigned(s[3]) * s[0] / 255);
      }
    }
  }
  if (cinfo.quantize_colors) {
    for (int i = 0; i < cinfo.actual_number_of_colors; ++i) {
      JSAMPARRAY m = cinfo.colormap;
      const int n = cinfo.out_color_components;
      if (n == 4) {  // inverted CMYK: the product with k
        const unsigned k = m[3][i];
        e.palette.push_back(RGBQUAD{BYTE(k * m[2][i] / 255), BYTE(k * m[1][i] / 255), BYTE(k * m[0][i] / 255), 0});
      } else if (n == 3) {
        e.palette.push_back(RGBQUAD{m[2][i], m[1][i], m[0][i], 0});
      } else {
        e.palette.push_back(RGBQUAD{m[0][i], m[0][i], m[0][i], 0});
      }
    }
  } else if (comps == 1) {
    for (int i = 0; i < 256; ++i) e.palette.push_back(RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0});
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

const Options kOptions[] = {
    {"default", 0, 0, 0},
    {"half", 0, 2, 0},
    {"eighth", 0, 8, 0},
    {"plain_upsampling", PX_JPG_NO_FANCY_UPSAMPLING, 0, 0},
    {"plain_upsampling_half", PX_JPG_NO_FANCY_UPSAMPLING, 2, 0},
    {"grey", PX_JPG_DECODE_GREY, 0, 0},
    {"quantised", PX_JPG_QUANTIZE, 0, 64},
    {"quantised_one_pass", PX_JPG_QUANTIZE | PX_JPG_ONE_PASS, 4, 27},
};

const char* const kFiles[] = {
    "skimage/rocket.jpg",                       // 1x1 sampling
    "skimage/retina.jpg",                       // 2x2
    "gdk-pixbuf/bug143608-comment.jpg",         // 2x1
    "gdk-pixbuf/bug775218.jpg",                 // progressive 2x2
    "gdk-pixbuf/premature-end.jpg",             // CMYK, cut short
    "gdk-pixbuf/test-images/reftests/cat.jpg",  // grey
    "mate/GreenMeadow.jpg",                     // camera-size progressive 2x2
    "mate/Dune.jpg",                            // camera-size 2x1
};

class JpgRows : public testing::TestWithParam<const char*> {};

TEST_P(JpgRows, PixelBlockIsTheLibrarysOutputForEveryOption) {
  REQUIRE_TESTDATA(path, GetParam());
  const std::vector<uint8_t> bytes = oracle::ReadFileBytes(path);
  for (const Options& o : kOptions) {
    SCOPED_TRACE(o.name);
    Expected want;
    const bool libraryDecodes = DecodeWithLibrary(bytes, o, want);
    PxImage img;
    img.SetCodecOption(o.word, PX_TYPE_JPG);
    img.SetJpegScale(o.scale);
    if (o.colours) img.SetJpegQuality(o.colours);
    const bool decoded = oracle::DecodeBytes(bytes, img, PX_TYPE_JPG);
    ASSERT_EQ(decoded, libraryDecodes) << img.GetLastError();
    if (!decoded) continue;  // grey output of a CMYK stream: the library refuses both
    ASSERT_EQ(img.GetWidth(), want.width);
    ASSERT_EQ(img.GetHeight(), want.height);
    ASSERT_EQ(img.GetBpp(), want.bpp);
    ASSERT_EQ(img.GetRowBytes() * img.GetHeight(), want.rows.size());
    const BYTE* bits = img.GetBits(0);
    for (uint32_t y = 0; y < want.height; ++y) {
      const size_t at = size_t(y) * img.GetRowBytes();
      ASSERT_EQ(std::memcmp(bits + at, want.rows.data() + at, img.GetRowBytes()), 0) << "stored row " << y;
    }
    if (want.palette.empty()) {
      EXPECT_EQ(img.GetPalette(), nullptr);
      continue;
    }
    const size_t n = want.palette.size();
    ASSERT_LE(n, size_t(img.GetNumColors()));
    for (size_t i = 0; i < n; ++i) {
      const RGBQUAD c = img.GetPaletteColor(BYTE(i));
      EXPECT_TRUE(c.rgbBlue == want.palette[i].rgbBlue && c.rgbGreen == want.palette[i].rgbGreen &&
                  c.rgbRed == want.palette[i].rgbRed)
          << "entry " << i;
    }
    if (want.quantised) {
      EXPECT_EQ(img.GetClrImportant(), n);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, JpgRows, testing::ValuesIn(kFiles),
                         [](const testing::TestParamInfo<const char*>& i) { return oracle::TestName(i.param); });

}  // namespace

namespace {

// A grey JPEG written by libjpeg whose frame header is then made to declare
// `components` components (the others have no scan: the library decodes
// them as flat). libjpeg writes no more than four, files may hold ten.
std::vector<uint8_t> ManyComponentJpeg(int components, JDIMENSION width, JDIMENSION height) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = width;
  c.image_height = height;
  c.input_components = 1;
  c.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 100, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPLE> row(width);
  for (JDIMENSION x = 0; x < width; ++x) row[x] = JSAMPLE(20 * x);
  while (c.next_scanline < c.image_height) {
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&c, &p, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<uint8_t> bytes(out, out + size);
  jpeg_destroy_compress(&c);
  std::free(out);

  // The baseline frame header: FF C0, length, precision, height, width,
  // component count, then three bytes a component.
  for (size_t i = 2; i + 4 < bytes.size();) {
    const size_t length = size_t(bytes[i + 2]) << 8 | bytes[i + 3];
    if (bytes[i + 1] == 0xC0) {
      const uint8_t table = bytes[i + 12];
      std::vector<uint8_t> extra;
      for (int k = 2; k <= components; ++k) extra.insert(extra.end(), {uint8_t(k), 0x11, table});
      bytes[i + 9] = uint8_t(components);
      const size_t grown = length + extra.size();
      bytes[i + 2] = uint8_t(grown >> 8);
      bytes[i + 3] = uint8_t(grown);
      bytes.insert(bytes.begin() + ptrdiff_t(i + 2 + length), extra.begin(), extra.end());
      break;
    }
    i += 2 + length;
  }
  return bytes;
}

}  // namespace

// More samples per pixel than a picture row holds: the rows are cut to the
// picture's width and nothing is written past them.
TEST(JpegRows, ManyComponentsAreCutToThePictureRow) {
  for (int components : {5, 10}) {
    const std::vector<uint8_t> bytes = ManyComponentJpeg(components, 9, 5);
    PxImage img;
    ASSERT_TRUE(oracle::DecodeBytes(bytes, img, PX_TYPE_JPG)) << components << ": " << img.GetLastError();
    EXPECT_EQ(img.GetBpp(), 24u) << components;
    EXPECT_EQ(img.GetWidth(), 9u);
    // The top row starts with pixel 0's samples: its grey, then the flat others.
    const BYTE* top = img.GetBits(img.GetHeight() - 1);
    EXPECT_NEAR(top[0], 0, 2) << components;
  }
}
