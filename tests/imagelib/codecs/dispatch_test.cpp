#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "imagelib/core/pxfile.h"
#include "imagelib/core/pximage.h"
#include "support/bmpfixture.h"

namespace fs = std::filesystem;
using testsupport::BmpLayout;
using testsupport::MakeBmp;

namespace {

// A 3 x 2 true-colour picture whose every pixel differs.
PxImage MakeColourPicture() {
  PxImage img(3, 2, 24, 0);
  for (LONG y = 0; y < 2; ++y)
    for (LONG x = 0; x < 3; ++x)
      img.SetPixelColor(x, y, RGBQUAD{BYTE(10 * x), BYTE(50 + y), BYTE(200 - x - y), 0});
  return img;
}

std::vector<BYTE> SmallBmp() {
  BmpLayout s;
  s.width = 2;
  s.height = 1;
  s.data = {1, 2, 3, 4, 5, 6, 0, 0};
  return MakeBmp(s);
}

std::vector<BYTE> ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& p, const std::vector<BYTE>& bytes) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A fresh folder per test, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "chromela-dispatch-XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data());
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(path_)) names.push_back(e.path().filename().string());
    return names;
  }

 private:
  fs::path path_;
};

void SetText(PxImage& img, const char* text) { img.SetLastError(text); }

// ------------------------------------------------------------------ decode

TEST(DecodeDispatch, ErrorTexts) {
  std::vector<BYTE> junk(64, 0x5A);
  struct Case {
    DWORD type;
    const char* text;
  } cases[] = {
      {0, "Decode: Unknown or wrong format"},
      {1, "Error reading BMP info"},
      {16, "Decode: Unknown or wrong format"},
      {20, "Decode: Unknown or wrong format"},
      {4, "Not a PNG file"},
      {12, "error: unknowm format"},
  };
  for (const Case& c : cases) {
    PxImage img;
    EXPECT_FALSE(img.Decode(junk.data(), DWORD(junk.size()), c.type)) << c.type;
    EXPECT_STREQ(img.GetLastError(), c.text) << c.type;
  }
  PxImage img;
  EXPECT_FALSE(img.Decode(static_cast<PxFile*>(nullptr), 1));
  EXPECT_STREQ(img.GetLastError(), "null file handler");
  EXPECT_FALSE(img.Decode(static_cast<FILE*>(nullptr), 0));
  EXPECT_STREQ(img.GetLastError(), "null file handler");
  BYTE three[3] = {'B', 'M', 0};
  EXPECT_FALSE(img.Decode(three, 3, 1));
  EXPECT_STREQ(img.GetLastError(), "Not a BMP");
}

TEST(DecodeDispatch, UnknownTypeSeeksBackToWhereItStarted) {
  std::vector<BYTE> junk(100, 0x33);
  PxMemFile f(junk.data(), DWORD(junk.size()));
  ASSERT_TRUE(f.Seek(7, SEEK_SET));
  PxImage img = MakeColourPicture();
  EXPECT_FALSE(img.Decode(&f, 0));
  EXPECT_EQ(f.Tell(), 7);
  EXPECT_STREQ(img.GetLastError(), "Decode: Unknown or wrong format");
  // The old picture is untouched.
  EXPECT_EQ(img.GetWidth(), 3u);
  EXPECT_EQ(img.GetPixelColor(2, 1).rgbRed, 197);
}

TEST(DecodeDispatch, TypedFailureDoesNotSeekBack) {
  std::vector<BYTE> junk(100, 0x33);
  PxMemFile f(junk.data(), DWORD(junk.size()));
  PxImage img;
  EXPECT_FALSE(img.Decode(&f, 1));
  EXPECT_GT(f.Tell(), 0);
}

TEST(DecodeDispatch, FindsBmpInsideALargerStream) {
  std::vector<BYTE> bytes(5, 0xAB);
  const std::vector<BYTE> bmp = SmallBmp();
  bytes.insert(bytes.end(), bmp.begin(), bmp.end());
  for (DWORD type : {0u, 1u}) {
    PxMemFile f(bytes.data(), DWORD(bytes.size()));
    ASSERT_TRUE(f.Seek(5, SEEK_SET));
    PxImage img;
    ASSERT_TRUE(img.Decode(&f, type)) << img.GetLastError();
    EXPECT_EQ(img.GetType(), 1u);
    EXPECT_EQ(img.GetPixelColor(1, 0).rgbBlue, 4);
  }
}

TEST(DecodeDispatch, SuccessReplacesPictureAndFailureKeepsIt) {
  const std::vector<BYTE> bmp = SmallBmp();
  PxImage img = MakeColourPicture();
  ASSERT_TRUE(img.Decode(const_cast<BYTE*>(bmp.data()), DWORD(bmp.size()), 0));
  EXPECT_EQ(img.GetWidth(), 2u);
  EXPECT_EQ(img.GetHeight(), 1u);
  EXPECT_EQ(img.GetType(), 1u);
  std::vector<BYTE> broken = bmp;
  broken.resize(20);
  EXPECT_FALSE(img.Decode(broken.data(), DWORD(broken.size()), 1));
  EXPECT_EQ(img.GetWidth(), 2u);
  EXPECT_TRUE(img.IsValid());
}

TEST(DecodeDispatch, DimensionsOnly) {
  const std::vector<BYTE> bmp = SmallBmp();
  PxImage img;
  img.SetEscape(-1);
  ASSERT_TRUE(img.Decode(const_cast<BYTE*>(bmp.data()), DWORD(bmp.size()), 0));
  EXPECT_FALSE(img.IsValid());
  EXPECT_EQ(img.GetWidth(), 2u);
  EXPECT_EQ(img.GetHeight(), 1u);
  EXPECT_EQ(img.GetType(), 1u);
  EXPECT_STREQ(img.GetLastError(), "output dimensions returned");
}

TEST(DecodeDispatch, CheckFormat) {
  std::vector<BYTE> bmp = SmallBmp();
  PxImage img;
  EXPECT_TRUE(img.CheckFormat(bmp.data(), DWORD(bmp.size()), 1));
  EXPECT_FALSE(img.IsValid());
  EXPECT_EQ(img.GetWidth(), 2u);
  EXPECT_EQ(img.GetEscape(), -1);
  PxImage any;
  EXPECT_FALSE(any.CheckFormat(bmp.data(), DWORD(bmp.size()), 0));
  EXPECT_EQ(any.GetEscape(), -1);
  PxImage other;
  EXPECT_FALSE(other.CheckFormat(bmp.data(), DWORD(bmp.size()), 4));
  EXPECT_FALSE(other.CheckFormat(nullptr, 10, 1));
  EXPECT_STREQ(other.GetLastError(), "invalid or empty buffer");
  EXPECT_FALSE(other.CheckFormat(bmp.data(), 0, 1));
  EXPECT_STREQ(other.GetLastError(), "invalid or empty buffer");
}

TEST(DecodeDispatch, DecodingConstructors) {
  std::vector<BYTE> bmp = SmallBmp();
  PxImage fromMemory(bmp.data(), DWORD(bmp.size()), 0);
  EXPECT_TRUE(fromMemory.IsValid());
  PxMemFile mem(bmp.data(), DWORD(bmp.size()));
  PxImage fromStream(&mem, 1);
  EXPECT_TRUE(fromStream.IsValid());

  TempDir dir;
  const fs::path p = dir.path() / "a.bmp";
  WriteFile(p, bmp);
  PxImage fromPath(p.c_str(), 1);
  EXPECT_TRUE(fromPath.IsValid());
  FILE* fp = std::fopen(p.c_str(), "rb");
  ASSERT_NE(fp, nullptr);
  PxImage fromFile(fp, 0);
  EXPECT_TRUE(fromFile.IsValid());
  EXPECT_EQ(std::fgetc(fp), EOF);  // the stream stays open with the caller
  std::fclose(fp);
  PxImage missing((dir.path() / "none.bmp").c_str(), 1);
  EXPECT_FALSE(missing.IsValid());
}

// -------------------------------------------------------------------- load

TEST(LoadDispatch, RetriesEveryCodecAndKeepsTheFirstReason) {
  TempDir dir;
  const fs::path bmp = dir.path() / "picture.jpg";
  WriteFile(bmp, SmallBmp());
  const fs::path junk = dir.path() / "junk.bmp";
  WriteFile(junk, std::vector<BYTE>(80, 0x41));

  PxImage img;
  ASSERT_TRUE(img.Load(bmp.c_str(), 3));  // wrong type in the name: found anyway
  EXPECT_EQ(img.GetType(), 1u);

  PxImage a;
  EXPECT_FALSE(a.Load(junk.c_str(), 1));
  EXPECT_STREQ(a.GetLastError(), "Error reading BMP info");
  PxImage b;
  EXPECT_FALSE(b.Load(junk.c_str(), 0));
  EXPECT_STREQ(b.GetLastError(), "Decode: Unknown or wrong format");
  // No codec for the type and nothing to restore: never an empty text.
  PxImage c;
  EXPECT_FALSE(c.Load(junk.c_str(), 20));
  EXPECT_STREQ(c.GetLastError(), "Decode: Unknown or wrong format");
}

TEST(LoadDispatch, FailureKeepsPixelsAndUnopenablePathKeepsText) {
  TempDir dir;
  const fs::path junk = dir.path() / "junk.bmp";
  WriteFile(junk, std::vector<BYTE>(80, 0x41));
  PxImage img = MakeColourPicture();
  SetText(img, "before");
  EXPECT_FALSE(img.Load((dir.path() / "missing.bmp").c_str(), 1));
  EXPECT_STREQ(img.GetLastError(), "before");
  EXPECT_FALSE(img.Load((dir.path() / "missing.bmp").c_str(), 0));
  EXPECT_STREQ(img.GetLastError(), "before");
  EXPECT_FALSE(img.Load(junk.c_str(), 1));
  EXPECT_TRUE(img.IsValid());
  EXPECT_EQ(img.GetWidth(), 3u);
  EXPECT_EQ(img.GetPixelColor(2, 1).rgbRed, 197);
}

// ------------------------------------------------------------------ encode

TEST(EncodeDispatch, ErrorTexts) {
  PxImage img = MakeColourPicture();
  PxMemFile f;
  ASSERT_TRUE(f.Open());
  for (DWORD type : {0u, 16u, 20u, 99u}) {
    EXPECT_FALSE(img.Encode(&f, type));
    EXPECT_STREQ(img.GetLastError(), "Encode: Unknown format");
  }
  EXPECT_FALSE(img.Encode(&f, 10));
  EXPECT_STREQ(img.GetLastError(), "Save WMF not supported");
  EXPECT_FALSE(img.Encode(&f, 19));
  EXPECT_STREQ(img.GetLastError(), "Save RAW not supported");
  // A codec that refuses the picture writes nothing.
  PxImage colourWithAlpha(4, 4, 8, 0);
  colourWithAlpha.SetPaletteColor(1, 255, 0, 0);
  colourWithAlpha.AlphaCreate();
  EXPECT_FALSE(colourWithAlpha.Encode(&f, 4));
  EXPECT_STREQ(colourWithAlpha.GetLastError(), "Error saving PNG file");
  EXPECT_EQ(f.Size(), 0);

  // The read-only formats say nothing without a stream.
  SetText(img, "kept");
  EXPECT_FALSE(img.Encode(static_cast<PxFile*>(nullptr), 10));
  EXPECT_STREQ(img.GetLastError(), "kept");
  EXPECT_FALSE(img.Encode(static_cast<PxFile*>(nullptr), 1));
  EXPECT_STREQ(img.GetLastError(), "null file handler");
  EXPECT_FALSE(img.Encode(static_cast<FILE*>(nullptr), 1));
  EXPECT_STREQ(img.GetLastError(), "null file handler");

  PxImage* pages[1] = {&img};
  EXPECT_FALSE(img.Encode(&f, pages, 1, 1));
  EXPECT_STREQ(img.GetLastError(), "Multipage Encode, Unsupported operation for this format");

  PxImage empty;
  EXPECT_FALSE(empty.Encode(&f, 1));
  EXPECT_STREQ(empty.GetLastError(), "null image!!!");
  EXPECT_EQ(f.Size(), 0);
  EXPECT_TRUE(empty.EncodeArgsInvalid(&f));
  EXPECT_TRUE(empty.EncodeArgsInvalid(nullptr));
  EXPECT_STREQ(empty.GetLastError(), "null file handler");  // the stream is tested first
  EXPECT_FALSE(img.EncodeArgsInvalid(&f));
}

TEST(EncodeDispatch, MemoryBlockGoesToTheCaller) {
  PxImage img = MakeColourPicture();
  BYTE dummy = 0;
  BYTE* buffer = &dummy;
  int32_t size = -1;
  EXPECT_FALSE(img.Encode(buffer, size, 1));
  EXPECT_STREQ(img.GetLastError(), "the buffer must be empty");
  EXPECT_EQ(buffer, &dummy);
  EXPECT_EQ(size, -1);

  buffer = nullptr;
  ASSERT_TRUE(img.Encode(buffer, size, 1));
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(size, 14 + 40 + 12 * 2);
  PxImage back(buffer, DWORD(size), 1);
  std::free(buffer);
  ASSERT_TRUE(back.IsValid());
  EXPECT_EQ(back.GetPixelColor(2, 1).rgbRed, 197);

  buffer = nullptr;
  EXPECT_FALSE(img.Encode(buffer, size, PX_TYPE_WMF));  // a format that writes nothing
  EXPECT_EQ(buffer, nullptr);
}

TEST(EncodeDispatch, EncodeToRGBA) {
  PxImage img(2, 2, 24, 0);
  img.SetPixelColor(0, 0, RGBQUAD{3, 2, 1, 0});     // bottom row
  img.SetPixelColor(1, 0, RGBQUAD{6, 5, 4, 0});
  img.SetPixelColor(0, 1, RGBQUAD{9, 8, 7, 0});     // top row
  img.SetPixelColor(1, 1, RGBQUAD{12, 11, 10, 0});
  BYTE* buffer = nullptr;
  int32_t size = 0;
  ASSERT_TRUE(img.EncodeToRGBA(buffer, size, false));
  ASSERT_EQ(size, 16);
  const std::vector<BYTE> bottomFirst(buffer, buffer + 16);
  std::free(buffer);
  EXPECT_EQ(bottomFirst, (std::vector<BYTE>{1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0}));
  buffer = nullptr;
  ASSERT_TRUE(img.EncodeToRGBA(buffer, size, true));
  const std::vector<BYTE> topFirst(buffer, buffer + 16);
  std::free(buffer);
  EXPECT_EQ(topFirst, (std::vector<BYTE>{7, 8, 9, 0, 10, 11, 12, 0, 1, 2, 3, 0, 4, 5, 6, 0}));

  BYTE dummy;
  buffer = &dummy;
  EXPECT_FALSE(img.EncodeToRGBA(buffer, size));
  EXPECT_STREQ(img.GetLastError(), "the buffer must be empty");
  PxImage empty;
  buffer = nullptr;
  EXPECT_FALSE(empty.EncodeToRGBA(buffer, size));
  EXPECT_STREQ(empty.GetLastError(), "null image!!!");
}

// -------------------------------------------------------------------- save

TEST(SaveDispatch, WritesAndReplaces) {
  TempDir dir;
  const fs::path p = dir.path() / "out.bmp";
  WriteFile(p, std::vector<BYTE>(5, 1));
  ::chmod(p.c_str(), 0640);
  PxImage img = MakeColourPicture();
  ASSERT_TRUE(img.Save(p.c_str(), 1)) << img.GetLastError();
  EXPECT_EQ(ReadFile(p).size(), 14u + 40 + 24);
  struct stat st;
  ASSERT_EQ(::stat(p.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.bmp"});
  PxImage back;
  ASSERT_TRUE(back.Load(p.c_str(), 1));
  EXPECT_EQ(back.GetPixelColor(1, 1).rgbGreen, 51);
}

TEST(SaveDispatch, FailedSaveKeepsTheOldFile) {
  TempDir dir;
  const fs::path p = dir.path() / "keep.bmp";
  const std::vector<BYTE> old = {'o', 'l', 'd'};
  WriteFile(p, old);
  PxImage img = MakeColourPicture();
  EXPECT_FALSE(img.Save(p.c_str(), 10));
  EXPECT_STREQ(img.GetLastError(), "Save WMF not supported");
  EXPECT_EQ(ReadFile(p), old);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"keep.bmp"});

  // A failed save of a new file creates nothing.
  EXPECT_FALSE(img.Save((dir.path() / "new.raw").c_str(), 19));
  EXPECT_STREQ(img.GetLastError(), "Save RAW not supported");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"keep.bmp"});

  PxImage empty;
  EXPECT_FALSE(empty.Save((dir.path() / "empty.bmp").c_str(), 1));
  EXPECT_STREQ(empty.GetLastError(), "null image!!!");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"keep.bmp"});
}

TEST(SaveDispatch, ReportsWhatFailed) {
  PxImage img = MakeColourPicture();
  EXPECT_FALSE(img.Save("/dev/full", 1));
  EXPECT_NE(std::strstr(img.GetLastError(), "/dev/full"), nullptr) << img.GetLastError();
  EXPECT_TRUE(fs::is_character_file("/dev/full"));

  TempDir dir;
  const fs::path p = dir.path() / "no-such-folder" / "x.bmp";
  EXPECT_FALSE(img.Save(p.c_str(), 1));
  EXPECT_NE(std::strstr(img.GetLastError(), "no-such-folder"), nullptr) << img.GetLastError();
  EXPECT_FALSE(img.Save(nullptr, 1));
  EXPECT_FALSE(img.Save("", 1));
}

TEST(SaveDispatch, PalettePictureIsWrittenAs24Bits) {
  TempDir dir;
  PxImage img(4, 2, 8, 0);
  img.SetPaletteColor(0, 10, 20, 30);
  img.SetPaletteColor(1, 40, 50, 60);
  img.SetPixelIndex(3, 1, 1);
  const fs::path p = dir.path() / "pal.bmp";
  ASSERT_TRUE(img.Save(p.c_str(), 1)) << img.GetLastError();
  EXPECT_EQ(img.GetBpp(), 8u);
  EXPECT_EQ(img.GetPaletteColor(1).rgbRed, 40);
  PxImage back;
  ASSERT_TRUE(back.Load(p.c_str(), 1));
  EXPECT_EQ(back.GetBpp(), 24u);
  EXPECT_EQ(back.GetPixelColor(3, 1).rgbRed, 40);
  EXPECT_EQ(back.GetPixelColor(0, 0).rgbBlue, 30);

  // With an alpha plane it keeps its 8 bits.
  ASSERT_TRUE(img.AlphaCreate());
  ASSERT_TRUE(img.Save(p.c_str(), 1)) << img.GetLastError();
  PxImage again;
  ASSERT_TRUE(again.Load(p.c_str(), 1));
  EXPECT_EQ(again.GetBpp(), 8u);

  // A failure of the copy's encode reaches the caller.
  img.AlphaDelete();
  SetText(img, "before");
  EXPECT_FALSE(img.Save((dir.path() / "pal.wmf").c_str(), 10));
  EXPECT_STREQ(img.GetLastError(), "Save WMF not supported");
}

// The formats that hold nothing but palette pictures get them as they are.
TEST(SaveDispatch, PaletteOnlyFormatsTakeThePalettePicture) {
  TempDir dir;
  const struct {
    DWORD type;
    DWORD bpp;
    const char* name;
  } cases[] = {{PX_TYPE_SKA, 8, "pal.ska"}, {PX_TYPE_SKA, 4, "four.ska"}, {PX_TYPE_WBMP, 1, "bw.wbmp"}};
  for (const auto& c : cases) {
    PxImage img(6, 3, c.bpp, 0);
    img.SetGrayPalette();
    img.SetPixelIndex(5, 2, 1);
    const fs::path p = dir.path() / c.name;
    ASSERT_TRUE(img.Save(p.c_str(), c.type)) << c.name << img.GetLastError();
    PxImage back;
    ASSERT_TRUE(back.Load(p.c_str(), c.type)) << c.name;
    EXPECT_EQ(back.GetPixelIndex(5, 2), 1) << c.name;
    EXPECT_EQ(back.GetPixelIndex(4, 2), 0) << c.name;
  }
  // What they cannot hold is still refused.
  PxImage rgb(6, 3, 24, 0);
  EXPECT_FALSE(rgb.Save((dir.path() / "rgb.ska").c_str(), PX_TYPE_SKA));
  EXPECT_STREQ(rgb.GetLastError(), "SKA Images must be 8 bit or less");
  PxImage pal(6, 3, 8, 0);
  EXPECT_FALSE(pal.Save((dir.path() / "pal.wbmp").c_str(), PX_TYPE_WBMP));
  EXPECT_STREQ(pal.GetLastError(), "Can't save this image as WBMP");
}

}  // namespace
