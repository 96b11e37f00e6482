#include "imagelib/regions/quantizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <tuple>
#include <vector>

#include "imagelib/core/pximage.h"

namespace {

struct Colour {
  BYTE r, g, b;
  int pixels;
};

// A 24-bit picture one row high holding each colour `pixels` times.
PxImage Strip(const std::vector<Colour>& colours) {
  int n = 0;
  for (const Colour& c : colours) n += c.pixels;
  PxImage p(DWORD(n), 1, 24, 0);
  LONG x = 0;
  for (const Colour& c : colours)
    for (int i = 0; i < c.pixels; ++i) p.SetPixelColor(x++, 0, RGBQUAD{c.b, c.g, c.r, 0});
  return p;
}

// The octree's order: the bits of red, green and blue interleaved from the top.
uint32_t TreeKey(const Colour& c) {
  uint32_t key = 0;
  for (int bit = 7; bit >= 0; --bit)
    key = (key << 3) | (((c.r >> bit) & 1) << 2) | (((c.g >> bit) & 1) << 1) | ((c.b >> bit) & 1);
  return key;
}

// Runs the quantizer over the picture into a table pre-filled with a marker.
std::vector<RGBQUAD> Quantize(const PxImage& p, UINT n, UINT bits, UINT* leaves = nullptr) {
  CQuantizer q(n, bits);
  EXPECT_TRUE(q.ProcessImage(p.GetDIB()));
  if (leaves) *leaves = q.GetColorCount();
  std::vector<RGBQUAD> table(256, RGBQUAD{0xAB, 0xAB, 0xAB, 0xAB});
  q.SetColorTable(table.data());
  return table;
}

bool IsMarker(const RGBQUAD& c) { return c.rgbBlue == 0xAB && c.rgbReserved == 0xAB; }

::testing::AssertionResult Entry(const RGBQUAD& got, BYTE r, BYTE g, BYTE b, BYTE a = 0) {
  if (got.rgbRed == r && got.rgbGreen == g && got.rgbBlue == b && got.rgbReserved == a)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "entry (" << int(got.rgbRed) << ", " << int(got.rgbGreen) << ", " << int(got.rgbBlue)
         << ", " << int(got.rgbReserved) << ") instead of (" << int(r) << ", " << int(g) << ", "
         << int(b) << ", " << int(a) << ")";
}

}  // namespace

TEST(Quantizer, ExactColoursInInterleavedBitOrder) {
  std::vector<Colour> colours{{200, 10, 10, 3},   {10, 200, 10, 1}, {10, 10, 200, 2},
                              {128, 128, 128, 5}, {127, 255, 0, 1}, {0, 0, 1, 4}};
  const std::vector<RGBQUAD> table = Quantize(Strip(colours), 8, 8);
  std::sort(colours.begin(), colours.end(),
            [](const Colour& a, const Colour& b) { return TreeKey(a) < TreeKey(b); });
  for (size_t i = 0; i < colours.size(); ++i)
    EXPECT_TRUE(Entry(table[i], colours[i].r, colours[i].g, colours[i].b)) << i;
  for (size_t i = colours.size(); i < table.size(); ++i) EXPECT_TRUE(IsMarker(table[i])) << i;
}

TEST(Quantizer, TwelveLeavesFoldIntoEightPixelWeightedBands) {
  // Greys sort by level; grey 10 * (i + 1) appears i + 1 times.
  std::vector<Colour> colours;
  for (int i = 0; i < 12; ++i)
    colours.push_back({BYTE(10 * (i + 1)), BYTE(10 * (i + 1)), BYTE(10 * (i + 1)), i + 1});
  UINT leaves = 0;
  const std::vector<RGBQUAD> table = Quantize(Strip(colours), 8, 8, &leaves);
  EXPECT_EQ(leaves, 12u);  // not reduced: 12 <= 16
  // Band j holds leaves j * 12 / 8 up to (j + 1) * 12 / 8.
  const BYTE expected[8] = {10, 26, 40, 55, 70, 85, 100, 115};
  for (int j = 0; j < 8; ++j)
    EXPECT_TRUE(Entry(table[j], expected[j], expected[j], expected[j])) << j;
  EXPECT_TRUE(IsMarker(table[8]));
}

TEST(Quantizer, ManyColoursKeepSixteenLeavesThenFoldToFour) {
  std::vector<Colour> colours;
  for (int i = 0; i < 100; ++i) colours.push_back({BYTE(2 * i), BYTE(255 - 2 * i), BYTE(i), 1});
  UINT leaves = 0;
  const std::vector<RGBQUAD> table = Quantize(Strip(colours), 4, 8, &leaves);
  EXPECT_LE(leaves, 16u);
  EXPECT_GT(leaves, 4u);
  for (int j = 0; j < 4; ++j) EXPECT_FALSE(IsMarker(table[j])) << j;
  for (int j = 4; j < 256; ++j) EXPECT_TRUE(IsMarker(table[j])) << j;
  // The bands follow the tree order, which runs with red here.
  for (int j = 1; j < 4; ++j) EXPECT_GT(table[j].rgbRed, table[j - 1].rgbRed);
}

TEST(Quantizer, SevenBitsShareALeafBetweenColoursOneApart) {
  for (auto [low, high, mean] : {std::tuple{3, 1, 100}, std::tuple{1, 3, 101}}) {
    const std::vector<RGBQUAD> table =
        Quantize(Strip({{100, 100, 100, low}, {101, 101, 101, high}, {250, 0, 0, 1}}), 32, 7);
    EXPECT_TRUE(Entry(table[0], BYTE(mean), BYTE(mean), BYTE(mean)));
    EXPECT_TRUE(Entry(table[1], 250, 0, 0));
    EXPECT_TRUE(IsMarker(table[2]));
  }
  // The same pair stays apart at 8 bits.
  const std::vector<RGBQUAD> table =
      Quantize(Strip({{100, 100, 100, 3}, {101, 101, 101, 1}}), 32, 8);
  EXPECT_TRUE(Entry(table[0], 100, 100, 100));
  EXPECT_TRUE(Entry(table[1], 101, 101, 101));
}

TEST(Quantizer, PalettePicturesReadTheirIndicesAndReservedBytes) {
  // 4 bits: high nibble first. Red once, blue twice, folded into one entry.
  PxImage four(3, 1, 4, 0);
  four.SetPaletteColor(1, 255, 0, 0);
  four.SetPaletteColor(2, 0, 0, 255);
  four.SetPixelIndex(0, 0, 1);
  four.SetPixelIndex(1, 0, 2);
  four.SetPixelIndex(2, 0, 2);
  EXPECT_TRUE(Entry(Quantize(four, 1, 8)[0], 85, 0, 170));

  // 1 bit: most significant bit first.
  PxImage one(9, 1, 1, 0);
  one.SetPaletteColor(0, 0, 0, 0);
  one.SetPaletteColor(1, 0, 90, 0);
  one.SetPixelIndex(8, 0, 1);
  EXPECT_TRUE(Entry(Quantize(one, 1, 8)[0], 0, 10, 0));

  // 8 bits: the reserved bytes of one colour's entries are averaged.
  PxImage eight(4, 1, 8, 0);
  eight.SetPaletteColor(0, 7, 7, 7, 10);
  eight.SetPaletteColor(1, 7, 7, 7, 20);
  eight.SetPixelIndex(1, 0, 1);
  eight.SetPixelIndex(2, 0, 1);
  eight.SetPixelIndex(3, 0, 1);
  const std::vector<RGBQUAD> table = Quantize(eight, 8, 8);
  EXPECT_TRUE(Entry(table[0], 7, 7, 7, 18));
  EXPECT_TRUE(IsMarker(table[1]));
}

TEST(Quantizer, OneColourGivesOneEntry) {
  const std::vector<RGBQUAD> table = Quantize(Strip({{1, 2, 3, 50}}), 32, 7);
  EXPECT_TRUE(Entry(table[0], 1, 2, 3));
  EXPECT_TRUE(IsMarker(table[1]));
}

TEST(Quantizer, SixteenAndThirtyTwoBitDibsAreRefused) {
  for (WORD bits : {WORD(16), WORD(32)}) {
    std::vector<BYTE> dib(40 + 16, 0x40);
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = 2;
    h.biHeight = 2;
    h.biPlanes = 1;
    h.biBitCount = bits;
    std::memcpy(dib.data(), &h, sizeof h);
    CQuantizer q(8, 8);
    EXPECT_FALSE(q.ProcessImage(dib.data()));
    EXPECT_EQ(q.GetColorCount(), 0u);
    std::vector<RGBQUAD> table(16, RGBQUAD{0xAB, 0xAB, 0xAB, 0xAB});
    q.SetColorTable(table.data());
    for (const RGBQUAD& c : table) EXPECT_TRUE(IsMarker(c));
  }
}

TEST(Quantizer, LargeRequestNeverHoldsMoreLeavesThanAsked) {
  // 4096 different colours into 100 leaves at 8 bits.
  std::vector<Colour> colours;
  for (int i = 0; i < 4096; ++i) colours.push_back({BYTE(i * 7), BYTE(i >> 4), BYTE(i * 13), 1});
  UINT leaves = 0;
  const std::vector<RGBQUAD> table = Quantize(Strip(colours), 100, 8, &leaves);
  EXPECT_LE(leaves, 100u);
  EXPECT_TRUE(IsMarker(table[leaves]));
  EXPECT_FALSE(IsMarker(table[leaves - 1]));
}
