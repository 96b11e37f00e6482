#include "imagelib/codecs/gif.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "codec_oracles.h"
#include "gif_writer.h"
#include "imagelib/core/pxfile.h"
#include "support/runcommand.h"
#include "support/scratchdir.h"
#include "support/testdata.h"

namespace fs = std::filesystem;

namespace {

// ------------------------------------------------------------------ helpers

bool DecodeGif(const std::vector<BYTE>& bytes, PxImage& img, DWORD type = PX_TYPE_GIF) {
  return img.Decode(const_cast<BYTE*>(bytes.data()), DWORD(bytes.size()), type);
}

std::vector<BYTE> EncodeGif(PxImage& img) {
  BYTE* buffer = nullptr;
  int32_t size = 0;
  EXPECT_TRUE(img.Encode(buffer, size, PX_TYPE_GIF)) << img.GetLastError();
  std::vector<BYTE> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

// Index at (x, y) with y counted from the top.
int IndexAt(const PxImage& img, int x, int y) { return img.GetPixelIndex(x, LONG(img.GetHeight()) - 1 - y); }

// One block of a GIF stream as a reader sees it.
struct GifBlock {
  int kind = 0;  // ',' image, '!' extension
  int label = 0;
  std::vector<BYTE> body;        // extension: the first sub-block
  int left = 0, top = 0, width = 0, height = 0, packed = 0, localEntries = 0, codeSize = 0;
  std::vector<int> blockSizes;   // sizes of the data sub-blocks
};

// The header fields and blocks of a stream our encoder wrote; empty blocks on damage.
struct GifLayout {
  int width = 0, height = 0, packed = 0, globalEntries = 0;
  std::vector<BYTE> global;
  std::vector<GifBlock> blocks;
  bool trailer = false;
};

GifLayout ParseLayout(const std::vector<BYTE>& b) {
  GifLayout out;
  if (b.size() < 13) return out;
  size_t p = 6;
  auto word = [&](size_t at) { return b[at] | (b[at + 1] << 8); };
  out.width = word(6);
  out.height = word(8);
  out.packed = b[10];
  p = 13;
  if (out.packed & 0x80) {
    out.globalEntries = 2 << (out.packed & 7);
    out.global.assign(b.begin() + long(p), b.begin() + long(p + 3 * out.globalEntries));
    p += 3 * size_t(out.globalEntries);
  }
  auto subBlocks = [&](std::vector<int>* sizes, std::vector<BYTE>* first) {
    while (p < b.size()) {
      const int n = b[p++];
      if (n == 0) return true;
      if (first && sizes->empty()) first->assign(b.begin() + long(p), b.begin() + long(p + n));
      sizes->push_back(n);
      p += size_t(n);
    }
    return false;
  };
  while (p < b.size()) {
    const int c = b[p++];
    if (c == ';') {
      out.trailer = true;
      break;
    }
    GifBlock blk;
    blk.kind = c;
    if (c == '!') {
      blk.label = b[p++];
      std::vector<int> sizes;
      if (!subBlocks(&sizes, &blk.body)) return {};
    } else if (c == ',') {
      blk.left = word(p);
      blk.top = word(p + 2);
      blk.width = word(p + 4);
      blk.height = word(p + 6);
      blk.packed = b[p + 8];
      p += 9;
      if (blk.packed & 0x80) {
        blk.localEntries = 2 << (blk.packed & 7);
        p += 3 * size_t(blk.localEntries);
      }
      blk.codeSize = b[p++];
      if (!subBlocks(&blk.blockSizes, nullptr)) return {};
    } else {
      return {};
    }
    out.blocks.push_back(blk);
  }
  return out;
}

std::vector<GifBlock> Images(const GifLayout& l) {
  std::vector<GifBlock> out;
  for (const auto& b : l.blocks)
    if (b.kind == ',') out.push_back(b);
  return out;
}

// The picture composed by giflib's gif2rgb: RGB triples, top row first; "" when it fails.
std::string Gif2Rgb(const std::vector<BYTE>& gif, const testsupport::ScratchDir& dir) {
  const std::string in = dir.File("in.gif"), out = dir.File("out.rgb");
  testsupport::WriteFileBytes(in, gif);
  std::filesystem::remove(out);
  testsupport::RunCommand("gif2rgb -1 -o '" + out + "' '" + in + "' 2>/dev/null");
  const std::vector<uint8_t> rgb = testsupport::ReadFileBytes(out);
  return std::string(rgb.begin(), rgb.end());
}

// All frames of the file flattened onto its screen by ImageMagick: RGB
// triples, top row first. gif2rgb keeps one colour map for the whole screen,
// so a file of frames with local palettes needs this one.
std::string FlattenedRgb(const std::vector<BYTE>& gif, const testsupport::ScratchDir& dir) {
  const std::string in = dir.File("in.gif"), out = dir.File("flat.rgb");
  testsupport::WriteFileBytes(in, gif);
  std::filesystem::remove(out);
  testsupport::RunCommand("/usr/bin/convert '" + in + "' -flatten -depth 8 'rgb:" + out + "' 2>/dev/null");
  const std::vector<uint8_t> rgb = testsupport::ReadFileBytes(out);
  return std::string(rgb.begin(), rgb.end());
}

// Our picture as RGB triples, top row first.
std::string RgbOf(const PxImage& img) {
  std::string out;
  for (LONG y = LONG(img.GetHeight()) - 1; y >= 0; --y)
    for (LONG x = 0; x < LONG(img.GetWidth()); ++x) {
      const RGBQUAD c = img.GetPixelColor(x, y, false);
      out += char(c.rgbRed);
      out += char(c.rgbGreen);
      out += char(c.rgbBlue);
    }
  return out;
}

// A palette picture of `bpp` bits with a distinct colour per entry.
std::unique_ptr<PxImage> PalettePicture(DWORD w, DWORD h, DWORD bpp) {
  auto p = std::make_unique<PxImage>(w, h, bpp, 0);
  for (DWORD i = 0; i < p->GetNumColors(); ++i)
    p->SetPaletteColor(BYTE(i), BYTE(i * 7 + 3), BYTE(255 - i), BYTE(i * 13));
  return p;
}

// ------------------------------------------------------- conformance suite

const char kSuite[] = "gdk-pixbuf/test-images/gif-test-suite";

struct SuiteCase {
  std::string name;  // the .conf file without extension
};
void PrintTo(const SuiteCase& c, std::ostream* os) { *os << c.name; }

// The .conf files: "[section]" and "key = value" lines.
std::map<std::string, std::map<std::string, std::string>> ReadConf(const std::string& path) {
  std::map<std::string, std::map<std::string, std::string>> out;
  std::ifstream in(path);
  std::string line, section;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      section = line.substr(1, line.find(']') - 1);
      continue;
    }
    const size_t eq = line.find(" = ");
    if (eq == std::string::npos) continue;
    out[section][line.substr(0, eq)] = line.substr(eq + 3);
  }
  return out;
}

std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> out;
  std::stringstream ss(s);
  std::string item;
  while (std::getline(ss, item, ','))
    if (!item.empty()) out.push_back(item);
  return out;
}

std::vector<SuiteCase> SuiteCases() {
  std::vector<SuiteCase> out;
  const std::string dir = testsupport::TestDataFile(kSuite);
  if (dir.empty()) return {{"missing"}};
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".conf") out.push_back({e.path().stem().string()});
  std::sort(out.begin(), out.end(), [](const SuiteCase& a, const SuiteCase& b) { return a.name < b.name; });
  return out;
}

// Cases whose expected frames differ from what our rules give, each with the rule.
const std::map<std::string, std::string>& SuiteDeviations() {
  const std::string eachImage = "every image descriptor is a frame of its own; images are never combined into one frame";
  const std::string cleared =
      "the screen around the first image is cleared with the control extension's transparent-index byte "
      "(0 without one) and shows that palette entry";
  const std::string notCounted = "an image that does not fit the screen is not counted, so the file has no frame";
  const std::string zeroSize = "images of zero width or height are skipped, so the file has no frame";
  const std::string pixelsStayZero = "pixels the data does not reach keep index 0 (the value the frame was created with)";
  static const std::map<std::string, std::string> m = {
      {"animation-multi-image", eachImage},
      {"animation-multi-image-explicit-zero-delay", eachImage},
      {"images-combine", eachImage},
      {"images-overlap", eachImage},
      {"dispose-restore-previous", eachImage},
      {"dispose-restore-background", cleared},
      {"image-inside-bg", cleared},
      {"image-outside-bg", notCounted},
      {"image-overlap-bg", notCounted},
      {"image-zero-width", zeroSize},
      {"image-zero-height", zeroSize},
      {"image-zero-size", zeroSize},
      {"no-data", "a file without an image has no frame and fails"},
      {"missing-pixels", pixelsStayZero},
      {"max-codes", "a minimum code size outside 2 to 9 leaves the whole frame at index 0"},
      {"overflow-codes", "a minimum code size outside 2 to 9 leaves the whole frame at index 0; the frame decodes"},
      {"overflow-codes-max", "a minimum code size outside 2 to 9 leaves the whole frame at index 0; the frame decodes"},
      {"invalid-code", "a code past the next free code ends the image; the pixels before it stand"},
      {"invalid-colors", "an index past the colour table is cut to the depth the table gives; the frame decodes"},
      {"plain-text", "the plain-text extension is skipped like any other; the image after it decodes"},
  };
  return m;
}

class GifSuite : public testing::TestWithParam<SuiteCase> {};

TEST_P(GifSuite, FramesMatchTheExpectedPixels) {
  const std::string dir = testsupport::TestDataFile(kSuite);
  if (dir.empty()) GTEST_SKIP() << "test data missing: " << kSuite;
  const std::string name = GetParam().name;
  auto conf = ReadConf(dir + "/" + name + ".conf");
  const std::string input = dir + "/" + conf["config"]["input"];
  const std::vector<BYTE> bytes = oracle::ReadFileBytes(input);
  ASSERT_FALSE(bytes.empty()) << input;
  const std::vector<std::string> frames = Split(conf["config"]["frames"]);
  const auto deviation = SuiteDeviations().find(name);
  const bool deviates = deviation != SuiteDeviations().end();

  std::string mismatch;
  if (frames.empty()) {
    PxImage img;
    if (DecodeGif(bytes, img)) mismatch = "decoded a file the suite rejects";
    else EXPECT_NE(img.GetLastError()[0], 0);
  }
  for (size_t k = 0; k < frames.size() && mismatch.empty(); ++k) {
    const std::string expectedPath = dir + "/" + conf[frames[k]]["pixels"];
    const std::vector<BYTE> expected = oracle::ReadFileBytes(expectedPath);
    const uint32_t w = std::stoul(conf["config"]["width"]), h = std::stoul(conf["config"]["height"]);
    ASSERT_EQ(expected.size(), size_t(w) * h * 4) << expectedPath;
    PxImage img;
    img.SetFrameNumber(LONG(k));
    if (!DecodeGif(bytes, img)) {
      mismatch = "frame " + std::to_string(k) + " failed: " + img.GetLastError();
      break;
    }
    if (img.GetWidth() != w || img.GetHeight() != h) {
      mismatch = "frame " + std::to_string(k) + " size " + std::to_string(img.GetWidth()) + "x" +
                 std::to_string(img.GetHeight());
      break;
    }
    for (uint32_t y = 0; y < h && mismatch.empty(); ++y)
      for (uint32_t x = 0; x < w && mismatch.empty(); ++x) {
        const BYTE* e = expected.data() + 4 * (size_t(y) * w + x);
        const LONG py = LONG(h - 1 - y);
        const bool transparent = img.IsPixelTransparent(LONG(x), py);
        const RGBQUAD c = img.GetPixelColor(LONG(x), py, false);
        const bool same = e[3] == 0 ? transparent
                                    : !transparent && c.rgbRed == e[0] && c.rgbGreen == e[1] && c.rgbBlue == e[2];
        if (!same) mismatch = "frame " + std::to_string(k) + " differs at " + std::to_string(x) + "," + std::to_string(y);
      }
  }
  if (deviates) {
    EXPECT_NE(mismatch, "") << name << " now matches the suite; drop its deviation: " << deviation->second;
  } else {
    EXPECT_EQ(mismatch, "") << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, GifSuite, testing::ValuesIn(SuiteCases()),
                         [](const testing::TestParamInfo<SuiteCase>& i) { return oracle::TestName(i.param.name); });

// ------------------------------------------------------------- decoding

TEST(GifDecode, InterlacedRowsAreEachWrittenOnce) {
  for (int h : {1, 2, 3, 4, 5, 8, 9}) {
    // File order of the rows: every 8th from 0, every 8th from 4, every 4th from 2, every 2nd from 1.
    std::vector<int> order;
    for (int y = 0; y < h; y += 8) order.push_back(y);
    for (int y = 4; y < h; y += 8) order.push_back(y);
    for (int y = 2; y < h; y += 4) order.push_back(y);
    for (int y = 1; y < h; y += 2) order.push_back(y);
    std::vector<int> pixels;
    for (int y : order) pixels.push_back(y + 1);  // index 0 would not tell a missed row
    GifWriter g;
    g.Screen(1, h, 4).Descriptor(0, 0, 1, h, 0x40).Pixels(4, pixels).Trailer();
    PxImage img;
    ASSERT_TRUE(DecodeGif(g.b, img)) << h << img.GetLastError();
    ASSERT_EQ(img.GetHeight(), DWORD(h));
    for (int y = 0; y < h; ++y) EXPECT_EQ(IndexAt(img, 0, y), y + 1) << "height " << h << " row " << y;
  }
}

TEST(GifDecode, PackedRowsAtOneAndFourBits) {
  for (int bits : {1, 4}) {
    const int w = 11, h = 2;
    std::vector<int> pixels;
    for (int i = 0; i < w * h; ++i) pixels.push_back((i * 5 + 1) % (1 << bits));
    GifWriter g;
    g.Screen(w, h, bits).Descriptor(0, 0, w, h, 0).Pixels(std::max(2, bits), pixels).Trailer();
    PxImage img;
    ASSERT_TRUE(DecodeGif(g.b, img)) << img.GetLastError();
    EXPECT_EQ(img.GetBpp(), DWORD(bits));
    for (int i = 0; i < w * h; ++i) EXPECT_EQ(IndexAt(img, i % w, i / w), pixels[size_t(i)]) << bits << " " << i;
  }
}

TEST(GifDecode, ScreenAndFrameRules) {
  {  // A 0 x 0 screen takes the first image's size.
    GifWriter g;
    g.Screen(0, 0, 2).Descriptor(0, 0, 3, 2, 0).Pixels(2, {1, 2, 3, 0, 1, 2}).Trailer();
    PxImage img;
    ASSERT_TRUE(DecodeGif(g.b, img)) << img.GetLastError();
    EXPECT_EQ(img.GetWidth(), 3u);
    EXPECT_EQ(img.GetHeight(), 2u);
    EXPECT_EQ(IndexAt(img, 2, 1), 2);
  }
  {  // One frame without a global table is an ordinary palette picture.
    GifWriter g;
    g.Screen(4, 4, 0).Descriptor(0, 0, 2, 2, 0x81).Bytes({0, 0, 0, 9, 8, 7, 0, 0, 0, 0, 0, 0}).Pixels(2, {1, 0, 0, 1}).Trailer();
    PxImage img;
    ASSERT_TRUE(DecodeGif(g.b, img)) << img.GetLastError();
    EXPECT_EQ(img.GetBpp(), 4u);
    EXPECT_EQ(img.GetWidth(), 4u);
    EXPECT_EQ(img.GetPixelColor(0, 3).rgbRed, 9);
  }
  {  // A clear code followed by the end code keeps what came before.
    GifWriter g;
    g.Screen(3, 1, 2).Descriptor(0, 0, 3, 1, 0).Codes(2, 3, {4, 3, 4, 5}).Trailer();
    PxImage img;
    ASSERT_TRUE(DecodeGif(g.b, img)) << img.GetLastError();
    EXPECT_EQ(IndexAt(img, 0, 0), 3);
    EXPECT_EQ(IndexAt(img, 1, 0), 0);
  }
  {  // A code past the next free one ends the image; the pixels before it stand.
    GifWriter g;
    g.Screen(3, 1, 2).Descriptor(0, 0, 3, 1, 0).Codes(2, 3, {4, 2, 7, 1, 5}).Trailer();
    PxImage img;
    ASSERT_TRUE(DecodeGif(g.b, img)) << img.GetLastError();
    EXPECT_EQ(IndexAt(img, 0, 0), 2);
    EXPECT_EQ(IndexAt(img, 1, 0), 0);
  }
}

TEST(GifDecode, FrameSelectionTransparencyAndDisposal) {
  // Screen 2 x 1, 16 greys. Frame 0 fills it with 1 (kept); frame 1 puts 2 at
  // (0,0) with the disposal under test; frame 2 puts 3 at (1,0).
  auto file = [](int disposal1) {
    GifWriter g;
    g.Screen(2, 1, 4);
    g.Control(1 << 2, 10, 0).Descriptor(0, 0, 2, 1, 0).Pixels(4, {1, 1});
    g.Control(disposal1 << 2, 20, 0).Descriptor(0, 0, 1, 1, 0).Pixels(4, {2});
    g.Control(0, 30, 0).Descriptor(1, 0, 1, 1, 0).Pixels(4, {3});
    return g.Trailer().b;
  };
  struct Case {
    int disposal;
    int left;  // index at (0,0) in frame 2
  } cases[] = {{1, 2}, {2, 15}, {3, 1}};  // 2: cleared with index -1 as a byte, cut to 4 bits
  for (const Case& c : cases) {
    PxImage img;
    img.SetFrameNumber(2);
    ASSERT_TRUE(DecodeGif(file(c.disposal), img)) << img.GetLastError();
    EXPECT_EQ(img.GetNumFrames(), 3);
    EXPECT_EQ(IndexAt(img, 0, 0), c.left) << c.disposal;
    EXPECT_EQ(IndexAt(img, 1, 0), 3) << c.disposal;
    EXPECT_EQ(img.GetFrameDelay(), 30u);
  }

  // A frame past the end fails and tells the caller how many there are.
  PxImage img;
  img.SetFrameNumber(3);
  EXPECT_FALSE(DecodeGif(file(1), img));
  EXPECT_EQ(img.GetNumFrames(), 3);
  EXPECT_NE(img.GetLastError()[0], 0);

  // All frames: one picture per frame, each composed.
  PxImage all;
  all.SetRetrieveAllFrames(true);
  all.SetFrameNumber(2);
  ASSERT_TRUE(DecodeGif(file(1), all)) << all.GetLastError();
  ASSERT_EQ(all.GetNumFrames(), 3);
  for (int i = 0; i < 3; ++i) ASSERT_NE(all.GetFrame(i), nullptr) << i;
  EXPECT_EQ(IndexAt(*all.GetFrame(0), 0, 0), 1);
  EXPECT_EQ(IndexAt(*all.GetFrame(1), 0, 0), 2);
  EXPECT_EQ(IndexAt(*all.GetFrame(2), 1, 0), 3);
  EXPECT_EQ(all.GetFrame(0)->GetFrameDelay(), 10u);
}

TEST(GifDecode, FrameZeroSeesOnlyTheControlExtensionBeforeIt) {
  {  // A transparent first frame: the screen is cleared with its index.
    GifWriter g;
    g.Screen(2, 2, 4).Control(1, 7, 5).Descriptor(0, 0, 1, 1, 0).Pixels(4, {5}).Trailer();
    PxImage img;
    ASSERT_TRUE(DecodeGif(g.b, img)) << img.GetLastError();
    EXPECT_EQ(img.GetTransparentIndex(), 5);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) EXPECT_EQ(IndexAt(img, x, y), 5);
  }
  {  // Without a control extension before it, frame 0 has no transparency and no
     // delay, whatever the extensions of later frames say.
    GifWriter g;
    g.Screen(2, 1, 4).Descriptor(0, 0, 2, 1, 0).Pixels(4, {6, 6});
    g.Control(1 | (2 << 2), 50, 6).Descriptor(0, 0, 2, 1, 0).Pixels(4, {7, 7}).Trailer();
    PxImage img;
    ASSERT_TRUE(DecodeGif(g.b, img)) << img.GetLastError();
    EXPECT_EQ(img.GetNumFrames(), 2);
    EXPECT_EQ(img.GetTransparentIndex(), -1);
    EXPECT_EQ(img.GetFrameDelay(), 0u);
    EXPECT_EQ(img.GetDisposalMethod(), 0);
    EXPECT_FALSE(img.IsPixelTransparent(0, 0));
  }
}

// A frame whose data ends early keeps index 0 in the rows the data never
// reached, and those are painted like any other pixels: 0 over the screen,
// unless 0 is the transparent index. At every depth, interlaced or not, and
// from a left edge inside a byte.
TEST(GifDecode, RowsTheDataNeverReachedArePaintedAsIndexZero) {
  const int w = 13, h = 9, top = 2, fh = 5;
  for (int bits : {1, 4, 8}) {
    const int full = (1 << bits) - 1;
    for (int transparent : {-1, 0, 1}) {
      for (bool interlaced : {false, true}) {
        for (int left : {0, 3}) {
          const int fw = w - left;
          // Rows of the frame in file order; the data covers the first two.
          const std::vector<int> order = interlaced ? std::vector<int>{0, 4, 2, 1, 3} : std::vector<int>{0, 1, 2, 3, 4};
          std::vector<int> data;
          for (int i = 0; i < 2 * fw; ++i) data.push_back(1);
          GifWriter g;
          g.Screen(w, h, bits).Descriptor(0, 0, w, h, 0).Pixels(std::max(2, bits), std::vector<int>(size_t(w * h), full));
          g.Control((1 << 2) | (transparent >= 0 ? 1 : 0), 0, std::max(transparent, 0));
          g.Descriptor(left, top, fw, fh, interlaced ? 0x40 : 0).Pixels(std::max(2, bits), data).Trailer();
          PxImage img;
          img.SetFrameNumber(1);
          const std::string name = std::to_string(bits) + " bits, transparent " + std::to_string(transparent) +
                                   (interlaced ? ", interlaced" : "") + ", left " + std::to_string(left);
          ASSERT_TRUE(DecodeGif(g.b, img)) << name << ": " << img.GetLastError();
          for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
              int want = full;
              if (x >= left && y >= top && y < top + fh) {
                const int row = y - top;
                const bool reached = row == order[0] || row == order[1];
                const int pixel = reached ? 1 : 0;
                if (pixel != transparent) want = pixel;
              }
              ASSERT_EQ(IndexAt(img, x, y), want) << name << " at " << x << "," << y;
            }
          }
        }
      }
    }
  }
}

// A frame costs its whole area whatever its data holds: frames that claim
// far more pixels than their bytes could code (beyond one screen) are
// refused, while frames whose data is whole are read at any index.
TEST(GifDecode, FramesMayNotClaimMorePixelsThanTheirDataCanHold) {
  const int frames = 30;
  GifWriter empty;  // every frame the whole screen, with a clear and an end code only
  empty.Screen(600, 600, 4);
  for (int i = 0; i < frames; ++i) empty.Descriptor(0, 0, 600, 600, 0).Codes(4, 5, {16, 17});
  empty.Trailer();
  {
    PxImage img;
    ASSERT_TRUE(DecodeGif(empty.b, img)) << img.GetLastError();
    EXPECT_EQ(img.GetNumFrames(), frames);
    EXPECT_EQ(IndexAt(img, 599, 599), 0);
  }
  {
    PxImage img;
    img.SetFrameNumber(frames - 1);
    EXPECT_FALSE(DecodeGif(empty.b, img));
    EXPECT_STREQ(img.GetLastError(), "GIF: the frames claim more pixels than their data can hold");
    EXPECT_FALSE(img.IsValid());
  }
  GifWriter whole;  // the same count of frames, each with all its pixels
  whole.Screen(20, 20, 4);
  for (int i = 0; i < frames; ++i) whole.Descriptor(0, 0, 20, 20, 0).Pixels(4, std::vector<int>(400, i % 16));
  whole.Trailer();
  PxImage img;
  img.SetFrameNumber(frames - 1);
  ASSERT_TRUE(DecodeGif(whole.b, img)) << img.GetLastError();
  EXPECT_EQ(IndexAt(img, 19, 19), (frames - 1) % 16);
}

TEST(GifDecode, LoopCountAndCommentStayInTheCodec) {
  const std::string comment(40, 'c');
  GifWriter g;
  g.Screen(1, 1, 2).Bytes({0x21, 0xFF, 11}).Text("ANYTHING1.0").Bytes({3, 1, 5, 0, 0});
  g.Bytes({0x21, 0xFE, 40}).Text(comment).Bytes({0});
  g.Bytes({0x21, 0xFF, 11}).Text("EMPTYDATA01").Bytes({0});  // no sub-block at all
  g.Descriptor(0, 0, 1, 1, 0).Pixels(2, {3}).Trailer();
  PxImageGIF gif;
  PxMemFile f(g.b.data(), DWORD(g.b.size()));
  ASSERT_TRUE(gif.Decode(&f)) << gif.GetLastError();
  EXPECT_EQ(gif.GetLoopCount(), 5);
  char text[256];
  gif.GetCommentText(text);
  EXPECT_EQ(std::string(text), comment);
  EXPECT_EQ(gif.GetPixelIndex(0, 0), 3);  // the empty extension did not swallow the image
}

TEST(GifDecode, FailuresAlwaysExplainThemselves) {
  GifWriter good;
  good.Screen(1, 1, 2).Descriptor(0, 0, 1, 1, 0).Pixels(2, {1}).Trailer();
  {
    std::vector<BYTE> bad = good.b;
    bad[3] = '7';  // "GIF7..."
    PxImage img;
    EXPECT_FALSE(DecodeGif(bad, img));
    EXPECT_NE(img.GetLastError()[0], 0);
  }
  {  // Type 0 finds GIF.
    PxImage img;
    ASSERT_TRUE(DecodeGif(good.b, img, PX_TYPE_UNKNOWN)) << img.GetLastError();
    EXPECT_EQ(img.GetType(), DWORD(PX_TYPE_GIF));
  }
  {  // Dimensions only.
    GifWriter g;
    g.Screen(300, 7, 2).Descriptor(0, 0, 1, 1, 0).Pixels(2, {1}).Trailer();
    PxImage img;
    img.SetEscape(-1);
    ASSERT_TRUE(DecodeGif(g.b, img));
    EXPECT_EQ(img.GetWidth(), 300u);
    EXPECT_EQ(img.GetHeight(), 7u);
    EXPECT_FALSE(img.IsValid());
  }
  {  // Cancelled while reading.
    PxImageGIF gif;
    oracle::CancellingStream s(good.b, gif, 2);
    EXPECT_FALSE(gif.Decode(&s));
    EXPECT_STREQ(gif.GetLastError(), "Cancelled");
  }
  {  // Cut anywhere: a clean failure with a text or a picture.
    for (size_t n = 0; n < good.b.size(); ++n) {
      std::vector<BYTE> cut(good.b.begin(), good.b.begin() + long(n));
      PxImage img;
      if (!DecodeGif(cut, img)) EXPECT_NE(img.GetLastError()[0], 0) << n;
      else EXPECT_TRUE(img.IsValid()) << n;
    }
  }
}

// ------------------------------------------------------------- encoding

TEST(GifEncode, HeaderFlagsAndTablesByDepth) {
  struct Case {
    DWORD bpp;
    int packed;
    int codeSize;
  } cases[] = {{1, 0x80, 2}, {4, 0xB3, 4}, {8, 0xF7, 8}};
  for (const Case& c : cases) {
    auto p = PalettePicture(5, 3, c.bpp);
    p->SetTransparentIndex(1);
    p->SetDisposalMethod(2);
    p->SetFrameDelay(300);
    const GifLayout l = ParseLayout(EncodeGif(*p));
    ASSERT_TRUE(l.trailer) << c.bpp;
    EXPECT_EQ(l.packed, c.packed) << c.bpp;
    EXPECT_EQ(l.globalEntries, 1 << c.bpp);
    EXPECT_EQ(l.global[3], p->GetPaletteColor(1).rgbRed);
    ASSERT_EQ(l.blocks.size(), 2u);
    EXPECT_EQ(l.blocks[0].label, 0xF9);
    EXPECT_EQ(l.blocks[0].body, (std::vector<BYTE>{0x09, 300 & 0xFF, 300 >> 8, 1}));
    const std::vector<GifBlock> images = Images(l);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].packed, 0);
    EXPECT_EQ(images[0].codeSize, c.codeSize);

    p->SetTransparentIndex(-1);
    const GifLayout opaque = ParseLayout(EncodeGif(*p));
    ASSERT_FALSE(opaque.blocks.empty());
    EXPECT_EQ(opaque.blocks[0].body[0] & 1, 0);
    EXPECT_EQ(opaque.blocks[0].body[3], 255);
  }
}

enum Pattern { kFlat, kRuns, kNoise, kGradient };

struct CoderCase {
  int coder;  // option word: 0 LZW, 1 uncompressed, 2 run-length
  DWORD bpp;
  Pattern pattern;
  DWORD w, h;
};
void PrintTo(const CoderCase& c, std::ostream* os) {
  *os << "coder" << c.coder << "_" << c.bpp << "bit_p" << int(c.pattern) << "_" << c.w << "x" << c.h;
}

std::vector<CoderCase> CoderCases() {
  std::vector<CoderCase> out;
  const std::pair<DWORD, DWORD> sizes[] = {{1, 1}, {17, 15}, {18, 16}, {40, 20}, {160, 120}};
  for (int coder : {0, 1, 2})
    for (DWORD bpp : {1u, 4u, 8u})
      for (Pattern p : {kFlat, kRuns, kNoise, kGradient})
        for (auto [w, h] : sizes) out.push_back({coder, bpp, p, w, h});
  return out;
}

class GifCoders : public testing::TestWithParam<CoderCase> {};

TEST_P(GifCoders, OurDecoderAndGiflibReadThePixelsBack) {
  const CoderCase c = GetParam();
  auto p = PalettePicture(c.w, c.h, c.bpp);
  const int colours = 1 << c.bpp;
  uint32_t seed = 12345;
  for (LONG y = 0; y < LONG(c.h); ++y)
    for (LONG x = 0; x < LONG(c.w); ++x) {
      int v = 0;
      switch (c.pattern) {
        case kFlat: v = colours - 1; break;
        case kRuns: v = ((x / 7) + (y / 3) * 5) % colours; break;
        case kNoise: seed = seed * 1103515245u + 12345u; v = int((seed >> 16) % unsigned(colours)); break;
        case kGradient: v = int((x + y) % colours); break;
      }
      p->SetPixelIndex(x, y, BYTE(v));
    }
  p->SetCodecOption(DWORD(c.coder), PX_TYPE_GIF);
  const std::vector<BYTE> gif = EncodeGif(*p);
  ASSERT_TRUE(ParseLayout(gif).trailer);

  PxImage back;
  ASSERT_TRUE(DecodeGif(gif, back)) << back.GetLastError();
  ASSERT_EQ(back.GetWidth(), c.w);
  ASSERT_EQ(back.GetHeight(), c.h);
  EXPECT_EQ(RgbOf(back), RgbOf(*p));

  testsupport::ScratchDir dir;
  EXPECT_EQ(Gif2Rgb(gif, dir), RgbOf(*p)) << "gif2rgb";
}

INSTANTIATE_TEST_SUITE_P(Matrix, GifCoders, testing::ValuesIn(CoderCases()),
                         [](const testing::TestParamInfo<CoderCase>& i) {
                           std::ostringstream os;
                           PrintTo(i.param, &os);
                           return os.str();
                         });

TEST(GifEncode, CodeTableLimits) {
  // LZW: 8-bit noise fills the table; a clear follows and the codes restart.
  // Uncompressed: a clear after every 3839 literals at 8 bits. Both read back
  // (above); here the clear codes are counted in the stream through a decoder
  // of codes that follows the width rule.
  auto noise = PalettePicture(100, 100, 8);
  uint32_t seed = 7;
  for (LONG y = 0; y < 100; ++y)
    for (LONG x = 0; x < 100; ++x) {
      seed = seed * 1103515245u + 12345u;
      noise->SetPixelIndex(x, y, BYTE(seed >> 16));
    }
  struct Case {
    int coder;
    int clears;  // clear codes after the first one
  } cases[] = {{1, 10000 / 3839}, {0, -1}};
  for (const Case& c : cases) {
    noise->SetCodecOption(DWORD(c.coder), PX_TYPE_GIF);
    const std::vector<BYTE> gif = EncodeGif(*noise);
    const GifLayout l = ParseLayout(gif);
    ASSERT_TRUE(l.trailer);
    // Gather the data and walk the codes as a decoder counts them.
    std::vector<BYTE> data;
    size_t p = 13 + 768;
    while (gif[p] != 0x2C) ++p;
    p += 10;
    ASSERT_EQ(gif[p++], 8);
    for (int n; (n = gif[p++]) != 0; p += size_t(n)) {
      EXPECT_LE(n, 254);
      data.insert(data.end(), gif.begin() + long(p), gif.begin() + long(p + size_t(n)));
    }
    size_t bit = 0;
    int width = 9, next = 258, clears = -1, literalsBetween = 0, maxBetween = 0;
    bool first = true;
    for (;;) {
      int code = 0;
      for (int i = 0; i < width; ++i, ++bit) code |= ((data[bit / 8] >> (bit % 8)) & 1) << i;
      if (code == 257) break;
      if (code == 256) {
        ++clears;
        width = 9;
        next = 258;
        first = true;
        maxBetween = std::max(maxBetween, literalsBetween);
        literalsBetween = 0;
        continue;
      }
      ++literalsBetween;
      if (!first && next < 4096) ++next;
      first = false;
      if (next == (1 << width) && width < 12) ++width;
    }
    if (c.clears >= 0) {
      EXPECT_EQ(clears, c.clears) << c.coder;
      EXPECT_EQ(maxBetween, 3839);
    } else {
      EXPECT_GT(clears, 0) << "the LZW table never filled";
    }
  }
}

TEST(GifEncode, TrueColourMosaic) {
  auto photo = std::make_unique<PxImage>(40, 20, 24, 0);
  for (LONG y = 0; y < 20; ++y)
    for (LONG x = 0; x < 40; ++x) photo->SetPixelColor(x, y, RGBQUAD{BYTE(x * 6), BYTE(y * 12), BYTE(x * y), 0});
  photo->SetPixelColor(3, 19, RGBQUAD{0, 0, 0, 0});  // black, the colour of the unused entries
  const std::vector<BYTE> gif = EncodeGif(*photo);
  const GifLayout l = ParseLayout(gif);
  ASSERT_TRUE(l.trailer);
  EXPECT_EQ(l.packed, 0x11);
  EXPECT_EQ(l.globalEntries, 0);
  const std::vector<GifBlock> tiles = Images(l);
  const int expected[][4] = {{0, 0, 17, 15}, {17, 0, 17, 15}, {34, 0, 6, 15},
                             {0, 15, 17, 5}, {17, 15, 17, 5}, {34, 15, 6, 5}};
  ASSERT_EQ(tiles.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(tiles[i].left, expected[i][0]) << i;
    EXPECT_EQ(tiles[i].top, expected[i][1]) << i;
    EXPECT_EQ(tiles[i].width, expected[i][2]) << i;
    EXPECT_EQ(tiles[i].height, expected[i][3]) << i;
    EXPECT_EQ(tiles[i].localEntries, 256) << i;
  }

  PxImage back;
  ASSERT_TRUE(DecodeGif(gif, back)) << back.GetLastError();
  EXPECT_EQ(back.GetBpp(), 24u);
  EXPECT_EQ(RgbOf(back), RgbOf(*photo));
  testsupport::ScratchDir dir;
  EXPECT_EQ(FlattenedRgb(gif, dir), RgbOf(*photo)) << "ImageMagick";

  // Two tiles of one size, the second with the first one's colours in reverse
  // order: no pixel of the second may take an entry left from the first.
  auto twin = std::make_unique<PxImage>(34, 16, 24, 0);  // one more row makes it a mosaic
  for (LONG i = 0; i < 255; ++i) {
    const RGBQUAD c{BYTE(i), BYTE(255 - i), BYTE(i * 3), 0};
    twin->SetPixelColor(i % 17, 15 - i / 17, c);
    twin->SetPixelColor(17 + (254 - i) % 17, 15 - (254 - i) / 17, c);
  }
  PxImage twinBack;
  ASSERT_TRUE(DecodeGif(EncodeGif(*twin), twinBack)) << twinBack.GetLastError();
  EXPECT_EQ(RgbOf(twinBack), RgbOf(*twin));

  // Only 10 high: the first tile is as high as the screen, so the file reads
  // as an animation whose frame 0 is the leftmost tile.
  auto low = std::make_unique<PxImage>(40, 10, 24, 0);
  for (LONG y = 0; y < 10; ++y)
    for (LONG x = 0; x < 40; ++x) low->SetPixelColor(x, y, RGBQUAD{BYTE(x), BYTE(y + 1), 200, 0});
  PxImage frame0;
  ASSERT_TRUE(DecodeGif(EncodeGif(*low), frame0)) << frame0.GetLastError();
  EXPECT_EQ(frame0.GetBpp(), 8u);
  EXPECT_EQ(frame0.GetWidth(), 40u);
  EXPECT_EQ(frame0.GetNumFrames(), 3);
  for (LONG x = 0; x < 17; ++x) EXPECT_EQ(frame0.GetPixelColor(x, 4).rgbRed, 200) << x;
}

TEST(GifEncode, TrueColourTransparencyUsesEntryZeroOfEveryTile) {
  auto photo = std::make_unique<PxImage>(20, 3, 24, 0);
  const RGBQUAD key{10, 20, 30, 0};
  for (LONG y = 0; y < 3; ++y)
    for (LONG x = 0; x < 20; ++x) photo->SetPixelColor(x, y, (x + y) % 3 ? RGBQUAD{BYTE(x), 99, 99, 0} : key);
  photo->SetTransparentColor(key);
  photo->SetTransparentIndex(0);
  const std::vector<BYTE> gif = EncodeGif(*photo);
  const GifLayout l = ParseLayout(gif);
  int controls = 0;
  for (const GifBlock& b : l.blocks)
    if (b.kind == '!' && b.label == 0xF9) {
      ++controls;
      EXPECT_EQ(b.body[0] & 1, 1);
      EXPECT_EQ(b.body[3], 0);
    }
  EXPECT_EQ(controls, 2);
  // Frame 0 is the first tile on the screen: the key colour is index 0, transparent.
  PxImage frame0;
  ASSERT_TRUE(DecodeGif(gif, frame0)) << frame0.GetLastError();
  EXPECT_EQ(frame0.GetTransparentIndex(), 0);
  for (LONG y = 0; y < 3; ++y)
    for (LONG x = 0; x < 17; ++x)
      EXPECT_EQ(frame0.GetPixelIndex(x, y) == 0, (x + y) % 3 == 0) << x << "," << y;
}

TEST(GifEncode, Animations) {
  auto a = PalettePicture(3, 2, 4), b = PalettePicture(3, 2, 4);
  a->Clear(1);
  b->Clear(2);
  b->SetFrameDelay(40);
  PxImage* pages[] = {a.get(), b.get()};

  PxImage host;
  host.Copy(*a);
  PxMemFile f;
  f.Open();
  ASSERT_TRUE(host.Encode(&f, pages, 2, PX_TYPE_GIF)) << host.GetLastError();
  std::vector<BYTE> gif(f.GetBuffer(false), f.GetBuffer(false) + f.Size());
  const GifLayout l = ParseLayout(gif);
  ASSERT_TRUE(l.trailer);
  ASSERT_GE(l.blocks.size(), 1u);
  EXPECT_EQ(l.blocks[0].label, 0xFF);
  EXPECT_EQ(std::string(l.blocks[0].body.begin(), l.blocks[0].body.end()), "NETSCAPE2.0");
  EXPECT_EQ(Images(l).size(), 2u);
  for (int i = 0; i < 2; ++i) {
    PxImage back;
    back.SetFrameNumber(i);
    ASSERT_TRUE(DecodeGif(gif, back)) << back.GetLastError();
    EXPECT_EQ(back.GetNumFrames(), 2);
    EXPECT_EQ(back.GetPixelIndex(2, 1), i + 1);
  }

  // A picture decoded with all its frames is written back as an animation.
  PxImage all;
  all.SetRetrieveAllFrames(true);
  all.SetFrameNumber(1);
  ASSERT_TRUE(DecodeGif(gif, all)) << all.GetLastError();
  ASSERT_EQ(all.GetNumFrames(), 2);
  const std::vector<BYTE> again = EncodeGif(all);
  EXPECT_EQ(Images(ParseLayout(again)).size(), 2u);
  PxImage second;
  second.SetFrameNumber(1);
  ASSERT_TRUE(DecodeGif(again, second)) << second.GetLastError();
  EXPECT_EQ(second.GetPixelIndex(0, 0), 2);
  EXPECT_EQ(second.GetFrameDelay(), 40u);

  // A list with a true-colour page, a null page or no page fails before writing.
  auto rgb = std::make_unique<PxImage>(3, 2, 24, 0);
  struct Case {
    PxImage* second;
    int count;
    const char* text;
  } cases[] = {{rgb.get(), 2, "PxImageGIF::Encode cannot create animated GIFs with a true color frame. Use DecreaseBpp before"},
               {nullptr, 2, "Bad image pointer"},
               {b.get(), 0, "multipage GIF, no images!"}};
  for (const Case& c : cases) {
    PxImage* list[] = {a.get(), c.second};
    PxMemFile out;
    out.Open();
    EXPECT_FALSE(host.Encode(&out, list, c.count, PX_TYPE_GIF));
    EXPECT_STREQ(host.GetLastError(), c.text);
    EXPECT_EQ(out.Size(), 0);
  }
}

TEST(GifEncode, WriteFailuresAndSizeLimits) {
  auto p = PalettePicture(30, 30, 8);
  for (size_t room : {size_t(0), size_t(10), size_t(800)}) {
    oracle::FullStream full(room);
    PxImage& img = *p;
    EXPECT_FALSE(img.Encode(&full, PX_TYPE_GIF)) << room;
    EXPECT_STREQ(img.GetLastError(), "Write Error in GIF file") << room;
  }
  PxImage wide(70000, 1, 8, 0);
  PxMemFile out;
  out.Open();
  EXPECT_FALSE(wide.Encode(&out, PX_TYPE_GIF));
  EXPECT_NE(wide.GetLastError()[0], 0);
  EXPECT_EQ(out.Size(), 0);

  PxImage empty;
  EXPECT_FALSE(empty.Encode(&out, PX_TYPE_GIF));
  EXPECT_STREQ(empty.GetLastError(), "null image!!!");
}

}  // namespace
