// Files cut short: after the header, inside the colour table, at several
// places inside the pixels, and whole. A decoder may refuse such a file or
// give a partly filled picture whose rows never read stay as the picture was
// made; either way, what it gives is held by the tables below, so that the
// work a decoder leaves out on rows it never read cannot change it. Each
// result (refusal text, or size, depth, palette, rows, alpha, transparency
// and frame count, of the first and of the last frame) is reduced to a
// checksum; a mismatch prints the checksums the file now gives.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "codec_oracles.h"
#include "gif_writer.h"
#include "imagelib/core/pximage.h"
#include "support/bmpfixture.h"
#include "support/checksum.h"
#include "support/photolike.h"
#include "support/scratchdir.h"
#include "support/testdata.h"

namespace {

void AddPicture(testsupport::Checksum& c, const PxImage& img) {
  c.Int(img.GetWidth());
  c.Int(img.GetHeight());
  c.Int(img.GetBpp());
  c.Int(img.GetNumColors());
  if (img.GetPalette()) c.Bytes(img.GetPalette(), img.GetNumColors() * sizeof(RGBQUAD));
  c.Bytes(img.GetBits(0), size_t(img.GetRowBytes()) * img.GetHeight());
  c.Int(img.AlphaIsValid());
  if (img.AlphaIsValid()) c.Bytes(img.AlphaGetPointer(0, 0), size_t(img.GetWidth()) * img.GetHeight());
  c.Int(img.GetTransparentIndex());
  const RGBQUAD t = img.GetTransparentColor();
  c.Bytes(&t, sizeof t);
}

// Frame `frame` of the bytes, read from memory or from a file; `frames`
// receives the frame count.
void AddDecode(testsupport::Checksum& c, const std::vector<BYTE>& bytes, DWORD type, bool fromFile, int frame,
               int* frames = nullptr) {
  PxImage img;
  img.SetFrameNumber(frame);
  const bool ok = fromFile ? oracle::DecodeBytesFromFile(bytes, img, type) : oracle::DecodeBytes(bytes, img, type);
  if (frames) *frames = img.GetNumFrames();
  c.Int(ok);
  c.Int(img.GetNumFrames());
  if (!ok || !img.IsValid()) {
    c.Bytes(img.GetLastError(), std::strlen(img.GetLastError()));
    return;
  }
  AddPicture(c, img);
}

// The first `length` bytes, decoded as frame 0 and as the last frame.
uint64_t CutChecksum(const std::vector<BYTE>& file, size_t length, DWORD type, bool fromFile) {
  const std::vector<BYTE> cut(file.begin(), file.begin() + long(std::min(length, file.size())));
  testsupport::Checksum c;
  int frames = 0;
  AddDecode(c, cut, type, fromFile, 0, &frames);
  if (frames > 1) AddDecode(c, cut, type, fromFile, frames - 1);
  return c.Value();
}

// Cut lengths: the header, the middle of the colour table (when there is
// one), a few places inside the pixels, the whole file.
std::vector<size_t> Cuts(size_t header, size_t table, size_t size) {
  std::vector<size_t> cuts{header};
  if (table) cuts.push_back(header + table / 2);
  const size_t pixels = header + table;
  for (int tenths = 1; tenths < 10; ++tenths)
    if (pixels < size) cuts.push_back(pixels + (size - pixels) * size_t(tenths) / 10);
  cuts.push_back(size);
  return cuts;
}

std::string Hex(uint64_t v) {
  std::ostringstream os;
  os << "0x" << std::hex << v << "ull";
  return os.str();
}

// Each cut is read from memory and from a file, which must give the same.
void ExpectCuts(const std::string& name, const std::vector<BYTE>& file, const std::vector<size_t>& cuts,
                DWORD type, const std::vector<uint64_t>& expected) {
  std::vector<uint64_t> got;
  for (size_t length : cuts) {
    const uint64_t fromFile = CutChecksum(file, length, type, true);
    EXPECT_EQ(CutChecksum(file, length, type, false), fromFile)
        << name << ", " << length << " bytes: memory and file differ";
    got.push_back(fromFile);
  }
  std::string line = "{";
  for (size_t k = 0; k < got.size(); ++k) line += (k ? ", " : "") + Hex(got[k]);
  line += "}";
  EXPECT_EQ(got, expected) << name << " now gives:\n" << line;
}

// The files of the test data that are there, each checked at the cuts
// `cuts` picks for it; returns how many were there.
using TestDataCases = std::vector<std::pair<const char*, std::vector<uint64_t>>>;
int ExpectTestDataCuts(const TestDataCases& files, std::vector<size_t> (*cuts)(const std::vector<BYTE>&),
                       DWORD type) {
  int found = 0;
  for (const auto& [name, expected] : files) {
    const std::string path = testsupport::TestDataFile(name);
    if (path.empty()) continue;
    ++found;
    const std::vector<BYTE> file = testsupport::ReadFileBytes(path);
    ExpectCuts(name, file, cuts(file), type, expected);
  }
  return found;
}

// A file made here, with the checksums of its cuts.
struct MadeCase {
  const char* name;
  std::vector<uint64_t> expected;
};


// ------------------------------------------------------------------- GIF

// Bytes before the first image block and the size of the global table.
std::vector<size_t> GifCuts(const std::vector<BYTE>& gif) {
  const size_t table = gif.size() > 10 && (gif[10] & 0x80) ? size_t{3} << ((gif[10] & 7) + 1) : 0;
  return Cuts(13, table, gif.size());
}

// Where the first frame lies on the screen, what follows it, and how many
// of its rows its data holds before the end code.
struct FirstFrame {
  int left = 0, top = 0, width = 24, height = 20;
  int disposal = 1;
  int rows = 20;
};

// A 24 x 20 screen whose rows differ, in two frames whose data takes several
// sub-blocks (a reader gets whole sub-blocks): the first, where `first`
// puts it, may have a transparent index other than 0; the second covers the
// screen and paints over the first with its own. `bits` is the depth of the
// global table.
std::vector<BYTE> MadeGif(int bits, int firstTransparent, int secondTransparent, bool interlaced,
                          int secondLocalBits = 0, FirstFrame first = {}) {
  GifWriter g;
  g.Screen(24, 20, bits);
  const int colours = 1 << bits;
  auto frame = [&](int transparent, int disposal, int localBits, int salt, int l, int t, int w, int h,
                   int rows) {
    if (transparent >= 0) g.Control(1 | (disposal << 2), 0, transparent);
    else if (disposal != 1) g.Control(disposal << 2, 0, 0);
    g.Descriptor(l, t, w, h, (localBits ? 0x80 | (localBits - 1) : 0) | (interlaced ? 0x40 : 0));
    const int n = localBits ? 1 << localBits : colours;
    for (int i = 0; i < (localBits ? n : 0); ++i) g.Bytes({(i * 41 + 7) & 255, (i * 13) & 255, 255 - i});
    std::vector<int> pixels;
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < w; ++x) pixels.push_back((x + 3 * y + salt) % n);
    g.Pixels(std::max(2, localBits ? localBits : bits), pixels);
  };
  frame(firstTransparent, first.disposal, 0, 1, first.left, first.top, first.width, first.height, first.rows);
  frame(secondTransparent, 1, secondLocalBits, 5, 0, 0, 24, 20, 20);
  return g.Trailer().b;
}


TEST(CutFiles, GifMadeFramesKeepWhatTheyGave) {
  const std::vector<std::pair<MadeCase, std::vector<BYTE>>> cases = {
      {{"8-bit",
        {0x1eca565ce98869c2ull, 0x1eca565ce98869c2ull, 0xb7d45776193bc83eull,
         0xff5d419b0986feebull, 0xda9fd46876602bc9ull, 0x19bb67ae7f879726ull,
         0xb0a7374994058226ull, 0x8a72924194df0c8dull, 0x704e0aca224cbc4ull, 0x4e6c7840c624f7aaull,
         0xe4f5919386491449ull, 0xcaa3d1fb58bf15f5ull}}, MadeGif(8, -1, -1, false)},
      {{"8-bit, first frame transparent 5",
        {0x1eca565ce98869c2ull, 0x1eca565ce98869c2ull, 0x3459ebb46bdf20a3ull,
         0xcbdf14f1396fc0f6ull, 0x457686b691ef8414ull, 0xc58b7ab9518f962bull,
         0xfc89f8f5ccbde9f8ull, 0x2ae6e11da706d079ull, 0x73143d16b93bd8d4ull,
         0x389781286e4ae576ull, 0x4dc28a979cffcd5ull, 0x845b3096595f0745ull}}, MadeGif(8, 5, -1, false)},
      {{"8-bit, both transparent 0",
        {0x1eca565ce98869c2ull, 0x1eca565ce98869c2ull, 0x603523f90274b046ull,
         0x39d83773b0a190f3ull, 0xc67f4939a4532fd1ull, 0x44c0772b7817f32eull,
         0xdbac46c68c95de2eull, 0xb412e86698231585ull, 0x72152aa0a91fb7e9ull,
         0x8e1d03d36fb9948dull, 0xb55bcbd5b3aa2175ull, 0x7d6b2b92578f7165ull}}, MadeGif(8, 0, 0, false)},
      {{"8-bit interlaced, transparent 2 and 6",
        {0x1eca565ce98869c2ull, 0x1eca565ce98869c2ull, 0x8bf4bbae237ce744ull, 0x77a19a447d74a21ull,
         0x6d2f46170c100a03ull, 0xd90c72ec6cddf81cull, 0x37750495cd5fa37cull,
         0x63a89a2e877543e9ull, 0x1f5ed5bb6e0e65dcull, 0xae60b7ada6022116ull,
         0xc78ee4422b42c119ull, 0x9b9fadba2068b45ull}}, MadeGif(8, 2, 6, true)},
      {{"4-bit, transparent 1 and 9",
        {0x1eca565ce98869c2ull, 0x1eca565ce98869c2ull, 0x6c3dc798d41f470cull,
         0x6c3dc798d41f470cull, 0x99270d4aaca014f2ull, 0x99270d4aaca014f2ull,
         0x62cca00b93f69c64ull, 0x9330581ec06d90fdull, 0x9330581ec06d90fdull,
         0xfd19c7479a98e15bull, 0xfd19c7479a98e15bull, 0xca859b0a70115719ull}}, MadeGif(4, 1, 9, false)},
      {{"4-bit interlaced",
        {0x1eca565ce98869c2ull, 0x1eca565ce98869c2ull, 0x2b7d949b9bb324a5ull,
         0x2b7d949b9bb324a5ull, 0x6033ccfa779efd7bull, 0x6033ccfa779efd7bull,
         0xa85adc1dfaf77cbdull, 0x1bd9b48c9f9328bdull, 0x1bd9b48c9f9328bdull,
         0x52c03c3bf1aa3f13ull, 0x52c03c3bf1aa3f13ull, 0x70546c6e466edfa5ull}}, MadeGif(4, -1, -1, true)},
      {{"1-bit, transparent 1 and 1",
        {0x1eca565ce98869c2ull, 0x1eca565ce98869c2ull, 0x8dbcfa1ab752489bull,
         0x8dbcfa1ab752489bull, 0x8dbcfa1ab752489bull, 0x5ee9944e848f54b6ull,
         0x6257e404d7538e33ull, 0x5eccb75cb49d43ddull, 0x5eccb75cb49d43ddull,
         0x5eccb75cb49d43ddull, 0xad55ff8eac3140c4ull, 0xea4ca02f58ef5375ull}}, MadeGif(1, 1, 1, false)},
      {{"1-bit, second frame 8-bit local, transparent 0 and 7",
        {0x1eca565ce98869c2ull, 0x1eca565ce98869c2ull, 0xd7f1d090aa5c375aull,
         0x246ad201d60f16bcull, 0x246ad201d60f16bcull, 0x246ad201d60f16bcull,
         0x246ad201d60f16bcull, 0x246ad201d60f16bcull, 0x37745a6941349310ull,
         0xea37305a896df07bull, 0x6e394c573cb79b2dull, 0x7e2009623725fe24ull}}, MadeGif(1, 0, 7, false, 8)},
      {{"4-bit, second frame 1-bit local",
        {0x1eca565ce98869c2ull, 0x1eca565ce98869c2ull, 0x2b7d949b9bb324a5ull,
         0x2b7d949b9bb324a5ull, 0x6033ccfa779efd7bull, 0x6033ccfa779efd7bull,
         0x6033ccfa779efd7bull, 0x9c7d240b405c1d15ull, 0x97b73e2eeec91adcull,
         0x97b73e2eeec91adcull, 0xb903ed969f9a4ec8ull, 0x94bd3e437bf1b24ull}}, MadeGif(4, -1, -1, true, 1)},
      {{"4-bit, first frame inside, transparent 5",
        {0x1eca565ce98869c2ull, 0x1eca565ce98869c2ull, 0x498e8e99a27222f5ull,
         0x498e8e99a27222f5ull, 0x498e8e99a27222f5ull, 0x75ec9e965c2350f4ull,
         0x75ec9e965c2350f4ull, 0x75ec9e965c2350f4ull, 0xf0563197ec43a72ull, 0xf0563197ec43a72ull,
         0x7171d2e057a99980ull, 0x9bcdd3ba5d54a08ull}}, MadeGif(4, 5, -1, false, 0, {3, 2, 14, 15, 1, 15})},
      {{"1-bit, first frame inside, transparent 1",
        {0x1eca565ce98869c2ull, 0x1eca565ce98869c2ull, 0x7d062a0809421991ull,
         0x7d062a0809421991ull, 0x7d062a0809421991ull, 0x95a60285394c2bbull, 0x95a60285394c2bbull,
         0x95a60285394c2bbull, 0x95a60285394c2bbull, 0x95a60285394c2bbull, 0xf22b7f98e2a600e6ull,
         0x6d0fd806aeff57e9ull}}, MadeGif(1, 1, -1, false, 0, {3, 2, 14, 15, 1, 15})},
      {{"8-bit, first frame inside, transparent 5, back to the screen before it",
        {0x1eca565ce98869c2ull, 0x1eca565ce98869c2ull, 0x7f24d5f0cf14caecull,
         0xbe00c4710dcacf6bull, 0x4b2a7445ed1ef222ull, 0x4d3a887baa0476d4ull,
         0x24f4b636979c1557ull, 0x24f4b636979c1557ull, 0xb9b0f44017d6ad01ull,
         0x770caf9fea1ecafaull, 0x770caf9fea1ecafaull, 0x9e530c3bc101cf66ull}},
       MadeGif(8, 5, 7, false, 0, {3, 2, 13, 15, 3, 15})},
      {{"4-bit interlaced, first frame inside, transparent 6, back to the screen before it",
        {0x1eca565ce98869c2ull, 0x1eca565ce98869c2ull, 0xbb8461a197f8722bull,
         0xbb8461a197f8722bull, 0x93d57c25cff1da3bull, 0x53703486bb2b1375ull,
         0x53703486bb2b1375ull, 0x367d679f58bf97bull, 0x367d679f58bf97bull, 0x367d679f58bf97bull,
         0xfb0c2d5feb2dff25ull, 0x456c2b33e615fd25ull}},
       MadeGif(4, 6, -1, true, 0, {5, 1, 11, 17, 3, 17})},
      {{"8-bit, first frame inside, back to the screen before it",
        {0x1eca565ce98869c2ull, 0x1eca565ce98869c2ull, 0xb7d45776193bc83eull,
         0x2609f6fd812158d9ull, 0x5dc1e457413f9134ull, 0x74496ac25cb1ca3ull, 0x156b09b5f5d371daull,
         0x156b09b5f5d371daull, 0xfbfe229127e04ae0ull, 0xf622d835d72405e7ull,
         0xf622d835d72405e7ull, 0xd47179f1e8c24f5bull}},
       MadeGif(8, -1, -1, false, 0, {3, 2, 13, 15, 3, 15})},
      {{"4-bit, first frame inside ends early, transparent 5, back to the screen before it",
        {0x1eca565ce98869c2ull, 0x1eca565ce98869c2ull, 0x498e8e99a27222f5ull,
         0xc12d84c72a86d4ddull, 0xc12d84c72a86d4ddull, 0xc12d84c72a86d4ddull,
         0xc12d84c72a86d4ddull, 0xd8c6e67a603daf19ull, 0xd8c6e67a603daf19ull,
         0xd8c6e67a603daf19ull, 0xcbc0c5376340656dull, 0x40ff5c9876415349ull}},
       MadeGif(4, 5, 7, false, 0, {3, 2, 14, 15, 3, 6})},
      {{"1-bit, first frame inside ends early, transparent 1, kept",
        {0x1eca565ce98869c2ull, 0x1eca565ce98869c2ull, 0x7d062a0809421991ull,
         0xe999005bf09a95a7ull, 0xb04541383404ee1dull, 0xb04541383404ee1dull,
         0xb04541383404ee1dull, 0xb04541383404ee1dull, 0xb04541383404ee1dull,
         0xc280858689d97731ull, 0xc280858689d97731ull, 0x2f2831220da384a7ull}},
       MadeGif(1, 1, 0, false, 0, {3, 2, 14, 15, 1, 6})},
  };
  for (const auto& [c, gif] : cases) ExpectCuts(c.name, gif, GifCuts(gif), PX_TYPE_GIF, c.expected);
}

TEST(CutFiles, GifTestDataKeepsWhatItGave) {
  const TestDataCases files = {
      {"gdk-pixbuf/test-images/randomly-modified/valid.1.gif",
       {0x1eca565ce98869c2ull, 0x1eca565ce98869c2ull, 0x52dbf7e86819c425ull, 0x52dbf7e86819c425ull,
        0x52dbf7e86819c425ull, 0x52dbf7e86819c425ull, 0x52dbf7e86819c425ull, 0x52dbf7e86819c425ull,
        0x52dbf7e86819c425ull, 0x52dbf7e86819c425ull, 0x52dbf7e86819c425ull, 0x65898664a7120b19ull}},
      {"gdk-pixbuf/test-images/gif-test-suite/interlace.gif",
       {0x1eca565ce98869c2ull, 0x1eca565ce98869c2ull, 0xf05d929ae177788aull, 0xf05d929ae177788aull,
        0xf05d929ae177788aull, 0xf05d929ae177788aull, 0xf05d929ae177788aull, 0xf05d929ae177788aull,
        0xf05d929ae177788aull, 0xf05d929ae177788aull, 0x953e2866fae607aull, 0x8022278c00e5a88aull}},
      {"gdk-pixbuf/test-images/gif-test-suite/4095-codes.gif",
       {0x1eca565ce98869c2ull, 0x1eca565ce98869c2ull, 0xd9c9a0d5576cabe8ull, 0xaa8d77738c4dd9adull,
        0x4522e91dc181b6eaull, 0xa79f7defdb992331ull, 0xeeffda45e0075bf2ull, 0x117b368666f0ba90ull,
        0xa27e6472829531a5ull, 0x30ee1d4cad2aba2bull, 0xb3ee98c982debe46ull, 0xa09794a00ca601b2ull}},
      {"gdk-pixbuf/test-animation.gif",
       {0x1eca565ce98869c2ull, 0x1eca565ce98869c2ull, 0x64ceb90922e6da59ull, 0xf20e14faf4cdc39full,
        0xb4c0565fba7fd3bull, 0x1c6a5c3f517eaaffull, 0x24d612fb38e32dbbull, 0x56d52c698cc96bd4ull,
        0xc6d8dd71c6b64367ull, 0x278d24a0eb2f8c26ull, 0x54f858e72163f521ull, 0x9acccf889acac1dfull}},
      {"skimage/no_time_for_that_tiny.gif",
       {0x1eca565ce98869c2ull, 0x1eca565ce98869c2ull, 0x6d5f0b5304cf6cc5ull, 0x53b606e2e4893602ull,
        0x6ddaa08b0099f266ull, 0x776d9fde676d669full, 0xaf239ccf55175b42ull, 0x3f8a39aac9f79d52ull,
        0x8707098b4ca0c95eull, 0xe6c7919c891ce182ull, 0x23c9915601b534a6ull, 0xbc576ad8a8c5b712ull}},
      {"gdk-pixbuf/aero.gif",
       {0x1eca565ce98869c2ull, 0x1eca565ce98869c2ull, 0xcf27932831c86b97ull, 0x1d8894ea500974efull,
        0x6a9b5ca455ff6185ull, 0x3538a994b2e90bdfull, 0x131f3b16f91dcb12ull, 0x57bc4680b40620d2ull,
        0x6a6c4d2d4f07ef5eull, 0x18fc8e6747b96b53ull, 0x758773f59f9d7b3aull, 0x45ce8e5691f1aea6ull}},
  };
  if (!ExpectTestDataCuts(files, GifCuts, PX_TYPE_GIF)) GTEST_SKIP() << "test data missing";
}

// ------------------------------------------------------------------ TIFF

// A little-endian TIFF laid out front to back (header, directory, values
// that do not fit a field, then the strips or tiles), so that a cut keeps the
// directory and loses pixels.
struct MadeTiff {
  uint32_t width = 40, height = 30;
  uint16_t spp = 1, bps = 8, photometric = 1;  // grey, black is zero
  bool packBits = false;
  uint16_t orientation = 0;  // 0: no tag
  uint32_t rowsPerStrip = 0;  // 0: one strip
  uint32_t tile = 0;          // tiles of tile x tile pixels when set
  int salt = 0;               // varies the samples

  std::vector<BYTE> Bytes() const {
    const size_t rowBytes = (size_t{width} * spp * bps + 7) / 8;
    auto sample = [&](uint32_t x, uint32_t y, size_t i) {
      // 16-bit rows of different brightness (high bytes last), so that each
      // gets its own scale.
      const uint32_t v = (x * 7 + y * 13 + uint32_t(i) * 5 + uint32_t(salt)) * (1 + y % 5);
      return BYTE(bps == 16 && i % 2 == 1 ? v % (1 + y * 9) : v);
    };
    // Each chunk is the rows (or the tile) it holds, coded.
    std::vector<std::vector<BYTE>> chunks;
    auto code = [&](const std::vector<BYTE>& raw, size_t lineBytes) {
      if (!packBits) return raw;
      std::vector<BYTE> out;  // runs of literals, never across a row
      for (size_t line = 0; line < raw.size(); line += lineBytes) {
        for (size_t i = line; i < line + lineBytes; i += 128) {
          const size_t n = std::min<size_t>(128, line + lineBytes - i);
          out.push_back(BYTE(n - 1));
          out.insert(out.end(), raw.begin() + long(i), raw.begin() + long(i + n));
        }
      }
      return out;
    };
    if (tile) {
      const size_t tileRow = (size_t{tile} * spp * bps + 7) / 8;
      for (uint32_t ty = 0; ty < height; ty += tile)
        for (uint32_t tx = 0; tx < width; tx += tile) {
          std::vector<BYTE> raw(tileRow * tile, 0);
          for (uint32_t r = 0; r < tile && ty + r < height; ++r)
            for (size_t b = 0; b < tileRow && tx * spp * bps / 8 + b < rowBytes; ++b)
              raw[r * tileRow + b] = sample(tx + uint32_t(b), ty + r, b);
          chunks.push_back(code(raw, tileRow));
        }
    } else {
      const uint32_t per = rowsPerStrip ? rowsPerStrip : height;
      for (uint32_t y0 = 0; y0 < height; y0 += per) {
        std::vector<BYTE> raw;
        for (uint32_t y = y0; y < std::min(height, y0 + per); ++y)
          for (size_t b = 0; b < rowBytes; ++b) raw.push_back(sample(uint32_t(b), y, b));
        chunks.push_back(code(raw, rowBytes));
      }
    }

    struct Field {
      uint16_t tag, type;
      std::vector<uint32_t> values;
    };
    std::vector<Field> fields = {{256, 4, {width}},
                                 {257, 4, {height}},
                                 {258, 3, std::vector<uint32_t>(spp, bps)},
                                 {259, 3, {packBits ? 32773u : 1u}},
                                 {262, 3, {photometric}}};
    const bool tiled = tile != 0;
    fields.push_back({uint16_t(tiled ? 324 : 273), 4, std::vector<uint32_t>(chunks.size(), 0)});
    if (orientation) fields.push_back({274, 3, {orientation}});
    fields.push_back({277, 3, {spp}});
    if (!tiled) fields.push_back({278, 4, {rowsPerStrip ? rowsPerStrip : height}});
    std::vector<uint32_t> counts;
    for (const auto& c : chunks) counts.push_back(uint32_t(c.size()));
    if (!tiled) fields.push_back({279, 4, counts});
    fields.push_back({284, 3, {1}});
    if (photometric == 3) {
      std::vector<uint32_t> map;
      for (int c = 0; c < 3; ++c)
        for (uint32_t i = 0; i < (1u << bps); ++i) map.push_back((i * (37 + 20 * c) + 11) % 256 * 257);
      fields.push_back({320, 3, map});
    }
    if (tiled) {
      fields.push_back({322, 3, {tile}});
      fields.push_back({323, 3, {tile}});
      fields.push_back({325, 4, counts});
    }
    if (spp == 2) fields.push_back({338, 3, {2}});
    std::sort(fields.begin(), fields.end(), [](const Field& a, const Field& b) { return a.tag < b.tag; });

    // Where the out-of-line values and the chunks go.
    size_t at = 8 + 2 + 12 * fields.size() + 4;
    std::vector<size_t> outOfLine(fields.size(), 0);
    for (size_t i = 0; i < fields.size(); ++i) {
      const size_t bytes = fields[i].values.size() * (fields[i].type == 3 ? 2 : 4);
      if (bytes > 4) outOfLine[i] = at, at += bytes;
    }
    for (Field& f : fields)
      if (f.tag == 273 || f.tag == 324)
        for (size_t k = 0; k < chunks.size(); ++k) f.values[k] = uint32_t(at), at += chunks[k].size();

    std::vector<BYTE> b = {'I', 'I', 42, 0, 8, 0, 0, 0};
    auto le = [&b](uint32_t v, int n) {
      for (int i = 0; i < n; ++i) b.push_back(BYTE(v >> (8 * i)));
    };
    le(uint32_t(fields.size()), 2);
    for (size_t i = 0; i < fields.size(); ++i) {
      const Field& f = fields[i];
      const int size = f.type == 3 ? 2 : 4;
      le(f.tag, 2), le(f.type, 2), le(uint32_t(f.values.size()), 4);
      if (outOfLine[i]) {
        le(uint32_t(outOfLine[i]), 4);
      } else {
        for (uint32_t v : f.values) le(v, size);
        for (size_t k = f.values.size() * size_t(size); k < 4; ++k) b.push_back(0);
      }
    }
    le(0, 4);
    for (size_t i = 0; i < fields.size(); ++i)
      if (outOfLine[i])
        for (uint32_t v : fields[i].values) le(v, fields[i].type == 3 ? 2 : 4);
    for (const auto& c : chunks) b.insert(b.end(), c.begin(), c.end());
    return b;
  }
};

std::vector<size_t> TiffCuts(const std::vector<BYTE>& tif) { return Cuts(8, 0, tif.size()); }

TEST(CutFiles, TiffMadePagesKeepWhatTheyGave) {
  auto page = [](auto change) {
    MadeTiff t;
    change(t);
    return t.Bytes();
  };
  const std::vector<std::pair<const char*, std::vector<BYTE>>> cases = {
      {"8-bit grey, one strip", page([](MadeTiff&) {})},
      {"8-bit grey, one strip of runs", page([](MadeTiff& t) { t.packBits = true; })},
      {"8-bit grey, strips of 7 rows", page([](MadeTiff& t) { t.rowsPerStrip = 7; })},
      {"8-bit grey from the bottom, strips of 4 rows", page([](MadeTiff& t) {
         t.rowsPerStrip = 4;
         t.orientation = 4;
       })},
      {"8-bit grey from the bottom, one strip of runs", page([](MadeTiff& t) {
         t.packBits = true;
         t.orientation = 4;
       })},
      {"8-bit grey, mirrored, strips of 4 rows", page([](MadeTiff& t) {
         t.rowsPerStrip = 4;
         t.orientation = 2;
       })},
      {"8-bit grey from the bottom, mirrored", page([](MadeTiff& t) {
         t.rowsPerStrip = 3;
         t.orientation = 3;
       })},
      {"8-bit grey, turned", page([](MadeTiff& t) {
         t.rowsPerStrip = 5;
         t.orientation = 6;
       })},
      {"16-bit grey, one strip", page([](MadeTiff& t) { t.bps = 16; })},
      {"16-bit grey, strips of 3 rows of runs", page([](MadeTiff& t) {
         t.bps = 16;
         t.rowsPerStrip = 3;
         t.packBits = true;
       })},
      {"16-bit grey from the bottom, strips of 2 rows", page([](MadeTiff& t) {
         t.bps = 16;
         t.rowsPerStrip = 2;
         t.orientation = 4;
       })},
      {"4-bit palette from the bottom, strips of 5 rows", page([](MadeTiff& t) {
         t.bps = 4;
         t.photometric = 3;
         t.rowsPerStrip = 5;
         t.orientation = 4;
       })},
      {"1-bit, white is zero, strips of 3 rows", page([](MadeTiff& t) {
         t.bps = 1;
         t.photometric = 0;
         t.rowsPerStrip = 3;
       })},
      {"8-bit grey and alpha from the bottom, strips of 4 rows", page([](MadeTiff& t) {
         t.spp = 2;
         t.rowsPerStrip = 4;
         t.orientation = 4;
       })},
      {"8-bit grey, tiles of 16", page([](MadeTiff& t) { t.tile = 16; })},
  };
  const std::map<std::string, std::vector<uint64_t>> expected = {
      {"8-bit grey, one strip",
       {0xaf869bcba6762b57ull, 0xf3fa7d176719c058ull, 0xf3fa7d176719c058ull, 0xf3fa7d176719c058ull,
        0xf3fa7d176719c058ull, 0xf3fa7d176719c058ull, 0xf3fa7d176719c058ull, 0xf3fa7d176719c058ull,
        0xf3fa7d176719c058ull, 0xf3fa7d176719c058ull, 0xe01999fa8780e6d0ull}},
      {"8-bit grey, one strip of runs",
       {0xaf869bcba6762b57ull, 0xf3fa7d176719c058ull, 0xf3fa7d176719c058ull, 0xf3fa7d176719c058ull,
        0xf3fa7d176719c058ull, 0xf3fa7d176719c058ull, 0xf3fa7d176719c058ull, 0xf3fa7d176719c058ull,
        0xf3fa7d176719c058ull, 0xf3fa7d176719c058ull, 0xe01999fa8780e6d0ull}},
      {"8-bit grey, strips of 7 rows",
       {0xaf869bcba6762b57ull, 0xaf869bcba6762b57ull, 0xf3fa7d176719c058ull, 0xf3fa7d176719c058ull,
        0x8af62c4251ea7740ull, 0x8af62c4251ea7740ull, 0x91a4623ce2172130ull, 0x91a4623ce2172130ull,
        0x15e3f7d74402a98ull, 0x15e3f7d74402a98ull, 0xe01999fa8780e6d0ull}},
      {"8-bit grey from the bottom, strips of 4 rows",
       {0xaf869bcba6762b57ull, 0xaf869bcba6762b57ull, 0xf3fa7d176719c058ull, 0xf208e8c172e0aa48ull,
        0x696f9ba07596efc8ull, 0x78b4abfc764055b0ull, 0x78b4abfc764055b0ull, 0x34bfe62ca159c988ull,
        0x4ccf6f0a5269f5f8ull, 0xc8eaa2c9863a62c8ull, 0xa03cd79cf72d5670ull}},
      {"8-bit grey from the bottom, one strip of runs",
       {0xaf869bcba6762b57ull, 0x514b556188745936ull, 0xf3fa7d176719c058ull, 0xf3fa7d176719c058ull,
        0xf3fa7d176719c058ull, 0xf3fa7d176719c058ull, 0xf3fa7d176719c058ull, 0xf3fa7d176719c058ull,
        0xf3fa7d176719c058ull, 0xf3fa7d176719c058ull, 0xa03cd79cf72d5670ull}},
      {"8-bit grey, mirrored, strips of 4 rows",
       {0xaf869bcba6762b57ull, 0xaf869bcba6762b57ull, 0xf3fa7d176719c058ull, 0x55ec44add7d79388ull,
        0xf16a1f9e4cb66168ull, 0xd714e5cf49d153b0ull, 0xd714e5cf49d153b0ull, 0xb2bc1dac6aceab88ull,
        0x76bc2dfe81389838ull, 0x9488098a790dfc48ull, 0x7a4ded3701a73a10ull}},
      {"8-bit grey from the bottom, mirrored",
       {0xaf869bcba6762b57ull, 0xaf869bcba6762b57ull, 0xf3fa7d176719c058ull, 0xbf0098e26240afe8ull,
        0xdd4526d828bb0460ull, 0x5506c9154fd13270ull, 0xc6b56685aa916850ull, 0xd8108546ad61b300ull,
        0x5717d100ef203718ull, 0x80fe1b01b7187b68ull, 0x83531a5a07d162f0ull}},
      {"8-bit grey, turned",
       {0xaf869bcba6762b57ull, 0xaf869bcba6762b57ull, 0x3365a0661c5c73d8ull, 0xba1eff71a75fc198ull,
        0xba1eff71a75fc198ull, 0xe4724c514624ade8ull, 0x2c6847e299ee3898ull, 0x2c6847e299ee3898ull,
        0x7793aa6c9c79d6d8ull, 0x1ae74cff88783218ull, 0xa2e7e6333521a5b8ull}},
      {"16-bit grey, one strip",
       {0xaf869bcba6762b57ull, 0xf3fa7d176719c058ull, 0xf3fa7d176719c058ull, 0xf3fa7d176719c058ull,
        0xf3fa7d176719c058ull, 0xf3fa7d176719c058ull, 0xf3fa7d176719c058ull, 0xf3fa7d176719c058ull,
        0xf3fa7d176719c058ull, 0xf3fa7d176719c058ull, 0x91a22ed551b771ffull}},
      {"16-bit grey, strips of 3 rows of runs",
       {0xaf869bcba6762b57ull, 0xf3fa7d176719c058ull, 0x7e91dbe07afca60ull, 0x9a3a07d04473b4b6ull,
        0x5a768ff44558f1cdull, 0xf20f7a8fc29f556dull, 0x8420c3a787ec7236ull, 0x279793e8776c155aull,
        0x62b91b7045f4c871ull, 0x9d3fb9fbedfca42full, 0x91a22ed551b771ffull}},
      {"16-bit grey from the bottom, strips of 2 rows",
       {0xaf869bcba6762b57ull, 0xf3fa7d176719c058ull, 0x699ff9e435c643cull, 0x503f3fc09bbb08b2ull,
        0x306603bb166d13bdull, 0xe2c7b8270b4a6c35ull, 0x3c05717adc17cda5ull, 0x8f6cc32a8d56bdb1ull,
        0xfc433c67a5e15d85ull, 0x913690450759e523ull, 0x7b4bc79599222883ull}},
      {"4-bit palette from the bottom, strips of 5 rows",
       {0xaf869bcba6762b57ull, 0xaf869bcba6762b57ull, 0xaf869bcba6762b57ull, 0xaf869bcba6762b57ull,
        0xb7f1088cd3ac531full, 0x5485595be4e2e68full, 0x230aecec071cfd5bull, 0x102206c01d16ec9bull,
        0xb83a313821e9d767ull, 0x9952474d118f5dd7ull, 0x4f402e22c6920c3bull}},
      {"1-bit, white is zero, strips of 3 rows",
       {0xaf869bcba6762b57ull, 0xaf869bcba6762b57ull, 0xaf869bcba6762b57ull, 0xaf869bcba6762b57ull,
        0xaf869bcba6762b57ull, 0xaf869bcba6762b57ull, 0x345d231b01859659ull, 0xf59e11d0617d2fb0ull,
        0x8855cd7026986a66ull, 0xb8b8e4833f9bb8c1ull, 0x4aa76fc3798e1fd8ull}},
      {"8-bit grey and alpha from the bottom, strips of 4 rows",
       {0xaf869bcba6762b57ull, 0xb80051d6ab22c239ull, 0xb80051d6ab22c239ull, 0x86354317ce62839ull,
        0x89da0e5360029aa9ull, 0xf80c4594a27d2c9ull, 0x3ef8e77b65ad7db9ull, 0x5f8c1c10e6564779ull,
        0x5f8c1c10e6564779ull, 0x88ea1eb62e83fc39ull, 0x9ba8b338acf09919ull}},
      {"8-bit grey, tiles of 16",
       {0xaf869bcba6762b57ull, 0xaf869bcba6762b57ull, 0xc7bb204bd35cc3eeull, 0xc7bb204bd35cc3eeull,
        0xc7bb204bd35cc3eeull, 0xc7bb204bd35cc3eeull, 0xc7bb204bd35cc3eeull, 0xc7bb204bd35cc3eeull,
        0xc7bb204bd35cc3eeull, 0xc7bb204bd35cc3eeull, 0x63c10393d03dda90ull}},
  };
  for (const auto& [name, tif] : cases) {
    const auto it = expected.find(name);
    const std::vector<uint64_t> none;
    ExpectCuts(name, tif, TiffCuts(tif), PX_TYPE_TIF, it == expected.end() ? none : it->second);
  }
}

TEST(CutFiles, TiffTestDataKeepsWhatItGave) {
  const TestDataCases files = {
      {"skimage/chessboard_GRAY_U16.tif",
       {0xaf869bcba6762b57ull, 0x10cf863e535f0c8aull, 0xb5df54bfb003cafaull, 0xce8096625433f4faull,
        0xe2009096f89881daull, 0x190016f4f4ce40daull, 0x6dc54b78b78dd4a2ull, 0xf30143f05b6a92eaull,
        0x7bd2b7ca155fbceaull, 0x3a8b844f2445294aull, 0x8a00cab026329d3aull}},
      {"skimage/multipage.tif",
       {0xaf869bcba6762b57ull, 0xaf869bcba6762b57ull, 0xaf869bcba6762b57ull, 0xaf869bcba6762b57ull,
        0xf8d79d9e18bb6648ull, 0xf8d79d9e18bb6648ull, 0xf8d79d9e18bb6648ull, 0xf8d79d9e18bb6648ull,
        0xf8d79d9e18bb6648ull, 0xf8d79d9e18bb6648ull, 0xfe560d19af2f2c31ull}},
      {"gdk-pixbuf/dpi.tiff",
       {0xaf869bcba6762b57ull, 0xaf869bcba6762b57ull, 0xaf869bcba6762b57ull, 0xaf869bcba6762b57ull,
        0xaf869bcba6762b57ull, 0xaf869bcba6762b57ull, 0xaf869bcba6762b57ull, 0xaf869bcba6762b57ull,
        0xaf869bcba6762b57ull, 0xaf869bcba6762b57ull, 0x8edef3800caa154full}},
      {"gdk-pixbuf/test-images/randomly-modified/valid.1.tiff",
       {0xaf869bcba6762b57ull, 0xaf869bcba6762b57ull, 0xaf869bcba6762b57ull, 0xaf869bcba6762b57ull,
        0xaf869bcba6762b57ull, 0xaf869bcba6762b57ull, 0xaf869bcba6762b57ull, 0xaf869bcba6762b57ull,
        0xaf869bcba6762b57ull, 0xaf869bcba6762b57ull, 0x5a0aec3b6b7a3321ull}},
  };
  if (!ExpectTestDataCuts(files, TiffCuts, PX_TYPE_TIF)) GTEST_SKIP() << "test data missing";
}

// ------------------------------------------------------------------- BMP

// A 20 x 16 bitmap of `bits` bits, from the bottom or (with a negative
// height) from the top; with `rle`, each row is a run, literal pixels, a
// skip on some rows, and its end.
std::vector<BYTE> MadeBmp(int bits, bool topDown, bool rle) {
  testsupport::BmpLayout s;
  s.width = 20;
  s.height = topDown ? -16 : 16;
  s.bitCount = uint16_t(bits);
  if (bits <= 8)
    for (int i = 0; i < (1 << bits); ++i)
      s.table.insert(s.table.end(), {BYTE(i * 9), BYTE(255 - i * 5), BYTE(i * 3), 0});
  const int values = bits <= 8 ? 1 << bits : 256;
  if (rle) {
    s.compression = bits == 8 ? 1 : 2;
    for (int y = 0; y < 16; ++y) {
      const int run = 4 + y % 5;
      s.data.insert(s.data.end(), {BYTE(run), BYTE((y * 7 + 1) % values * (bits == 4 ? 17 : 1))});
      const int literal = 6;  // pixels, as whole bytes either way
      s.data.insert(s.data.end(), {0, BYTE(literal)});
      for (int i = 0; i < (bits == 8 ? literal : literal / 2); ++i) s.data.push_back(BYTE((y + i * 3) % 256));
      if (y % 4 == 3) s.data.insert(s.data.end(), {0, 2, 2, 0});  // two pixels on
      s.data.insert(s.data.end(), {0, 0});
    }
    s.data.insert(s.data.end(), {0, 1});
    return testsupport::MakeBmp(s);
  }
  const size_t rowBytes = (size_t(20) * bits + 31) / 32 * 4;
  for (int y = 0; y < 16; ++y)
    for (size_t b = 0; b < rowBytes; ++b) s.data.push_back(BYTE((b * 11 + size_t(y) * 29 + 3) % 251));
  return testsupport::MakeBmp(s);
}

std::vector<size_t> BmpCuts(const std::vector<BYTE>& bmp) {
  const size_t header = 14 + (bmp.size() >= 18 ? size_t(bmp[14] | bmp[15] << 8) : 40);
  const size_t data = bmp.size() >= 14 ? size_t(bmp[10] | bmp[11] << 8 | bmp[12] << 16) : header;
  return Cuts(header, data > header ? data - header : 0, bmp.size());
}

TEST(CutFiles, BmpMadeBitmapsKeepWhatTheyGave) {
  const std::vector<std::pair<MadeCase, std::vector<BYTE>>> cases = {
      {{"8-bit runs, from the bottom",
        {0xd6ebbabc7863586bull, 0xb40dd453a24d416bull, 0x4d93f1f855942595ull,
         0x7786785e00141d9full, 0x56a4848bacb0c732ull, 0x7304e2a0305dd5acull,
         0xef04dafeb40791b2ull, 0x77353cc68fa6076full, 0x752a81782a0bddfcull,
         0xd290f40dc5fe3d24ull, 0x32efebaa9c7b9b3dull, 0x61515b5e2a4244b3ull}}, MadeBmp(8, false, true)},
      {{"8-bit runs, from the top",
        {0xd6ebbabc7863586bull, 0xb40dd453a24d416bull, 0xf78fb15514d86a4dull,
         0x8dca1748aefc36a3ull, 0x3b9bd59e3da6dafeull, 0x20e6daf62ab52140ull, 0x16dfad104f5983eull,
         0x7d7d5f6657f17a6full, 0x857fa6042f3cffa4ull, 0x19ebbb8f6deb25bcull, 0xad68f92d5eae025ull,
         0xe59a25f2a9f1b71bull}}, MadeBmp(8, true, true)},
      {{"4-bit runs, from the bottom",
        {0xf55ed021f776676cull, 0xacf3ea2a5e5f682cull, 0x934e3b8243a5bb11ull,
         0x3a97c03e1b1de27bull, 0xb51c6dec106c1810ull, 0x88e8fcdeeb033a6bull,
         0xf3abc139e8a27b71ull, 0x4eff7c3886706d5aull, 0x45c62adaa5817ed7ull,
         0xf4a9f2a67a5e19feull, 0xa05ed0bc45be7bfcull, 0xfa684480e4ed04f1ull}}, MadeBmp(4, false, true)},
      {{"4-bit runs, from the top",
        {0xf55ed021f776676cull, 0xacf3ea2a5e5f682cull, 0x18531f915fc2c81ull, 0xff9eb2cf5b26878full,
         0xc8de26240db44d34ull, 0x5b6d33f2faa42b97ull, 0x2bbfb3b562dbed21ull,
         0xe7f5d73b0fdb945eull, 0x6e02cddc458bbb73ull, 0x29c938dc88e43b92ull,
         0xf164b4027bd2f030ull, 0xcd5ef0c38762e1f5ull}}, MadeBmp(4, true, true)},
      {{"8-bit, from the top",
        {0x28553e9627361ae6ull, 0x28553e9627361ae6ull, 0x28553e9627361ae6ull,
         0x28553e9627361ae6ull, 0x28553e9627361ae6ull, 0x28553e9627361ae6ull,
         0x28553e9627361ae6ull, 0x28553e9627361ae6ull, 0x28553e9627361ae6ull,
         0x28553e9627361ae6ull, 0x28553e9627361ae6ull, 0xd9540812b3fda67bull}}, MadeBmp(8, true, false)},
      {{"24-bit, from the top",
        {0x28553e9627361ae6ull, 0x28553e9627361ae6ull, 0x28553e9627361ae6ull,
         0x28553e9627361ae6ull, 0x28553e9627361ae6ull, 0x28553e9627361ae6ull,
         0x28553e9627361ae6ull, 0x28553e9627361ae6ull, 0x28553e9627361ae6ull,
         0x28553e9627361ae6ull, 0xb5d1c5738a30280eull}}, MadeBmp(24, true, false)},
      {{"32-bit, from the top",
        {0x28553e9627361ae6ull, 0x28553e9627361ae6ull, 0x28553e9627361ae6ull,
         0x28553e9627361ae6ull, 0x28553e9627361ae6ull, 0x28553e9627361ae6ull,
         0x28553e9627361ae6ull, 0x28553e9627361ae6ull, 0x28553e9627361ae6ull,
         0x28553e9627361ae6ull, 0xb48b4478d4025c6eull}}, MadeBmp(32, true, false)},
      {{"1-bit, from the bottom",
        {0x28553e9627361ae6ull, 0x28553e9627361ae6ull, 0x28553e9627361ae6ull,
         0x28553e9627361ae6ull, 0x28553e9627361ae6ull, 0x28553e9627361ae6ull,
         0x28553e9627361ae6ull, 0x28553e9627361ae6ull, 0x28553e9627361ae6ull,
         0x28553e9627361ae6ull, 0x28553e9627361ae6ull, 0xfbe5bef35ab9adeaull}}, MadeBmp(1, false, false)},
  };
  for (const auto& [c, bmp] : cases) ExpectCuts(c.name, bmp, BmpCuts(bmp), PX_TYPE_BMP, c.expected);
}

TEST(CutFiles, BmpTestDataKeepsWhatItGave) {
  const TestDataCases files = {
      {"gdk-pixbuf/test-images/randomly-modified/valid.1.bmp",
       {0x28553e9627361ae6ull, 0x28553e9627361ae6ull, 0x28553e9627361ae6ull, 0x28553e9627361ae6ull,
        0x28553e9627361ae6ull, 0x28553e9627361ae6ull, 0x28553e9627361ae6ull, 0x28553e9627361ae6ull,
        0x28553e9627361ae6ull, 0x28553e9627361ae6ull, 0xb851e5213e152d03ull}},
      {"gdk-pixbuf/test-images/randomly-modified/decodecolormap.bmp",
       {0x28553e9627361ae6ull, 0x28553e9627361ae6ull, 0x28553e9627361ae6ull}},
      {"gdk-pixbuf/test-images/reftests/mandatory-bitmasks.bmp",
       {0x28553e9627361ae6ull, 0x28553e9627361ae6ull, 0x28553e9627361ae6ull, 0x28553e9627361ae6ull,
        0x28553e9627361ae6ull, 0x28553e9627361ae6ull, 0x28553e9627361ae6ull, 0x28553e9627361ae6ull,
        0x28553e9627361ae6ull, 0x28553e9627361ae6ull, 0xe246fcfa98735679ull}},
  };
  if (!ExpectTestDataCuts(files, BmpCuts, PX_TYPE_BMP)) GTEST_SKIP() << "test data missing";
}

// ------------------------------------------------------------------ WBMP

// A picture of width x height 1-bit pixels in the format's own order.
std::vector<BYTE> MadeWbmp(DWORD width, DWORD height) {
  PxImage p(width, height, 1, 0);
  p.SetGrayPalette();
  for (LONG y = 0; y < LONG(height); ++y)
    for (LONG x = 0; x < LONG(width); ++x) p.SetPixelIndex(x, y, BYTE((x * 3 + y * 5) % 7 < 3));
  return oracle::EncodeToBytes(p, PX_TYPE_WBMP);
}

// A header that claims `rows` rows of `width` pixels over a few bytes.
std::vector<BYTE> TallWbmp(BYTE width, DWORD rows) {
  std::vector<BYTE> f = {0, 0, width};
  for (int shift = 28; shift > 0; shift -= 7)
    if (rows >> shift) f.push_back(BYTE(0x80 | ((rows >> shift) & 0x7F)));
  f.push_back(BYTE(rows & 0x7F));
  for (int i = 0; i < 40; ++i) f.push_back(BYTE(i * 37 + 11));
  return f;
}

// The type, the fixed header and both sizes; then the rows.
std::vector<size_t> WbmpCuts(const std::vector<BYTE>& wbmp) {
  size_t header = 2;
  for (int n = 0; n < 2 && header < wbmp.size(); ++header)
    if (!(wbmp[header] & 0x80)) ++n;
  return Cuts(header, 0, wbmp.size());
}

TEST(CutFiles, WbmpKeepsWhatItGave) {
  const std::vector<std::pair<MadeCase, std::vector<BYTE>>> cases = {
      {{"13 x 7",
        {0x18bbe00f80e92abcull, 0x2c4f8ee62d4142c5ull, 0xf1586b19813ec1d5ull, 0x81a5e400dc6eae9full,
         0xc8639cf9c68cc42bull, 0x8386dfd71a22466ull, 0x1d18e56dfc52354eull, 0xc15c7e9fd3fd8b34ull,
         0xcb48b10b15d86456ull, 0x922a16cf4222d7f6ull, 0x3f3bae1128d461cbull}}, MadeWbmp(13, 7)},
      {{"16 x 9",
        {0x199be580b5eb9d2bull, 0xb2489896f8bc8499ull, 0x56b55dec7bb9438bull, 0x74ab423f96ad7720ull,
         0x89ee6fd8466a87ccull, 0xba82cbceaec74573ull, 0xcc0ffaaa36b21378ull, 0x87b2828ff1208ccbull,
         0xef16cc6ae17cc6d1ull, 0x6ecd16490f1ce1f8ull, 0xad8615a2733a15dfull}}, MadeWbmp(16, 9)},
      {{"3 wide, 50000 rows claimed",
        {0xeae595fd767dd278ull, 0xfeb532babfc7bbecull, 0xbf5c4f7e2f7323c0ull, 0xa9d70e7b24783b14ull,
         0xe6da6e5135420f08ull, 0x5c51040b586ea85cull, 0xec84842aeeb36e90ull, 0x265f3a7762617884ull,
         0xe6162f53535a6618ull, 0xe3b88d3682af914cull, 0x34509db7f2abb20ull}}, TallWbmp(3, 50000)},
      {{"20 wide, 3000 rows claimed",
        {0x2d550c036f94b4d7ull, 0xd3feb865dfbdd2bbull, 0xdbfbb46c845f72dull, 0x758b8a44d0850493ull,
         0xe1260a330adccbc7ull, 0xdabe909b39b9f4b9ull, 0x852a5925e28c82e7ull, 0xc567ff07fc2afd7bull,
         0xaa11a4608d39e48dull, 0xb6ee544c90e9c383ull, 0xc39bb4e902f5de37ull}}, TallWbmp(20, 3000)},
  };
  for (const auto& [c, wbmp] : cases) ExpectCuts(c.name, wbmp, WbmpCuts(wbmp), PX_TYPE_WBMP, c.expected);
}

// ------------------------------------------------------------------- TGA

// A 20 x 16 picture of 24 or 32 bits, from the bottom or from the top; with
// `rle`, runs and literal packets of 1 to 11 pixels, some crossing into the
// next row.
std::vector<BYTE> MadeTga(int bits, bool rle, bool topDown) {
  const int width = 20, height = 16, bytes = bits / 8;
  std::vector<BYTE> f = {0, 0, BYTE(rle ? 10 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0, BYTE(width), 0, BYTE(height), 0,
                         BYTE(bits), BYTE((topDown ? 0x20 : 0) | (bits == 32 ? 8 : 0))};
  auto pixel = [&](int i) {
    for (int k = 0; k < bytes; ++k) f.push_back(BYTE((i * 7 + k * 61 + 5) % 251));
  };
  const int pixels = width * height;
  if (!rle) {
    for (int i = 0; i < pixels; ++i) pixel(i);
    return f;
  }
  for (int i = 0, packet = 0; i < pixels; ++packet) {
    const int count = std::min(pixels - i, 1 + packet * 4 % 11);
    if (packet % 2) {
      f.push_back(BYTE(0x80 | (count - 1)));
      pixel(i);
    } else {
      f.push_back(BYTE(count - 1));
      for (int k = 0; k < count; ++k) pixel(i + k);
    }
    i += count;
  }
  return f;
}

// Uncompressed files are also cut where their last two rows start: a
// stream at its end before a row and a row that comes up short are told
// apart.
std::vector<size_t> TgaCuts(const std::vector<BYTE>& tga) {
  const size_t header = 18 + (tga.empty() ? 0 : tga[0]);
  const size_t table = tga.size() > 7 && tga[1] ? size_t(tga[5] | tga[6] << 8) * ((tga[7] + 7u) / 8) : 0;
  std::vector<size_t> cuts = Cuts(header, table, tga.size());
  if (tga.size() >= 18 && tga[2] < 9) {
    const size_t row = size_t(tga[12] | tga[13] << 8) * ((tga[16] + 7u) / 8);
    for (size_t back : {row, 2 * row})
      if (back && tga.size() > header + table + back) cuts.push_back(tga.size() - back);
  }
  return cuts;
}

TEST(CutFiles, TgaMadeFilesKeepWhatTheyGave) {
  const std::vector<std::pair<MadeCase, std::vector<BYTE>>> cases = {
      {{"24-bit, from the bottom",
        {0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull,
         0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull,
         0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0x9eb8c3ad2e78cbe2ull, 0x6c532b0ddc2ae209ull,
         0x3d2d5508a332ca43ull}}, MadeTga(24, false, false)},
      {{"32-bit, from the top",
        {0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull,
         0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull,
         0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0x207530372c90a2a8ull, 0x2f55c117b9a6ef7ull,
         0x3d2d5508a332ca43ull}}, MadeTga(32, false, true)},
      {{"24-bit runs, from the top",
        {0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull,
         0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull,
         0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0xea60a0a27db47800ull}}, MadeTga(24, true, true)},
      {{"32-bit runs, from the bottom",
        {0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull,
         0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull,
         0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0x51dacea4e938a765ull}}, MadeTga(32, true, false)},
  };
  for (const auto& [c, tga] : cases) ExpectCuts(c.name, tga, TgaCuts(tga), PX_TYPE_TGA, c.expected);
}

TEST(CutFiles, TgaTestDataKeepsWhatItGave) {
  const TestDataCases files = {
      {"gdk-pixbuf/test-images/reftests/tga/gtk-logo-24bpp-bottom-left.tga",
       {0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull,
        0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull,
        0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0xcb20a86ee948b25bull, 0xcb20a86ee948b25bull,
        0x3d2d5508a332ca43ull}},
      {"gdk-pixbuf/test-images/reftests/tga/gtk-logo-32bpp-top-right.tga",
       {0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull,
        0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull,
        0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0x4c96715a3f512471ull, 0xa21b704c9ef686c1ull,
        0x3d2d5508a332ca43ull}},
      {"gdk-pixbuf/test-images/reftests/tga/gtk-logo-rle-24bpp-top-left.tga",
       {0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull,
        0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull,
        0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0xcb20a86ee948b25bull}},
      {"gdk-pixbuf/test-images/reftests/tga/gtk-logo-rle-32bpp-bottom-right.tga",
       {0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull,
        0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull,
        0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0x4c96715a3f512471ull}},
      {"gdk-pixbuf/test-images/reftests/tga/gtk-logo-cmap-rle-8bpp-top-left.tga",
       {0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull,
        0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull,
        0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0x1be604abbf37d5ffull}},
      {"gdk-pixbuf/test-images/reftests/tga/gtk-logo-gray-rle-16bpp-bottom-left.tga",
       {0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull,
        0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull,
        0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0xb9e9c1112e2e0642ull}},
      {"gdk-pixbuf/test-images/randomly-modified/valid.1.tga",
       {0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull,
        0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull,
        0x3d2d5508a332ca43ull, 0x3d2d5508a332ca43ull, 0x954412d9e31da485ull, 0xc84c12050a8dbca7ull,
        0x3d2d5508a332ca43ull}},
  };
  if (!ExpectTestDataCuts(files, TgaCuts, PX_TYPE_TGA)) GTEST_SKIP() << "test data missing";
}

// The program imports with the type unknown when the file's own fails.
TEST(CutFiles, WbmpAndTgaKeepWhatTheyGaveWithTheTypeUnknown) {
  const struct {
    MadeCase c;
    std::vector<BYTE> bytes;
    std::vector<size_t> (*cuts)(const std::vector<BYTE>&);
  } cases[] = {
      {{"WBMP 13 x 7",
        {0x18bbe00f80e92abcull, 0x2c4f8ee62d4142c5ull, 0xf1586b19813ec1d5ull, 0x81a5e400dc6eae9full,
         0xc8639cf9c68cc42bull, 0x8386dfd71a22466ull, 0x1d18e56dfc52354eull, 0xc15c7e9fd3fd8b34ull,
         0xcb48b10b15d86456ull, 0x922a16cf4222d7f6ull, 0x3f3bae1128d461cbull}}, MadeWbmp(13, 7), WbmpCuts},
      {{"WBMP 3 wide, 50000 rows claimed",
        {0xeae595fd767dd278ull, 0xfeb532babfc7bbecull, 0xbf5c4f7e2f7323c0ull, 0xa9d70e7b24783b14ull,
         0xe6da6e5135420f08ull, 0x5c51040b586ea85cull, 0xec84842aeeb36e90ull, 0x265f3a7762617884ull,
         0xe6162f53535a6618ull, 0xe3b88d3682af914cull, 0x34509db7f2abb20ull}}, TallWbmp(3, 50000), WbmpCuts},
      {{"TGA 24-bit, from the bottom",
        {0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull,
         0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull,
         0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x9eb8c3ad2e78cbe2ull, 0x6c532b0ddc2ae209ull,
         0x417fc69b78cad13eull}}, MadeTga(24, false, false), TgaCuts},
      {{"TGA 32-bit, from the top",
        {0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull,
         0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull,
         0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x207530372c90a2a8ull, 0x2f55c117b9a6ef7ull,
         0x417fc69b78cad13eull}}, MadeTga(32, false, true), TgaCuts},
      {{"TGA 24-bit runs, from the top",
        {0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull,
         0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull,
         0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0xea60a0a27db47800ull}}, MadeTga(24, true, true), TgaCuts},
      {{"TGA 32-bit runs, from the bottom",
        {0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull,
         0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull,
         0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x51dacea4e938a765ull}}, MadeTga(32, true, false), TgaCuts},
  };
  for (const auto& [c, bytes, cuts] : cases) ExpectCuts(c.name, bytes, cuts(bytes), PX_TYPE_UNKNOWN, c.expected);
}

// ------------------------------------------------- PNG, MNG and JNG

// PNG-style chunks: length, type, data, checksum.
void PutBe32(std::vector<BYTE>& f, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) f.push_back(BYTE(v >> shift));
}
void PutChunk(std::vector<BYTE>& f, const char* type, const std::vector<BYTE>& data) {
  PutBe32(f, uint32_t(data.size()));
  const size_t start = f.size();
  f.insert(f.end(), type, type + 4);
  f.insert(f.end(), data.begin(), data.end());
  PutBe32(f, uint32_t(crc32(0, f.data() + start, uInt(f.size() - start))));
}

// The chunks of a PNG stream after its signature.
std::vector<BYTE> ChunksOf(const std::vector<BYTE>& png) { return std::vector<BYTE>(png.begin() + 8, png.end()); }

// A 600 x 600 colour header over the rows of a 10 x 10 picture: far more
// pixels than its data can hold.
std::vector<BYTE> PngLargerThanItsData() {
  std::vector<BYTE> png = oracle::EncodeToBytes(testsupport::PhotoLike(10, 10), PX_TYPE_PNG);
  for (int i = 0; i < 2; ++i) {
    png[16 + 4 * i] = 0, png[17 + 4 * i] = 0, png[18 + 4 * i] = 600 >> 8, png[19 + 4 * i] = 600 & 0xFF;
  }
  std::vector<BYTE> ihdr(png.begin() + 12, png.begin() + 29);
  const uint32_t crc = uint32_t(crc32(0, ihdr.data(), uInt(ihdr.size())));
  for (int k = 0; k < 4; ++k) png[29 + k] = BYTE(crc >> (24 - 8 * k));
  return png;
}

std::vector<BYTE> MadePng(PxImage p, bool interlaced) {
  p.SetCodecOption(interlaced ? 1 : 0, PX_TYPE_PNG);
  return oracle::EncodeToBytes(p, PX_TYPE_PNG);
}

PxImage GreyWithAlpha() {
  PxImage p(21, 13, 8, 0);
  p.SetGrayPalette();
  p.AlphaCreate();
  for (LONG y = 0; y < 13; ++y)
    for (LONG x = 0; x < 21; ++x) {
      p.SetPixelIndex(x, y, BYTE(x * 11 + y * 7));
      p.AlphaSetPixel(x, y, BYTE(255 - x * y));
    }
  return p;
}

// An MNG of two frames of 20 x 16, or a JNG whose data is a JPEG stream.
std::vector<BYTE> MadeMng() {
  std::vector<BYTE> f = {0x8A, 'M', 'N', 'G', 13, 10, 26, 10};
  std::vector<BYTE> mhdr;
  for (uint32_t v : {20u, 16u, 100u, 0u, 0u, 0u, 1u}) PutBe32(mhdr, v);
  PutChunk(f, "MHDR", mhdr);
  for (uint32_t seed : {3u, 9u}) {
    const std::vector<BYTE> frame = ChunksOf(oracle::EncodeToBytes(testsupport::PhotoLike(20, 16, seed), PX_TYPE_PNG));
    f.insert(f.end(), frame.begin(), frame.end());
  }
  PutChunk(f, "MEND", {});
  return f;
}

std::vector<BYTE> MadeJng() {
  std::vector<BYTE> f = {0x8B, 'J', 'N', 'G', 13, 10, 26, 10};
  std::vector<BYTE> jhdr;
  PutBe32(jhdr, 24);
  PutBe32(jhdr, 18);
  jhdr.insert(jhdr.end(), {10, 8, 8, 0, 0, 0, 0, 0});
  PutChunk(f, "JHDR", jhdr);
  PutChunk(f, "JDAT", oracle::EncodeToBytes(testsupport::PhotoLike(24, 18, 5), PX_TYPE_JPG));
  PutChunk(f, "IEND", {});
  return f;
}

// The signature and the first chunk (the header), then the rest.
std::vector<size_t> ChunkStreamCuts(const std::vector<BYTE>& f) {
  const size_t first = f.size() >= 12 ? size_t(f[8]) << 24 | size_t(f[9]) << 16 | size_t(f[10]) << 8 | f[11] : 0;
  return Cuts(std::min(f.size(), 8 + 12 + first), 0, f.size());
}

// Made streams, each read with its own type and with the type unknown. The
// PNG whose header claims more than its data can hold is refused either
// way, also whole: libmng no longer takes it for a picture of a few rows
// on an empty canvas.
TEST(CutFiles, PngMngAndJngMadeStreamsKeepWhatTheyGave) {
  const struct {
    const char* name;
    std::vector<BYTE> bytes;
    DWORD type;
    std::vector<uint64_t> own, unknown;
  } cases[] = {
      {"PNG, colour", MadePng(testsupport::PhotoLike(23, 17), false), PX_TYPE_PNG,
       {0x99d628f131a2f08full, 0x99d628f131a2f08full, 0x99d628f131a2f08full, 0x99d628f131a2f08full,
        0x99d628f131a2f08full, 0x99d628f131a2f08full, 0x99d628f131a2f08full, 0x99d628f131a2f08full,
        0x99d628f131a2f08full, 0x99d628f131a2f08full, 0x3de3b9f614b9bfc1ull},
       {0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull,
        0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull,
        0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x3de3b9f614b9bfc1ull}},
      {"PNG, colour, interlaced", MadePng(testsupport::PhotoLike(23, 17, 4), true), PX_TYPE_PNG,
       {0x99d628f131a2f08full, 0x99d628f131a2f08full, 0x99d628f131a2f08full, 0x99d628f131a2f08full,
        0x99d628f131a2f08full, 0x99d628f131a2f08full, 0x99d628f131a2f08full, 0x99d628f131a2f08full,
        0x99d628f131a2f08full, 0x99d628f131a2f08full, 0xc7623b604f7b65bull},
       {0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull,
        0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull,
        0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0xc7623b604f7b65bull}},
      {"PNG, grey with alpha", MadePng(GreyWithAlpha(), false), PX_TYPE_PNG,
       {0x99d628f131a2f08full, 0x99d628f131a2f08full, 0x99d628f131a2f08full, 0x99d628f131a2f08full,
        0x99d628f131a2f08full, 0x99d628f131a2f08full, 0x99d628f131a2f08full, 0x99d628f131a2f08full,
        0x99d628f131a2f08full, 0x99d628f131a2f08full, 0x70c31d0c6d771253ull},
       {0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull,
        0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull,
        0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x70c31d0c6d771253ull}},
      {"PNG, 600 x 600 over the data of 10 x 10", PngLargerThanItsData(), PX_TYPE_PNG,
       {0x99d628f131a2f08full, 0x99d628f131a2f08full, 0xc38412e5c0204009ull, 0xc38412e5c0204009ull,
        0xc38412e5c0204009ull, 0xc38412e5c0204009ull, 0xc38412e5c0204009ull, 0xc38412e5c0204009ull,
        0xc38412e5c0204009ull, 0xc38412e5c0204009ull, 0xc38412e5c0204009ull},
       {0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull,
        0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull,
        0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull}},
      {"MNG, two frames", MadeMng(), PX_TYPE_MNG,
       {0xd3f972d13ae9c3baull, 0x1e9a889c158fc9d4ull, 0x1e9a889c158fc9d4ull, 0x1e9a889c158fc9d4ull,
        0x1e9a889c158fc9d4ull, 0x1e9a889c158fc9d4ull, 0x1e9a889c158fc9d4ull, 0x1e9a889c158fc9d4ull,
        0x1e9a889c158fc9d4ull, 0x1e9a889c158fc9d4ull, 0xeda91fbf981761fdull},
       {0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull,
        0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull,
        0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0xeda91fbf981761fdull}},
      {"JNG", MadeJng(), PX_TYPE_MNG,
       {0xd3f972d13ae9c3baull, 0x1e9a889c158fc9d4ull, 0x1e9a889c158fc9d4ull, 0x1e9a889c158fc9d4ull,
        0x1e9a889c158fc9d4ull, 0x1e9a889c158fc9d4ull, 0x1e9a889c158fc9d4ull, 0x1e9a889c158fc9d4ull,
        0x1e9a889c158fc9d4ull, 0x1e9a889c158fc9d4ull, 0x842d86116f5e9673ull},
       {0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull,
        0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull,
        0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x842d86116f5e9673ull}},
  };
  for (const auto& c : cases) {
    ExpectCuts(std::string(c.name) + ", own type", c.bytes, ChunkStreamCuts(c.bytes), c.type, c.own);
    ExpectCuts(std::string(c.name) + ", type unknown", c.bytes, ChunkStreamCuts(c.bytes), PX_TYPE_UNKNOWN,
               c.unknown);
  }
}

TEST(CutFiles, PngTestDataKeepsWhatItGaveWithEitherType) {
  const std::vector<const char*> names = {
      "skimage/foo3x5x4indexed.png",    "skimage/checker_bilevel.png",
      "skimage/palette_color.png",      "skimage/chessboard_RGB.png",
      "gdk-pixbuf/dpi.png",             "gdk-pixbuf/test-image.png",
      "gdk-pixbuf/premature-end.png",   "gdk-pixbuf/test-images/gif-test-suite/four-colors-transparent.png",
  };
  const std::map<std::string, std::pair<std::vector<uint64_t>, std::vector<uint64_t>>> expected = {
      {"skimage/foo3x5x4indexed.png",
       {{0x99d628f131a2f08full, 0x99d628f131a2f08full, 0x99d628f131a2f08full, 0x99d628f131a2f08full,
         0x99d628f131a2f08full, 0x99d628f131a2f08full, 0x99d628f131a2f08full, 0x99d628f131a2f08full,
         0x99d628f131a2f08full, 0x99d628f131a2f08full, 0xf99f03a7ba68f9daull},
        {0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull,
         0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull,
         0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0xf99f03a7ba68f9daull}}},
      {"skimage/checker_bilevel.png",
       {{0x99d628f131a2f08full, 0x99d628f131a2f08full, 0x99d628f131a2f08full, 0x99d628f131a2f08full,
         0x99d628f131a2f08full, 0x99d628f131a2f08full, 0x99d628f131a2f08full, 0x99d628f131a2f08full,
         0x99d628f131a2f08full, 0x99d628f131a2f08full, 0xcc54cd23a2f3270dull},
        {0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull,
         0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull,
         0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0xcc54cd23a2f3270dull}}},
      {"skimage/palette_color.png",
       {{0x99d628f131a2f08full, 0x99d628f131a2f08full, 0x99d628f131a2f08full, 0x99d628f131a2f08full,
         0x99d628f131a2f08full, 0x99d628f131a2f08full, 0x99d628f131a2f08full, 0x99d628f131a2f08full,
         0xc38412e5c0204009ull, 0x99d628f131a2f08full, 0x3b03fd1d88fcf0d1ull},
        {0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull,
         0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull,
         0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x3b03fd1d88fcf0d1ull}}},
      {"skimage/chessboard_RGB.png",
       {{0x99d628f131a2f08full, 0xc38412e5c0204009ull, 0xc38412e5c0204009ull, 0x99d628f131a2f08full,
         0x99d628f131a2f08full, 0x99d628f131a2f08full, 0x99d628f131a2f08full, 0x99d628f131a2f08full,
         0x99d628f131a2f08full, 0x99d628f131a2f08full, 0xf3ae4eeb916873e4ull},
        {0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull,
         0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull,
         0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0xf3ae4eeb916873e4ull}}},
      {"gdk-pixbuf/dpi.png",
       {{0x99d628f131a2f08full, 0x99d628f131a2f08full, 0x99d628f131a2f08full, 0x99d628f131a2f08full,
         0x99d628f131a2f08full, 0x99d628f131a2f08full, 0x99d628f131a2f08full, 0x99d628f131a2f08full,
         0x99d628f131a2f08full, 0x99d628f131a2f08full, 0xe5fc0bd5fcd1d226ull},
        {0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull,
         0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull,
         0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0xe5fc0bd5fcd1d226ull}}},
      {"gdk-pixbuf/test-image.png",
       {{0x99d628f131a2f08full, 0x99d628f131a2f08full, 0x99d628f131a2f08full, 0x99d628f131a2f08full,
         0x99d628f131a2f08full, 0x99d628f131a2f08full, 0x99d628f131a2f08full, 0x99d628f131a2f08full,
         0x99d628f131a2f08full, 0x99d628f131a2f08full, 0xa2c65f5255e6c258ull},
        {0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull,
         0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull,
         0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0xa2c65f5255e6c258ull}}},
      {"gdk-pixbuf/premature-end.png",
       {{0x99d628f131a2f08full, 0x99d628f131a2f08full, 0x99d628f131a2f08full, 0x99d628f131a2f08full,
         0x99d628f131a2f08full, 0x99d628f131a2f08full, 0x99d628f131a2f08full, 0x99d628f131a2f08full,
         0x99d628f131a2f08full, 0x99d628f131a2f08full, 0x9267a7535d58ed81ull},
        {0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull,
         0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull,
         0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x9267a7535d58ed81ull}}},
      {"gdk-pixbuf/test-images/gif-test-suite/four-colors-transparent.png",
       {{0x99d628f131a2f08full, 0x99d628f131a2f08full, 0xc38412e5c0204009ull, 0x99d628f131a2f08full,
         0x99d628f131a2f08full, 0x99d628f131a2f08full, 0x99d628f131a2f08full, 0x99d628f131a2f08full,
         0x99d628f131a2f08full, 0x99d628f131a2f08full, 0xe6fa922a392a2821ull},
        {0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull,
         0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0x417fc69b78cad13eull,
         0x417fc69b78cad13eull, 0x417fc69b78cad13eull, 0xe6fa922a392a2821ull}}},
  };
  int found = 0;
  for (const char* name : names) {
    const std::string path = testsupport::TestDataFile(name);
    if (path.empty()) continue;
    ++found;
    const std::vector<BYTE> file = testsupport::ReadFileBytes(path);
    const auto it = expected.find(name);
    const std::pair<std::vector<uint64_t>, std::vector<uint64_t>> none;
    const auto& want = it == expected.end() ? none : it->second;
    ExpectCuts(std::string(name) + ", own type", file, ChunkStreamCuts(file), PX_TYPE_PNG, want.first);
    ExpectCuts(std::string(name) + ", type unknown", file, ChunkStreamCuts(file), PX_TYPE_UNKNOWN, want.second);
  }
  if (!found) GTEST_SKIP() << "test data missing";
}

}  // namespace
