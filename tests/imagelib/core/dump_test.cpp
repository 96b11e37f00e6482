#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "imagelib/core/pximage.h"
#include "pximage_probe.h"

namespace {

std::vector<BYTE> Dump(const PxImage& p) {
  std::vector<BYTE> out(p.GetDumpSize());
  EXPECT_EQ(p.DumpToBuffer(out.data()), out.size());
  return out;
}

TEST(DumpTest, TwoByTwoTrueColourIsFiveHundredFortyEightBytes) {
  PxImage p(2, 2, 24, 0);
  EXPECT_EQ(p.GetDumpSize(), 548u);
  const std::vector<BYTE> d = Dump(p);
  uint32_t rowBytes;
  std::memcpy(&rowBytes, d.data() + 40, 4);
  EXPECT_EQ(rowBytes, 8u);
  PxImage q;
  EXPECT_EQ(q.LoadFromDump(d.data(), DWORD(d.size())), 548u);
  EXPECT_EQ(q.GetWidth(), 2u);
  EXPECT_EQ(q.GetBpp(), 24u);
  EXPECT_EQ(PxImage().DumpToBuffer(nullptr), 0u);
  EXPECT_EQ(PxImage().GetDumpSize(), 0u);
}

TEST(DumpTest, FieldsSitAtTheirOffsets) {
  PxImageProbe p(3, 2, 8, 7);
  p.SetXDPI(300);
  p.SetTransparentIndex(5);
  p.SetJpegQualityFloat(55.5f);
  p.SetLastError("hello");
  p.SetCodecOption(0x1234, 7);
  p.MakeAlpha(9);
  const std::vector<BYTE> d = Dump(p);
  const auto i32 = [&](size_t off) {
    int32_t v;
    std::memcpy(&v, d.data() + 40 + off, 4);
    return v;
  };
  EXPECT_EQ(i32(16), 7);        // type
  EXPECT_STREQ(reinterpret_cast<const char*>(d.data() + 60), "hello");
  EXPECT_EQ(i32(284), 5);       // transparent index
  float q;
  std::memcpy(&q, d.data() + 40 + 292, 4);
  EXPECT_EQ(q, 55.5f);
  EXPECT_EQ(i32(312), 300);     // x DPI
  EXPECT_EQ(i32(348 + 4 * 7), 0x1234);
  EXPECT_EQ(i32(4) | i32(8) | i32(12), 0);  // pointers are not written
  const size_t s = 488 + (40 + 256 * 4 + 2 * 4);
  EXPECT_EQ(d[s], 1);           // alpha flag, then the plane
  EXPECT_EQ(d[s + 1], 9);
  EXPECT_EQ(d[s + 7], 0);       // selection flag
}

TEST(DumpTest, RoundTripWithPlanesLayersAndFrames) {
  PxImageProbe p(5, 3, 8, 2);
  for (LONG y = 0; y < 3; ++y)
    for (LONG x = 0; x < 5; ++x) p.SetPixelIndex(x, y, BYTE(x * 3 + y));
  p.SetPaletteColor(4, RGBQUAD{1, 2, 3, 0});
  p.MakeAlpha(17);
  ASSERT_TRUE(p.SelectionFillRect(RECT{1, 2, 3, 1}, 200));
  ASSERT_TRUE(p.LayerInsert());
  p.GetLayerAt(0)->Create(2, 2, 24, 0);
  p.GetLayerAt(0)->SetPixelColor(1, 1, RGBQUAD{9, 8, 7, 0});
  p.AddFrame(4, 4)->SetPixelIndex(3, 3, 6);
  const std::vector<BYTE> d = Dump(p);

  PxImageProbe q;
  ASSERT_EQ(q.LoadFromDump(d.data(), DWORD(d.size())), d.size());
  EXPECT_EQ(Dump(q), d);
  EXPECT_EQ(q.GetPixelIndex(4, 2), 14);
  EXPECT_EQ(q.GetPaletteColor(4).rgbGreen, 2);
  EXPECT_EQ(q.AlphaGetPixel(2, 1), 17);
  EXPECT_EQ(q.SelectionGetPixel(2, 1), 200);
  RECT box;
  q.SelectionGetBox(box);
  EXPECT_EQ(box.right, 4);
  ASSERT_EQ(q.GetLayerCount(), 1);
  EXPECT_EQ(q.GetLayerAt(0)->GetPixelColor(1, 1).rgbRed, 7);
  EXPECT_EQ(q.GetLayerAt(0)->GetParentImage(), &q);
  ASSERT_EQ(q.GetNumFrames(), 1);
  EXPECT_EQ(q.GetFrame(0)->GetPixelIndex(3, 3), 6);
}

TEST(DumpTest, DamagedDumpsAreRefusedWithoutReadingPastThem) {
  PxImageProbe p(4, 3, 24, 0);
  p.MakeAlpha(1);
  ASSERT_TRUE(p.LayerInsert());
  p.GetLayerAt(0)->Create(2, 2, 8, 0);
  const std::vector<BYTE> good = Dump(p);
  // Every truncation, read from an exact-size copy.
  for (size_t n = 0; n < good.size(); ++n) {
    std::vector<BYTE> cut(good.begin(), good.begin() + ptrdiff_t(n));
    PxImage q;
    EXPECT_EQ(q.LoadFromDump(cut.empty() ? nullptr : cut.data(), DWORD(n)), 0u) << n;
  }
  struct Patch {
    const char* name;
    size_t offset;
    uint32_t value;
  } patches[] = {{"header size", 0, 12},   {"negative width", 4, 0x80000000u},
                 {"depth 7", 14, 7},        {"row bytes", 40, 999},
                 {"huge layer count", 40 + 436, 0x7FFFFFFF}, {"negative layer count", 40 + 436, 0xFFFFFFFFu}};
  for (const Patch& q : patches) {
    std::vector<BYTE> bad = good;
    if (q.offset == 14) bad[14] = BYTE(q.value);
    else std::memcpy(bad.data() + q.offset, &q.value, 4);
    PxImage r;
    EXPECT_EQ(r.LoadFromDump(bad.data(), DWORD(bad.size())), 0u) << q.name;
    EXPECT_STRNE(r.GetLastError(), "") << q.name;
  }
  // A layer that nests itself deeper and deeper stops at the limit.
  std::vector<BYTE> chain;
  PxImage leaf(1, 1, 8, 0);
  chain = Dump(leaf);
  for (int depth = 0; depth < 40; ++depth) {
    PxImageProbe outer(1, 1, 8, 0);
    outer.LayerInsert();
    outer.GetLayerAt(0)->Create(1, 1, 8, 0);
    std::vector<BYTE> d = Dump(outer);
    // Replace the outer's empty layer dump by the chain so far.
    d.resize(d.size() - leaf.GetDumpSize() - 1);
    d.insert(d.end(), chain.begin(), chain.end());
    d.push_back(0);
    chain = d;
  }
  PxImage deep;
  EXPECT_EQ(deep.LoadFromDump(chain.data(), DWORD(chain.size())), 0u);
  // A layer without pixels has no dump, so neither has its picture.
  PxImageProbe hollow(2, 2, 24, 0);
  hollow.LayerInsert();
  EXPECT_EQ(hollow.GetDumpSize(), 0u);
  std::vector<BYTE> buffer(1000);
  EXPECT_EQ(hollow.DumpToBuffer(buffer.data()), 0u);
}

}  // namespace
