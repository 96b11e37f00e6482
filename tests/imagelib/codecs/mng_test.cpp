#include "imagelib/codecs/mng.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "codec_oracles.h"
#include "imagelib/core/pxfile.h"
#include "support/photolike.h"
#include "support/runcommand.h"
#include "support/scratchdir.h"

using oracle::DecodeBytes;
using oracle::EncodeToBytes;
using oracle::FullStream;
using oracle::TopDown;
using testsupport::RunCommand;

namespace {

// ------------------------------------------------------------ fixtures

// A stream written by ImageMagick's convert from its arguments (the output
// name last), read back as bytes.
std::vector<uint8_t> Convert(const std::string& args, const std::string& name) {
  testsupport::ScratchDir dir;
  const std::string out = dir.File(name);
  RunCommand("convert " + args + " '" + out + "' 2>&1");
  return testsupport::ReadFileBytes(out);
}

// What ImageMagick reads from an MNG or JNG stream (its first frame): 8-bit
// RGB, top row first.
struct Rgb {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;
  const uint8_t* At(uint32_t x, uint32_t y) const { return pixels.data() + 3 * (size_t(y) * width + x); }
};

Rgb ReadWithImageMagick(const std::vector<uint8_t>& bytes, const std::string& suffix) {
  testsupport::ScratchDir dir;
  const std::string in = dir.File("in." + suffix);
  const std::string out = dir.File("out.ppm");
  testsupport::WriteFileBytes(in, bytes);
  RunCommand("convert '" + in + "[0]' -depth 8 '" + out + "' 2>&1");
  const std::vector<uint8_t> ppm = testsupport::ReadFileBytes(out);
  Rgb rgb;
  unsigned maxval = 0;
  int used = 0;
  if (ppm.size() < 2 ||
      std::sscanf(reinterpret_cast<const char*>(ppm.data()), "P6 %u %u %u%n", &rgb.width, &rgb.height,
                  &maxval, &used) != 3 ||
      maxval != 255) {
    return {};
  }
  const size_t start = size_t(used) + 1;
  const size_t n = size_t(rgb.width) * rgb.height * 3;
  if (ppm.size() < start + n) return {};
  rgb.pixels.assign(ppm.begin() + long(start), ppm.begin() + long(start + n));
  return rgb;
}

// Chunk streams written by hand, for what no tool writes.
struct ChunkWriter {
  std::vector<uint8_t> bytes;
  explicit ChunkWriter(bool mng = true) {
    const uint8_t mngSig[8] = {0x8A, 'M', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    const uint8_t pngSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    bytes.assign(mng ? mngSig : pngSig, (mng ? mngSig : pngSig) + 8);
  }
  static void Be32(std::vector<uint8_t>& v, uint32_t x) {
    for (int s = 24; s >= 0; s -= 8) v.push_back(uint8_t(x >> s));
  }
  ChunkWriter& Chunk(const char* type, const std::vector<uint8_t>& data = {}) {
    Be32(bytes, uint32_t(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    bytes.insert(bytes.end(), body.begin(), body.end());
    Be32(bytes, uint32_t(crc32(0, body.data(), uInt(body.size()))));
    return *this;
  }
  ChunkWriter& Mhdr(uint32_t w, uint32_t h) {
    std::vector<uint8_t> d;
    for (uint32_t v : {w, h, 100u, 0u, 0u, 0u, 0u}) Be32(d, v);
    return Chunk("MHDR", d);
  }
  // An RGB image of one colour.
  ChunkWriter& Image(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> d;
    Be32(d, w);
    Be32(d, h);
    d.insert(d.end(), {8, 2, 0, 0, 0});
    Chunk("IHDR", d);
    std::vector<uint8_t> raw;
    for (uint32_t y = 0; y < h; ++y) {
      raw.push_back(0);
      for (uint32_t x = 0; x < w; ++x) raw.insert(raw.end(), {r, g, b});
    }
    uLongf n = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(n);
    compress(packed.data(), &n, raw.data(), uLong(raw.size()));
    packed.resize(n);
    return Chunk("IDAT", packed).Chunk("IEND");
  }
  ChunkWriter& Loop(uint8_t level, uint32_t count) {
    std::vector<uint8_t> d{level};
    Be32(d, count);
    return Chunk("LOOP", d);
  }
  ChunkWriter& Endl(uint8_t level) { return Chunk("ENDL", {level}); }
};

// The five-frame animation: red, green, blue, yellow, white.
const std::vector<uint8_t>& FiveFrames() {
  static const std::vector<uint8_t> bytes =
      Convert("-delay 10 -size 16x12 xc:red xc:lime xc:blue xc:yellow xc:white", "five.mng");
  return bytes;
}

bool Decode(const std::vector<uint8_t>& bytes, PxImage& img, DWORD type = PX_TYPE_MNG) {
  return DecodeBytes(bytes, img, type);
}

// ------------------------------------------------------------------ decoding

TEST(MngDecode, SingleImageWithItsAlphaAndWhiteBackground) {
  const std::vector<uint8_t> bytes = Convert("-size 20x10 xc:'rgba(255,0,0,0.5)'", "one.mng");
  ASSERT_FALSE(bytes.empty());
  PxImageMNG img;
  PxMemFile f(const_cast<BYTE*>(bytes.data()), DWORD(bytes.size()));
  ASSERT_TRUE(img.Decode(&f)) << img.GetLastError();
  EXPECT_EQ(img.GetNumFrames(), 1);
  EXPECT_EQ(img.GetCallbackData().animation, 0);
  EXPECT_EQ(img.GetType(), DWORD(PX_TYPE_MNG));
  ASSERT_EQ(img.GetWidth(), 20u);
  ASSERT_EQ(img.GetHeight(), 10u);
  EXPECT_EQ(img.GetBpp(), 24u);
  ASSERT_TRUE(img.AlphaIsValid());
  const RGBQUAD c = TopDown(img, 3, 2);
  EXPECT_EQ(c.rgbRed, 255);
  EXPECT_EQ(c.rgbGreen, 0);
  EXPECT_EQ(c.rgbBlue, 0);
  EXPECT_NEAR(c.rgbReserved, 128, 1);
  EXPECT_EQ(img.GetTransparentIndex(), 0);
  const RGBQUAD t = img.GetTransparentColor();
  EXPECT_EQ(t.rgbRed, 255);
  EXPECT_EQ(t.rgbGreen, 255);
  EXPECT_EQ(t.rgbBlue, 255);
}

TEST(MngDecode, EachFrameOfAnAnimationCanBeChosen) {
  ASSERT_FALSE(FiveFrames().empty());
  const RGBQUAD colours[5] = {{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}, {0, 255, 255, 0}, {255, 255, 255, 0}};
  for (LONG frame = 0; frame < 5; ++frame) {
    SCOPED_TRACE(frame);
    PxImage img;
    img.SetFrameNumber(frame);
    ASSERT_TRUE(Decode(FiveFrames(), img)) << img.GetLastError();
    EXPECT_EQ(img.GetNumFrames(), 5);
    ASSERT_EQ(img.GetWidth(), 16u);
    ASSERT_EQ(img.GetHeight(), 12u);
    for (uint32_t y : {0u, 11u}) {
      const RGBQUAD c = TopDown(img, 15, y);
      EXPECT_EQ(c.rgbRed, colours[frame].rgbRed);
      EXPECT_EQ(c.rgbGreen, colours[frame].rgbGreen);
      EXPECT_EQ(c.rgbBlue, colours[frame].rgbBlue);
    }
  }
  PxImageMNG codec;
  PxMemFile f(const_cast<BYTE*>(FiveFrames().data()), DWORD(FiveFrames().size()));
  ASSERT_TRUE(codec.Decode(&f));
  EXPECT_EQ(codec.GetCallbackData().animation, 1);
}

TEST(MngDecode, AFrameBeyondTheAnimationFailsAndTellsTheCount) {
  for (LONG frame : {5, -1}) {
    SCOPED_TRACE(frame);
    PxImage img;
    img.SetFrameNumber(frame);
    EXPECT_FALSE(Decode(FiveFrames(), img));
    EXPECT_STREQ(img.GetLastError(), "Error: frame not present in MNG file");
    EXPECT_EQ(img.GetNumFrames(), 5);
    EXPECT_FALSE(img.IsValid());
  }
}

TEST(MngDecode, JngReadsLikeImageMagickReadsIt) {
  const std::vector<uint8_t> bytes = Convert("-size 24x18 gradient:red-blue -quality 95", "shot.jng");
  const Rgb want = ReadWithImageMagick(bytes, "jng");
  ASSERT_EQ(want.width, 24u);
  PxImage img;
  ASSERT_TRUE(Decode(bytes, img, PX_TYPE_UNKNOWN)) << img.GetLastError();
  EXPECT_EQ(img.GetType(), DWORD(PX_TYPE_MNG));
  ASSERT_EQ(img.GetWidth(), want.width);
  ASSERT_EQ(img.GetHeight(), want.height);
  int worst = 0;
  for (uint32_t y = 0; y < want.height; ++y) {
    for (uint32_t x = 0; x < want.width; ++x) {
      const RGBQUAD c = TopDown(img, x, y);
      const uint8_t* p = want.At(x, y);
      worst = std::max({worst, std::abs(c.rgbRed - p[0]), std::abs(c.rgbGreen - p[1]), std::abs(c.rgbBlue - p[2])});
    }
  }
  EXPECT_LE(worst, 3);  // two JPEG decoders
}

// A picture whose pixel data spans many IDAT chunks is one frame, read
// whole, however often libmng could have shown it half drawn.
TEST(MngDecode, AnImageInManyIdatChunksIsOneWholeFrame) {
  const std::vector<uint8_t> bytes = Convert("-seed 3 -size 640x480 plasma:fractal +noise Gaussian -depth 8", "many.mng");
  size_t idats = 0;
  for (size_t p = 8; p + 12 <= bytes.size();) {
    const uint32_t n = uint32_t(bytes[p]) << 24 | uint32_t(bytes[p + 1]) << 16 | uint32_t(bytes[p + 2]) << 8 | bytes[p + 3];
    idats += std::memcmp(bytes.data() + p + 4, "IDAT", 4) == 0;
    p += 12 + size_t(n);
  }
  ASSERT_GT(idats, 10u);
  const Rgb want = ReadWithImageMagick(bytes, "mng");
  ASSERT_EQ(want.width, 640u);
  PxImage img;
  ASSERT_TRUE(Decode(bytes, img)) << img.GetLastError();
  EXPECT_EQ(img.GetNumFrames(), 1);
  ASSERT_EQ(img.GetWidth(), want.width);
  ASSERT_EQ(img.GetHeight(), want.height);
  int wrong = 0;
  for (uint32_t y = 0; y < want.height; ++y)
    for (uint32_t x = 0; x < want.width; ++x) {
      const RGBQUAD c = TopDown(img, x, y);
      const uint8_t* p = want.At(x, y);
      wrong += !(c.rgbRed == p[0] && c.rgbGreen == p[1] && c.rgbBlue == p[2]);
    }
  EXPECT_EQ(wrong, 0);
}

TEST(MngDecode, TypeZeroFindsMngFromTheStreamsPosition) {
  std::vector<uint8_t> wrapped(333, 0x11);
  wrapped.insert(wrapped.end(), FiveFrames().begin(), FiveFrames().end());
  PxMemFile f(wrapped.data(), DWORD(wrapped.size()));
  ASSERT_TRUE(f.Seek(333, SEEK_SET));
  PxImage img;
  img.SetFrameNumber(2);
  ASSERT_TRUE(img.Decode(&f, PX_TYPE_UNKNOWN)) << img.GetLastError();
  EXPECT_EQ(img.GetType(), DWORD(PX_TYPE_MNG));
  EXPECT_EQ(TopDown(img, 0, 0).rgbBlue, 255);
}

TEST(MngDecode, FromAPathOrAnOpenFile) {
  testsupport::ScratchDir dir;
  const std::string path = dir.File("five.mng");
  testsupport::WriteFileBytes(path, FiveFrames());
  PxImageMNG byPath;
  ASSERT_TRUE(byPath.Load(path.c_str())) << byPath.GetLastError();
  EXPECT_EQ(byPath.GetNumFrames(), 5);

  FILE* fp = std::fopen(path.c_str(), "rb");
  ASSERT_NE(fp, nullptr);
  ASSERT_EQ(std::fseek(fp, 0, SEEK_SET), 0);
  PxImageMNG byFile;
  byFile.SetFrameNumber(4);
  EXPECT_TRUE(byFile.Decode(fp)) << byFile.GetLastError();
  std::fclose(fp);
  EXPECT_EQ(TopDown(byFile, 0, 0).rgbGreen, 255);

  PxImageMNG missing;
  EXPECT_FALSE(missing.Load(dir.File("missing.mng").c_str()));
  EXPECT_FALSE(missing.Decode(static_cast<FILE*>(nullptr)));
}

TEST(MngDecode, DimensionsOnly) {
  PxImage img;
  img.SetEscape(-1);
  img.SetLastError("before");
  ASSERT_TRUE(Decode(FiveFrames(), img)) << img.GetLastError();
  EXPECT_FALSE(img.IsValid());
  EXPECT_EQ(img.GetWidth(), 16u);
  EXPECT_EQ(img.GetHeight(), 12u);
  EXPECT_EQ(img.GetType(), DWORD(PX_TYPE_MNG));
  EXPECT_STREQ(img.GetLastError(), "before");
}

// Repeated sections are read once and nothing starts over, so no stream
// keeps the decoder busy.
TEST(MngDecode, RepeatedSectionsEndAndCountOnce) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    LONG frames;
  } cases[] = {
      {"around an image", ChunkWriter().Mhdr(16, 12).Loop(0, 0x7FFFFFFF).Image(16, 12, 9, 9, 9).Endl(0).Chunk("MEND").bytes, 1},
      {"around two frames",
       ChunkWriter().Mhdr(16, 12).Loop(0, 1000).Image(16, 12, 1, 2, 3).Chunk("FRAM", {1}).Image(16, 12, 4, 5, 6).Endl(0).Chunk("MEND").bytes,
       2},
      {"around nothing", ChunkWriter().Mhdr(16, 12).Loop(0, 0x7FFFFFFF).Endl(0).Chunk("MEND").bytes, 1},
      {"nested",
       ChunkWriter().Mhdr(16, 12).Loop(0, 0x7FFFFFFF).Loop(1, 0x7FFFFFFF).Loop(2, 0x7FFFFFFF).Image(16, 12, 7, 7, 7).Endl(2).Endl(1).Endl(0).Chunk("MEND").bytes,
       1},
      {"large canvas", ChunkWriter().Mhdr(4000, 4000).Loop(0, 0x7FFFFFFF).Image(4000, 20, 9, 9, 9).Endl(0).Chunk("MEND").bytes, 1},
      // Starting over for ever, after an image that is not shown.
      {"restart",
       ChunkWriter().Mhdr(16, 12).Chunk("TERM", {3, 0, 0, 0, 0, 1, 0x7F, 0xFF, 0xFF, 0xFF}).Chunk("DEFI", {0, 1, 1, 1}).Image(16, 12, 5, 5, 5).Chunk("MEND").bytes,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PxImage img;
    ASSERT_TRUE(Decode(c.bytes, img)) << img.GetLastError();
    EXPECT_EQ(img.GetNumFrames(), c.frames);
  }
}

TEST(MngDecode, DamagedStreamsFailWithAText) {
  const std::vector<uint8_t>& five = FiveFrames();
  std::vector<uint8_t> badCrc = five;
  badCrc[100] ^= 0xFF;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* text;  // null: any text
  } cases[] = {
      {"cut", std::vector<uint8_t>(five.begin(), five.begin() + 300), nullptr},
      {"bad checksum", badCrc, nullptr},
      {"no end", ChunkWriter().Mhdr(16, 12).Image(16, 12, 1, 2, 3).bytes, nullptr},
      {"empty frame", ChunkWriter().Mhdr(0, 0).Image(2, 2, 1, 2, 3).Chunk("MEND").bytes,
       "PxImageMNG::Decode cannot create image"},
      {"huge frame", ChunkWriter().Mhdr(60000, 60000).Image(2, 2, 1, 2, 3).Chunk("MEND").bytes, nullptr},
      {"signature only", std::vector<uint8_t>(five.begin(), five.begin() + 8), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PxImage img;
    img.SetLastError("");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Decode(c.bytes, img));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // libmng's messages go to the text only
    EXPECT_FALSE(img.IsValid());
    if (c.text) {
      EXPECT_STREQ(img.GetLastError(), c.text);
    } else {
      EXPECT_STRNE(img.GetLastError(), "");
    }
  }
  // Not MNG at all.
  PxImage bmp(4, 4, 24, 0);
  PxImage img;
  img.SetLastError("");
  EXPECT_FALSE(Decode(EncodeToBytes(bmp, PX_TYPE_BMP), img));
  EXPECT_STRNE(img.GetLastError(), "");
}

// libmng reads plain PNG streams as well. One whose data could not fill its
// picture however well compressed is refused before libmng makes a canvas,
// with the PNG codec's text; one that can is read as before.
TEST(MngDecode, PlainPngStreamsTooShortForTheirPictureAreRefused) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool decodes;
  };
  ChunkWriter tall(false);
  {
    std::vector<uint8_t> ihdr;
    ChunkWriter::Be32(ihdr, 9000);
    ChunkWriter::Be32(ihdr, 9000);
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    tall.Chunk("IHDR", ihdr);
    const std::vector<uint8_t> raw(4 * 31, 0);
    uLongf n = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(n);
    compress2(packed.data(), &n, raw.data(), uLong(raw.size()), 9);
    packed.resize(n);
    tall.Chunk("IDAT", packed).Chunk("IEND");
  }
  const Case cases[] = {
      {"9000 x 9000 in 69 bytes", tall.bytes, false},
      {"64 x 48 of one colour", ChunkWriter(false).Image(64, 48, 10, 20, 30).bytes, true},
  };
  ASSERT_EQ(cases[0].bytes.size(), 69u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PxImage img;
    img.SetLastError("");
    EXPECT_EQ(Decode(c.bytes, img), c.decodes) << img.GetLastError();
    EXPECT_EQ(img.IsValid(), c.decodes);
    if (c.decodes) {
      EXPECT_EQ(img.GetWidth(), 64u);
      EXPECT_EQ(TopDown(img, 63, 47).rgbGreen, 20);
    } else {
      EXPECT_STREQ(img.GetLastError(), "PNG: the file is too short for its picture size");
    }
  }
}

// libmng drops some of its blocks when a JPEG stream breaks off; the leak
// check at exit sees any that the codec does not free with the handle.
TEST(MngDecode, CutJngStreamsFailAndFreeEverything) {
  const std::vector<uint8_t> jng = Convert("-size 24x18 gradient:red-blue", "cut.jng");
  ASSERT_GT(jng.size(), 100u);
  for (size_t cut = 16; cut < jng.size(); cut += 5) {
    SCOPED_TRACE(cut);
    PxImage img;
    img.SetLastError("");
    EXPECT_FALSE(Decode(std::vector<uint8_t>(jng.begin(), jng.begin() + long(cut)), img));
    EXPECT_STRNE(img.GetLastError(), "");
  }
}

// ------------------------------------------------------------------ encoding

PxImage Pattern(DWORD w, DWORD h) {
  PxImage p(w, h, 24, 0);
  for (DWORD y = 0; y < h; ++y)
    for (DWORD x = 0; x < w; ++x)
      p.SetPixelColor(LONG(x), LONG(y), RGBQUAD{BYTE(x * 40), BYTE(y * 30 + 7), BYTE(200 - x * y), 0});
  return p;
}

struct ChunkInfo {
  std::string type;
  std::vector<uint8_t> data;
};

std::vector<ChunkInfo> Chunks(const std::vector<uint8_t>& bytes) {
  std::vector<ChunkInfo> out;
  size_t p = 8;
  while (p + 12 <= bytes.size()) {
    const uint32_t n = uint32_t(bytes[p]) << 24 | uint32_t(bytes[p + 1]) << 16 | uint32_t(bytes[p + 2]) << 8 | bytes[p + 3];
    if (p + 12 + n > bytes.size()) break;
    out.push_back({std::string(bytes.begin() + long(p + 4), bytes.begin() + long(p + 8)),
                   std::vector<uint8_t>(bytes.begin() + long(p + 8), bytes.begin() + long(p + 8 + n))});
    p += 12 + n;
  }
  return out;
}

TEST(MngEncode, OneRgbImageInsideMhdrAndMend) {
  PxImage picture = Pattern(5, 4);
  const std::vector<uint8_t> bytes = EncodeToBytes(picture, PX_TYPE_MNG);
  ASSERT_GT(bytes.size(), 8u);
  EXPECT_EQ(std::memcmp(bytes.data(), "\x8AMNG\r\n\x1A\n", 8), 0);
  const std::vector<ChunkInfo> chunks = Chunks(bytes);
  std::vector<std::string> types;
  for (const ChunkInfo& c : chunks) types.push_back(c.type);
  EXPECT_EQ(types, (std::vector<std::string>{"MHDR", "DEFI", "IHDR", "IDAT", "IEND", "MEND"}));
  ASSERT_EQ(chunks.size(), 6u);
  EXPECT_EQ(chunks[2].data, (std::vector<uint8_t>{0, 0, 0, 5, 0, 0, 0, 4, 8, 2, 0, 0, 0}));

  // Scanlines of a filter byte and 5 x 3 bytes of red, green, blue, top row first.
  std::vector<uint8_t> raw(64);
  uLongf n = uLongf(raw.size());
  ASSERT_EQ(uncompress(raw.data(), &n, chunks[3].data.data(), uLong(chunks[3].data.size())), Z_OK);
  ASSERT_EQ(n, 4u * 16u);
  for (uint32_t y = 0; y < 4; ++y) {
    const uint8_t* line = raw.data() + 16 * y;
    EXPECT_EQ(line[0], 0);
    for (uint32_t x = 0; x < 5; ++x) {
      const RGBQUAD c = TopDown(picture, x, y);
      EXPECT_EQ(line[1 + 3 * x], c.rgbRed);
      EXPECT_EQ(line[2 + 3 * x], c.rgbGreen);
      EXPECT_EQ(line[3 + 3 * x], c.rgbBlue);
    }
  }
}

TEST(MngEncode, ReadsBackThroughLibmngAndImageMagick) {
  PxImage picture = Pattern(13, 7);
  const std::vector<uint8_t> bytes = EncodeToBytes(picture, PX_TYPE_MNG);

  PxImage back;
  ASSERT_TRUE(Decode(bytes, back)) << back.GetLastError();
  const Rgb theirs = ReadWithImageMagick(bytes, "mng");
  ASSERT_EQ(theirs.width, 13u);
  ASSERT_EQ(theirs.height, 7u);
  ASSERT_EQ(back.GetWidth(), 13u);
  ASSERT_EQ(back.GetHeight(), 7u);
  for (uint32_t y = 0; y < 7; ++y) {
    for (uint32_t x = 0; x < 13; ++x) {
      const RGBQUAD want = TopDown(picture, x, y);
      const RGBQUAD ours = TopDown(back, x, y);
      const uint8_t* p = theirs.At(x, y);
      EXPECT_EQ((std::vector<int>{ours.rgbRed, ours.rgbGreen, ours.rgbBlue}),
                (std::vector<int>{want.rgbRed, want.rgbGreen, want.rgbBlue}));
      EXPECT_EQ((std::vector<int>{p[0], p[1], p[2]}), (std::vector<int>{want.rgbRed, want.rgbGreen, want.rgbBlue}));
    }
  }
}

// The chunks of a stream of ours agree with the simplicity profile its MHDR
// declares (0: nothing declared), and the chunk list runs to the end of
// the stream.
void ExpectProfileFitsChunks(const std::vector<uint8_t>& bytes, const std::vector<ChunkInfo>& chunks) {
  size_t walked = 8;
  for (const ChunkInfo& c : chunks) walked += 12 + c.data.size();
  EXPECT_EQ(walked, bytes.size());
  ASSERT_FALSE(chunks.empty());
  ASSERT_EQ(chunks.front().type, "MHDR");
  ASSERT_EQ(chunks.front().data.size(), 28u);
  const uint8_t* d = chunks.front().data.data() + 24;
  const uint32_t profile = uint32_t(d[0]) << 24 | uint32_t(d[1]) << 16 | uint32_t(d[2]) << 8 | d[3];
  if (!(profile & 1)) {
    EXPECT_EQ(profile, 0u);
    return;
  }
  for (const ChunkInfo& c : chunks) {
    // Simple features are what MNG-VLC lacks; DEFI is one of them.
    const bool transparent = c.type == "tRNS" || (c.type == "IHDR" && c.data.size() == 13 && (c.data[9] & 4));
    EXPECT_TRUE(c.type != "DEFI" || (profile & 0x02)) << "DEFI under profile " << profile;
    EXPECT_TRUE(!transparent || (profile & 0x08)) << c.type << " under profile " << profile;
    EXPECT_TRUE(c.type != "JHDR" || (profile & 0x10)) << "JNG under profile " << profile;
    EXPECT_TRUE(c.type != "DHDR" || (profile & 0x20)) << "delta-PNG under profile " << profile;
  }
}

// A photograph of camera size: its pixel data goes out in several IDAT
// chunks of a size that readers take, and comes back exactly.
TEST(MngEncode, CameraSizePictureComesBackExactly) {
  PxImage picture = testsupport::PhotoLike(4000, 3000);
  ASSERT_TRUE(picture.IsValid());
  const std::vector<uint8_t> bytes = EncodeToBytes(picture, PX_TYPE_MNG);
  const std::vector<ChunkInfo> chunks = Chunks(bytes);
  ExpectProfileFitsChunks(bytes, chunks);
  size_t idats = 0;
  for (const ChunkInfo& c : chunks) {
    if (c.type != "IDAT") continue;
    ++idats;
    EXPECT_LE(c.data.size(), size_t{1} << 20);
  }
  EXPECT_GT(idats, 1u);

  PxImage back;
  ASSERT_TRUE(Decode(bytes, back)) << back.GetLastError();
  EXPECT_EQ(back.GetNumFrames(), 1);
  ASSERT_EQ(back.GetWidth(), 4000u);
  ASSERT_EQ(back.GetHeight(), 3000u);
  ASSERT_EQ(back.GetBpp(), 24u);
  int wrongRows = 0;
  for (DWORD y = 0; y < 3000; ++y) wrongRows += std::memcmp(back.GetBits(y), picture.GetBits(y), 4000 * 3) != 0;
  EXPECT_EQ(wrongRows, 0);
}

// ImageMagick reads a stream of several IDAT chunks exactly and has
// nothing to say about it.
TEST(MngEncode, ImageMagickReadsSeveralIdatChunksWithoutWarning) {
  if (RunCommand("command -v convert").empty()) GTEST_SKIP() << "ImageMagick is not installed";
  const DWORD w = 900, h = 700;
  PxImage picture = testsupport::PhotoLike(w, h, 7);
  const std::vector<uint8_t> bytes = EncodeToBytes(picture, PX_TYPE_MNG);
  size_t idats = 0;
  for (const ChunkInfo& c : Chunks(bytes)) idats += c.type == "IDAT";
  ASSERT_GT(idats, 1u);

  testsupport::ScratchDir dir;
  const std::string in = dir.File("in.mng");
  const std::string out = dir.File("out.rgb");
  testsupport::WriteFileBytes(in, bytes);
  // Only what the tool says on its error stream.
  EXPECT_EQ(RunCommand("convert '" + in + "[0]' -depth 8 'rgb:" + out + "' 2>&1 >/dev/null"), "");
  const std::vector<uint8_t> rgb = testsupport::ReadFileBytes(out);
  ASSERT_EQ(rgb.size(), size_t(w) * h * 3);
  int wrong = 0;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const RGBQUAD c = TopDown(picture, x, y);
      const uint8_t* p = rgb.data() + 3 * (size_t(y) * w + x);
      wrong += !(p[0] == c.rgbRed && p[1] == c.rgbGreen && p[2] == c.rgbBlue);
    }
  EXPECT_EQ(wrong, 0);
}

TEST(MngEncode, RefusalsAndShortWrites) {
  PxImage palette(6, 6, 8, 0);
  PxMemFile f;
  ASSERT_TRUE(f.Open());
  EXPECT_FALSE(palette.Encode(&f, PX_TYPE_MNG));
  EXPECT_STREQ(palette.GetLastError(), "MNG encoder can save only RGB images");

  PxImage empty;
  EXPECT_FALSE(empty.Encode(&f, PX_TYPE_MNG));
  EXPECT_STREQ(empty.GetLastError(), "null image!!!");

  PxImage picture = Pattern(20, 20);
  FullStream full(40);
  EXPECT_FALSE(picture.Encode(&full, PX_TYPE_MNG));
  EXPECT_STRNE(picture.GetLastError(), "");
}

TEST(MngSpeed, IsHeldBetweenATenthAndTen) {
  const struct {
    float in, out;
  } cases[] = {{20.0f, 10.0f}, {0.01f, 0.1f}, {2.5f, 2.5f}, {10.0f, 10.0f}, {0.1f, 0.1f}};
  for (const auto& c : cases) {
    PxImageMNG codec;
    codec.SetSpeed(c.in);
    EXPECT_FLOAT_EQ(codec.GetSpeed(), c.out) << c.in;
  }
}

}  // namespace
