#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "imagelib/core/pxcanvas.h"
#include "imagelib/core/pximage.h"
#include "pximage_probe.h"

namespace {

void Put16(std::vector<BYTE>& v, size_t at, uint16_t x) { v[at] = BYTE(x), v[at + 1] = BYTE(x >> 8); }
void Put32(std::vector<BYTE>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + size_t(i)] = BYTE(x >> (8 * i));
}

// A 40-byte header followed by `extra` bytes.
std::vector<BYTE> Header(LONG w, LONG h, WORD bpp, uint32_t compression, uint32_t clrUsed, size_t extra) {
  std::vector<BYTE> v(40 + extra, 0);
  Put32(v, 0, 40);
  Put32(v, 4, uint32_t(w));
  Put32(v, 8, uint32_t(h));
  Put16(v, 12, 1);
  Put16(v, 14, bpp);
  Put32(v, 16, compression);
  Put32(v, 24, 11811);  // 300 DPI
  Put32(v, 32, clrUsed);
  return v;
}

PxImage Patterned(DWORD w, DWORD h, DWORD bpp) {
  PxImage p(w, h, bpp, 0);
  for (DWORD i = 0; i < p.GetPaletteSize(); ++i) p.SetPaletteColor(BYTE(i), RGBQUAD{BYTE(i * 7), BYTE(i * 3), BYTE(255 - i), 0});
  for (LONG y = 0; y < LONG(h); ++y)
    for (LONG x = 0; x < LONG(w); ++x) {
      if (bpp == 24) p.SetPixelColor(x, y, RGBQUAD{BYTE(x * 9), BYTE(y * 13), BYTE(x + y), 0});
      else p.SetPixelIndex(x, y, BYTE((x * 5 + y * 3) % (1u << bpp)));
    }
  return p;
}

TEST(DibConvertTest, PackedBitmapsRoundTripAtEveryDepth) {
  for (DWORD bpp : {1u, 4u, 8u, 24u}) {
    const PxImage p = Patterned(7, 5, bpp);
    const std::vector<BYTE> dib = p.CopyToGlobalMemory();
    ASSERT_EQ(dib.size(), p.GetSize());
    PxImage q;
    ASSERT_TRUE(q.CreateFromGlobalMemory(dib.data(), dib.size())) << bpp;
    EXPECT_EQ(q.CopyToGlobalMemory(), dib) << bpp;
  }
  EXPECT_TRUE(PxImage().CopyToGlobalMemory().empty());
}

TEST(DibConvertTest, NegativeHeightsReadTheRightWayUp) {
  const PxImage p = Patterned(4, 3, 24);
  std::vector<BYTE> dib = p.CopyToGlobalMemory();
  // The same rows stored top first.
  std::vector<BYTE> top = dib;
  Put32(top, 8, uint32_t(-3));
  const size_t row = p.GetRowBytes();
  for (int y = 0; y < 3; ++y) std::memcpy(top.data() + 40 + row * size_t(y), dib.data() + 40 + row * size_t(2 - y), row);
  PxImage q;
  ASSERT_TRUE(q.CreateFromGlobalMemory(top.data(), top.size()));
  EXPECT_EQ(q.GetHeight(), 3u);
  EXPECT_EQ(q.CopyToGlobalMemory(), dib);
}

TEST(DibConvertTest, RunLengthDataStaysInsideTheRows) {
  // 8-bit, 4 x 2: a run of 3, a run past the row's end, an end of row, a
  // literal of 3 (padded), a move past the picture, end of picture.
  std::vector<BYTE> dib = Header(4, 2, 8, 1, 2, 8 + 16);
  Put32(dib, 40, 0x00000000);
  Put32(dib, 44, 0x00FFFFFF);
  const BYTE rle[] = {3, 1, 9, 1, 0, 0, 0, 3, 1, 0, 1, 0, 0, 2, 200, 200};
  std::memcpy(dib.data() + 48, rle, sizeof rle);
  PxImage q;
  ASSERT_TRUE(q.CreateFromGlobalMemory(dib.data(), dib.size()));
  EXPECT_EQ(q.GetPixelIndex(0, 0), 1);
  EXPECT_EQ(q.GetPixelIndex(3, 0), 1);  // the long run is cut at the row's end
  EXPECT_EQ(q.GetPixelIndex(0, 1), 1);
  EXPECT_EQ(q.GetPixelIndex(1, 1), 0);
  EXPECT_EQ(q.GetXDPI(), 300);
  // 4-bit nibbles, and a run-length depth that does not match.
  std::vector<BYTE> four = Header(4, 1, 4, 2, 16, 64 + 4);
  const BYTE rle4[] = {4, 0x12, 0, 1};
  std::memcpy(four.data() + 104, rle4, sizeof rle4);
  ASSERT_TRUE(q.CreateFromGlobalMemory(four.data(), four.size()));
  EXPECT_EQ(q.GetPixelIndex(0, 0), 1);
  EXPECT_EQ(q.GetPixelIndex(1, 0), 2);
  EXPECT_EQ(q.GetPixelIndex(2, 0), 1);
  std::vector<BYTE> wrong = Header(4, 1, 24, 1, 0, 8);
  EXPECT_FALSE(q.CreateFromGlobalMemory(wrong.data(), wrong.size()));
}

TEST(DibConvertTest, BitFieldsAndCoreHeaders) {
  // 16-bit 5-6-5 with masks, one pixel of pure green.
  std::vector<BYTE> dib = Header(1, 1, 16, 3, 0, 12 + 4);
  Put32(dib, 40, 0xF800);
  Put32(dib, 44, 0x07E0);
  Put32(dib, 48, 0x001F);
  Put16(dib, 52, 0x07E0);
  PxImage q;
  ASSERT_TRUE(q.CreateFromGlobalMemory(dib.data(), dib.size()));
  EXPECT_EQ(q.GetBpp(), 24u);
  EXPECT_GT(q.GetPixelColor(0, 0).rgbGreen, 250);
  EXPECT_EQ(q.GetPixelColor(0, 0).rgbRed, 0);
  // 32-bit without masks is blue, green, red, unused.
  std::vector<BYTE> d32 = Header(1, 1, 32, 0, 0, 4);
  Put32(d32, 40, 0x00112233);
  ASSERT_TRUE(q.CreateFromGlobalMemory(d32.data(), d32.size()));
  EXPECT_EQ(q.GetPixelColor(0, 0).rgbRed, 0x11);
  EXPECT_EQ(q.GetPixelColor(0, 0).rgbBlue, 0x33);
  // A core header: 16-bit sizes and three-byte palette entries.
  std::vector<BYTE> core(12 + 6 + 4, 0);
  Put32(core, 0, 12);
  Put16(core, 4, 2);
  Put16(core, 6, 1);
  Put16(core, 8, 1);
  Put16(core, 10, 1);
  core[17] = 200;  // entry 1 (blue, green, red at 15..17): red 200
  core[18] = 0x40;  // row: pixel 1 is index 1
  ASSERT_TRUE(q.CreateFromGlobalMemory(core.data(), core.size()));
  EXPECT_EQ(q.GetWidth(), 2u);
  EXPECT_EQ(q.GetPixelColor(1, 0).rgbRed, 200);
  EXPECT_EQ(q.GetPixelColor(0, 0).rgbRed, 0);
}

TEST(DibConvertTest, ShortOrHostileBlocksAreRefused) {
  const std::vector<BYTE> good = Patterned(3, 2, 8).CopyToGlobalMemory();
  for (size_t n : {size_t{0}, size_t{5}, size_t{39}}) {
    PxImage q;
    EXPECT_FALSE(q.CreateFromGlobalMemory(good.data(), n)) << n;
  }
  // Cut anywhere after the header: never a read past the block.
  for (size_t n = 40; n < good.size(); n += 7) {
    std::vector<BYTE> cut(good.begin(), good.begin() + ptrdiff_t(n));
    PxImage q;
    q.CreateFromGlobalMemory(cut.data(), cut.size());
  }
  std::vector<BYTE> many = Header(2, 2, 8, 0, 0x7FFFFFFF, 8);
  PxImage q;
  EXPECT_TRUE(q.CreateFromGlobalMemory(many.data(), many.size()));  // the count is bounded
  std::vector<BYTE> depth = Header(2, 2, 7, 0, 0, 8);
  EXPECT_FALSE(q.CreateFromGlobalMemory(depth.data(), depth.size()));
  std::vector<BYTE> jpeg = Header(2, 2, 24, 4, 0, 8);
  EXPECT_FALSE(q.CreateFromGlobalMemory(jpeg.data(), jpeg.size()));
}

TEST(DibConvertTest, BuffersAndRowPointers) {
  const BYTE rgba[2 * 4] = {1, 2, 3, 40, 5, 6, 7, 80};
  PxImage p;
  ASSERT_TRUE(p.CreateFromBuffer(rgba, 1, 2, 32, 4, true));
  EXPECT_EQ(p.GetBpp(), 24u);
  EXPECT_EQ(p.AlphaGetPixel(0, 1), 40);  // the first row is the top with flip
  EXPECT_EQ(p.GetPixelColor(0, 0).rgbRed, 7);
  const BYTE grey[4] = {10, 20, 30, 40};
  ASSERT_TRUE(p.CreateFromBuffer(grey, 4, 1, 8, 4, false));
  EXPECT_TRUE(p.IsGrayScale());
  EXPECT_EQ(p.GetPixelIndex(2, 0), 30);
  const BYTE* rows[2] = {grey, nullptr};
  ASSERT_TRUE(p.CreateFromRowPointers(rows, 4, 2, 8, 4, false));
  EXPECT_EQ(p.GetPixelIndex(3, 0), 40);
  EXPECT_FALSE(p.CreateFromBuffer(nullptr, 4, 1, 8, 4, false));
  EXPECT_FALSE(p.CreateFromBuffer(grey, 4, 1, 16, 4, false));
}

TEST(DibConvertTest, IconsTakeTheirMaskOrTheirAlpha) {
  const BYTE colour[2 * 3] = {0, 0, 255, 0, 255, 0};
  const BYTE mask[4] = {0x40, 0, 0, 0};  // pixel 1 transparent
  PxImage p;
  ASSERT_TRUE(p.CreateFromIcon(PxIconBitmaps{colour, 2, 1, 8, 24, mask, 4}));
  EXPECT_EQ(p.AlphaGetPixel(0, 0), 255);
  EXPECT_EQ(p.AlphaGetPixel(1, 0), 0);
  EXPECT_EQ(p.GetPixelColor(0, 0).rgbRed, 255);
  const BYTE bgra[4] = {9, 8, 7, 66};
  ASSERT_TRUE(p.CreateFromIcon(PxIconBitmaps{bgra, 1, 1, 4, 32, nullptr, 0}));
  EXPECT_EQ(p.AlphaGetPixel(0, 0), 66);
  EXPECT_FALSE(p.CreateFromIcon(PxIconBitmaps{}));
}

TEST(DibConvertTest, ADibSectionHoldsTheColoursTopFirst) {
  const PxImage p = Patterned(3, 2, 4);
  const std::unique_ptr<PxCanvas> c = p.MakeDibSection();
  ASSERT_TRUE(c);
  const RGBQUAD bottomLeft = p.GetPixelColor(0, 0);
  EXPECT_EQ(c->GetRow(1)[0], bottomLeft.rgbBlue);
  EXPECT_EQ(c->GetRow(1)[2], bottomLeft.rgbRed);
  EXPECT_FALSE(PxImage().MakeDibSection());
}

}  // namespace
