#include "imagelib/codecs/wmf.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "imagelib/core/metafileplayer.h"
#include "imagelib/core/pxcanvas.h"
#include "imagelib/core/pxfile.h"
#include "support/metafilefixture.h"

using testsupport::EmfLayout;
using testsupport::EmfRecord;
using testsupport::MakeEmf;
using testsupport::MakeWmf;
using testsupport::WmfLayout;
using testsupport::WmfRecord;

namespace {

// Paints the middle half red and the top row blue, so that tests see where
// the drawing lands and which way up it arrives; remembers what it was given.
class FakePlayer : public MetafilePlayer {
 public:
  struct Drawing : PlayableMetafile {
    FakePlayer* owner;
    explicit Drawing(FakePlayer* o) : owner(o) {}
    ~Drawing() override { ++owner->released; }
    bool Play(PxCanvas& surface, const std::function<bool()>& cancelled) override {
      owner->surfaceWidth = surface.GetWidth();
      owner->surfaceHeight = surface.GetHeight();
      owner->groundAtPlay = surface.GetPixel(0, surface.GetHeight() - 1);
      if (owner->duringPlay) owner->duringPlay();
      owner->sawCancel = cancelled();
      const LONG w = surface.GetWidth();
      const LONG h = surface.GetHeight();
      surface.SetClipRect(RECT{w / 4, h / 4, 3 * w / 4, 3 * h / 4});
      surface.Fill(RGBQUAD{0, 0, 255, 0});
      surface.SetClipRect(RECT{0, 0, w, 1});
      surface.Fill(RGBQUAD{255, 0, 0, 0});
      surface.ResetClip();
      return owner->playResult;
    }
  };

  std::unique_ptr<PlayableMetafile> Load(MetafileKind kind,
                                         std::vector<BYTE> bytes) const override {
    auto* self = const_cast<FakePlayer*>(this);
    self->loads.push_back({kind, std::move(bytes)});
    if (refuse) return nullptr;
    return std::make_unique<Drawing>(self);
  }

  bool refuse = false;
  bool playResult = true;
  std::function<void()> duringPlay;
  std::vector<std::pair<MetafileKind, std::vector<BYTE>>> loads;
  int released = 0;
  LONG surfaceWidth = 0;
  LONG surfaceHeight = 0;
  RGBQUAD groundAtPlay{};
  bool sawCancel = false;
};

class WmfCodec : public ::testing::Test {
 protected:
  void SetUp() override { previous = SetMetafilePlayer(&player); }
  void TearDown() override { SetMetafilePlayer(previous); }

  bool Decode(const std::vector<BYTE>& bytes, PxImage& img, DWORD type = PX_TYPE_WMF) {
    return img.Decode(const_cast<BYTE*>(bytes.data()), DWORD(bytes.size()), type);
  }
  // Width and height from dimensions-only decoding, or the failure text.
  std::string Dimensions(const std::vector<BYTE>& bytes) {
    PxImage img;
    img.SetEscape(-1);
    if (!Decode(bytes, img)) return img.GetLastError();
    EXPECT_STREQ(img.GetLastError(), "output dimensions returned");
    EXPECT_EQ(img.GetType(), DWORD(PX_TYPE_WMF));
    EXPECT_FALSE(img.IsValid());
    return std::to_string(LONG(img.GetWidth())) + "x" + std::to_string(LONG(img.GetHeight()));
  }

  FakePlayer player;
  MetafilePlayer* previous = nullptr;
};

WmfLayout Placeable(int16_t right, int16_t bottom, uint16_t inch) {
  WmfLayout s;
  s.right = right;
  s.bottom = bottom;
  s.inch = inch;
  return s;
}

// ------------------------------------------------------------ headers and sizes

TEST_F(WmfCodec, PlaceableHeaderChecksAndSizes) {
  struct Case {
    const char* what;
    WmfLayout layout;
    std::string expected;
  };
  WmfLayout badChecksum = Placeable(1440, 1440, 1440);
  badChecksum.checksumFlip = 0x0100;
  WmfLayout badKey = Placeable(1440, 1440, 1440);
  badKey.key = 0x9AC6CDD6;
  WmfLayout offset = Placeable(1540, 820, 1440);
  offset.left = 100;
  offset.top = -620;
  WmfLayout memoryType = Placeable(96, 96, 96);
  memoryType.type = 2;
  WmfLayout badType = Placeable(96, 96, 96);
  badType.type = 3;
  const Case cases[] = {
      {"one inch at 1440 units per inch", Placeable(1440, 1440, 1440), "96x96"},
      {"checksum differs", badChecksum, "corrupted WMF"},
      {"wrong key", badKey, "corrupted WMF"},
      {"0 units per inch", Placeable(1440, 1440, 0), "corrupted WMF"},
      {"2541 units per inch", Placeable(2540, 2540, 2541), "corrupted WMF"},
      {"2540 units per inch", Placeable(2540, 5080, 2540), "96x192"},
      {"rounded to the nearest pixel", Placeable(1433, 1432, 1440), "96x95"},
      {"box away from the origin", offset, "96x96"},
      {"memory metafile type", memoryType, "96x96"},
      {"unknown metafile type", badType, "corrupted WMF"},
      {"box turned around", Placeable(-1440, 1440, 1440), "-95x96"},  // division toward 0
  };
  for (const Case& c : cases) EXPECT_EQ(Dimensions(MakeWmf(c.layout)), c.expected) << c.what;
}

TEST_F(WmfCodec, PlaceableLengthMustFitTheFile) {
  WmfLayout tooLong = Placeable(96, 96, 96);
  tooLong.sizeWords = 1000;
  EXPECT_EQ(Dimensions(MakeWmf(tooLong)), "corrupted WMF");
  WmfLayout tooShort = Placeable(96, 96, 96);
  tooShort.sizeWords = 8;  // less than its own header
  EXPECT_EQ(Dimensions(MakeWmf(tooShort)), "corrupted WMF");
  std::vector<BYTE> cut = MakeWmf(Placeable(96, 96, 96));
  cut.resize(30);
  EXPECT_EQ(Dimensions(cut), "corrupted WMF");
}

TEST_F(WmfCodec, RecordChainsThatCannotBeWalkedAreRefused) {
  // A record of size 0 would never move on; one reaching past the end overruns.
  std::vector<BYTE> stuck = WmfRecord(0x020B, {0, 0});
  stuck[0] = 0;
  WmfLayout w = Placeable(96, 96, 96);
  w.records = stuck;
  EXPECT_EQ(Dimensions(MakeWmf(w)), "corrupted WMF");
  std::vector<BYTE> overrun = WmfRecord(0x020B, {0, 0});
  overrun[0] = 40;
  w.records = overrun;
  EXPECT_EQ(Dimensions(MakeWmf(w)), "corrupted WMF");
  // Without its end record a standard metafile ends with its data.
  w.records = WmfRecord(0x020B, {0, 0});
  EXPECT_EQ(Dimensions(MakeWmf(w)), "96x96");

  EmfLayout e;
  e.records = EmfRecord(37, {1});  // no end record
  EXPECT_EQ(Dimensions(MakeEmf(e)), "corrupted WMF");
  std::vector<BYTE> odd = EmfRecord(37, {1});
  odd[4] = 10;  // size not a multiple of 4
  odd.resize(10);
  odd.insert(odd.end(), {0, 0});
  std::vector<BYTE> end = EmfRecord(14, {0, 16, 20});
  odd.insert(odd.end(), end.begin(), end.end());
  e.records = odd;
  EXPECT_EQ(Dimensions(MakeEmf(e)), "corrupted WMF");
}

TEST_F(WmfCodec, EnhancedHeaderChecksAndSizes) {
  struct Case {
    const char* what;
    EmfLayout layout;
    std::string expected;
  };
  EmfLayout plain;
  EmfLayout badSignature;
  badSignature.signature = 0x464D4521;
  EmfLayout badType;
  badType.type = 2;
  EmfLayout moved;
  moved.left = -50;
  moved.top = 20;
  moved.right = 150;
  moved.bottom = 70;
  EmfLayout negative;
  negative.right = -10;
  EmfLayout longerThanFile;
  longerThanFile.bytes = 4096;
  EmfLayout shorterThanHeader;
  shorterThanHeader.bytes = 100;
  const Case cases[] = {
      {"bounds 0 to 99", plain, "99x99"},
      {"bounds away from the origin", moved, "200x50"},
      {"bad signature", badSignature, "corrupted WMF"},
      {"not a header record", badType, "corrupted WMF"},
      {"negative bounds", negative, "-10x99"},
      {"byte count past the end: the records that are there", longerThanFile, "99x99"},
      {"byte count inside the header", shorterThanHeader, "corrupted WMF"},
  };
  for (const Case& c : cases) EXPECT_EQ(Dimensions(MakeEmf(c.layout)), c.expected) << c.what;

  std::vector<BYTE> tiny = MakeEmf(plain);
  tiny.resize(107);
  EXPECT_EQ(Dimensions(tiny), "corrupted WMF");
}

TEST_F(WmfCodec, EmptyBoundsAreEmpty) {
  EmfLayout negative;
  negative.right = -10;
  EmfLayout flat;
  flat.bottom = 0;
  for (const auto& bytes : {MakeEmf(negative), MakeEmf(flat),
                            MakeWmf(Placeable(-1440, 1440, 1440)), MakeWmf(Placeable(1440, 0, 1440))}) {
    PxImage img;
    EXPECT_FALSE(Decode(bytes, img));
    EXPECT_STREQ(img.GetLastError(), "empty WMF");
  }
  // Every metafile the player took has been released.
  EXPECT_EQ(player.released, int(player.loads.size()));
}

TEST_F(WmfCodec, LargeMetafilesShrinkToTheLimitKeepingTheAspect) {
  struct Case {
    int16_t right, bottom;
    LONG width, height;
  };
  const Case cases[] = {{8000, 2000, 4000, 1000}, {2000, 8000, 1000, 4000},
                        {8000, 6000, 4000, 3000}, {4000, 4000, 4000, 4000},
                        {4001, 3, 4000, 2}};
  for (const Case& c : cases) {
    // At 96 units per inch a unit is a pixel.
    PxImage img;
    ASSERT_TRUE(Decode(MakeWmf(Placeable(c.right, c.bottom, 96)), img)) << img.GetLastError();
    EXPECT_EQ(LONG(img.GetWidth()), c.width) << c.right << "x" << c.bottom;
    EXPECT_EQ(LONG(img.GetHeight()), c.height) << c.right << "x" << c.bottom;
    EXPECT_EQ(player.surfaceWidth, c.width);
    EXPECT_EQ(player.surfaceHeight, c.height);
  }
  LONG w = 3000, h = 9000;
  PxImageWMF::ShrinkToLimit(w, h);
  EXPECT_EQ(w, 1333);
  EXPECT_EQ(h, 4000);
}

// ------------------------------------------------------------ playback

TEST_F(WmfCodec, PlayedDrawingBecomesA24BitPictureTheRightWayUp) {
  for (const auto& bytes : {MakeWmf(Placeable(96, 64, 96)), MakeEmf(EmfLayout{})}) {
    PxImage img;
    ASSERT_TRUE(Decode(bytes, img)) << img.GetLastError();
    EXPECT_EQ(img.GetBpp(), 24u);
    EXPECT_EQ(img.GetType(), DWORD(PX_TYPE_WMF));
    const LONG w = LONG(img.GetWidth());
    const LONG h = LONG(img.GetHeight());
    // The ground is white before the player draws and where it does not.
    EXPECT_EQ(player.groundAtPlay.rgbRed, 255);
    EXPECT_EQ(player.groundAtPlay.rgbBlue, 255);
    const RGBQUAD corner = img.GetPixelColor(0, 0);
    EXPECT_EQ(corner.rgbRed, 255);
    EXPECT_EQ(corner.rgbGreen, 255);
    EXPECT_EQ(corner.rgbBlue, 255);
    const RGBQUAD centre = img.GetPixelColor(w / 2, h / 2);
    EXPECT_EQ(centre.rgbRed, 255);
    EXPECT_EQ(centre.rgbGreen, 0);
    EXPECT_EQ(centre.rgbBlue, 0);
    // The surface's top row is the picture's last stored row.
    EXPECT_EQ(img.GetPixelColor(w / 2, h - 1).rgbBlue, 255);
    EXPECT_EQ(img.GetPixelColor(w / 2, h - 1).rgbRed, 0);
    EXPECT_FALSE(player.sawCancel);
  }
  EXPECT_EQ(player.released, 2);
}

TEST_F(WmfCodec, PlayerReceivesExactlyTheMetafile) {
  // A stream that holds more than the metafile, before and behind it.
  const std::vector<BYTE> wmf = MakeWmf(Placeable(96, 96, 96));
  const std::vector<BYTE> emf = MakeEmf(EmfLayout{});
  for (const auto& [kind, bytes] : {std::pair{MetafileKind::Placeable, wmf},
                                    std::pair{MetafileKind::Enhanced, emf}}) {
    std::vector<BYTE> stream(37, 0xAB);
    stream.insert(stream.end(), bytes.begin(), bytes.end());
    stream.insert(stream.end(), 64, 0xCD);
    PxMemFile file(stream.data(), DWORD(stream.size()));
    ASSERT_TRUE(file.Seek(37, 0));
    PxImageWMF codec;
    player.loads.clear();
    ASSERT_TRUE(codec.Decode(&file)) << codec.GetLastError();
    ASSERT_FALSE(player.loads.empty());
    EXPECT_EQ(player.loads.back().first, kind);
    EXPECT_EQ(player.loads.back().second, bytes);
  }
}

TEST_F(WmfCodec, ForcedSizeReplacesTheComputedOne) {
  const std::vector<BYTE> bytes = MakeWmf(Placeable(96, 96, 96));
  PxMemFile file(const_cast<BYTE*>(bytes.data()), DWORD(bytes.size()));
  PxImageWMF codec;
  ASSERT_TRUE(codec.Decode(&file, 50, 0)) << codec.GetLastError();
  EXPECT_EQ(codec.GetWidth(), 50u);
  EXPECT_EQ(codec.GetHeight(), 96u);
}

TEST_F(WmfCodec, EscapeDuringPlaybackCancels) {
  const std::vector<BYTE> bytes = MakeEmf(EmfLayout{});
  PxMemFile file(const_cast<BYTE*>(bytes.data()), DWORD(bytes.size()));
  PxImageWMF codec;
  player.duringPlay = [&codec] { codec.SetEscape(1); };
  EXPECT_FALSE(codec.Decode(&file));
  EXPECT_STREQ(codec.GetLastError(), "Cancelled");
  EXPECT_TRUE(player.sawCancel);
  EXPECT_FALSE(codec.IsValid());
}

TEST_F(WmfCodec, RefusalsAndFailedDrawings) {
  player.refuse = true;
  PxImage img;
  EXPECT_FALSE(Decode(MakeEmf(EmfLayout{}), img));
  EXPECT_STREQ(img.GetLastError(), "corrupted WMF");
  player.refuse = false;
  player.playResult = false;
  EXPECT_FALSE(Decode(MakeWmf(Placeable(96, 96, 96)), img));
  EXPECT_STREQ(img.GetLastError(), "corrupted WMF");
  EXPECT_FALSE(img.IsValid());
}

TEST(WmfCodecWithoutPlayer, MetafilesFailCleanly) {
  MetafilePlayer* previous = SetMetafilePlayer(nullptr);
  const std::vector<BYTE> bytes = MakeEmf(EmfLayout{});
  PxImage img;
  EXPECT_FALSE(img.Decode(const_cast<BYTE*>(bytes.data()), DWORD(bytes.size()), PX_TYPE_WMF));
  EXPECT_STREQ(img.GetLastError(), "corrupted WMF");
  EXPECT_FALSE(img.Decode(const_cast<BYTE*>(bytes.data()), DWORD(bytes.size()), 0));
  EXPECT_STREQ(img.GetLastError(), "Decode: Unknown or wrong format");
  SetMetafilePlayer(previous);
}

TEST_F(WmfCodec, TypeZeroDecodingFindsMetafiles) {
  PxImage img;
  ASSERT_TRUE(Decode(MakeEmf(EmfLayout{}), img, 0)) << img.GetLastError();
  EXPECT_EQ(img.GetType(), DWORD(PX_TYPE_WMF));
  EXPECT_EQ(img.GetWidth(), 99u);
}

TEST(WmfCodecHeader, ChecksumIsTheXorOfTheTenWordsBeforeIt) {
  const std::vector<BYTE> bytes = MakeWmf(Placeable(1440, 1440, 1440));
  WmfPlaceableHeader h;
  ASSERT_TRUE(PxImageWMF::ParsePlaceableHeader(bytes.data(), bytes.size(), h));
  EXPECT_TRUE(PxImageWMF::CheckPlaceableHeader(h));
  // Any field changed without the checksum breaks it.
  WmfPlaceableHeader moved = h;
  moved.reserved = 0x00010000;
  EXPECT_FALSE(PxImageWMF::CheckPlaceableHeader(moved));
  moved = h;
  moved.hmf = 1;
  EXPECT_FALSE(PxImageWMF::CheckPlaceableHeader(moved));
  EXPECT_FALSE(PxImageWMF::ParsePlaceableHeader(bytes.data(), 21, h));
}

}  // namespace
