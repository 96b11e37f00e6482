// Region splitting gives, byte for byte, the area lists the one-thread split
// gave: checksums of every field of every region in list order, recorded
// from that split, on pictures large enough to be cut into several bands and
// on real photos.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "imagelib/core/pximage.h"
#include "imagelib/regions/pxarea.h"
#include "regionpictures.h"
#include "support/checksum.h"
#include "support/testdata.h"

using namespace regiontest;

namespace {

class CounterProbe : public PxArea {
 public:
  static uint32_t Next() { return AreaCount.load(); }
};

// Every field of every region in list order; indices and the counter's
// advance relative to the counter before the split.
uint64_t SplitSum(PxImage& pic, PxImage* source = nullptr) {
  const uint32_t before = CounterProbe::Next();
  EXPECT_TRUE(pic.AreaDepartment(source)) << pic.GetLastError();
  testsupport::Checksum sum;
  const auto areas = Areas(pic);
  sum.Int(int64_t(areas.size()));
  for (PxArea* a : areas) {
    sum.Int(int64_t(a->GetAreaIndex()) - before);
    sum.Bytes(&a->m_Color, sizeof a->m_Color);
    POINT centre{};
    DWORD radius = 0;
    a->GetCenter(centre, radius);
    sum.Int(centre.x), sum.Int(centre.y), sum.Int(radius);
    RECT rect{};
    a->GetRect(rect, false);
    sum.Int(rect.left), sum.Int(rect.top), sum.Int(rect.right), sum.Int(rect.bottom);
    sum.Points(a->GetAreaPtList());
    sum.Points(a->GetEdgePoints());
    sum.Int(int64_t(a->GetEdgeList().size()));
    for (const PxEdgeChain& chain : a->GetEdgeList()) sum.Points(chain);
  }
  sum.Int(int64_t(CounterProbe::Next()) - before);
  return sum.Value();
}

// Random colours per pixel among `colours`, over blobs: many one-pixel
// regions (dropped, but they take their index) and thin shapes.
PxImage Speckled(LONG w, LONG h, int percent, int colours, uint32_t seed) {
  PxImage blobs = BlobPicture(w, h, 40, colours, seed);
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> p(0, 99), c(0, colours - 1);
  return MakePicture(w, h, [&](LONG x, LONG y) {
    return p(rng) < percent ? c(rng) : int(blobs.GetPixelIndex(x, y));
  });
}

// One colour with a few rings and bars: label searches that reach a radius
// above 60, squares across many rows, holes the edge walks go round.
PxImage WideOpen(LONG w, LONG h) {
  return MakePicture(w, h, [](LONG x, LONG y) {
    const LONG dx = x - 300, dy = y - 260;
    const LONG d2 = dx * dx + dy * dy;
    if (d2 > 90 * 90 && d2 < 100 * 100) return 1;
    if (d2 < 20 * 20) return 2;
    if (x % 97 == 5 && y > 40) return 3;
    if ((x + y) % 151 == 0) return 4;
    return 0;
  });
}

// Long 4-connected staircases of two colours across blobs: regions whose
// bounding rectangles are far larger than their pixels, next to ordinary
// ones.
PxImage Staircases(LONG w, LONG h) {
  PxImage blobs = BlobPicture(w, h, 60, 4, 21);
  return MakePicture(w, h, [&](LONG x, LONG y) {
    const LONG d = (x - y + 3 * h) % 97, e = (x + 2 * y) % 211;
    if (d < 2) return 5;
    if (e < 3) return 6;
    return int(blobs.GetPixelIndex(x, y));
  });
}

// A 24-bit picture of random blocks with grain.
PxImage TrueColourBlocks(DWORD w, DWORD h, uint32_t seed) {
  PxImage p(w, h, 24, 0);
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> byte(0, 255), grain(0, 11);
  std::vector<BYTE> cell(size_t(w / 9 + 1) * (h / 6 + 1) * 3);
  for (BYTE& c : cell) c = BYTE(byte(rng) & 0xC0);
  for (DWORD y = 0; y < h; ++y) {
    BYTE* row = p.GetBits(y);
    for (DWORD x = 0; x < w; ++x) {
      const BYTE* c = &cell[(size_t(y / 6) * (w / 9 + 1) + x / 9) * 3];
      for (int k = 0; k < 3; ++k) row[3 * x + k] = BYTE(c[k] + (grain(rng) == 0 ? 64 : 0));
    }
  }
  return p;
}

// A picture of `bpp` bits (1, 4 or 8) whose palette repeats its colours
// (entries 2k and 2k + 1 differ only in the fourth byte), over blobs.
PxImage RepeatedPalette(LONG w, LONG h, DWORD bpp, uint32_t seed) {
  const int entries = 1 << bpp;
  PxImage blobs = Speckled(w, h, 15, entries, seed);
  PxImage p(DWORD(w), DWORD(h), bpp, 0);
  for (int c = 0; c < entries; ++c) {
    RGBQUAD q = TestColour(c / 2);
    q.rgbReserved = BYTE(c);
    p.SetPaletteColor(BYTE(c), q);
  }
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) p.SetPixelIndex(x, y, blobs.GetPixelIndex(x, y));
  return p;
}

struct SplitCase {
  const char* name;
  PxImage (*make)();
  uint64_t expected;
};

const SplitCase kCases[] = {
    {"blobs 700 x 500", [] { return BlobPicture(700, 500, 120, 6, 3); }, 16016978931250042396uLL},
    {"speckled 640 x 480", [] { return Speckled(640, 480, 30, 3, 7); }, 4211512960798954025uLL},
    {"wide open 900 x 700", [] { return WideOpen(900, 700); }, 17054431481903529894uLL},
    {"true colour 613 x 457", [] { return TrueColourBlocks(613, 457, 11); }, 17632061032802154133uLL},
    {"8-bit repeated palette", [] { return RepeatedPalette(500, 400, 8, 5); }, 18164301667865247193uLL},
    {"4-bit repeated palette", [] { return RepeatedPalette(501, 399, 4, 6); }, 9687974632259506855uLL},
    {"1-bit", [] { return RepeatedPalette(333, 777, 1, 8); }, 14039471697973224272uLL},
    {"tall strip 3 x 4000", [] { return Speckled(3, 4000, 20, 2, 9); }, 15644791892255880984uLL},
    {"wide strip 4000 x 3", [] { return Speckled(4000, 3, 20, 2, 10); }, 10399979125201542567uLL},
    {"staircases 1200 x 900", [] { return Staircases(1200, 900); }, 11328633995289630851uLL},
    {"alpha plane", [] {
       PxImage p = BlobPicture(520, 380, 50, 4, 12);
       p.AlphaCreate();
       for (LONG y = 0; y < 380; ++y)
         for (LONG x = 0; x < 520; ++x) p.AlphaSetPixel(x, y, BYTE(x * 7 + y));
       return p;
     }, 5882757461632442942uLL},
};

class SplitChecksum : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitChecksum, SameAsOneThread) {
  const SplitCase& c = GetParam();
  SCOPED_TRACE(c.name);
  PxImage pic = c.make();
  EXPECT_EQ(SplitSum(pic), c.expected);
  // A second split of the same picture gives the same list.
  EXPECT_EQ(SplitSum(pic), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Pictures, SplitChecksum, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(SplitChecksum, CheckerboardKeepsNoRegionButTakesEveryIndex) {
  // Every pixel is a region of its own: none is kept, each takes an index.
  PxImage pic = MakePicture(600, 400, [](LONG x, LONG y) { return (x + y) & 1; });
  const uint32_t before = CounterProbe::Next();
  ASSERT_TRUE(pic.AreaDepartment()) << pic.GetLastError();
  EXPECT_EQ(CounterProbe::Next() - before, 3u * 600 * 400);
  EXPECT_TRUE(Areas(pic).empty());
}

// A real photo mapped onto 32 evenly spread colours without dithering; the
// photo itself is split with the mapped copy as the source of colours, as
// the program splits its source picture.
TEST(SplitChecksumRealPhoto, SameAsOneThread) {
  const struct {
    const char* file;
    uint64_t expected;
  } photos[] = {{"skimage/coffee.png", 8682852221730521622uLL},
                {"skimage/astronaut.png", 279347388599002938uLL}};
  for (const auto& photo : photos) {
    SCOPED_TRACE(photo.file);
    const std::string path = testsupport::TestDataFile(photo.file);
    if (path.empty()) {
      GTEST_SKIP() << "test data missing: " << photo.file;
    }
    PxImage source;
    ASSERT_TRUE(source.Load(path.c_str(), 0)) << source.GetLastError();
    PxImage mapped(source);
    std::vector<RGBQUAD> palette;
    for (int r = 0; r < 4; ++r)
      for (int g = 0; g < 4; ++g)
        for (int b = 0; b < 2; ++b)
          palette.push_back(RGBQUAD{BYTE(64 + 128 * b), BYTE(32 + 64 * g), BYTE(32 + 64 * r), 0});
    if (mapped.GetBpp() < 24) {
      ASSERT_TRUE(mapped.IncreaseBpp(24));
    }
    ASSERT_TRUE(mapped.DecreaseBpp(8, false, palette, 32)) << mapped.GetLastError();
    EXPECT_EQ(SplitSum(source, &mapped), photo.expected);
  }
}

}  // namespace
