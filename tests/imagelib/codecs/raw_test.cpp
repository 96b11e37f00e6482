#include "imagelib/codecs/raw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "codec_oracles.h"
#include "imagelib/core/pxfile.h"
#include "support/dngfixture.h"

using oracle::CancellingStream;
using oracle::DecodeBytes;
using oracle::EncodeToBytes;
using oracle::TopDown;
using testsupport::DngSpec;
using testsupport::WriteDng;

namespace {

// Decodes with the raw codec itself (no dispatch), with an option word.
bool DecodeRaw(const std::vector<uint8_t>& bytes, PxImageRAW& img, DWORD option = 0) {
  img.SetCodecOption(option, PX_TYPE_RAW);
  PxMemFile f(const_cast<BYTE*>(bytes.data()), DWORD(bytes.size()));
  return img.Decode(&f);
}

int Luma(RGBQUAD c) { return (c.rgbRed * 3 + c.rgbGreen * 6 + c.rgbBlue) / 10; }

// ------------------------------------------------------------------ tests

// A bright block in the sensor's top-left corner lands where the file's
// orientation puts that corner.
struct OrientationCase {
  const char* name;
  uint16_t orientation;
  bool swapsSides;
  bool brightAtRight;
  bool brightAtBottom;
};

class RawOrientation : public testing::TestWithParam<OrientationCase> {};

TEST_P(RawOrientation, TheFlipIsApplied) {
  const OrientationCase& c = GetParam();
  DngSpec spec;
  spec.orientation = c.orientation;
  spec.value = [](uint32_t x, uint32_t y) -> uint16_t { return (x < 12 && y < 8) ? 3800 : 150; };
  const std::vector<uint8_t> dng = WriteDng(spec);
  ASSERT_FALSE(dng.empty());

  PxImage img;
  ASSERT_TRUE(DecodeBytes(dng, img, PX_TYPE_RAW)) << img.GetLastError();
  EXPECT_EQ(img.GetType(), DWORD(PX_TYPE_RAW));
  EXPECT_EQ(img.GetBpp(), 24u);
  const DWORD w = c.swapsSides ? spec.height : spec.width;
  const DWORD h = c.swapsSides ? spec.width : spec.height;
  ASSERT_EQ(img.GetWidth(), w);
  ASSERT_EQ(img.GetHeight(), h);

  // Corners, a few pixels in from the edges (counted from the top).
  const int topLeft = Luma(TopDown(img, 2, 2));
  const int topRight = Luma(TopDown(img, w - 3, 2));
  const int bottomLeft = Luma(TopDown(img, 2, h - 3));
  const int bottomRight = Luma(TopDown(img, w - 3, h - 3));
  const int bright = c.brightAtBottom ? (c.brightAtRight ? bottomRight : bottomLeft)
                                      : (c.brightAtRight ? topRight : topLeft);
  for (int other : {topLeft, topRight, bottomLeft, bottomRight}) {
    if (other != bright) {
      EXPECT_GT(bright, other + 60);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, RawOrientation,
                         testing::Values(OrientationCase{"Upright", ORIENTATION_TOPLEFT, false, false, false},
                                         OrientationCase{"HalfTurn", ORIENTATION_BOTRIGHT, false, true, true},
                                         OrientationCase{"QuarterRight", ORIENTATION_RIGHTTOP, true, true, false},
                                         OrientationCase{"QuarterLeft", ORIENTATION_LEFTBOT, true, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RawDecode, TheOptionWordChoosesTheInterpolation) {
  DngSpec spec;
  spec.orientation = ORIENTATION_RIGHTTOP;
  // Fine structure, so that the interpolations disagree.
  spec.value = [](uint32_t x, uint32_t y) -> uint16_t {
    return uint16_t(((x * 7 + y * 13) * 2654435761u >> 20) % 3500 + 200);
  };
  const std::vector<uint8_t> dng = WriteDng(spec);

  std::vector<std::vector<BYTE>> results;
  for (DWORD quality : {PX_RAW_BILINEAR, PX_RAW_VNG, PX_RAW_PPG, PX_RAW_AHD}) {
    PxImageRAW img;
    ASSERT_TRUE(DecodeRaw(dng, img, quality)) << quality << ": " << img.GetLastError();
    ASSERT_EQ(img.GetWidth(), spec.height);
    ASSERT_EQ(img.GetHeight(), spec.width);
    const BYTE* bits = img.GetBits(0);
    results.emplace_back(bits, bits + size_t(img.GetRowBytes()) * img.GetHeight());
  }
  EXPECT_NE(results[0], results[3]) << "bilinear and AHD gave the same pixels";
  EXPECT_NE(results[0], results[1]) << "bilinear and VNG gave the same pixels";

  // Only the two lowest bits count.
  PxImageRAW high;
  ASSERT_TRUE(DecodeRaw(dng, high, 0x100 | PX_RAW_AHD));
  const BYTE* bits = high.GetBits(0);
  EXPECT_EQ(std::vector<BYTE>(bits, bits + results[3].size()), results[3]);
}

TEST(RawDecode, ColoursComeOutInTheirOwnChannels) {
  // Light on the red sites only (even columns of even rows).
  DngSpec spec;
  spec.value = [](uint32_t x, uint32_t y) -> uint16_t { return (x % 2 == 0 && y % 2 == 0) ? 3000 : 100; };
  PxImage img;
  ASSERT_TRUE(DecodeBytes(WriteDng(spec), img, PX_TYPE_RAW)) << img.GetLastError();
  const RGBQUAD c = TopDown(img, 16, 12);
  EXPECT_GT(c.rgbRed, c.rgbGreen + 60);
  EXPECT_GT(c.rgbRed, c.rgbBlue + 60);
}

TEST(RawDecode, DimensionsOnlyGivesTheSensorSizeWithoutPixels) {
  DngSpec spec;
  spec.orientation = ORIENTATION_RIGHTTOP;
  const std::vector<uint8_t> dng = WriteDng(spec);
  PxImage img;
  img.SetEscape(-1);
  PxMemFile f(const_cast<BYTE*>(dng.data()), DWORD(dng.size()));
  ASSERT_TRUE(img.Decode(&f, PX_TYPE_RAW)) << img.GetLastError();
  EXPECT_FALSE(img.IsValid());
  EXPECT_EQ(img.GetWidth(), spec.width);
  EXPECT_EQ(img.GetHeight(), spec.height);
  EXPECT_EQ(img.GetType(), DWORD(PX_TYPE_RAW));
  EXPECT_STREQ(img.GetLastError(), "output dimensions returned");
}

TEST(RawDecode, ReadsFromTheStreamsCurrentPosition) {
  const std::vector<uint8_t> dng = WriteDng(DngSpec{});
  std::vector<uint8_t> wrapped(777, 0xA5);
  wrapped.insert(wrapped.end(), dng.begin(), dng.end());
  wrapped.insert(wrapped.end(), 100, 0x5A);

  PxMemFile f(wrapped.data(), DWORD(wrapped.size()));
  ASSERT_TRUE(f.Seek(777, SEEK_SET));
  PxImageRAW img;
  ASSERT_TRUE(img.Decode(&f)) << img.GetLastError();
  EXPECT_EQ(img.GetWidth(), 32u);
  EXPECT_EQ(img.GetHeight(), 24u);
}

TEST(RawDecode, ATooLargeSensorFailsBeforeItsDataIsRead) {
  DngSpec spec;
  spec.width = 20000;
  spec.height = 16000;
  spec.dataBytes = 4096;
  spec.value = [](uint32_t, uint32_t) -> uint16_t { return 0; };
  const std::vector<uint8_t> dng = WriteDng(spec);
  ASSERT_FALSE(dng.empty());
  PxImage img;
  EXPECT_FALSE(DecodeBytes(dng, img, PX_TYPE_RAW));
  EXPECT_STREQ(img.GetLastError(), "PXIMAGE_MAX_MEMORY exceeded");
}

TEST(RawDecode, CancelStopsTheDecoder) {
  const std::vector<uint8_t> dng = WriteDng(DngSpec{});
  {
    PxImageRAW img;
    img.SetEscape(1);
    EXPECT_FALSE(DecodeRaw(dng, img));
    EXPECT_STREQ(img.GetLastError(), "Cancelled");
  }
  {
    // Cancelled after LibRaw has started reading: it stops at its next stage.
    PxImageRAW img;
    CancellingStream f(dng, img, 3);
    EXPECT_FALSE(img.Decode(&f));
    EXPECT_FALSE(img.IsValid());
    EXPECT_STREQ(img.GetLastError(), "Cancelled");
  }
}

TEST(RawDecode, OtherFilesAreRefusedQuietly) {
  PxImage picture(8, 8, 24, 0);
  const std::vector<uint8_t> png = EncodeToBytes(picture, PX_TYPE_PNG);
  ASSERT_FALSE(png.empty());
  const std::vector<uint8_t> dng = WriteDng(DngSpec{});
  std::vector<uint8_t> garbage(4096);
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = BYTE(i * 131 + 7);
  // The DNG's header alone (its first directory and no pixels).
  const std::vector<uint8_t> cutHeader(dng.begin(), dng.begin() + 16);
  DngSpec shortSpec;
  shortSpec.dataBytes = 100;
  const std::vector<uint8_t> shortData = WriteDng(shortSpec);

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* text;  // null: any text
  } cases[] = {
      {"png", png, "PxImageRAW: not a raw image"},
      {"garbage", garbage, "PxImageRAW: not a raw image"},
      {"cut header", cutHeader, "PxImageRAW: not a raw image"},
      {"short pixel data", shortData, nullptr},
      {"one byte", {0x49}, "PxImageRAW: not a raw image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::internal::CaptureStderr();
    PxImageRAW img;
    img.SetLastError("before");
    const bool ok = DecodeRaw(c.bytes, img);
    const std::string console = testing::internal::GetCapturedStderr();
    EXPECT_EQ(console, "");
    if (c.text) {
      EXPECT_FALSE(ok);
      EXPECT_STREQ(img.GetLastError(), c.text);
    } else if (!ok) {
      EXPECT_STRNE(img.GetLastError(), "before");
    } else {
      EXPECT_TRUE(img.IsValid());  // LibRaw may pad missing data
    }
  }
}

TEST(RawEncode, SavingIsRefused) {
  PxImage picture(4, 4, 24, 0);
  PxMemFile f;
  ASSERT_TRUE(f.Open());
  EXPECT_FALSE(picture.Encode(&f, PX_TYPE_RAW));
  EXPECT_STREQ(picture.GetLastError(), "Save RAW not supported");
  EXPECT_EQ(f.Size(), 0);
}

}  // namespace
