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

// Builds GIF streams byte by byte.
struct GifWriter {
  std::vector<BYTE> b;
  GifWriter& Bytes(std::initializer_list<int> v) {
    for (int x : v) b.push_back(BYTE(x));
    return *this;
  }
  GifWriter& Word(int w) { return Bytes({w & 0xFF, (w >> 8) & 0xFF}); }
  GifWriter& Text(const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  // Header and screen with a global table of `entries` greys (entry i = i * 16).
  GifWriter& Screen(int w, int h, int tableBits) {
    Text("GIF89a").Word(w).Word(h);
    if (tableBits > 0) {
      Bytes({0x80 | (tableBits - 1), 0, 0});
      for (int i = 0; i < (1 << tableBits); ++i) Bytes({i * 16, i * 16, i * 16});
    } else {
      Bytes({0, 0, 0});
    }
    return *this;
  }
  GifWriter& Control(int flags, int delay, int transparent) {
    return Bytes({0x21, 0xF9, 4, flags}).Word(delay).Bytes({transparent, 0});
  }
  GifWriter& Descriptor(int l, int t, int w, int h, int packed) {
    return Bytes({0x2C}).Word(l).Word(t).Word(w).Word(h).Bytes({packed});
  }
  // Image data: codes of `width` bits each (no width growth), in sub-blocks.
  GifWriter& Codes(int minSize, int width, const std::vector<int>& codes) {
    std::vector<BYTE> data;
    uint32_t acc = 0;
    int bits = 0;
    for (int c : codes) {
      acc |= uint32_t(c) << bits;
      bits += width;
      while (bits >= 8) {
        data.push_back(BYTE(acc));
        acc >>= 8;
        bits -= 8;
      }
    }
    if (bits > 0) data.push_back(BYTE(acc));
    Bytes({minSize});
    for (size_t i = 0; i < data.size(); i += 255) {
      const size_t n = std::min<size_t>(255, data.size() - i);
      b.push_back(BYTE(n));
      b.insert(b.end(), data.begin() + long(i), data.begin() + long(i + n));
    }
    return Bytes({0});
  }
  // Literal pixels with a clear before every code, so the width stays minSize + 1.
  GifWriter& Pixels(int minSize, const std::vector<int>& pixels) {
    const int clear = 1 << minSize;
    std::vector<int> codes;
    for (int p : pixels) {
      codes.push_back(clear);
      codes.push_back(p);
    }
    codes.push_back(clear + 1);
    return Codes(minSize, minSize + 1, codes);
  }
  GifWriter& Trailer() { return Bytes({0x3B}); }
};

// Index at (x, y) with y counted from the top.
int IndexAt(const PxImage& img, int x, int y) { return img.GetPixelIndex(x, LONG(img.GetHeight()) - 1 - y); }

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

}  // namespace
