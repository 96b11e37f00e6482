#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

#include "imagelib/core/pximage.h"
#include "imagelib/regions/pxarea.h"
#include "pximage_probe.h"

namespace {

constexpr const char* kZeroSize = "PxImage::Create : width and height must be greater than zero";
constexpr const char* kTooBig = "PXIMAGE_MAX_MEMORY exceeded";

bool AllZero(const BYTE* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i]) return false;
  return true;
}

PxArea** MakeAreas(int n) {
  PxArea** list = new PxArea*[n];
  for (int i = 0; i < n; ++i) list[i] = new PxArea;
  return list;
}

}  // namespace

TEST(PxImageObject, FreshPictureHasTheDefaults) {
  PxImageProbe p(4);
  const PxImageInfo& info = p.Info();
  EXPECT_FALSE(p.IsValid());
  EXPECT_EQ(p.GetType(), 4u);
  EXPECT_EQ(info.JpegQuality, 90.0f);
  EXPECT_EQ(info.AlphaMax, 255);
  EXPECT_EQ(info.TransparentIndex, -1);
  EXPECT_TRUE(info.Enabled);
  EXPECT_EQ(p.GetXDPI(), 96);
  EXPECT_EQ(p.GetYDPI(), 96);
  EXPECT_EQ(p.Header().biXPelsPerMeter, 3780);
  EXPECT_EQ(p.Header().biYPelsPerMeter, 3780);
  EXPECT_TRUE(info.LittleEndianHost);
  EXPECT_EQ(p.GetPaletteUsedClrCount(), 0u);
  EXPECT_EQ(p.GetBits(0), nullptr);
  PxArea* sentinel = nullptr;
  PxArea** list = &sentinel;
  EXPECT_EQ(p.GetAreaList(list), 0);
  EXPECT_EQ(list, nullptr);
  EXPECT_TRUE(p.GetPathList().empty());
}

struct CreateCase {
  DWORD w, h, bpp;
  bool ok;
  DWORD bppOut, entries, rowBytes;
  const char* error;
};

class CreateTable : public ::testing::TestWithParam<CreateCase> {};

TEST_P(CreateTable, SizesDepthsAndLimits) {
  const CreateCase& c = GetParam();
  PxImage p;
  void* block = p.Create(c.w, c.h, c.bpp, 3);
  if (!c.ok) {
    EXPECT_EQ(block, nullptr);
    EXPECT_FALSE(p.IsValid());
    EXPECT_STREQ(p.GetLastError(), c.error);
    return;
  }
  ASSERT_NE(block, nullptr) << p.GetLastError();
  EXPECT_EQ(block, p.GetDIB());
  EXPECT_EQ(p.GetBpp(), c.bppOut);
  EXPECT_EQ(p.GetNumColors(), c.entries);
  EXPECT_EQ(p.GetPaletteUsedClrCount(), c.entries);
  EXPECT_EQ(p.GetRowBytes(), c.rowBytes);
  EXPECT_EQ(p.GetType(), 3u);
  EXPECT_EQ(p.GetWidth(), c.w);
  EXPECT_EQ(p.GetHeight(), c.h);
  EXPECT_EQ(p.GetSize(), 40 + 4 * c.entries + c.rowBytes * c.h);
  BITMAPINFOHEADER h;
  std::memcpy(&h, p.GetDIB(), sizeof h);
  EXPECT_EQ(h.biSize, 40u);
  EXPECT_EQ(h.biWidth, LONG(c.w));
  EXPECT_EQ(h.biHeight, LONG(c.h));
  EXPECT_EQ(h.biPlanes, 1);
  EXPECT_EQ(h.biBitCount, c.bppOut);
  EXPECT_EQ(h.biCompression, BI_RGB);
  EXPECT_EQ(h.biSizeImage, c.rowBytes * c.h);
  EXPECT_EQ(h.biClrUsed, c.entries);
  EXPECT_EQ(p.GetBits(0), p.GetDIB() + 40 + 4 * c.entries);
  if (c.w * c.h < 1000000) {
    EXPECT_TRUE(AllZero(p.GetDIB() + 40, p.GetSize() - 40));
  }
}

INSTANTIATE_TEST_SUITE_P(
    PxImageObject, CreateTable,
    ::testing::Values(
        CreateCase{0, 5, 8, false, 0, 0, 0, kZeroSize}, CreateCase{5, 0, 8, false, 0, 0, 0, kZeroSize},
        CreateCase{3, 2, 0, true, 1, 2, 4, nullptr}, CreateCase{3, 2, 1, true, 1, 2, 4, nullptr},
        CreateCase{3, 2, 2, true, 4, 16, 4, nullptr}, CreateCase{9, 2, 4, true, 4, 16, 8, nullptr},
        CreateCase{3, 2, 5, true, 8, 256, 4, nullptr}, CreateCase{5, 2, 8, true, 8, 256, 8, nullptr},
        CreateCase{3, 2, 16, true, 24, 0, 12, nullptr}, CreateCase{3, 2, 24, true, 24, 0, 12, nullptr},
        CreateCase{3, 2, 32, true, 24, 0, 12, nullptr}, CreateCase{33, 1, 1, true, 1, 2, 8, nullptr},
        CreateCase{16384, 16384, 8, true, 8, 256, 16384, nullptr},
        CreateCase{16385, 16384, 8, false, 0, 0, 0, kTooBig},
        CreateCase{65536, 65537, 24, false, 0, 0, 0, kTooBig},
        // Only the row fill bytes make this one too big (4 bytes per 1-bit row).
        CreateCase{1, 1073741824, 1, false, 0, 0, 0, kTooBig},
        // Fits the limit in bytes but not the header's signed width.
        CreateCase{2147483648u, 1, 1, false, 0, 0, 0, kTooBig},
        CreateCase{4294967295u, 4294967295u, 24, false, 0, 0, 0, kTooBig}));

TEST(PxImageObject, FailedCreateDestroysTheOldPictureAndKeepsItEmpty) {
  PxImage p(4, 4, 8, 0);
  ASSERT_TRUE(p.IsValid());
  EXPECT_EQ(p.Create(0, 4, 8, 0), nullptr);
  EXPECT_FALSE(p.IsValid());
  EXPECT_EQ(p.GetBits(0), nullptr);
  PxImage q(70000, 70000, 24, 0);
  EXPECT_FALSE(q.IsValid());
  EXPECT_STREQ(q.GetLastError(), kTooBig);
}

TEST(PxImageObject, RowAddressing) {
  PxImage p(5, 3, 24, 0);
  BYTE* row0 = p.GetBits(0);
  ASSERT_NE(row0, nullptr);
  EXPECT_EQ(p.GetBits(), row0);
  EXPECT_EQ(p.GetBits(1), row0 + 16);
  EXPECT_EQ(p.GetBits(2), row0 + 32);
  EXPECT_EQ(p.GetBits(3), nullptr);
  EXPECT_EQ(p.GetBits(0xFFFFFFFFu), nullptr);
  EXPECT_TRUE(p.IsInside(0, 0));
  EXPECT_TRUE(p.IsInside(4, 2));
  EXPECT_FALSE(p.IsInside(5, 0));
  EXPECT_FALSE(p.IsInside(0, 3));
  EXPECT_FALSE(p.IsInside(-1, 0));
  EXPECT_FALSE(p.IsInside(0, -1));
}

TEST(PxImageObject, RowAddressOfTheLastRowOfALargePictureIsExact) {
  // 16384 rows of 16384 bytes: row offsets reach 2^28, the block is one allocation.
  PxImage p(16384, 16384, 8, 0);
  ASSERT_TRUE(p.IsValid()) << p.GetLastError();
  EXPECT_EQ(p.GetBits(16383), p.GetBits(0) + size_t(16383) * 16384);
  p.SetPixelIndex(16383, 16383, 7);
  EXPECT_EQ(p.GetBits(16383)[16383], 7);
}

TEST(PxImageObject, ClearFillsRowsByDepth) {
  struct Case {
    DWORD bpp;
    BYTE value, expected;
  } cases[] = {{1, 1, 255}, {1, 0, 0}, {4, 3, 0x33}, {4, 0x1F, 0xFF}, {8, 7, 7}, {24, 9, 9}};
  for (const Case& c : cases) {
    PxImage p(7, 3, c.bpp, 0);
    p.SetPaletteColor(0, Quad(1, 2, 3));
    p.Clear(c.value);
    for (DWORD y = 0; y < 3; ++y)
      for (DWORD i = 0; i < p.GetRowBytes(); ++i) ASSERT_EQ(p.GetBits(y)[i], c.expected) << c.bpp;
    if (p.GetPalette()) {
      EXPECT_TRUE(SameQuad(p.GetPalette()[0], Quad(1, 2, 3)));
    }
  }
  PxImage empty;
  empty.Clear(5);  // nothing to do
}

TEST(PxImageObject, DestroyKeepsHeaderValuesAndFreesPlanes) {
  PxImageProbe p(6, 4, 8, 0);
  p.MakeAlpha(200);
  p.MakeSelection(1);
  ASSERT_TRUE(p.LayerInsert(-1));
  EXPECT_TRUE(p.Destroy());
  EXPECT_FALSE(p.IsValid());
  EXPECT_EQ(p.Alpha(), nullptr);
  EXPECT_EQ(p.Selection(), nullptr);
  EXPECT_EQ(p.GetLayerCount(), 0);
  EXPECT_EQ(p.GetWidth(), 6u);
  EXPECT_EQ(p.GetHeight(), 4u);
  EXPECT_EQ(p.GetPaletteUsedClrCount(), 256u);
}

TEST(PxImageObject, CreateDropsPlanesOfTheOldPicture) {
  PxImageProbe p(6, 4, 8, 0);
  p.MakeAlpha(200);
  ASSERT_NE(p.Create(3, 3, 24, 0), nullptr);
  EXPECT_EQ(p.Alpha(), nullptr);
}

TEST(PxImageObject, CopyTakesPixelsPlanesAndInfoButNotTheUsedCount) {
  PxImageProbe src(5, 4, 8, 2);
  src.SetPalette(std::array<RGBQUAD, 3>{Quad(10, 20, 30), Quad(1, 2, 3), Quad(4, 5, 6)}.data(), 3);
  EXPECT_EQ(src.GetPaletteUsedClrCount(), 3u);
  src.SetPixelIndex(2, 3, 1);
  src.SetTransparentIndex(2);
  src.SetXDPI(300);
  src.MakeAlpha(77);
  src.MakeSelection(1);
  src.SetCodecOption(9, 4);

  PxImageProbe dst;
  dst.Copy(src);
  ASSERT_TRUE(dst.IsValid());
  EXPECT_NE(dst.GetDIB(), src.GetDIB());
  EXPECT_EQ(std::memcmp(dst.GetDIB(), src.GetDIB(), src.GetSize()), 0);
  EXPECT_EQ(dst.GetPixelIndex(2, 3), 1);
  EXPECT_EQ(dst.GetType(), 2u);
  EXPECT_EQ(dst.GetTransparentIndex(), 2);
  EXPECT_EQ(dst.GetXDPI(), 300);
  EXPECT_EQ(dst.GetCodecOption(4), 9u);
  EXPECT_EQ(dst.GetBits(0), dst.GetDIB() + 40 + 1024);
  ASSERT_NE(dst.Alpha(), nullptr);
  EXPECT_NE(dst.Alpha(), src.Alpha());
  EXPECT_EQ(dst.Alpha()[19], 77);
  ASSERT_NE(dst.Selection(), nullptr);
  EXPECT_EQ(dst.GetPaletteUsedClrCount(), 256u);

  PxImageProbe bare;
  bare.Copy(src, false, false, false);
  ASSERT_TRUE(bare.IsValid());
  EXPECT_EQ(bare.GetPixelIndex(2, 3), 0);  // rows not copied
  EXPECT_TRUE(SameQuad(bare.GetPaletteColor(0), Quad(10, 20, 30)));
  EXPECT_EQ(bare.GetPaletteUsedClrCount(), 256u);  // SetPalette(src palette, 256)
  EXPECT_EQ(bare.Alpha(), nullptr);
  EXPECT_EQ(bare.Selection(), nullptr);

  PxImage assigned;
  assigned = src;
  EXPECT_EQ(std::memcmp(assigned.GetDIB(), src.GetDIB(), src.GetSize()), 0);
  assigned = assigned;  // self-assignment keeps the picture
  EXPECT_TRUE(assigned.IsValid());
  PxImage constructed(src);
  EXPECT_EQ(constructed.GetPixelIndex(2, 3), 1);
}

TEST(PxImageObject, CopyIntoAPictureWithLayersFramesAndRegions) {
  PxImageProbe src(3, 3, 24, 0);
  ASSERT_TRUE(src.LayerInsert(-1));  // layers are not copied

  PxImageProbe dst(4, 4, 8, 0);
  ASSERT_TRUE(dst.LayerInsert(-1));
  ASSERT_TRUE(dst.LayerInsert(-1));
  ASSERT_TRUE(dst.LayerInsert(-1));
  dst.AddFrame();
  dst.AddFrame();
  dst.SetAreaList(MakeAreas(3), 3);

  dst.Copy(src);
  EXPECT_EQ(dst.GetLayerCount(), 0);
  EXPECT_EQ(dst.Layers(), nullptr);
  EXPECT_EQ(dst.Frames(), nullptr);
  EXPECT_EQ(dst.GetFrame(0), nullptr);
  PxArea** list = nullptr;
  EXPECT_EQ(dst.GetAreaList(list), 0);
  EXPECT_EQ(src.GetLayerCount(), 1);
  // A later layer insertion works on a consistent list.
  EXPECT_TRUE(dst.LayerInsert(0));
  EXPECT_EQ(dst.GetLayerCount(), 1);
}

TEST(PxImageObject, CopyOfAnEmptySourceLeavesTheTargetEmpty) {
  PxImage src(4, 4, 8, 0);
  src.Destroy();  // header still says 4 x 4
  PxImage dst(2, 2, 24, 0);
  dst.Copy(src);
  EXPECT_FALSE(dst.IsValid());
  EXPECT_EQ(dst.GetBits(0), nullptr);
  EXPECT_EQ(dst.GetPalette(), nullptr);

  PxImage fresh;
  PxImage dst2(2, 2, 24, 0);
  dst2.Copy(fresh);
  EXPECT_FALSE(dst2.IsValid());
}

TEST(PxImageObject, ShareBuffersOfMakesANonOwningAlias) {
  PxImageProbe owner(4, 3, 8, 5);
  owner.MakeAlpha(9);
  owner.AddFrame();
  ASSERT_TRUE(owner.LayerInsert(-1));
  owner.SetPixelIndex(1, 1, 42);
  {
    PxImageProbe alias;
    alias.SetAreaList(MakeAreas(2), 2);
    alias.ShareBuffersOf(&owner);
    EXPECT_EQ(alias.Owner(), &owner);
    EXPECT_EQ(alias.GetDIB(), owner.GetDIB());
    EXPECT_EQ(alias.Alpha(), owner.Alpha());
    EXPECT_EQ(alias.Frames(), owner.Frames());
    EXPECT_EQ(alias.GetLayerAt(0), owner.GetLayerAt(0));
    EXPECT_EQ(alias.GetPixelIndex(1, 1), 42);
    EXPECT_EQ(alias.GetType(), 5u);
    PxArea** list = nullptr;
    EXPECT_EQ(alias.GetAreaList(list), 2);  // keeps its own regions

    // Create, Transfer and layer edits refuse to touch borrowed buffers.
    alias.SetLastError("before");
    EXPECT_EQ(alias.Create(2, 2, 8, 0), nullptr);
    EXPECT_STREQ(alias.GetLastError(), "before");
    PxImage other(2, 2, 8, 0);
    EXPECT_FALSE(alias.Transfer(other));
    EXPECT_TRUE(other.IsValid());
    EXPECT_FALSE(alias.LayerInsert(-1));
    EXPECT_FALSE(alias.LayerRemove(0));
    EXPECT_FALSE(alias.DestroyFrames());
    EXPECT_FALSE(alias.Destroy());  // frees nothing, but empties its own regions
    EXPECT_EQ(alias.GetAreaList(list), 0);
    EXPECT_EQ(alias.GetDIB(), owner.GetDIB());
  }
  // The owner is intact after the alias is gone (ASan reports any double free).
  EXPECT_EQ(owner.GetPixelIndex(1, 1), 42);
  EXPECT_EQ(owner.Alpha()[0], 9);
  EXPECT_EQ(owner.GetNumFrames(), 1);
  EXPECT_EQ(owner.GetLayerCount(), 1);

  PxImage untouched(2, 2, 8, 0);
  untouched.ShareBuffersOf(nullptr);
  EXPECT_TRUE(untouched.IsValid());
}

TEST(PxImageObject, CopyOfAnAliasAliasesThroughTheSource) {
  PxImageProbe owner(4, 3, 8, 0);
  PxImageProbe alias;
  alias.ShareBuffersOf(&owner);

  PxImageProbe target(5, 5, 24, 0);
  ASSERT_TRUE(target.LayerInsert(-1));
  target.AddFrame();
  target.MakeAlpha(1);
  target.Copy(alias);  // the target's own buffers are released first (ASan: no leak)
  EXPECT_EQ(target.Owner(), &alias);
  EXPECT_EQ(target.GetDIB(), owner.GetDIB());
  EXPECT_FALSE(target.Destroy());
  EXPECT_TRUE(owner.IsValid());
}

TEST(PxImageObject, CopyIntoAnAliasMakesItIndependent) {
  PxImageProbe owner(4, 3, 8, 0);
  owner.SetPixelIndex(0, 0, 3);
  PxImageProbe alias;
  alias.ShareBuffersOf(&owner);
  PxImage src(2, 2, 24, 0);
  alias.Copy(src);
  EXPECT_EQ(alias.Owner(), nullptr);
  EXPECT_NE(alias.GetDIB(), owner.GetDIB());
  EXPECT_EQ(alias.GetWidth(), 2u);
  EXPECT_EQ(owner.GetPixelIndex(0, 0), 3);
}

TEST(PxImageObject, TransferMovesEverythingButRegionsAndCounts) {
  PxImageProbe from(6, 2, 8, 4);
  from.SetPixelIndex(5, 1, 200);
  from.MakeAlpha(3);
  ASSERT_TRUE(from.LayerInsert(-1));
  PxImage* fromFrame = from.AddFrame();
  from.SetAreaList(MakeAreas(2), 2);
  from.SetPaletteUsedClrCount(17);
  BYTE* block = from.GetDIB();

  PxImageProbe to(3, 3, 24, 0);
  to.SetAreaList(MakeAreas(4), 4);
  to.AddFrame();
  to.AddFrame();
  to.SetPaletteUsedClrCount(5);

  EXPECT_TRUE(to.Transfer(from, true));
  EXPECT_EQ(to.GetDIB(), block);
  EXPECT_EQ(to.GetPixelIndex(5, 1), 200);
  EXPECT_EQ(to.GetType(), 4u);
  ASSERT_NE(to.Alpha(), nullptr);
  EXPECT_EQ(to.GetLayerCount(), 1);
  EXPECT_EQ(to.GetLayerAt(0)->GetParentImage(), &to);
  EXPECT_EQ(to.GetNumFrames(), 1);
  EXPECT_EQ(to.GetFrame(0), fromFrame);
  PxArea** list = nullptr;
  EXPECT_EQ(to.GetAreaList(list), 0);
  EXPECT_EQ(to.GetPaletteUsedClrCount(), 5u);

  EXPECT_FALSE(from.IsValid());
  EXPECT_EQ(from.Alpha(), nullptr);
  EXPECT_EQ(from.GetLayerCount(), 0);
  EXPECT_EQ(from.Frames(), nullptr);
  EXPECT_EQ(from.GetNumFrames(), 0);
  EXPECT_EQ(from.GetTransparentIndex(), 0);
  EXPECT_EQ(from.GetJpegQualityFloat(), 0.0f);
  EXPECT_EQ(from.GetWidth(), 0u);
  EXPECT_EQ(from.GetAreaList(list), 2);
  EXPECT_EQ(from.GetPaletteUsedClrCount(), 17u);
  EXPECT_TRUE(from.Info().LittleEndianHost);
  // The emptied source can be used again.
  EXPECT_NE(from.Create(2, 2, 8, 0), nullptr);
}

TEST(PxImageObject, TransferWithoutFramesLeavesThemWithTheSource) {
  PxImageProbe from(2, 2, 8, 0);
  PxImage* f1 = from.AddFrame();
  from.AddFrame();
  PxImageProbe to(2, 2, 8, 0);
  to.AddFrame();
  EXPECT_TRUE(to.Transfer(from, false));
  EXPECT_EQ(to.Frames(), nullptr);
  EXPECT_EQ(to.GetFrame(0), nullptr);
  EXPECT_EQ(from.GetNumFrames(), 2);
  EXPECT_EQ(from.GetFrame(0), f1);
  EXPECT_TRUE(to.Transfer(to));  // onto itself: nothing happens
  EXPECT_TRUE(to.IsValid());
}

TEST(PxImageObject, DestroyFramesDeletesEveryFrame) {
  PxImageProbe p(2, 2, 8, 0);
  EXPECT_TRUE(p.DestroyFrames());
  p.AddFrame();
  p.AddFrame();
  EXPECT_TRUE(p.DestroyFrames());
  EXPECT_EQ(p.GetNumFrames(), 0);
  EXPECT_EQ(p.Frames(), nullptr);
}

TEST(PxImageObject, CopyInfoOnlyIntoAnEmptyPicture) {
  PxImage src(2, 2, 8, 6);
  src.SetEscape(-1);
  src.SetFrameNumber(3);
  src.SetRetrieveAllFrames(true);
  PxImage codec;
  codec.CopyInfo(src);
  EXPECT_EQ(codec.GetEscape(), -1);
  EXPECT_EQ(codec.GetFrameNumber(), 3);
  EXPECT_TRUE(codec.GetRetrieveAllFrames());
  EXPECT_EQ(codec.GetType(), 6u);
  EXPECT_FALSE(codec.IsValid());

  PxImage full(2, 2, 8, 1);
  full.CopyInfo(src);
  EXPECT_EQ(full.GetType(), 1u);
  EXPECT_EQ(full.GetEscape(), 0);
}

TEST(PxImageObject, AreaListOwnership) {
  PxImage p;
  PxArea** first = MakeAreas(3);
  p.SetAreaList(first, 3);
  PxArea** list = nullptr;
  EXPECT_EQ(p.GetAreaList(list), 3);
  EXPECT_EQ(list, first);
  // The list it already holds: only the count changes, nothing is freed.
  p.SetAreaList(first, 3);
  EXPECT_EQ(p.GetAreaList(list), 3);
  EXPECT_EQ(list[2], first[2]);
  // A new list frees every record of the old one (ASan: no leak, no double free).
  p.SetAreaList(MakeAreas(2), 2);
  EXPECT_EQ(p.GetAreaList(list), 2);
  // Null entries are skipped when the list is cleared.
  PxArea** holes = new PxArea*[2]{nullptr, new PxArea};
  p.SetAreaList(holes, 2);
  p.ClearAreaList();
  EXPECT_EQ(p.GetAreaList(list), 0);
  EXPECT_EQ(list, nullptr);
  // An empty array is still freed.
  p.SetAreaList(new PxArea*[1], 0);
  p.Create(2, 2, 8, 0);  // Create empties the area list through Destroy
  EXPECT_EQ(p.GetAreaList(list), 0);
  p.SetAreaList(MakeAreas(1), 1);
}  // the destructor frees the last list

TEST(PxImageObject, PaletteUsedCountIsStoredAsGiven) {
  PxImage p(2, 2, 4, 0);
  EXPECT_EQ(p.GetPaletteUsedClrCount(), 16u);
  p.SetPaletteUsedClrCount(999);
  EXPECT_EQ(p.GetPaletteUsedClrCount(), 999u);
  p.Destroy();
  EXPECT_EQ(p.GetPaletteUsedClrCount(), 999u);
}

TEST(PxImageObject, BitfieldsToRgb16) {
  struct Case {
    DWORD r, g, b;
    WORD pixel;
    BYTE blue, green, red;
  } cases[] = {
      {0xF800, 0x07E0, 0x001F, 0xFFFF, 248, 252, 248},
      {0xF800, 0x07E0, 0x001F, 0x001F, 248, 0, 0},
      {0xF800, 0x07E0, 0x001F, 0x07E0, 0, 252, 0},
      {0x7C00, 0x03E0, 0x001F, 0x7FFF, 248, 248, 248},
      {0x7C00, 0x03E0, 0x001F, 0x7C00, 0, 0, 248},
  };
  for (const Case& c : cases) {
    // 3 x 2 pixels, 16-bit source rows of ((3 + 1) / 2) * 4 = 8 bytes.
    BYTE src[16] = {};
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) {
        src[y * 8 + 2 * x] = BYTE(c.pixel & 0xFF);
        src[y * 8 + 2 * x + 1] = BYTE(c.pixel >> 8);
      }
    PxImage p(3, 2, 24, 0);
    p.BitfieldsToRGB(src, c.r, c.g, c.b, 16);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) {
        const RGBQUAD q = p.GetPixelColor(x, y, false);
        EXPECT_EQ(q.rgbBlue, c.blue) << std::hex << c.pixel;
        EXPECT_EQ(q.rgbGreen, c.green) << std::hex << c.pixel;
        EXPECT_EQ(q.rgbRed, c.red) << std::hex << c.pixel;
      }
  }
}

TEST(PxImageObject, BitfieldsToRgb16InPlaceFromTheOwnRows) {
  // 5-6-5 source pixels laid into the picture's own row area, then widened
  // over themselves: rows and pixels are visited from the last to the first.
  const DWORD w = 5, h = 3;
  PxImage p(w, h, 24, 0);
  const DWORD srcRow = (w + 1) / 2 * 4;
  BYTE* rows = p.GetBits(0);
  for (DWORD y = 0; y < h; ++y)
    for (DWORD x = 0; x < w; ++x) {
      const WORD v = WORD(((x + 1) << 11) | ((y + 1) << 5) | (x + y));
      rows[y * srcRow + 2 * x] = BYTE(v & 0xFF);
      rows[y * srcRow + 2 * x + 1] = BYTE(v >> 8);
    }
  p.BitfieldsToRGB(rows, 0xF800, 0x07E0, 0x001F, 16);
  for (DWORD y = 0; y < h; ++y)
    for (DWORD x = 0; x < w; ++x) {
      const RGBQUAD q = p.GetPixelColor(x, y, false);
      EXPECT_EQ(q.rgbBlue, (x + y) << 3) << x << "," << y;
      EXPECT_EQ(q.rgbGreen, (y + 1) << 2) << x << "," << y;
      EXPECT_EQ(q.rgbRed, (x + 1) << 3) << x << "," << y;
    }
}

TEST(PxImageObject, BitfieldsToRgb32PicksBytesByMask) {
  const DWORD w = 3, h = 2;
  BYTE src[w * h * 4];
  for (DWORD y = 0; y < h; ++y)
    for (DWORD x = 0; x < w; ++x) {
      BYTE* s = src + (y * w + x) * 4;
      s[0] = BYTE(x);            // byte 0
      s[1] = BYTE(10 + y);       // byte 1
      s[2] = BYTE(100 + x + y);  // byte 2
      s[3] = 0xEE;
    }
  PxImage p(w, h, 24, 0);
  p.BitfieldsToRGB(src, 0x00FF0000, 0x0000FF00, 0x000000FF, 32);
  for (DWORD y = 0; y < h; ++y)
    for (DWORD x = 0; x < w; ++x) {
      const RGBQUAD q = p.GetPixelColor(x, y, false);
      EXPECT_EQ(q.rgbBlue, x);
      EXPECT_EQ(q.rgbGreen, 10 + y);
      EXPECT_EQ(q.rgbRed, 100 + x + y);
    }
  // Masks the other way round: red in byte 0, blue in byte 2.
  PxImage swapped(w, h, 24, 0);
  swapped.BitfieldsToRGB(src, 0x000000FF, 0x0000FF00, 0x00FF0000, 32);
  EXPECT_EQ(swapped.GetPixelColor(2, 1, false).rgbRed, 2);
  EXPECT_EQ(swapped.GetPixelColor(2, 1, false).rgbBlue, 103);
  // Other depths, and pictures that are not 24-bit, are left alone.
  PxImage pal(2, 2, 8, 0);
  pal.BitfieldsToRGB(src, 0xFF0000, 0xFF00, 0xFF, 32);
  EXPECT_EQ(pal.GetPixelIndex(0, 0), 0);
  p.BitfieldsToRGB(src, 0xFF0000, 0xFF00, 0xFF, 24);
  EXPECT_EQ(p.GetPixelColor(0, 0, false).rgbGreen, 10);
}

TEST(PxImageObject, FreeBufferAcceptsNull) {
  PxImage::FreeBuffer(nullptr);
  PxImage::FreeBuffer(std::malloc(10));
}
