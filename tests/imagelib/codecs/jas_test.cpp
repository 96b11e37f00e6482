#include "imagelib/codecs/jas.h"

#include <gtest/gtest.h>
#include <openjpeg.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "codec_oracles.h"
#include "imagelib/core/pxfile.h"
#include "support/runcommand.h"
#include "support/scratchdir.h"

using oracle::DecodeBytes;
using oracle::EncodeToBytes;
using oracle::TopDown;
using testsupport::RunCommand;
using testsupport::ScratchDir;
using Bytes = std::vector<uint8_t>;

namespace {

// ------------------------------------------------------------ test pictures

// Odd sizes: rows carry padding in every format that pads.
constexpr DWORD kW = 37;
constexpr DWORD kH = 23;

PxImage Colour(DWORD w = kW, DWORD h = kH) {
  PxImage img(w, h, 24, 0);
  for (LONG y = 0; y < LONG(h); ++y)
    for (LONG x = 0; x < LONG(w); ++x)
      img.SetPixelColor(x, y, RGBQUAD{BYTE(x * 7 + y), BYTE(y * 11), BYTE((x * 3) ^ (y * 5)), 0});
  return img;
}

PxImage Grey(DWORD w = kW, DWORD h = kH) {
  PxImage img(w, h, 8, 0);
  for (int i = 0; i < 256; ++i) img.SetPaletteColor(BYTE(i), BYTE(i), BYTE(i), BYTE(i));
  for (LONG y = 0; y < LONG(h); ++y)
    for (LONG x = 0; x < LONG(w); ++x) img.SetPixelIndex(x, y, BYTE(x * 13 + y * 3));
  return img;
}

::testing::AssertionResult SamePixels(const PxImage& a, const PxImage& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
    return ::testing::AssertionFailure() << "size " << a.GetWidth() << "x" << a.GetHeight() << " against "
                                         << b.GetWidth() << "x" << b.GetHeight();
  for (LONG y = 0; y < LONG(a.GetHeight()); ++y)
    for (LONG x = 0; x < LONG(a.GetWidth()); ++x) {
      const RGBQUAD p = a.GetPixelColor(x, y, false), q = b.GetPixelColor(x, y, false);
      if (p.rgbRed != q.rgbRed || p.rgbGreen != q.rgbGreen || p.rgbBlue != q.rgbBlue)
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << "): " << int(p.rgbRed) << "," << int(p.rgbGreen) << ","
               << int(p.rgbBlue) << " against " << int(q.rgbRed) << "," << int(q.rgbGreen) << "," << int(q.rgbBlue);
    }
  return ::testing::AssertionSuccess();
}

// The bytes of a literal, inner zeros included.
template <size_t N>
Bytes Text(const char (&s)[N]) {
  return Bytes(s, s + N - 1);
}
// An expected pixel, in the order of RGBQUAD.
struct Bgr {
  int b, g, r;
};

Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Decodes with a type; the picture is left for the checks either way.
PxImage Decoded(const Bytes& bytes, DWORD type, bool* ok = nullptr) {
  PxImage img;
  const bool r = DecodeBytes(bytes, img, type);
  if (ok) *ok = r;
  return img;
}

// Decodes a case of a table by content, then checks its depth and the first
// pixels of its top row.
void ExpectDecodedRow(const char* name, const Bytes& bytes, DWORD bpp, const std::vector<Bgr>& expected) {
  bool ok;
  PxImage img = Decoded(bytes, 0, &ok);
  ASSERT_TRUE(ok) << name << ": " << img.GetLastError();
  EXPECT_EQ(img.GetBpp(), bpp) << name;
  for (size_t i = 0; i < expected.size(); ++i) {
    const RGBQUAD p = TopDown(img, uint32_t(i), 0);
    EXPECT_EQ(p.rgbRed, expected[i].r) << name << " pixel " << i;
    EXPECT_EQ(p.rgbGreen, expected[i].g) << name << " pixel " << i;
    EXPECT_EQ(p.rgbBlue, expected[i].b) << name << " pixel " << i;
  }
}

// ------------------------------------------------------ independent files

// A binary PGM or PPM with maxval 255 as netpbm and OpenJPEG's tools write
// it: top row first, red, green, blue.
struct NetpbmPicture {
  int channels = 0;
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> samples;
  RGBQUAD At(uint32_t x, uint32_t y) const {
    const uint8_t* p = samples.data() + (size_t(y) * width + x) * channels;
    return channels == 3 ? RGBQUAD{p[2], p[1], p[0], 0} : RGBQUAD{p[0], p[0], p[0], 0};
  }
};

bool ParseNetpbm(const Bytes& b, NetpbmPicture& out) {
  if (b.size() < 3 || b[0] != 'P' || (b[1] != '5' && b[1] != '6')) return false;
  out.channels = b[1] == '6' ? 3 : 1;
  size_t i = 2;
  uint32_t v[3];
  for (uint32_t& n : v) {
    while (i < b.size() && (isspace(b[i]) || b[i] == '#')) {
      if (b[i] == '#')
        while (i < b.size() && b[i] != '\n') ++i;
      else
        ++i;
    }
    n = 0;
    while (i < b.size() && isdigit(b[i])) n = n * 10 + (b[i++] - '0');
  }
  ++i;
  out.width = v[0];
  out.height = v[1];
  if (v[2] != 255 || b.size() < i + size_t(v[0]) * v[1] * out.channels) return false;
  out.samples.assign(b.begin() + long(i), b.begin() + long(i + size_t(v[0]) * v[1] * out.channels));
  return true;
}

::testing::AssertionResult SameAsNetpbm(const PxImage& img, const NetpbmPicture& ref) {
  if (img.GetWidth() != ref.width || img.GetHeight() != ref.height)
    return ::testing::AssertionFailure() << "size differs";
  for (uint32_t y = 0; y < ref.height; ++y)
    for (uint32_t x = 0; x < ref.width; ++x) {
      const RGBQUAD p = TopDown(img, x, y), q = ref.At(x, y);
      if (p.rgbRed != q.rgbRed || p.rgbGreen != q.rgbGreen || p.rgbBlue != q.rgbBlue)
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") from the top differs";
    }
  return ::testing::AssertionSuccess();
}

bool HaveTool(const char* name) { return !RunCommand(std::string("command -v ") + name).empty(); }

#define REQUIRE_TOOL(name) \
  if (!HaveTool(name)) GTEST_SKIP() << name << " is not installed"

// Runs a shell command in the scratch folder; its output for the failure message.
std::string Shell(const ScratchDir& dir, const std::string& command) {
  return RunCommand("cd '" + dir.Path().string() + "' && (" + command + ") 2>&1");
}

// ------------------------------------------------------------- round trips

struct RoundTrip {
  DWORD type;
  bool grey;
};

std::string RoundTripName(const ::testing::TestParamInfo<RoundTrip>& info) {
  static const char* const names[] = {"JP2", "JPC", "PGX", "PNM", "RAS"};
  return std::string(names[info.param.type - PX_TYPE_JP2]) + (info.param.grey ? "Grey" : "Colour");
}

class JasRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(JasRoundTrip, PicturesComeBackExactlyAtQuality100) {
  const RoundTrip c = GetParam();
  for (DWORD side : {DWORD(3), DWORD(1)}) {
    for (bool small : {false, true}) {
      PxImage src = c.grey ? Grey(small ? side : kW, small ? side : kH) : Colour(small ? side : kW, small ? side : kH);
      src.SetJpegQuality(100);
      const Bytes bytes = EncodeToBytes(src, c.type);
      ASSERT_FALSE(bytes.empty()) << src.GetLastError();
      for (DWORD as : {c.type, DWORD(0)}) {
        bool ok;
        PxImage back = Decoded(bytes, as, &ok);
        ASSERT_TRUE(ok) << back.GetLastError();
        EXPECT_TRUE(SamePixels(src, back)) << "decoded as type " << as;
        EXPECT_EQ(back.GetBpp(), c.grey ? 8u : 24u);
        // Colour pictures take the format's type, grey ones the type asked for.
        EXPECT_EQ(back.GetType(), c.grey ? as : c.type);
        if (c.grey) {
          EXPECT_TRUE(back.IsGrayScale());
        }
      }
      if (!small) break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, JasRoundTrip,
    ::testing::Values(RoundTrip{PX_TYPE_JP2, false}, RoundTrip{PX_TYPE_JP2, true}, RoundTrip{PX_TYPE_JPC, false},
                      RoundTrip{PX_TYPE_JPC, true}, RoundTrip{PX_TYPE_PGX, true}, RoundTrip{PX_TYPE_PNM, false},
                      RoundTrip{PX_TYPE_PNM, true}, RoundTrip{PX_TYPE_RAS, false}, RoundTrip{PX_TYPE_RAS, true}),
    RoundTripName);

TEST(JasEncode, TheQualityIsTheCompressionRatio) {
  PxImage src = Colour(64, 48);
  std::vector<size_t> sizes;
  for (BYTE q : {100, 50, 10}) {
    src.SetJpegQuality(q);
    const Bytes bytes = EncodeToBytes(src, PX_TYPE_JP2);
    ASSERT_FALSE(bytes.empty()) << int(q) << ": " << src.GetLastError();
    sizes.push_back(bytes.size());
    bool ok;
    PxImage back = Decoded(bytes, PX_TYPE_JP2, &ok);
    ASSERT_TRUE(ok) << back.GetLastError();
    // Raw pixels are 3 bytes each: ratio 100 / quality bounds the file.
    if (q < 100) {
      EXPECT_LE(bytes.size(), 64 * 48 * 3 * q / 100 + 300) << int(q);
    }
    double diff = 0;
    for (LONG y = 0; y < 48; ++y)
      for (LONG x = 0; x < 64; ++x) {
        const RGBQUAD a = src.GetPixelColor(x, y), b = back.GetPixelColor(x, y);
        diff += std::abs(a.rgbRed - b.rgbRed) + std::abs(a.rgbGreen - b.rgbGreen) + std::abs(a.rgbBlue - b.rgbBlue);
      }
    diff /= 64 * 48 * 3;
    if (q == 100) {
      EXPECT_EQ(diff, 0);
    } else if (q == 50) {
      EXPECT_LT(diff, 8);
    }
  }
  EXPECT_GT(sizes[1], sizes[2]);
}

TEST(JasEncode, RefusesWhatTheFormatsCannotHold) {
  PxImage four(5, 4, 4, 0);
  four.SetStandardPalette();
  PxImage colour = Colour(5, 4);
  PxImage empty;
  struct Case {
    PxImage* img;
    DWORD type;
    const char* text;
  } cases[] = {
      {&four, PX_TYPE_JP2, "JasPer can save only RGB or GrayScale images"},
      {&four, PX_TYPE_PNM, "JasPer can save only RGB or GrayScale images"},
      {&colour, PX_TYPE_PGX, "PGX can save only GrayScale images"},
      {&empty, PX_TYPE_RAS, "null image!!!"},
  };
  for (const Case& c : cases) {
    PxMemFile out;
    out.Open();
    EXPECT_FALSE(c.img->Encode(&out, c.type)) << c.text;
    EXPECT_STREQ(c.img->GetLastError(), c.text);
    EXPECT_EQ(out.Size(), 0) << c.text;
  }
}

TEST(JasEncode, AFailingStreamIsReported) {
  for (DWORD type : {PX_TYPE_JP2, PX_TYPE_JPC, PX_TYPE_PGX, PX_TYPE_PNM, PX_TYPE_RAS}) {
    PxImage src = Grey();
    oracle::FullStream out(40);
    EXPECT_FALSE(src.Encode(&out, type)) << type;
    EXPECT_STREQ(src.GetLastError(), "error: cannot encode image") << type;
  }
}

// A picture inside a larger stream: OpenJPEG's offsets count from where the
// picture starts, in both directions.
TEST(JasStream, PicturesInsideOtherStreams) {
  for (DWORD type : {PX_TYPE_JP2, PX_TYPE_JPC, PX_TYPE_RAS}) {
    PxImage src = Colour();
    src.SetJpegQuality(100);
    PxMemFile out;
    out.Open();
    const Bytes lead(77, 0xAB);
    ASSERT_EQ(out.Write(lead.data(), 1, unsigned(lead.size())), lead.size());
    ASSERT_TRUE(src.Encode(&out, type)) << src.GetLastError();
    const long end = out.Tell();
    out.PutC(0xCD);  // something behind the picture

    out.Seek(long(lead.size()), SEEK_SET);
    PxImage back;
    ASSERT_TRUE(back.Decode(&out, type)) << back.GetLastError();
    EXPECT_TRUE(SamePixels(src, back)) << type;
    EXPECT_LE(out.Tell(), end + 1) << type;
  }
}

// A memory stream that counts the times it is closed.
class CloseCountingFile : public PxMemFile {
 public:
  bool Close() override {
    ++closes;
    return PxMemFile::Close();
  }
  int closes = 0;
};

TEST(JasStream, TheCallersFileStaysOpen) {
  for (DWORD type : {PX_TYPE_JP2, PX_TYPE_JPC}) {
    CloseCountingFile file;
    ASSERT_TRUE(file.Open());
    PxImage src = Colour(9, 5);
    src.SetJpegQuality(100);  // lossless
    ASSERT_TRUE(src.Encode(&file, type)) << src.GetLastError();
    const long end = file.Tell();
    EXPECT_TRUE(file.PutC(0xCD)) << type;  // still writable behind the picture

    file.Seek(0, SEEK_SET);
    PxImage back;
    ASSERT_TRUE(back.Decode(&file, type)) << back.GetLastError();
    EXPECT_TRUE(SamePixels(src, back)) << type;

    // A damaged stream fails, and the file is still the caller's to use.
    file.Seek(end / 2, SEEK_SET);
    file.Write("\0\0\0\0", 1, 4);
    file.Seek(0, SEEK_SET);
    PxImage damaged;
    damaged.Decode(&file, type);
    EXPECT_EQ(file.closes, 0) << type;
    EXPECT_TRUE(file.Seek(0, SEEK_END)) << type;
    EXPECT_EQ(file.Tell(), end + 1) << type;
    EXPECT_NE(file.GetBuffer(false), nullptr) << type;
  }
}

// ---------------------------------------------------------- decoder rules

TEST(JasDecode, SizeOnlyNamesTheFormat) {
  const struct {
    Bytes bytes;
    DWORD type;
    LONG w, h;
  } cases[] = {
      {EncodeToBytes(Colour(9, 5), PX_TYPE_JP2), PX_TYPE_JP2, 9, 5},
      {EncodeToBytes(Grey(9, 5), PX_TYPE_JPC), PX_TYPE_JPC, 9, 5},
      {Text("PG ML + 8 4 3\n"), PX_TYPE_PGX, 4, 3},  // no samples needed
      {Text("P6\n# comment\n640 480\n255\n"), PX_TYPE_PNM, 640, 480},
      {EncodeToBytes(Colour(9, 5), PX_TYPE_RAS), PX_TYPE_RAS, 9, 5},
  };
  for (const auto& c : cases) {
    PxImage img;
    ASSERT_TRUE(img.CheckFormat(const_cast<BYTE*>(c.bytes.data()), DWORD(c.bytes.size()), c.type))
        << c.type << ": " << img.GetLastError();
    EXPECT_EQ(img.GetType(), c.type);
    EXPECT_EQ(img.GetWidth(), DWORD(c.w));
    EXPECT_EQ(img.GetHeight(), DWORD(c.h));
    EXPECT_FALSE(img.IsValid());
    // The same through the automatic sequence.
    PxImage any;
    any.CheckFormat(const_cast<BYTE*>(c.bytes.data()), DWORD(c.bytes.size()), 0);
    EXPECT_EQ(any.GetType(), c.type) << any.GetLastError();
  }
}

TEST(JasDecode, FailuresSayWhy) {
  Bytes jp2 = EncodeToBytes(Colour(), PX_TYPE_JP2);
  const Bytes truncatedJp2(jp2.begin(), jp2.begin() + long(jp2.size() / 2));
  // A code stream whose size marker claims 60000 x 60000 pixels in one tile.
  Bytes huge = EncodeToBytes(Colour(), PX_TYPE_JPC);
  for (size_t at : {8u, 12u, 24u, 28u}) {
    const uint32_t v = 60000;
    for (int i = 0; i < 4; ++i) huge[at + i] = uint8_t(v >> (24 - 8 * i));
  }
  const Bytes ras = EncodeToBytes(Colour(), PX_TYPE_RAS);
  const Bytes truncatedRas(ras.begin(), ras.end() - 5);
  struct Case {
    const char* name;
    Bytes bytes;
    DWORD type;
    const char* text;
  } cases[] = {
      {"garbage", Text("this is no picture at all"), PX_TYPE_JP2, "error: unknowm format"},
      {"empty", {}, PX_TYPE_PNM, "error: unknowm format"},
      {"truncated JP2", truncatedJp2, PX_TYPE_JP2, "error: cannot load image data"},
      {"JPC beyond the memory limit", huge, PX_TYPE_JPC, "PXIMAGE_MAX_MEMORY exceeded"},
      {"truncated RAS", truncatedRas, PX_TYPE_RAS, "error: cannot load image data"},
      {"PNM samples past the end", Text("P5 4 4 255\n0123456789"), PX_TYPE_PNM, "error: cannot load image data"},
      {"plain PNM samples past the end", Text("P2 3 1 255 1 2"), PX_TYPE_PNM, "error: cannot load image data"},
      {"PNM maxval 0", Text("P5 1 1 0\n\x01"), PX_TYPE_PNM, "error: cannot load image data"},
      {"PNM maxval above 16 bits", Text("P5 1 1 65536\n\x01\x01"), PX_TYPE_PNM, "error: cannot load image data"},
      {"PNM zero width", Text("P5 0 1 255\n"), PX_TYPE_PNM, "error: cannot load image data"},
      {"PNM with a letter in the header", Text("P5 4 x 255\n"), PX_TYPE_PNM, "error: cannot load image data"},
      {"PNM beyond the memory limit", Text("P6 100000 100000 255\n\x01"), PX_TYPE_PNM, "PXIMAGE_MAX_MEMORY exceeded"},
      {"PGX of 17 bits", Text("PG ML + 17 1 1\n\x01\x02\x03\x04"), PX_TYPE_PGX, "error: cannot load image data"},
      {"PGX samples past the end", Text("PG LM + 12 3 3\n\x01\x02"), PX_TYPE_PGX, "error: cannot load image data"},
  };
  for (const Case& c : cases) {
    bool ok;
    PxImage back = Decoded(c.bytes, c.type, &ok);
    EXPECT_FALSE(ok) << c.name;
    EXPECT_STREQ(back.GetLastError(), c.text) << c.name;
    EXPECT_FALSE(back.IsValid()) << c.name;
  }
}

TEST(JasDecode, TheJasCodecTakesAnyFamilyFormatWhateverTheTypeAsked) {
  // A JP2 read as "PNM": the data decide the format; a colour picture gets its type.
  const Bytes jp2 = EncodeToBytes(Colour(), PX_TYPE_JP2);
  PxImageJAS codec;
  PxMemFile f(const_cast<BYTE*>(jp2.data()), DWORD(jp2.size()));
  ASSERT_TRUE(codec.Decode(&f, PX_TYPE_PNM)) << codec.GetLastError();
  EXPECT_EQ(codec.GetType(), DWORD(PX_TYPE_JP2));
  EXPECT_FALSE(PxImageJAS().Decode(nullptr, PX_TYPE_JP2));
}

// ----------------------------------------------------------- components

// Builds files of any component layout through OpenJPEG's own tool from raw
// planes: w,h,components,bits,sign[@sampling].
Bytes OpjFromRaw(const ScratchDir& dir, const Bytes& planes, const std::string& layout, const char* out) {
  testsupport::WriteFileBytes(dir.File("in.raw"), planes);
  const std::string log = Shell(dir, std::string("opj_compress -i in.raw -o ") + out + " -n 1 -F " + layout);
  const Bytes bytes = testsupport::ReadFileBytes(dir.File(out));
  EXPECT_FALSE(bytes.empty()) << log;
  return bytes;
}

TEST(JasComponents, TwoComponentsAreFramesOfGrey) {
  REQUIRE_TOOL("opj_compress");
  ScratchDir dir;
  Bytes planes;
  for (int i = 0; i < 20; ++i) planes.push_back(BYTE(i * 10));
  for (int i = 0; i < 20; ++i) planes.push_back(BYTE(250 - i * 3));
  for (const char* name : {"two.j2k", "two.jp2"}) {
    const Bytes bytes = OpjFromRaw(dir, planes, "5,4,2,8,u", name);
    for (LONG frame : {0, 1, 2, -1}) {
      PxImage img;
      img.SetFrameNumber(frame);
      const bool ok = DecodeBytes(bytes, img, 0);
      if (frame < 0 || frame > 1) {
        EXPECT_FALSE(ok);
        EXPECT_STREQ(img.GetLastError(), "Decode: Unknown or wrong format");
        PxImage typed;
        typed.SetFrameNumber(frame);
        EXPECT_FALSE(DecodeBytes(bytes, typed, PX_TYPE_JPC));
        EXPECT_STREQ(typed.GetLastError(), "wrong frame!");
        continue;
      }
      ASSERT_TRUE(ok) << img.GetLastError();
      EXPECT_EQ(img.GetNumFrames(), 2);
      EXPECT_EQ(img.GetType(), 0u) << "grey pictures keep the type asked for";
      EXPECT_EQ(img.GetBpp(), 8u);
      for (uint32_t i = 0; i < 20; ++i)
        EXPECT_EQ(TopDown(img, i % 5, i / 5).rgbRed, planes[frame * 20 + i]) << name << " frame " << frame;
    }
  }
}

TEST(JasComponents, SubsampledLumaAndChromaBecomeColour) {
  REQUIRE_TOOL("opj_compress");
  ScratchDir dir;
  // Mid grey luma with neutral chroma, one quarter red-shifted.
  Bytes planes(64, 120);
  for (int i = 0; i < 16; ++i) planes.push_back(128);
  for (int i = 0; i < 16; ++i) planes.push_back(i < 2 ? 200 : 128);
  const Bytes bytes = OpjFromRaw(dir, planes, "8,8,3,8,u@1x1:2x2:2x2", "ycc.j2k");
  bool ok;
  PxImage img = Decoded(bytes, 0, &ok);
  ASSERT_TRUE(ok) << img.GetLastError();
  EXPECT_EQ(img.GetBpp(), 24u);
  EXPECT_EQ(img.GetType(), DWORD(PX_TYPE_JPC));
  const RGBQUAD plain = TopDown(img, 7, 7), shifted = TopDown(img, 0, 0);
  EXPECT_EQ(plain.rgbRed, 120);
  EXPECT_EQ(plain.rgbGreen, 120);
  EXPECT_EQ(plain.rgbBlue, 120);
  EXPECT_EQ(shifted.rgbRed, 221);  // 120 + 1.402 * 72
  EXPECT_LT(shifted.rgbGreen, 120);
  EXPECT_EQ(TopDown(img, 1, 1).rgbRed, shifted.rgbRed) << "a chroma sample covers two by two pixels";
}

// A 4 x 4 JP2 of flat 8-bit components written by OpenJPEG itself, its
// colour box then naming the enumerated colour space `enumcs`.
Bytes FlatJp2(const ScratchDir& dir, const std::vector<int>& values, uint32_t enumcs) {
  std::vector<opj_image_cmptparm_t> parts(values.size());
  for (opj_image_cmptparm_t& p : parts) {
    std::memset(&p, 0, sizeof p);
    p.dx = p.dy = 1;
    p.w = p.h = 4;
    p.prec = 8;
  }
  opj_image_t* img = opj_image_create(OPJ_UINT32(parts.size()), parts.data(), OPJ_CLRSPC_UNSPECIFIED);
  img->x1 = img->y1 = 4;
  for (size_t i = 0; i < values.size(); ++i)
    for (int j = 0; j < 16; ++j) img->comps[i].data[j] = values[i];
  opj_cparameters_t params;
  opj_set_default_encoder_parameters(&params);
  params.numresolution = 1;
  opj_codec_t* codec = opj_create_compress(OPJ_CODEC_JP2);
  opj_stream_t* stream = opj_stream_create_default_file_stream(dir.File("flat.jp2").c_str(), OPJ_FALSE);
  const bool ok = opj_setup_encoder(codec, &params, img) && opj_start_compress(codec, img, stream) &&
                  opj_encode(codec, stream) && opj_end_compress(codec, stream);
  opj_stream_destroy(stream);
  opj_destroy_codec(codec);
  opj_image_destroy(img);
  EXPECT_TRUE(ok);
  Bytes bytes = testsupport::ReadFileBytes(dir.File("flat.jp2"));
  // "colr", method 1, precedence, approximation, then the space.
  static const char kColr[] = "colr";
  auto at = std::search(bytes.begin(), bytes.end(), kColr, kColr + 4);
  EXPECT_NE(at, bytes.end());
  if (at != bytes.end() && bytes.end() - at >= 11) {
    for (int i = 0; i < 4; ++i) at[7 + i] = uint8_t(enumcs >> (24 - 8 * i));
  }
  return bytes;
}

TEST(JasComponents, ColourSpacesOfTheColourBoxBecomeRedGreenBlue) {
  ScratchDir dir;
  const struct {
    const char* name;
    std::vector<int> values;
    uint32_t enumcs;
    Bgr expected;
  } cases[] = {
      {"CMYK", {0, 60, 120, 0}, 12, {135, 195, 255}},
      {"CMYK with black", {0, 0, 255, 51}, 12, {0, 204, 204}},
      {"sYCC", {120, 128, 200}, 18, {120, 69, 221}},
      {"RGB with alpha", {10, 20, 30, 40}, 16, {30, 20, 10}},
  };
  for (const auto& c : cases) {
    bool ok;
    PxImage img = Decoded(FlatJp2(dir, c.values, c.enumcs), 0, &ok);
    ASSERT_TRUE(ok) << c.name << ": " << img.GetLastError();
    EXPECT_EQ(img.GetBpp(), 24u) << c.name;
    EXPECT_EQ(img.GetType(), DWORD(PX_TYPE_JP2)) << c.name;
    const RGBQUAD p = TopDown(img, 2, 1);
    EXPECT_EQ(p.rgbRed, c.expected.r) << c.name;
    EXPECT_EQ(p.rgbGreen, c.expected.g) << c.name;
    EXPECT_EQ(p.rgbBlue, c.expected.b) << c.name;
  }
}

// Files of the independent encoder, decoded as its own decoder does.
TEST(JasOracle, FilesOfTheIndependentEncoderMatchItsDecoder) {
  REQUIRE_TOOL("opj_compress");
  REQUIRE_TOOL("opj_decompress");
  ScratchDir dir;
  const struct {
    bool grey;
    const char* out;
    const char* options;
  } cases[] = {
      {false, "a.jp2", "-r 20"}, {false, "b.j2k", "-r 8 -n 3"}, {true, "c.jp2", "-r 10"},
      {true, "d.j2k", ""},       {false, "e.jp2", "-I -r 15"},  {false, "f.j2k", "-t 16,16 -n 3"},
  };
  for (const auto& c : cases) {
    PxImage src = c.grey ? Grey(61, 45) : Colour(61, 45);
    const char* in = c.grey ? "in.pgm" : "in.ppm";
    testsupport::WriteFileBytes(dir.File(in), EncodeToBytes(src, PX_TYPE_PNM));
    const std::string log = Shell(dir, std::string("opj_compress -i ") + in + " -o " + c.out + " " + c.options +
                                           " && opj_decompress -i " + c.out + " -o ref" + (c.grey ? ".pgm" : ".ppm"));
    NetpbmPicture ref;
    ASSERT_TRUE(ParseNetpbm(testsupport::ReadFileBytes(dir.File(c.grey ? "ref.pgm" : "ref.ppm")), ref)) << log;
    PxImage img;
    ASSERT_TRUE(img.Load(dir.File(c.out).c_str(), 0)) << c.out << ": " << img.GetLastError();
    EXPECT_TRUE(SameAsNetpbm(img, ref)) << c.out;
    EXPECT_EQ(img.GetBpp(), c.grey ? 8u : 24u) << c.out;
  }
}

TEST(JasOracle, OurFilesReadByTheIndependentDecoder) {
  REQUIRE_TOOL("opj_decompress");
  ScratchDir dir;
  for (DWORD type : {PX_TYPE_JP2, PX_TYPE_JPC}) {
    for (bool grey : {false, true}) {
      PxImage src = grey ? Grey() : Colour();
      src.SetJpegQuality(100);
      const std::string name = type == PX_TYPE_JP2 ? "ours.jp2" : "ours.j2k";
      testsupport::WriteFileBytes(dir.File(name), EncodeToBytes(src, type));
      const std::string out = grey ? "ref.pgm" : "ref.ppm";
      const std::string log = Shell(dir, "opj_decompress -i " + name + " -o " + out);
      NetpbmPicture ref;
      ASSERT_TRUE(ParseNetpbm(testsupport::ReadFileBytes(dir.File(out)), ref)) << log;
      EXPECT_TRUE(SameAsNetpbm(src, ref)) << name << (grey ? " grey" : " colour");
    }
  }
}

TEST(JasOracle, AnRgbaFileDecodesAsColour) {
  REQUIRE_TOOL("opj_compress");
  ScratchDir dir;
  oracle::PngSpec spec;
  spec.width = 6;
  spec.height = 4;
  spec.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
  for (uint32_t y = 0; y < 4; ++y) {
    std::vector<uint8_t> row;
    for (uint32_t x = 0; x < 6; ++x) row.insert(row.end(), {uint8_t(x * 40), uint8_t(y * 60), 77, uint8_t(x * y * 10)});
    spec.rows.push_back(row);
  }
  testsupport::WriteFileBytes(dir.File("in.png"), oracle::WritePng(spec));
  for (const char* out : {"rgba.jp2", "rgba.j2k"}) {
    const std::string log = Shell(dir, std::string("opj_compress -i in.png -o ") + out + " -n 2");
    PxImage img;
    ASSERT_TRUE(img.Load(dir.File(out).c_str(), 0)) << log << img.GetLastError();
    EXPECT_EQ(img.GetBpp(), 24u);
    for (uint32_t y = 0; y < 4; ++y)
      for (uint32_t x = 0; x < 6; ++x) {
        const RGBQUAD p = TopDown(img, x, y);
        EXPECT_EQ(p.rgbRed, x * 40) << out;
        EXPECT_EQ(p.rgbGreen, y * 60) << out;
        EXPECT_EQ(p.rgbBlue, 77) << out;
      }
  }
}

// ------------------------------------------------------------------ PGX

TEST(JasPgx, SamplesOfAnyDepthAndSign) {
  const struct {
    const char* name;
    Bytes bytes;
    std::vector<int> expected;  // grey levels, top row first
    DWORD bpp;
  } cases[] = {
      {"16-bit big-endian keeps the high byte", Text("PG ML + 16 3 1\n\x12\x34\xFF\xFF\x00\x80"), {0x12, 0xFF, 0x00}, 8},
      {"16-bit little-endian", Text("PG LM + 16 3 1\n\x34\x12\xFF\xFF\x80\x00"), {0x12, 0xFF, 0x00}, 8},
      {"12 bits keep their top eight", Text("PG ML + 12 2 1\n\x0F\xFF\x08\x00"), {0xFF, 0x80}, 8},
      {"signed 8 bits move up by 128", Text("PG ML - 8 3 1\n\x80\x00\x7F"), {0, 128, 255}, 8},
      {"signed 16 bits", Text("PG ML -16 2 1\n\x80\x00\x7F\xFF"), {0, 255}, 8},
      {"4 bits give a 16-level picture", Text("PG ML + 4 3 1\n\x00\x0F\x08"), {0, 255, 136}, 4},
      {"1 bit gives black and white", Text("PG ML + 1 2 1\n\x00\x01"), {0, 255}, 1},
      {"carriage return and line feed", Text("PG ML + 8 2 1\r\n\x05\x06"), {5, 6}, 8},
  };
  for (const auto& c : cases) {
    bool ok;
    PxImage img = Decoded(c.bytes, PX_TYPE_PGX, &ok);
    ASSERT_TRUE(ok) << c.name << ": " << img.GetLastError();
    EXPECT_EQ(img.GetBpp(), c.bpp) << c.name;
    EXPECT_EQ(img.GetType(), DWORD(PX_TYPE_PGX)) << c.name;
    for (size_t i = 0; i < c.expected.size(); ++i)
      EXPECT_EQ(TopDown(img, uint32_t(i), 0).rgbRed, c.expected[i]) << c.name << " sample " << i;
  }
}

TEST(JasPgx, TheIndependentDecoderReadsOurs) {
  REQUIRE_TOOL("opj_compress");
  REQUIRE_TOOL("opj_decompress");
  ScratchDir dir;
  PxImage src = Grey();
  testsupport::WriteFileBytes(dir.File("ours.pgx"), EncodeToBytes(src, PX_TYPE_PGX));
  const std::string log = Shell(dir, "opj_compress -i ours.pgx -o x.j2k -n 3 && opj_decompress -i x.j2k -o ref.pgm");
  NetpbmPicture ref;
  ASSERT_TRUE(ParseNetpbm(testsupport::ReadFileBytes(dir.File("ref.pgm")), ref)) << log;
  EXPECT_TRUE(SameAsNetpbm(src, ref));
}

// ------------------------------------------------------------------ PNM

TEST(JasPnm, EveryKindWithCommentsPolarityAndDepth) {
  const struct {
    const char* name;
    Bytes bytes;
    std::vector<Bgr> expected;  // top row first, 3 x 1 unless said
    DWORD bpp;
  } cases[] = {
      {"plain bitmap: 1 is black", Text("P1\n# c\n3 1\n1 0 1\n"), {{0, 0, 0}, {255, 255, 255}, {0, 0, 0}}, 1},
      {"plain bitmap without separators", Text("P1 3 1 010"), {{255, 255, 255}, {0, 0, 0}, {255, 255, 255}}, 1},
      {"raw bitmap", Cat(Text("P4 3 1\n"), {0xA0}), {{0, 0, 0}, {255, 255, 255}, {0, 0, 0}}, 1},
      {"plain grey", Text("P2 3 1 255 0 128 255"), {{0, 0, 0}, {128, 128, 128}, {255, 255, 255}}, 8},
      {"plain grey of maxval 15", Text("P2\n3 1\n15\n0 15 8\n"), {{0, 0, 0}, {255, 255, 255}, {136, 136, 136}}, 4},
      {"plain colour", Text("P3 3 1 255  255 0 0  0 255 0  0 0 255"), {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}}, 24},
      {"raw grey with comments everywhere", Text("P5#a\n3#b\n1 #c\n255\n\x01\x02\x03"), {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, 8},
      {"raw grey of 16 bits", Text("P5 3 1 65535\n\x12\x34\xFF\xFF\x00\x01"), {{0x12, 0x12, 0x12}, {255, 255, 255}, {0, 0, 0}}, 8},
      {"raw colour", Text("P6 3 1 255\n\x01\x02\x03\x04\x05\x06\x07\x08\x09"), {{3, 2, 1}, {6, 5, 4}, {9, 8, 7}}, 24},
      {"raw colour of maxval 100", Text("P6 1 1 100\n\x64\x32\x00"), {{0, 128, 255}}, 24},
      {"samples above maxval are cut", Text("P2 1 1 7 9"), {{255, 255, 255}}, 4},
  };
  for (const auto& c : cases) ASSERT_NO_FATAL_FAILURE(ExpectDecodedRow(c.name, c.bytes, c.bpp, c.expected));
}

// netpbm's converters make every kind from one picture of ours.
TEST(JasPnm, NetpbmFilesOfEveryKind) {
  REQUIRE_TOOL("pnmtoplainpnm");
  REQUIRE_TOOL("pamdepth");
  REQUIRE_TOOL("pgmtopbm");
  ScratchDir dir;
  PxImage colour = Colour(29, 17);
  PxImage grey = Grey(29, 17);
  testsupport::WriteFileBytes(dir.File("c.ppm"), EncodeToBytes(colour, PX_TYPE_PNM));
  testsupport::WriteFileBytes(dir.File("g.pgm"), EncodeToBytes(grey, PX_TYPE_PNM));
  const std::string log = Shell(dir,
                                "pnmtoplainpnm c.ppm > c3.ppm && pnmtoplainpnm g.pgm > g2.pgm && "
                                "pamdepth 65535 c.ppm | pamtopnm > c16.ppm && pamdepth 65535 g.pgm | pamtopnm > g16.pgm && "
                                "pgmtopbm -threshold g.pgm > b4.pbm && pnmtoplainpnm b4.pbm > b1.pbm");
  const struct {
    const char* file;
    const PxImage* same;
  } cases[] = {{"c3.ppm", &colour}, {"g2.pgm", &grey}, {"c16.ppm", &colour}, {"g16.pgm", &grey}};
  for (const auto& c : cases) {
    PxImage img;
    ASSERT_TRUE(img.Load(dir.File(c.file).c_str(), 0)) << c.file << ": " << img.GetLastError() << log;
    EXPECT_EQ(img.GetType(), c.same == &colour ? DWORD(PX_TYPE_PNM) : 0u) << c.file;
    EXPECT_TRUE(SamePixels(img, *c.same)) << c.file;
  }
  // The bitmap: threshold at half, the same in both spellings.
  PxImage raw, plain;
  ASSERT_TRUE(raw.Load(dir.File("b4.pbm").c_str(), PX_TYPE_PNM)) << raw.GetLastError() << log;
  ASSERT_TRUE(plain.Load(dir.File("b1.pbm").c_str(), PX_TYPE_PNM)) << plain.GetLastError();
  EXPECT_EQ(raw.GetBpp(), 1u);
  EXPECT_TRUE(SamePixels(raw, plain));
  for (LONG y = 0; y < 17; ++y)
    for (LONG x = 0; x < 29; ++x)
      EXPECT_EQ(raw.GetPixelColor(x, y).rgbRed, grey.GetPixelIndex(x, y) >= 128 ? 255 : 0) << x << "," << y;
}

// ------------------------------------------------------------------ RAS

Bytes RasHeader(uint32_t w, uint32_t h, uint32_t depth, uint32_t type, uint32_t mapType, uint32_t mapLength,
                uint32_t length = 0) {
  Bytes b;
  for (uint32_t v : {0x59A66A95u, w, h, depth, length, type, mapType, mapLength})
    for (int i = 3; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
  return b;
}

TEST(JasRas, TypesDepthsAndColourMaps) {
  const Bytes map = {10, 200, 0, 20, 100, 0, 30, 50, 0};  // red, green, blue tables of 3 entries
  const struct {
    const char* name;
    Bytes bytes;
    std::vector<Bgr> expected;  // 3 x 1
    DWORD bpp;
  } cases[] = {
      {"standard 24 bits are blue, green, red",
       Cat(RasHeader(3, 1, 24, 1, 0, 0), {1, 2, 3, 4, 5, 6, 7, 8, 9, 0}),
       {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, 24},
      {"old type is the standard one", Cat(RasHeader(3, 1, 24, 0, 0, 0), {1, 2, 3, 4, 5, 6, 7, 8, 9, 0}),
       {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, 24},
      {"RGB type", Cat(RasHeader(3, 1, 24, 3, 0, 0), {1, 2, 3, 4, 5, 6, 7, 8, 9, 0}), {{3, 2, 1}, {6, 5, 4}, {9, 8, 7}}, 24},
      {"32 bits with a pad byte first", Cat(RasHeader(3, 1, 32, 1, 0, 0), {0, 1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9}),
       {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, 24},
      {"8 bits without a map are grey", Cat(RasHeader(3, 1, 8, 1, 0, 0), {0, 100, 255, 0}),
       {{0, 0, 0}, {100, 100, 100}, {255, 255, 255}}, 8},
      {"8 bits through a map", Cat(Cat(RasHeader(3, 1, 8, 1, 1, 9), map), {2, 0, 1, 0}),
       {{0, 0, 0}, {30, 20, 10}, {50, 100, 200}}, 24},
      {"1 bit without a map: set is black", Cat(RasHeader(3, 1, 1, 1, 0, 0), {0xA0, 0}),
       {{0, 0, 0}, {255, 255, 255}, {0, 0, 0}}, 1},
      {"1 bit through a map", Cat(Cat(RasHeader(3, 1, 1, 1, 1, 9), map), {0x40, 0}),
       {{30, 20, 10}, {50, 100, 200}, {30, 20, 10}}, 24},
      {"byte-encoded runs and a literal escape byte",
       Cat(RasHeader(3, 1, 8, 2, 0, 0), {0x80, 0x00, 0x80, 0x01, 0x09, 0x00}),
       {{128, 128, 128}, {9, 9, 9}, {9, 9, 9}}, 8},
      {"a run across rows", Cat(RasHeader(1, 3, 8, 2, 0, 0), {0x80, 0x05, 0x33}), {}, 8},
  };
  for (const auto& c : cases) ASSERT_NO_FATAL_FAILURE(ExpectDecodedRow(c.name, c.bytes, c.bpp, c.expected));
}

TEST(JasRas, DamagedHeadersAreRefused) {
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"depth 4", Cat(RasHeader(2, 1, 4, 1, 0, 0), {0, 0})},
      {"type 5", Cat(RasHeader(2, 1, 8, 5, 0, 0), {0, 0})},
      {"map of uneven tables", Cat(RasHeader(2, 1, 8, 1, 1, 4), {0, 0, 0, 0, 0, 0})},
      {"map longer than the file", Cat(RasHeader(2, 1, 8, 1, 1, 300), {0, 0})},
      {"runs that stop early", Cat(RasHeader(4, 4, 8, 2, 0, 0), {0x80, 0x03, 0x01})},
      {"zero height", RasHeader(2, 0, 8, 1, 0, 0)},
  };
  for (const auto& c : cases) {
    bool ok;
    PxImage img = Decoded(c.bytes, PX_TYPE_RAS, &ok);
    EXPECT_FALSE(ok) << c.name;
    EXPECT_STREQ(img.GetLastError(), "error: cannot load image data") << c.name;
  }
}

TEST(JasRas, NetpbmReadsOursAndWeReadNetpbms) {
  REQUIRE_TOOL("pnmtorast");
  REQUIRE_TOOL("rasttopnm");
  ScratchDir dir;
  // netpbm writes pictures of few colours through a colour map.
  PxImage fewColours(kW, kH, 24, 0);
  for (LONG y = 0; y < LONG(kH); ++y)
    for (LONG x = 0; x < LONG(kW); ++x) fewColours.SetPixelColor(x, y, RGBQUAD{BYTE(x % 3 * 100), 40, BYTE(y % 2 * 200), 0});
  for (int kind = 0; kind < 3; ++kind) {
    const bool grey = kind == 1;
    PxImage src = kind == 0 ? Colour() : kind == 1 ? Grey() : fewColours;
    const std::string in = grey ? "in.pgm" : "in.ppm";
    testsupport::WriteFileBytes(dir.File(in), EncodeToBytes(src, PX_TYPE_PNM));
    testsupport::WriteFileBytes(dir.File("ours.ras"), EncodeToBytes(src, PX_TYPE_RAS));
    const std::string log = Shell(dir, "rasttopnm ours.ras > back.pnm && pnmtorast " + in +
                                           " > runs.ras && pnmtorast -standard " + in + " > std.ras");
    NetpbmPicture ref;
    ASSERT_TRUE(ParseNetpbm(testsupport::ReadFileBytes(dir.File("back.pnm")), ref)) << log;
    EXPECT_TRUE(SameAsNetpbm(src, ref)) << kind;
    for (const char* name : {"runs.ras", "std.ras"}) {
      PxImage img;
      ASSERT_TRUE(img.Load(dir.File(name).c_str(), PX_TYPE_RAS)) << name << ": " << img.GetLastError() << log;
      EXPECT_TRUE(SamePixels(img, src)) << name << " kind " << kind;
      if (kind == 2) {
        const Bytes file = testsupport::ReadFileBytes(dir.File(name));
        ASSERT_GE(file.size(), 32u);
        EXPECT_EQ(file[15], 8) << name << ": a mapped file of 8 bits";
        EXPECT_EQ(file[27], 1) << name << ": a map of equal tables";
      }
    }
  }
}

}  // namespace
