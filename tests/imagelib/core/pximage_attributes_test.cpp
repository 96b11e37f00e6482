#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "imagelib/core/pximage.h"
#include "pximage_probe.h"

TEST(PxImageAttributes, TypeIdFromExtension) {
  struct Case {
    const char* ext;
    DWORD id;
  } cases[] = {
      {"bmp", 1},  {"BMP", 1},  {"JPEG", 3}, {"jpg", 3},  {"jfif", 3}, {"gif", 2},  {"png", 4},
      {"ico", 5},  {"Cur", 5},  {"Tiff", 6}, {"tif", 6},  {"tga", 7},  {"pcx", 8},  {"wbmp", 9},
      {"wmf", 10}, {"EMF", 10}, {"jp2", 11}, {"j2k", 11}, {"jpc", 12}, {"j2c", 12}, {"pgx", 13},
      {"pnm", 14}, {"pgm", 14}, {"ppm", 14}, {"ras", 15}, {"mng", 17}, {"jng", 17}, {"ska", 18},
      {"cr2", 19}, {"NEF", 19}, {"3fr", 19}, {"x3f", 19}, {"orf", 19}, {"sr2", 19}, {"svg", 0},
      {"jp", 0},   {"", 0},     {"pbm", 0},  {"jpx", 0},  {"raw", 19}, {"dng", 19}, {"mrw", 19},
  };
  for (const Case& c : cases) EXPECT_EQ(PxImage::GetTypeIdFromExtension(c.ext), c.id) << c.ext;
  EXPECT_EQ(PxImage::GetTypeIdFromExtension(nullptr), 0u);
  // Non-ASCII bytes never fold onto letters.
  EXPECT_EQ(PxImage::GetTypeIdFromExtension("\xC2\xAA\x62"), 0u);
}

TEST(PxImageAttributes, TypeIndexTables) {
  EXPECT_EQ(PxImage::GetNumTypes(), 19u);
  for (DWORD id = 1; id <= 15; ++id) EXPECT_EQ(PxImage::GetTypeIndexFromId(id), id);
  EXPECT_EQ(PxImage::GetTypeIndexFromId(0), 0u);
  EXPECT_EQ(PxImage::GetTypeIndexFromId(16), 0u);
  EXPECT_EQ(PxImage::GetTypeIndexFromId(17), 16u);
  EXPECT_EQ(PxImage::GetTypeIndexFromId(19), 18u);
  EXPECT_EQ(PxImage::GetTypeIndexFromId(20), 0u);
  EXPECT_EQ(PxImage::GetTypeIdFromIndex(0), 0u);
  EXPECT_EQ(PxImage::GetTypeIdFromIndex(16), 17u);
  EXPECT_EQ(PxImage::GetTypeIdFromIndex(18), 19u);
  EXPECT_EQ(PxImage::GetTypeIdFromIndex(19), 0u);
  for (DWORD i = 1; i <= 18; ++i)
    EXPECT_EQ(PxImage::GetTypeIndexFromId(PxImage::GetTypeIdFromIndex(i)), i);

  PxImage p;
  EXPECT_TRUE(p.SetType(19));
  EXPECT_EQ(p.GetType(), 19u);
  EXPECT_FALSE(p.SetType(16));
  EXPECT_EQ(p.GetType(), 0u);
  EXPECT_TRUE(p.SetType(5));
  EXPECT_FALSE(p.SetType(20));
  EXPECT_EQ(p.GetType(), 0u);
}

TEST(PxImageAttributes, CodecOptionsByTypeIndex) {
  PxImageProbe png(4);
  png.SetCodecOption(0x55, 4);
  EXPECT_EQ(png.GetCodecOption(0), 0x55u);  // 0: the picture's own type
  EXPECT_TRUE(png.SetCodecOption(7, 17));
  EXPECT_EQ(png.Info().CodecOptions[16], 7u);
  EXPECT_EQ(png.GetCodecOption(17), 7u);
  png.SetCodecOption(9, 16);  // not a format: the own type's word
  EXPECT_EQ(png.Info().CodecOptions[4], 9u);
  PxImageProbe none(0);
  none.SetCodecOption(3, 0);
  EXPECT_EQ(none.Info().CodecOptions[0], 3u);
  EXPECT_EQ(none.GetCodecOption(99), 3u);
}

TEST(PxImageAttributes, ResolutionWritesBothHeaders) {
  struct Case {
    LONG dpi, stored, ppm;
  } cases[] = {{96, 96, 3780}, {72, 72, 2835}, {300, 300, 11811}, {0, 96, 3780},
               {-5, 96, 3780}, {1, 1, 39},     {2147483647, 2147483647, 2147483647}};
  for (const Case& c : cases) {
    PxImageProbe p(3, 3, 8, 0);
    p.SetXDPI(c.dpi);
    p.SetYDPI(c.dpi);
    EXPECT_EQ(p.GetXDPI(), c.stored);
    EXPECT_EQ(p.GetYDPI(), c.stored);
    EXPECT_EQ(p.Header().biXPelsPerMeter, c.ppm) << c.dpi;
    EXPECT_EQ(p.Header().biYPelsPerMeter, c.ppm) << c.dpi;
    BITMAPINFOHEADER block;
    std::memcpy(&block, p.GetDIB(), sizeof block);
    EXPECT_EQ(block.biXPelsPerMeter, c.ppm);
    EXPECT_EQ(block.biYPelsPerMeter, c.ppm);
  }
  PxImageProbe empty;
  empty.SetXDPI(300);
  EXPECT_EQ(empty.Header().biXPelsPerMeter, 11811);
  // A later Create keeps the resolution.
  empty.Create(2, 2, 24, 0);
  BITMAPINFOHEADER block;
  std::memcpy(&block, empty.GetDIB(), sizeof block);
  EXPECT_EQ(block.biXPelsPerMeter, 11811);
  EXPECT_EQ(block.biYPelsPerMeter, 3780);
}

TEST(PxImageAttributes, Transparency) {
  PxImage p(2, 2, 8, 0);
  EXPECT_FALSE(p.IsTransparent());
  p.SetTransparentIndex(300);
  EXPECT_EQ(p.GetTransparentIndex(), 0);
  p.SetTransparentIndex(255);
  EXPECT_EQ(p.GetTransparentIndex(), 255);
  p.SetTransparentIndex(256);
  EXPECT_EQ(p.GetTransparentIndex(), 0);
  p.SetTransparentIndex(-1);
  EXPECT_EQ(p.GetTransparentIndex(), -1);
  EXPECT_FALSE(p.IsTransparent());
  p.SetTransparentIndex(-7);  // any negative value passes the signed test
  EXPECT_EQ(p.GetTransparentIndex(), -7);

  p.SetPaletteColor(4, Quad(1, 2, 3, 4));
  p.SetTransparentColor(Quad(9, 9, 9, 9));
  EXPECT_TRUE(SameQuad(p.GetTransparentColor(), Quad(9, 9, 9, 0)));
  p.SetTransparentIndex(4);
  EXPECT_TRUE(p.IsTransparent());
  EXPECT_TRUE(SameQuad(p.GetTransparentColor(), Quad(1, 2, 3, 4)));

  PxImage tc(2, 2, 24, 0);
  tc.SetTransparentIndex(5);
  EXPECT_EQ(tc.GetTransparentIndex(), 0);
  tc.SetTransparentColor(Quad(7, 7, 7));
  EXPECT_TRUE(SameQuad(tc.GetTransparentColor(), Quad(7, 7, 7)));
}

TEST(PxImageAttributes, SizeDepthAndColourType) {
  PxImageProbe p(7, 3, 4, 0);
  EXPECT_EQ(p.GetWidth(), 7u);
  EXPECT_EQ(p.GetHeight(), 3u);
  EXPECT_EQ(p.GetBpp(), 4u);
  EXPECT_EQ(p.GetNumColors(), 16u);
  EXPECT_EQ(p.GetRowBytes(), 4u);
  EXPECT_TRUE(p.IsValid());
  EXPECT_TRUE(p.IsIndexed());
  EXPECT_EQ(p.GetColorType(), 1);
  p.MakeAlpha(1);
  EXPECT_EQ(p.GetColorType(), 4);
  PxImage tc(2, 2, 24, 0);
  EXPECT_FALSE(tc.IsIndexed());
  EXPECT_EQ(tc.GetColorType(), 2);
  PxImage empty;
  EXPECT_FALSE(empty.IsValid());
  EXPECT_EQ(empty.GetDIB(), nullptr);
  EXPECT_EQ(empty.GetWidth(), 0u);
  EXPECT_EQ(empty.GetBpp(), 0u);
}

TEST(PxImageAttributes, JpegQualityAndScale) {
  PxImage p;
  EXPECT_EQ(p.GetJpegQuality(), 90);
  p.SetJpegQualityFloat(-5);
  EXPECT_EQ(p.GetJpegQualityFloat(), 0.0f);
  p.SetJpegQualityFloat(89.5f);
  EXPECT_EQ(p.GetJpegQuality(), 90);
  p.SetJpegQualityFloat(89.4f);
  EXPECT_EQ(p.GetJpegQuality(), 89);
  p.SetJpegQualityFloat(300.0f);  // no upper limit; the byte keeps the low 8 bits
  EXPECT_EQ(p.GetJpegQualityFloat(), 300.0f);
  EXPECT_EQ(p.GetJpegQuality(), 300 - 256);
  p.SetJpegQualityFloat(1e30f);
  (void)p.GetJpegQuality();  // defined for any stored value
  p.SetJpegQuality(75);
  EXPECT_EQ(p.GetJpegQualityFloat(), 75.0f);
  p.SetJpegScale(4);
  EXPECT_EQ(p.GetJpegScale(), 4);
}

TEST(PxImageAttributes, FramesOffsetsAndFlags) {
  PxImageProbe p(2, 2, 8, 0);
  EXPECT_EQ(p.GetFrame(0), nullptr);
  EXPECT_EQ(p.GetFrame(-1), nullptr);
  PxImage* f0 = p.AddFrame();
  p.AddFrame();
  PxImage* f2 = p.AddFrame();
  EXPECT_EQ(p.GetNumFrames(), 3);
  EXPECT_EQ(p.GetFrame(0), f0);
  EXPECT_EQ(p.GetFrame(-1), f2);
  EXPECT_EQ(p.GetFrame(-9), f2);
  EXPECT_EQ(p.GetFrame(3), nullptr);

  p.SetFrameNumber(2);
  EXPECT_EQ(p.GetFrameNumber(), 2);
  p.SetFrameDelay(40);
  EXPECT_EQ(p.GetFrameDelay(), 40u);
  p.SetDisposalMethod(3);
  EXPECT_EQ(p.GetDisposalMethod(), 3);
  p.SetRetrieveAllFrames(true);
  EXPECT_TRUE(p.GetRetrieveAllFrames());
  p.SetOffset(-4, 9);
  LONG x = 0, y = 0;
  p.GetOffset(&x, &y);
  EXPECT_EQ(x, -4);
  EXPECT_EQ(y, 9);
  p.GetOffset(nullptr, nullptr);
  EXPECT_TRUE(p.IsEnabled());
  p.Enable(false);
  EXPECT_FALSE(p.IsEnabled());
  p.SetFlags(0xABCD1234u, true);
  EXPECT_EQ(p.GetFlags(), 0x1234u);
  p.SetFlags(0xABCD1234u, false);
  EXPECT_EQ(p.GetFlags(), 0xABCD1234u);
}

TEST(PxImageAttributes, LastErrorIsBoundedAndKeptOnEmptyText) {
  PxImage p;
  EXPECT_STREQ(p.GetLastError(), "");
  p.SetLastError("first");
  p.SetLastError("");
  p.SetLastError(nullptr);
  EXPECT_STREQ(p.GetLastError(), "first");
  const std::string longText(400, 'x');
  p.SetLastError(longText.c_str());
  EXPECT_EQ(std::strlen(p.GetLastError()), 255u);
  p.SetLastError(p.GetLastError());  // its own text
  EXPECT_EQ(std::strlen(p.GetLastError()), 255u);
}

TEST(PxImageAttributes, ByteOrderAndVersion) {
  PxImageProbe p;
  EXPECT_EQ(p.LittleEndian32(0x11223344u), 0x11223344u);
  EXPECT_EQ(p.LittleEndian16(0x1122), 0x1122);
  BITMAPINFOHEADER h{40, 2, 3, 1, 24, 0, 0, 0, 0, 0, 0};
  p.LittleEndianHeader(&h);
  EXPECT_EQ(h.biSize, 40u);
  // A big-endian host flag reverses every field.
  p.MutableInfo().LittleEndianHost = false;
  EXPECT_EQ(p.LittleEndian32(0x11223344u), 0x44332211u);
  EXPECT_EQ(p.LittleEndian16(0x1122), 0x2211);
  p.LittleEndianHeader(&h);
  EXPECT_EQ(h.biSize, 0x28000000u);
  EXPECT_EQ(h.biWidth, 0x02000000);
  EXPECT_EQ(h.biBitCount, 0x1800);
  EXPECT_EQ(h.biPlanes, 0x0100);
  EXPECT_STREQ(PxImage::GetVersion(), "PxImage 1.0.0");
  EXPECT_EQ(PxImage::GetVersionNumber(), 1.0f);
}

TEST(PxImageAttributes, ProgressAndEscapeAcrossThreads) {
  PxImage p(4, 4, 8, 0);
  p.SetProgress(0);
  p.SetEscape(0);
  std::atomic<bool> started{false};
  // The worker loops until another thread sets the escape field.
  std::thread worker([&] {
    LONG n = 0;
    started = true;
    while (p.GetEscape() == 0) p.SetProgress(++n % 100);
  });
  while (!started) std::this_thread::yield();
  (void)p.GetProgress();
  p.SetEscape(1);
  worker.join();
  EXPECT_EQ(p.GetEscape(), 1);
  p.SetEscape(-1);
  EXPECT_EQ(p.GetEscape(), -1);
  p.SetProgress(100);
  EXPECT_EQ(p.GetProgress(), 100);
}
