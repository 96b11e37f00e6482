// Every frame of every GIF in the fetched test data, and of animations made
// here that mix the disposal methods, transparency, local palettes of other
// depths, interlacing, frames outside the screen and damaged image data, is
// decoded on its own and all frames at once. Each resulting picture (rows,
// palette, alpha plane, frame values) is reduced to a checksum and compared
// with the table below, so any change in what a caller gets shows up here.
//
// A mismatch prints the line the table would need; a new file of the test
// data has no line yet and prints one the same way.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "gif_writer.h"
#include "imagelib/core/pximage.h"
#include "support/checksum.h"
#include "support/testdata.h"

namespace fs = std::filesystem;

namespace {

// --------------------------------------------------------------- checksums

void AddPicture(testsupport::Checksum& c, const PxImage& img) {
  c.Int(img.IsValid());
  c.Int(img.GetNumFrames());
  if (!img.IsValid()) return;
  c.Int(img.GetWidth());
  c.Int(img.GetHeight());
  c.Int(img.GetBpp());
  c.Int(img.GetType());
  c.Int(img.GetNumColors());
  c.Int(img.GetPaletteUsedClrCount());
  if (img.GetPalette()) c.Bytes(img.GetPalette(), img.GetNumColors() * sizeof(RGBQUAD));
  c.Bytes(img.GetBits(0), size_t(img.GetRowBytes()) * img.GetHeight());
  c.Int(img.GetTransparentIndex());
  const RGBQUAD t = img.GetTransparentColor();
  c.Bytes(&t, sizeof t);
  c.Int(img.GetFrameDelay());
  c.Int(img.GetDisposalMethod());
  c.Int(img.AlphaIsValid());
  if (img.AlphaIsValid()) c.Bytes(img.AlphaGetPointer(0, 0), size_t(img.GetWidth()) * img.GetHeight());
  c.Int(img.SelectionIsValid());
}

// Frame `frame` decoded on its own.
uint64_t FrameChecksum(const std::vector<BYTE>& gif, int frame, int* frames = nullptr) {
  PxImage img;
  img.SetFrameNumber(frame);
  const bool ok = img.Decode(const_cast<BYTE*>(gif.data()), DWORD(gif.size()), PX_TYPE_GIF);
  if (frames) *frames = img.GetNumFrames();
  testsupport::Checksum c;
  c.Int(ok);
  if (!ok) {
    c.Bytes(img.GetLastError(), std::strlen(img.GetLastError()));
    c.Int(img.GetNumFrames());
    return c.Value();
  }
  AddPicture(c, img);
  return c.Value();
}

// Every frame at once, asked for up to the last one.
uint64_t AllFramesChecksum(const std::vector<BYTE>& gif, int frames) {
  PxImage img;
  img.SetRetrieveAllFrames(true);
  img.SetFrameNumber(frames > 0 ? frames - 1 : 0);
  testsupport::Checksum c;
  c.Int(img.Decode(const_cast<BYTE*>(gif.data()), DWORD(gif.size()), PX_TYPE_GIF));
  AddPicture(c, img);
  for (LONG i = 0; i < img.GetNumFrames(); ++i) {
    const PxImage* f = img.GetFrame(i);
    c.Int(f != nullptr);
    if (f) AddPicture(c, *f);
  }
  return c.Value();
}

struct Expected {
  uint64_t file;  // the file's own bytes
  std::vector<uint64_t> frames;
  uint64_t all;
};

std::string Hex(uint64_t v) {
  std::ostringstream os;
  os << "0x" << std::hex << v << "ull";
  return os.str();
}

// Checks one file against its line of the table; prints the line it would
// need. A fetched file whose bytes are not those of its line is only noted.
void CheckFile(const std::string& name, const std::vector<BYTE>& gif,
               const std::map<std::string, Expected>& table, bool fetched) {
  testsupport::Checksum file;
  file.Bytes(gif.data(), gif.size());
  int frames = 0;
  std::vector<uint64_t> got{FrameChecksum(gif, 0, &frames)};
  for (int k = 1; k < frames; ++k) got.push_back(FrameChecksum(gif, k));
  const uint64_t all = AllFramesChecksum(gif, frames);

  std::string line = "    {\"" + name + "\", {" + Hex(file.Value()) + ", {";
  for (size_t k = 0; k < got.size(); ++k) line += (k ? ", " : "") + Hex(got[k]);
  line += "}, " + Hex(all) + "}},";

  const auto it = table.find(name);
  if (it == table.end()) {
    ADD_FAILURE() << "no checksums for " << name << "; its line:\n" << line;
    return;
  }
  if (it->second.file != file.Value()) {
    if (fetched) {
      std::cout << "[   NOTE   ] " << name << " is another file than the checksums were taken of:\n"
                << line << "\n";
    } else {
      ADD_FAILURE() << name << " is made differently; now:\n" << line;
    }
    return;
  }
  for (size_t k = 0; k < std::max(got.size(), it->second.frames.size()); ++k) {
    if (k >= got.size() || k >= it->second.frames.size() || got[k] != it->second.frames[k]) {
      ADD_FAILURE() << name << ": frame " << k << " differs; now:\n" << line;
      return;
    }
  }
  EXPECT_EQ(all, it->second.all) << name << ": all frames at once differ; now:\n" << line;
}

// -------------------------------------------------------- made animations

struct FrameSpec {
  int disposal = 0;
  int transparent = -1;  // -1: no transparency
  int left = 0, top = 0, width = 1, height = 1;
  int localBits = 0;     // 0: the global table
  bool interlaced = false;
  bool control = true;
  bool damaged = false;  // a code past the next free one after the first pixel
};

struct AnimationSpec {
  int width = 1, height = 1;
  int globalBits = 0;    // 0: no global table
  bool greyIdentity = false;  // global entry i is (i, i, i)
  int controlByte = 0;   // transparent-index byte of extensions without transparency
  std::vector<FrameSpec> frames;
};

void Table(GifWriter& g, int bits, int salt, bool grey) {
  for (int i = 0; i < (1 << bits); ++i) {
    if (grey) g.Bytes({i, i, i});
    else g.Bytes({(i * 37 + salt * 11) & 255, (i * 91 + salt * 5) & 255, (i * 53 + salt * 29) & 255});
  }
}

std::vector<BYTE> Build(const AnimationSpec& a) {
  GifWriter g;
  g.Text("GIF89a").Word(a.width).Word(a.height);
  if (a.globalBits) {
    g.Bytes({0x80 | (a.globalBits - 1), 0, 0});
    Table(g, a.globalBits, 0, a.greyIdentity);
  } else {
    g.Bytes({0, 0, 0});
  }
  for (size_t k = 0; k < a.frames.size(); ++k) {
    const FrameSpec& f = a.frames[k];
    if (f.control) {
      const int flags = (f.disposal << 2) | (f.transparent >= 0 ? 1 : 0);
      g.Control(flags, int(k) * 3, f.transparent >= 0 ? f.transparent : a.controlByte);
    }
    const int bits = f.localBits ? f.localBits : a.globalBits ? a.globalBits : 1;
    g.Descriptor(f.left, f.top, f.width, f.height,
                 (f.localBits ? 0x80 | (f.localBits - 1) : 0) | (f.interlaced ? 0x40 : 0));
    if (f.localBits) Table(g, f.localBits, int(k) + 1, false);
    const int minSize = std::max(2, bits);
    const int clear = 1 << minSize;
    if (f.damaged) {
      g.Codes(minSize, minSize + 1, {clear, 1, clear + 3, 1, clear + 1});
      continue;
    }
    std::vector<int> pixels;
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x) pixels.push_back((x * 3 + y * 5 + int(k) * 7) % (1 << bits));
    if (f.transparent >= 0 && !pixels.empty()) pixels[pixels.size() / 2] = f.transparent % (1 << bits);
    g.Pixels(minSize, pixels);
  }
  return g.Trailer().b;
}

// Disposals in an order that visits every change: kept, cleared, restored
// after a kept and after a cleared screen, restored twice, undefined values.
AnimationSpec DisposalTour(int bits, bool transparency, int width, int height) {
  AnimationSpec a;
  a.width = width;
  a.height = height;
  a.globalBits = bits;
  a.controlByte = 7;
  const int t = transparency ? 1 : -1;
  auto frame = [&](int disposal, int l, int top, int w, int h) {
    FrameSpec f;
    f.disposal = disposal;
    f.transparent = t;
    f.left = l;
    f.top = top;
    f.width = w;
    f.height = h;
    a.frames.push_back(f);
  };
  frame(1, 0, 0, width, height);
  frame(2, 1, 1, 3, 2);
  frame(3, 2, 3, 4, 3);
  frame(0, 5, 0, 3, 3);
  frame(3, 0, 4, 2, 2);
  frame(3, 3, 1, 5, 4);
  frame(2, 6, 5, 3, 2);
  frame(3, 3, 2, 1, 1);
  frame(5, 4, 4, 2, 2);
  frame(3, 1, 0, 2, 2);
  frame(1, 7, 1, 2, 2);
  frame(2, 1, 2, 5, 3);
  frame(2, 0, 0, 3, 3);
  frame(3, 2, 2, 3, 3);
  frame(7, 5, 3, 4, 4);
  frame(3, 0, 5, 9, 2);
  frame(0, 3, 3, 1, 1);
  return a;
}

AnimationSpec RandomAnimation(uint32_t seed, int globalBits, int width, int height, int count) {
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
  AnimationSpec a;
  a.width = width;
  a.height = height;
  a.globalBits = globalBits;
  a.controlByte = pick(256);
  const int localChoices[] = {1, 2, 4, 8};
  for (int k = 0; k < count; ++k) {
    FrameSpec f;
    const int d = pick(12);
    f.disposal = d < 10 ? d % 4 : 4 + pick(4);
    f.control = pick(8) != 0;
    f.localBits = (globalBits == 0 || pick(3) == 0) ? localChoices[pick(4)] : 0;
    const int bits = f.localBits ? f.localBits : globalBits;
    f.transparent = pick(3) == 0 ? pick(1 << bits) : -1;
    f.width = 1 + pick(width);
    f.height = 1 + pick(height);
    f.left = pick(width - f.width + 1);
    f.top = pick(height - f.height + 1);
    if (pick(12) == 0) f.left = width - f.width + 1;  // one column past the screen
    if (pick(16) == 0) f.top = height - f.height + 1;
    f.interlaced = pick(4) == 0;
    f.damaged = pick(20) == 0;
    a.frames.push_back(f);
  }
  return a;
}

std::vector<std::pair<std::string, std::vector<BYTE>>> MadeAnimations() {
  std::vector<std::pair<std::string, std::vector<BYTE>>> out;
  for (int bits : {1, 4, 8})
    for (bool transparency : {false, true})
      out.emplace_back("tour-" + std::to_string(bits) + "bit" + (transparency ? "-transparent" : ""),
                       Build(DisposalTour(bits, transparency, 11, 7)));
  {  // Restoring an 8-bit grey screen also gives it an alpha plane.
    AnimationSpec a = DisposalTour(8, false, 11, 7);
    a.greyIdentity = true;
    out.emplace_back("tour-grey", Build(a));
  }
  {  // The first frame off the screen, then frames of zero size and partly outside.
    AnimationSpec a;
    a.width = 6;
    a.height = 5;
    a.globalBits = 4;
    a.frames = {{1, -1, 4, 0, 3, 2}, {1, -1, 0, 0, 6, 5}, {3, 2, 2, 1, 0, 3},
                {1, -1, 1, 4, 2, 2}, {3, 2, 3, 3, 3, 2}, {0, -1, 5, 0, 1, 5}};
    out.emplace_back("outside", Build(a));
  }
  {  // A screen of 0 x 0 takes the first frame's size.
    AnimationSpec a = DisposalTour(4, true, 11, 7);
    a.width = a.height = 0;
    out.emplace_back("zero-screen", Build(a));
  }
  {  // Interlaced frames of every height up to 9 at odd places.
    AnimationSpec a;
    a.width = 13;
    a.height = 11;
    a.globalBits = 4;
    for (int h = 1; h <= 9; ++h) {
      FrameSpec f;
      f.disposal = h % 4;
      f.transparent = h % 3 == 0 ? 5 : -1;
      f.left = h % 5;
      f.top = 11 - h - h % 2;
      f.width = 3 + h % 4;
      f.height = h;
      f.interlaced = true;
      a.frames.push_back(f);
    }
    out.emplace_back("interlaced", Build(a));
  }
  {  // Local palettes of other depths than the screen's, without a global one:
     // the first frame covers the screen, so the frames are not one mosaic.
    AnimationSpec a;
    a.width = 9;
    a.height = 6;
    a.frames = {{1, -1, 0, 0, 9, 6, 1}, {3, 1, 1, 1, 5, 3, 8}, {1, 9, 3, 2, 4, 4, 4},
                {2, -1, 0, 0, 3, 3, 8}, {3, 0, 2, 1, 6, 5, 2}, {0, -1, 4, 2, 5, 4, 8}};
    out.emplace_back("local-palettes-1bit", Build(a));
    a.frames[0].localBits = 8;
    a.frames[1].localBits = 1;
    out.emplace_back("local-palettes-8bit", Build(a));
  }
  {  // Small tiles without a global table: put together as one true-colour picture.
    AnimationSpec a;
    a.width = 8;
    a.height = 6;
    a.frames = {{1, -1, 0, 0, 4, 3, 4}, {1, -1, 4, 0, 4, 3, 8}, {1, -1, 0, 3, 4, 3, 2},
                {1, 3, 4, 3, 4, 3, 4}};
    out.emplace_back("mosaic", Build(a));
  }
  {  // Frame 1 has a pixel too many: reading the frames goes on right after the
     // sub-block that held it and takes the next one, damaged data, for a
     // disposal 3 extension that counting the frames never reads.
    GifWriter g;
    g.Text("GIF89a").Word(4).Word(3).Bytes({0xF7, 0, 0});
    Table(g, 8, 0, false);
    g.Control(1 << 2, 0, 0).Descriptor(0, 0, 4, 3, 0).Pixels(7, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    g.Control(2 << 2, 0, 0).Descriptor(1, 1, 1, 1, 0);
    g.Bytes({7, 4, 128, 5, 128, 6, 8, 0x21, 0xF9, 4, 3 << 2, 0, 0, 0, 0, 0});
    g.Descriptor(2, 0, 2, 2, 0).Pixels(7, {20, 21, 22, 23});
    g.Control(1 << 2, 0, 0).Descriptor(0, 2, 1, 1, 0).Pixels(7, {30});
    out.emplace_back("hidden-restore", g.Trailer().b);
  }
  const struct {
    int bits, w, h, count;
  } randoms[] = {{1, 13, 9, 24}, {2, 31, 17, 24}, {4, 8, 40, 24}, {8, 40, 120, 30},
                 {0, 17, 15, 12}, {8, 23, 7, 40}, {4, 64, 3, 30}, {1, 5, 64, 30}};
  uint32_t seed = 1;
  for (const auto& r : randoms)
    for (int n = 0; n < 2; ++n, ++seed)
      out.emplace_back("random-" + std::to_string(seed),
                       Build(RandomAnimation(seed, r.bits, r.w, r.h, r.count)));
  return out;
}

// ------------------------------------------------------------------ table

const std::map<std::string, Expected>& Checksums() {
  static const std::map<std::string, Expected> m = {
    {"hidden-restore",
     {0xfa3780957264330aull,
      {0x2ec2d0daa2836caeull, 0x6030c3bf7c9a88c8ull, 0x3d795214bc53316cull, 0x96320feb8f88c8bdull},
      0xfe9130f219dee81eull}},
    {"interlaced",
     {0x5b2f730b1ae423ull,
      {0x1f1b8777b84b500full, 0x1b9b24d647b4d67bull, 0xff99a5ea3004da5dull, 0x7a64c6c1dcf4b53bull,
       0x74b3bd564a36e18dull, 0x7fd25abffed05e74ull, 0xb3370e013bb737acull, 0x7f0f4381e6aa64feull,
       0x885f2c2da45bab0bull},
      0x3e7069e30b0633fcull}},
    {"local-palettes-1bit",
     {0x98c8c604b4b26250ull,
      {0x5ef57003c5f284b0ull, 0xc95705be5ada8da3ull, 0xe4e94cb7bd27b8f2ull, 0x9a77b931ac6d9044ull,
       0xe3ca8b6f85229f6eull, 0x7be8a8a182b3d6d8ull},
      0xa16039b363f1f5c3ull}},
    {"local-palettes-8bit",
     {0xabd13bb7a42feafdull,
      {0xb3bf173f67db1d95ull, 0xb703f9c79b3e6feeull, 0x84e0b81414de2729ull, 0xf7ce664533e7dc5aull,
       0x2b9095c3d97963dfull, 0x55b6b1c74bfe0778ull},
      0x3af494fa15c0734full}},
    {"mosaic",
     {0x822da849023a978cull,
      {0x7bbb250ff2f7aa7cull, 0x7bbb250ff2f7aa7cull, 0x7bbb250ff2f7aa7cull, 0x7bbb250ff2f7aa7cull},
      0x5d53410fa493e87cull}},
    {"outside",
     {0x816c06e7ba360411ull,
      {0x3da68adb5deb6581ull, 0xa935873bcb824a4cull, 0xb016399ae54ea4a5ull},
      0x3bc686f51f1f20f8ull}},
    {"random-1",
     {0x45f56e1fde9415ull,
      {0x79952a938e77613ull, 0x76b2d7fdcebde7a5ull, 0xd6e95bc23f80d255ull, 0xe1536f4b8762ec8full,
       0x12ceec6ae7122febull, 0xf7761e962ec5add6ull, 0x5f8323a2c29e7031ull, 0x836986e4fa30d866ull,
       0x184c61702b72e4fbull, 0x98a5249d799b899aull, 0x174c67da5b03cf18ull, 0xadcc069cf0738000ull,
       0x886203e3bd1aba40ull, 0x23a3e21ad8d6d52ull, 0x3d965d18edd580full, 0xc9d1f323b6390226ull,
       0xb4de3d66bc5c2fb4ull, 0xb02b57856c84da2eull, 0x4b54b12fa843c575ull, 0x99545555e85afaf2ull,
       0x2ce5a16b96907b3eull},
      0x3c1d87d3c02ef6daull}},
    {"random-10",
     {0xf64ddaf97ba6b0a5ull,
      {0x82da135c6e653733ull, 0x82da135c6e653733ull, 0x82da135c6e653733ull, 0x82da135c6e653733ull,
       0x82da135c6e653733ull, 0x82da135c6e653733ull, 0x82da135c6e653733ull, 0x82da135c6e653733ull,
       0x82da135c6e653733ull, 0x82da135c6e653733ull},
      0x6322ddc42e94fef3ull}},
    {"random-11",
     {0x9259cd0877f70476ull,
      {0x2dc3769148354f9ull, 0xf18e1d98cf0cd242ull, 0xb2106632ec99a166ull, 0x20197d6b352a6d28ull,
       0x58c4d9212a337e2full, 0x8893197b4e1ecd0bull, 0x98925deaa60d3d8bull, 0xfe4280107846dd9eull,
       0xea7370a29e916cc7ull, 0xd3941e3e811a5d6eull, 0xe10f7842c7a9d60cull, 0xe57bd098aded37d2ull,
       0x3dda38de3a4012e4ull, 0x90823e3c580a2827ull, 0x56be45bfb1803295ull, 0x85674e1092971097ull,
       0x6b838b6abf427830ull, 0x2ab43b6e1740c764ull, 0x91bed1bd033ddbe6ull, 0x482a273f9fa1d1e3ull,
       0xcf1a54504037ae78ull, 0x8b62bad934bf1a48ull, 0x35065dc90fd9c3c7ull, 0x2f31dd43a40a00f2ull,
       0x28e01eb41cc6e12aull, 0xb8ad9bf44d7492a8ull, 0x83d9146046a55b37ull, 0xf648b2099d49d1e5ull,
       0x7375f68b2081bec5ull, 0xb21981b522fd59d2ull, 0x345a4574eee2e892ull, 0x969102f3cc53c248ull,
       0xa47a7fe75331f2e1ull, 0xed651f44095e9642ull, 0xc71afca3b1b26504ull, 0x55981e8dc5d5dcc4ull},
      0x8063f581d7d461b8ull}},
    {"random-12",
     {0x48b972cdbf2a1c67ull,
      {0xb0331da54f5541d2ull, 0x2fceae2538834e26ull, 0xc6595f828402bbf9ull, 0xea3306de15dca1ffull,
       0xe6c2baf941b8d744ull, 0x44edcebdd631fd19ull, 0xd7c0e4bc3d76a179ull, 0x3b80f4fdc36d1623ull,
       0x253578889294187cull, 0x9b16433f35728092ull, 0xfe7b0fd37dae48ecull, 0x3a8778416f1cc7ceull,
       0xa509abff2db064feull, 0x5e7dd0887f64e0c1ull, 0xeea95d7627c6da62ull, 0xcf2b893b6fbfd8d9ull,
       0x1bb4ea3716155e61ull, 0x31811a74e733153bull, 0x69c6d5be6d15a23full, 0x65d4d08e0c152a90ull,
       0x255a0cdcef216d2dull, 0x663f1bfc5042fc41ull, 0xcce972ae3358a64eull, 0x87958181f7a51d11ull,
       0x9145ff2ce2c76456ull, 0xfed92a520bada203ull, 0x8bdeac4f3da58329ull, 0x6e5c2a89143726eull,
       0x93be065d64024591ull, 0x5901384b7c5c84e7ull, 0x90db8f6875b0048eull, 0xf0a03d0418986d64ull,
       0x586eb03cace5938full, 0x2a1cfad14abdb0f5ull, 0xdf93409aeabe848eull},
      0xe5f51a21ebb675c2ull}},
    {"random-13",
     {0xa50a877e56bf1018ull,
      {0x343496ce2c7d7b76ull, 0x4e2d8dbdfe7199c9ull, 0xe283d43e9e8a59eeull, 0x999205560a9e4c1eull,
       0xe775cfce9cbf42e2ull, 0xe23dadabea71792ull, 0x661aef24e99ca789ull, 0x21fe69c20906d69ull,
       0xaa28632948c02af4ull, 0x3d6b5316aaf4cb5full, 0x715e565585df96eull, 0x24edb6703a13402eull,
       0x434ace7542100560ull, 0x2c57a4416c0e273full, 0xc3478e7a48e878a0ull, 0x2d5f8b33b0afaf8dull,
       0x5d4eb14fd93b138full, 0xd9e694560fb5b00aull, 0x316c2319e05a32ebull, 0x4fb9e80de103a34bull,
       0xbd860179a5de043dull, 0xdaf6880f02dd2150ull, 0x1a5c1e6af5ce8e24ull, 0x908c72879984181eull,
       0xfb4928e5d6ec948eull, 0xdec782e54e134119ull, 0x29a0560c31c2e6efull, 0x3d98dd899e1fc4adull},
      0x1b56ca6d6c085c00ull}},
    {"random-14",
     {0xb64f69883ddeabdeull,
      {0x71b4aa06f6ca979bull, 0xc094d3c625a79d6aull, 0x8b86d5b60e4bee99ull, 0x5222d802b9ffa129ull,
       0xf2d13f9a2b78b2b6ull, 0xa8845b80eb2b0145ull, 0x693bbcd7a6894cb8ull, 0xb07cc31f607f18beull,
       0xa081c9dd6aafd9d7ull, 0x613b9d1b77432fd9ull, 0xc4533d6239a741a2ull, 0x4e9f6ace3068f673ull,
       0xc839c15d2cd788c3ull, 0xf80525d513a039full, 0x4d1329c6b14a625dull, 0xe33cfd0ab1cc9177ull,
       0xfb4970c3042be2bdull, 0xcad7f2780f94156full, 0x2cc85c14ca9ce338ull, 0xab9872f14564685aull,
       0x1be3f4592909234ull, 0x2974233a60c63f5full, 0x1b57a4a77636b2a9ull, 0xb571e24bcac1969cull,
       0x7bf1b43593c412beull},
      0xbf5cfa187a80d94eull}},
    {"random-15",
     {0x9497b85c44e230ccull,
      {0x7e8ad015dba40c7eull, 0x3b51ed8c3cf58d3full, 0xb729c5d0c2cd1bdbull, 0x3e4693e8e9fbf254ull,
       0x5ab673c2302742efull, 0xf04afa82aded73c5ull, 0xffb2b281d640df7eull, 0xdbb13aa96a189ac4ull,
       0x6f44da5b39baf551ull, 0x22b1eede36161b0aull, 0xb593e94256a7791cull, 0xa381fa6437c33eecull,
       0xa5d4ad01b66d6cf9ull, 0x606b12e72ce4a03aull, 0xf555353f0186e896ull, 0x228d1eee07c90893ull,
       0xc0c0366f015a0ad8ull, 0x4e1b0b7775c18615ull, 0x25c6f873edd58c03ull, 0x6df5bdf9bef55751ull,
       0x742a060c28d2d988ull, 0x48fe3cd0362bd1e9ull, 0xb4acfd1b9acc6fa6ull, 0x9d3cc3574c2cd7c1ull,
       0x3fac856135539ac9ull, 0x74b1e617f100b5dbull, 0x5de13d42f48b046ull},
      0x47f08db34cfd782ull}},
    {"random-16",
     {0x3a4774889b335121ull,
      {0x7cd59bf20084b382ull, 0x9b772e992bf8aeeull, 0x6a2fe992d705f452ull, 0x44009618ee375b59ull,
       0xe7cf50ac1d2baedfull, 0xe7cee7d62358523full, 0x1f7beab501831622ull, 0x72d53b65083f97b2ull,
       0x50ea06157163e781ull, 0xa4f5ea7bbc67d15full, 0x405ef830a73876a8ull, 0x296bdf0d00a763beull,
       0xf88d91172339095full, 0xea59bee4c071ed00ull, 0x322141a1018fcc6ull, 0x20ddb7a3a8451426ull,
       0x31b5ea0db3b30dull, 0x86b5d6ef00fd4532ull, 0x99169e6c62cee934ull, 0xf4195ace4d969cfaull,
       0x6678785af0091e78ull, 0xb40c10a0fc0311a8ull, 0x29c1a57033c8fd51ull, 0xe4b7566d93486273ull},
      0x220442a903d0fb30ull}},
    {"random-2",
     {0x8eae7234527259e6ull,
      {0xb3870227ee25051eull, 0x72bbf7eacd68318dull, 0xa62ca8eb1abd8137ull, 0x87ff7c123b81215eull,
       0xc9b565125b7ddebfull, 0x452d308413e7f219ull, 0x6055cc93569e621aull, 0x609a55044fd43ca6ull,
       0x3e2c4f257439df06ull, 0xc6b294df851e1f4full, 0x8b50c182ae632550ull, 0x9735d60258a1f2f6ull,
       0x507574b331c0d263ull, 0xd03277c6a3c85840ull, 0xa72713d023d29347ull, 0xfa135b2d2f919f36ull,
       0x63990759c2743a35ull, 0x4483f4a09ba0a4fcull, 0x567ee538108eac34ull, 0x6a8a1186e9c377e0ull,
       0x8c0dfcc6e3c9b34aull},
      0x31afb3715ee8e151ull}},
    {"random-3",
     {0x1610ae312712f273ull,
      {0x8bb43c33aed648d6ull, 0x6e2b42186d02ce0dull, 0x41f4a116bc903e85ull, 0x2a98a51baf6cc6e3ull,
       0x609e787068db1f22ull, 0xfdcda28331141f35ull, 0x77516a95065a63c4ull, 0x9da0e1e7ed04da3dull,
       0x2f44098db67977ddull, 0xd31651b7d29e90caull, 0x7f826d80ba56cbd9ull, 0x7eaf010076700ac0ull,
       0xc238b987d8e85900ull, 0x96ef1b923dba8e6eull, 0xe3e28128da30f101ull, 0x3150ca3d62db9f81ull,
       0x81c212c515c1da41ull, 0xdee5027c26aa06dbull, 0x2bdd2dd1f3181cull},
      0xdc54e63a0ef009e6ull}},
    {"random-4",
     {0x2284d7f784655434ull,
      {0x5db3945229a1afefull, 0x10f841211f6885edull, 0x96809387b740c618ull, 0x8bb0e2cad14a4438ull,
       0x7905a0292ea7f81bull, 0xeee88d5eaec5e207ull, 0xf6bbbc721cc51bf3ull, 0x79b4fd52eb49f4e7ull,
       0x192fedf328c94ac9ull, 0xe10a1db29c4b822aull, 0x4a815982ee25a9b2ull, 0xd8ff7024a89fbb3eull,
       0x2055f4b856ac507eull, 0x31be37e7cf0fa800ull, 0x3b5820bb562ba809ull, 0xfebd4e336884212ull,
       0xb6cc22ef1dee456cull, 0x66f5ba1629cf50a6ull, 0x469b072e08e9a22eull, 0xfd7211f0c1de5fe9ull},
      0xd8890a53d9fb1e50ull}},
    {"random-5",
     {0x7c4b9b5bdb175235ull,
      {0xd8e6df009a2ffd2eull, 0xfddc6c091c960671ull, 0xef241557e442f7e1ull, 0x6de88e402792547ull,
       0x26ac1ee9e77bb458ull, 0x5d2b2aecd3fa2e93ull, 0x225d32a7523bb795ull, 0x12a9d61a06ea2dacull,
       0xc874ecd4e8faba2ull, 0x4eda525c11d6af7eull, 0x44a3e5df7eb9ebcull, 0x4697ad8fb4c4211aull,
       0x3bd4d45011cadbccull, 0x556bcdc0e026062bull, 0x984c377e56c2a458ull, 0x7ec539134b4830e1ull,
       0xdc035646b09949abull, 0x8b2d9d02914ada86ull, 0x1e40d4b1018351c1ull, 0xb928d210c4ee8c57ull,
       0xbec484a743ca095ull, 0xe025e7b40ba0e991ull, 0xe6fc6748b0f113d2ull},
      0x5805b90a7db6bec1ull}},
    {"random-6",
     {0x7af27aa3ddb1ab6cull,
      {0x7fdc3ca42a01c4b9ull, 0x1b269a475ee48065ull, 0xc2d9ec2c58b6c849ull, 0x6d497479dbbc3591ull,
       0xf7b3fc1db1a94295ull, 0x7e10d86766e72471ull, 0x37f655dfbbc49420ull, 0xe5cbcf8ed278b6d4ull,
       0xda05c91ced4c5be0ull, 0x1438ebae4c2cafecull, 0xa028007d41f4672full, 0x8c76ba7f21187046ull,
       0xbe8b21823c2e73f8ull, 0xf0315b41427b84fcull, 0x8cc146df4485e863ull, 0xd47190c01a669387ull,
       0x39a83309cc46a0ull, 0xc6e9bcc446c8137cull, 0x3809b599d6e09a58ull},
      0x3d35a08b2f7531d4ull}},
    {"random-7",
     {0x7027106866ec5a1bull,
      {0xa814a17ba4ef3c93ull, 0xcc862fd965a6c824ull, 0x4b0db7aa03f68164ull, 0xc61f240b22be79f9ull,
       0xe5376be71b55a791ull, 0x47576e7c25e3ed7ull, 0x8e173364772e756aull, 0x640e62d215df4d63ull,
       0x5ff68857c2700b7bull, 0xf2443d35a02bab29ull, 0x6992c615e43edc9cull, 0xb08dc939c06871b6ull,
       0x9c309cef8b7e22ddull, 0x8b508d06aa4833a5ull, 0x87721b688fa93534ull},
      0x3a774254153f9683ull}},
    {"random-8",
     {0x914f848fd13bfd0ull,
      {0x37c0a63b2cab90a5ull, 0xbb2d7a749aabbe52ull, 0x76c024c4bc3a0d40ull, 0x90aef0ceb3c47ab3ull,
       0x828ec27cf16bd59full, 0xf14ad420818cc723ull},
      0x3fb83c6584dae253ull}},
    {"random-9",
     {0xb99fe9b9b0c27025ull,
      {0x6306f5a1b99bc3b5ull, 0x6306f5a1b99bc3b5ull, 0x6306f5a1b99bc3b5ull, 0x6306f5a1b99bc3b5ull,
       0x6306f5a1b99bc3b5ull, 0x6306f5a1b99bc3b5ull},
      0x7c40117726be6375ull}},
    {"testdata/gdk-pixbuf/1_partyanimsm2.gif",
     {0x45dcee539768a4eull,
      {0x9d5b8cb9a9552f2aull, 0x5dfc0be08437ff0ull, 0x7ba748c2e24de9b7ull, 0x90e1ec2a95460d0aull,
       0xc53dfae2af6d4065ull, 0x6ac30e6d96352993ull, 0x81087af4bd8afac4ull, 0x8ec8c00ff8eff2c2ull,
       0xd3482f9c417389feull, 0x30d5aebf1f6ea69dull, 0x60d3c045907574c8ull, 0xba2d0ce7bc22f205ull,
       0xb86187ce63909ea1ull, 0xec87c153ea57fc7cull, 0x7279f6474943f78bull, 0x4df0a4377a44b7b4ull,
       0x3a995594d87e0c01ull, 0xf6632cdd669cea8cull, 0x7789fa703b900ac9ull, 0xdc6e0c34e866b11cull,
       0x933d1826bd7757faull, 0xbfadf5c9fde3edbfull, 0xf4f00aba8fa84aull, 0x421ed43bac8524d5ull,
       0x62ad4e0c1ec52908ull, 0x8baecfb2a2e5491full, 0xe9b50d4165e9299cull, 0xb902df0ddffcd4bcull,
       0x7a365c57be245057ull, 0xd65af2de04c72884ull, 0xc6da36c98069eddbull, 0xbc59dacd16a12e16ull,
       0xa89fe3c1495059feull, 0x8f3943471e49ec5eull, 0xfd28027ed66ec4afull, 0xd1adbb83397c5238ull,
       0xb4432766c12cc33ull, 0xd665c1d9fe5dc01eull, 0x19a4ebcdf4ec981dull, 0xec9d8b827ae6d387ull,
       0x5a50c90a73fd4da5ull, 0xf6632cdd669cea8cull, 0xeeedaec362a5c053ull, 0x5775c90869ca87c3ull,
       0xbc59dacd16a12e16ull},
      0xb4175b33e15d54afull}},
    {"testdata/gdk-pixbuf/aero.gif",
     {0x604e089276963983ull,
      {0x6cdf9b7b46cce762ull, 0x699e8084f918d256ull, 0x7b14a51b44c662c1ull, 0x53e57698fe0803acull,
       0x9ef17cbc77082467ull, 0x63c1451647e13810ull, 0x6422e1c001c144cdull, 0x29bdec68f7d028b2ull,
       0x1df6d52253e274d0ull, 0xe3cb91690520d049ull, 0x7d6a98dd3e656c0eull, 0x4eb2e01b7dbca886ull,
       0x21a81d7a5a7aafbdull, 0xfe23203fc23eab0eull, 0x706c39833ddfb1e7ull, 0xcc2c77c6777b7732ull,
       0xe752364fbbfbc752ull, 0x97a3a3d15f1bbd30ull, 0xfef13adebd31920aull, 0xc4d99f1effc476eull,
       0xd155d6d23e45468cull, 0xfb13c33fd5cfee47ull, 0x730c745cd69ea788ull, 0x33e4e46601551c5bull,
       0x8259aa3b9178d0d7ull, 0x1efc51d3398a4d19ull, 0xc45b6a722bcfc89aull, 0xc0bc2fac507c51ceull,
       0xb989e9d2f75cb2ull, 0xbeae763b767ed92aull, 0xedc5bbf75d2c1cbull, 0xaa391a39a4fa8414ull,
       0xc01605becc7fa675ull, 0x7e76d3efe68abbc9ull, 0xe7c838f264c1ca08ull, 0xdf3e24a3bd0764cbull,
       0x5aebd08796d7cf31ull, 0x89702c33cdd04565ull, 0xa3af65b2f0aef73aull, 0xfa941f3cb24cfcdcull,
       0x68c9087c111bbaa2ull, 0x55bf86d9f9b31aeull, 0xd0a492b4750389a6ull, 0x9dc4aed03aa6a49dull,
       0x9523bf3bc46f06a8ull, 0x3ec974369e751full, 0x35d8b1ecf29d4054ull, 0xb6232fe9bee836dfull,
       0x9b52141e203da8ebull, 0x413232eeb598c258ull, 0x2c98e365bbfb292aull, 0x3253fd599d4a1fedull,
       0xb181510b606669a0ull, 0x3b296c3f98c58e89ull, 0x30a453f696ae8e3full, 0xb1a428e1062e651dull},
      0x3cdb2b2d20231dd1ull}},
    {"testdata/gdk-pixbuf/circular-table.gif",
     {0xccd988858feda535ull,
      {0xad3459de3188a65eull, 0x8a43807d653c9ef4ull, 0x62f5785f8f32957eull, 0x1ea237909539e2dull,
       0x85a1843face36e8full, 0x54983d7776445f26ull, 0x341b83d8f88c93c6ull, 0x5bdbddc027ed74bdull},
      0x649e3749a2ed97aull}},
    {"testdata/gdk-pixbuf/test-animation.gif",
     {0xd57b396113183dd4ull,
      {0x3376767931904bd7ull, 0x49c14605dc9f4b2cull, 0xe0073e5f4032f9f7ull, 0x45ff7085d711053bull,
       0xb05327334ff4fceeull, 0x35dba5cb9083b37aull, 0x32df68c67167efddull, 0x180af9c0698142d0ull,
       0x43b2c8120e52710bull, 0x2a1ca9daf387f26bull},
      0x28f9b1f8babb7dbdull}},
    {"testdata/gdk-pixbuf/test-images/fail/bug778584.gif",
     {0x87d91a064c7985e3ull,
      {0x99851245088d975dull},
      0x81d23fd7003c2305ull}},
    {"testdata/gdk-pixbuf/test-images/fail/bug785973.gif",
     {0xa1fac35b4abef652ull,
      {0x983fe4dd0d30d3c1ull},
      0xbd83fab03a75dd64ull}},
    {"testdata/gdk-pixbuf/test-images/fail/hang_114.gif",
     {0xa7f7a73506db0740ull,
      {0x69d9f351613a1dc1ull},
      0x40da00cca6469fe1ull}},
    {"testdata/gdk-pixbuf/test-images/fail/invalid.1.gif",
     {0x793a7fc6c79c3644ull,
      {0xfa7f210764717ea2ull},
      0x81d23fd7003c2305ull}},
    {"testdata/gdk-pixbuf/test-images/fail/invalid.2.gif",
     {0x2465a58011a36db0ull,
      {0xfa7f210764717ea2ull},
      0x81d23fd7003c2305ull}},
    {"testdata/gdk-pixbuf/test-images/fail/invalid.3.gif",
     {0xaf4cb0077e741f74ull,
      {0xfa7f210764717ea2ull},
      0x81d23fd7003c2305ull}},
    {"testdata/gdk-pixbuf/test-images/fail/invalid.4.gif",
     {0xf08c59fece5f1d17ull,
      {0x19399f4cbe93d8c2ull},
      0xaab6d74c3ed50502ull}},
    {"testdata/gdk-pixbuf/test-images/fail/overflow-codes-max.gif",
     {0x1c69a39f8a717905ull,
      {0xe10ae4a178eb7244ull},
      0xb61954694c1af93ull}},
    {"testdata/gdk-pixbuf/test-images/fail/overflow-codes.gif",
     {0xa88306485b41ae8cull,
      {0xe10ae4a178eb7244ull},
      0xb61954694c1af93ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/255-codes.gif",
     {0xef36f38ee1f5d1ceull,
      {0x413dfc24655669cdull},
      0xd4189ac50b532ef5ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/4095-codes-clear.gif",
     {0x251670684625ff27ull,
      {0x413dfc24655669cdull},
      0xd4189ac50b532ef5ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/4095-codes.gif",
     {0xa88d9d53ef56ca4full,
      {0x413dfc24655669cdull},
      0xd4189ac50b532ef5ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/all-blues.gif",
     {0x2d7a39f30f075cabull,
      {0x5c94d63e587c8071ull},
      0x4164fca6af0db592ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/all-greens.gif",
     {0xb64ad12e502220abull,
      {0x7ed498fa8524f071ull},
      0x7ed3f21622e36592ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/all-reds.gif",
     {0xbd7e1a50f9ff88abull,
      {0x5e9099541fa4d471ull},
      0x7000c75d018ddd92ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/animation-multi-image-explicit-zero-delay.gif",
     {0xd3bd25619f5f9330ull,
      {0x70aae4709cf02cb0ull, 0x8fb2054cd6272840ull, 0xa0c8c0a1f08cf6b1ull, 0x4cd771e783dc6921ull,
       0xa9f22c3c468cae20ull, 0xc70a9246d4c6db72ull, 0xd010f64d7d859930ull},
      0x23e7cef8f25dae57ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/animation-multi-image.gif",
     {0x4f6cd10cdcb4eba2ull,
      {0x70aae4709cf02cb0ull, 0x44d83cafecafa132ull, 0xa0c8c0a1f08cf6b1ull, 0x582a62f357f50253ull,
       0xa9f22c3c468cae20ull, 0x11e45ae3be3e6280ull, 0xd010f64d7d859930ull},
      0x5a2595a4aab28065ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/animation-no-delays.gif",
     {0xb0bf57ab7a2583e2ull,
      {0x8d54d9a1202ef99ull, 0xd1b6bf52624c06d9ull, 0xd1ec43082ca1e2d9ull, 0xf95b9b17f35e699ull},
      0x8d24dfae5e608861ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/animation-speed.gif",
     {0x5763160cd7b765a3ull,
      {0x832bd51427f6a300ull, 0x31f35389d79c8febull, 0x3c38b1ce59b2d4bdull, 0xe7564f76a0344351ull},
      0x8be11c7f0c98bffeull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/animation-zero-delays.gif",
     {0xd3e95a114949928eull,
      {0x8d54d9a1202ef99ull, 0xd1b6bf52624c06d9ull, 0xd1ec43082ca1e2d9ull, 0xf95b9b17f35e699ull},
      0x8d24dfae5e608861ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/animation.gif",
     {0x81a8abe51c53cc06ull,
      {0x6911e1d1875378abull, 0x31f35389d79c8febull, 0x3228d73fa1f26bebull, 0x6fd24de8f4866fabull},
      0x26eee641d6f1473bull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/comment.gif",
     {0xbc0ea3cbd850ee2cull,
      {0x8865eb20f4bb3aaull},
      0x2b0cbb4266e8e125ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/depth1.gif",
     {0x2c47404802b58176ull,
      {0x96e10fe92422d124ull},
      0xbc3eb0bc14912463ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/depth2.gif",
     {0x74b7b9d28b41ec36ull,
      {0x1350b4e80c9ba5faull},
      0x68ac043aadcc571dull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/depth3.gif",
     {0xc72d5aedd0b82e6full,
      {0x1b9c08c4b86bc8e3ull},
      0x40e5b2a109bbab81ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/depth4.gif",
     {0x709cab7faa64d97eull,
      {0xe19e27533b4eb3daull},
      0xff810cfdf0a8fd05ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/depth5.gif",
     {0x5c4b52a8182fe48aull,
      {0x44e53b474139d7ddull},
      0xd556601988d82c2ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/depth6.gif",
     {0x5d8cda93c7a47b53ull,
      {0x95b3b615d2345126ull},
      0x79eb8de2ce0976f2ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/depth7.gif",
     {0x4a8ba2605bf2e683ull,
      {0x6fd6aa3527826d5dull},
      0x860c251110f1cfb2ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/depth8.gif",
     {0x97fb8df1c51c8d2bull,
      {0x96bfb537bc0b428eull},
      0x431ee61ce723372ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/disabled-transparent.gif",
     {0x92fdfa2071b6f830ull,
      {0xeb7b0a551317fd50ull},
      0xae508ddbd2f33845ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/dispose-keep.gif",
     {0x464a47add5be8f10ull,
      {0x426a3895c9e98e4aull, 0x7fde2b895227b60aull, 0x429fbc4b943f6a4aull, 0x5b1a0f997b42a8caull},
      0xa0951fb1ae3b4e3aull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/dispose-none.gif",
     {0xe5f96b99eadbfb80ull,
      {0x6911e1d1875378abull, 0xa685d4c50f91a06bull, 0x6947658751a954abull, 0x81c1b8d538ac932bull},
      0x2ab68536bc211d7bull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/dispose-restore-background.gif",
     {0x6e7efd716fbaaefbull,
      {0x1bc28f5a0c7fa3e9ull, 0x2886280797eb2c61ull, 0x2886280797eb2c61ull, 0x2886280797eb2c61ull},
      0xf5ab5a547969d9c1ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/dispose-restore-previous.gif",
     {0xed840bb11403a5e8ull,
      {0x729ffca4039f1f88ull, 0x5a347a058dcc2fd9ull, 0x51e8e6663744e899ull, 0x51b362b06cef0c99ull,
       0x5a9f81712277e7d9ull},
      0x25c9d561604c3d42ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/double-clears.gif",
     {0x6e3beb815f27ab61ull,
      {0x8c7d528ddf7deecaull},
      0xc127fb4631279cf5ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/extra-data.gif",
     {0x36353d74d7ccf643ull,
      {0x8865eb20f4bb3aaull},
      0x2b0cbb4266e8e125ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/extra-pixels.gif",
     {0xc07d58586ec03ce0ull,
      {0x8865eb20f4bb3aaull},
      0x2b0cbb4266e8e125ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/four-colors.gif",
     {0x1af78bdd69e70ff0ull,
      {0x768a1a1177d11788ull},
      0x2edf0e7530720575ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/gif87a-animation.gif",
     {0xdd72904f3269a76cull,
      {0x8d54d9a1202ef99ull, 0xd1b6bf52624c06d9ull, 0xd1ec43082ca1e2d9ull, 0xf95b9b17f35e699ull},
      0x8d24dfae5e608861ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/gif87a.gif",
     {0xdb62dea4896d3c64ull,
      {0x96e10fe92422d124ull},
      0xbc3eb0bc14912463ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/high-color.gif",
     {0x8f77d56616979ae8ull,
      {0xe42554e96d31e5c3ull, 0xe42554e96d31e5c3ull, 0xe42554e96d31e5c3ull, 0xe42554e96d31e5c3ull},
      0x3210a976aef78743ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/icc-color-profile-empty.gif",
     {0x2634044e7ce5ccc4ull,
      {0x8865eb20f4bb3aaull},
      0x2b0cbb4266e8e125ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/icc-color-profile.gif",
     {0x2ca9685b3517be03ull,
      {0x8865eb20f4bb3aaull},
      0x2b0cbb4266e8e125ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/image-inside-bg.gif",
     {0x6f192365cb5786b7ull,
      {0x67b7a9e0c4536ebaull},
      0x9f65520c135a3d55ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/image-outside-bg.gif",
     {0xa90cace7798398c2ull,
      {0xfa7f210764717ea2ull},
      0x81d23fd7003c2305ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/image-overlap-bg.gif",
     {0x197f67e2a970d4daull,
      {0xfa7f210764717ea2ull},
      0x81d23fd7003c2305ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/image-zero-height.gif",
     {0xf19bd46dd473618full,
      {0xfa7f210764717ea2ull},
      0x81d23fd7003c2305ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/image-zero-size.gif",
     {0xd197eaa0c547cc3eull,
      {0xfa7f210764717ea2ull},
      0x81d23fd7003c2305ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/image-zero-width.gif",
     {0x2fea9c986da11ae7ull,
      {0xfa7f210764717ea2ull},
      0x81d23fd7003c2305ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/images-combine.gif",
     {0xf636bc323a8c8927ull,
      {0x7deaf33b96d833efull, 0xedfda814f2e2b7acull, 0x35d1573bb3703becull, 0xdebefbae7d89b01dull},
      0xd94b9348cfddb59full}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/images-overlap.gif",
     {0x333cda6ecabf0186ull,
      {0xd819b365da7892d9ull, 0xe64a9c522a3b66c9ull},
      0xefc8161170d9d189ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/interlace.gif",
     {0xbcafd47b5e0ba843ull,
      {0x5e9099541fa4d471ull},
      0x7000c75d018ddd92ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/invalid-ascii-comment.gif",
     {0x52174c276dfb6039ull,
      {0x8865eb20f4bb3aaull},
      0x2b0cbb4266e8e125ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/invalid-background.gif",
     {0xc5ee8b22995fd629ull,
      {0x96e10fe92422d124ull},
      0xbc3eb0bc14912463ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/invalid-code.gif",
     {0x35aa17450b1e9c07ull,
      {0xe10ae4a178eb7244ull},
      0xbe791c6efadd62c4ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/invalid-colors.gif",
     {0x4e7d4ff264516caull,
      {0xd1f65a2e8b8f0ba4ull},
      0xe7d2ae0b98ef3c63ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/invalid-transparent.gif",
     {0xc8760d7630d19b42ull,
      {0x97e23ed058850ca0ull},
      0x194c9b8f460fb65ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/invalid-utf8-comment.gif",
     {0x2824fc54e91f9c26ull,
      {0x8865eb20f4bb3aaull},
      0x2b0cbb4266e8e125ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/large-codes.gif",
     {0x5e8ff3345507ffb2ull,
      {0x413dfc24655669cdull},
      0xd4189ac50b532ef5ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/large-comment.gif",
     {0x56003c468c2cd3c6ull,
      {0x8865eb20f4bb3aaull},
      0x2b0cbb4266e8e125ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/local-color-table.gif",
     {0xa4813da38432fea9ull,
      {0x53bcaf806549d80full},
      0xe0d5f3f9b89d8577ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/loop-animexts.gif",
     {0x8d0630034fe5f782ull,
      {0x8865eb20f4bb3aaull},
      0x2b0cbb4266e8e125ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/loop-buffer.gif",
     {0x5d828b508c07bedbull,
      {0x8865eb20f4bb3aaull},
      0x2b0cbb4266e8e125ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/loop-buffer_max.gif",
     {0xf8337665566a0f6bull,
      {0x8865eb20f4bb3aaull},
      0x2b0cbb4266e8e125ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/loop-infinite.gif",
     {0x74dc98a040138156ull,
      {0x8865eb20f4bb3aaull},
      0x2b0cbb4266e8e125ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/loop-max.gif",
     {0x7b6bdae1eec891a4ull,
      {0x8865eb20f4bb3aaull},
      0x2b0cbb4266e8e125ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/loop-once.gif",
     {0x9b4f5ea11cf415d1ull,
      {0x8865eb20f4bb3aaull},
      0x2b0cbb4266e8e125ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/many-clears.gif",
     {0x15737a3ab2360ffeull,
      {0x8c7d528ddf7deecaull},
      0xc127fb4631279cf5ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/max-codes.gif",
     {0xd85aa1e74e7fd279ull,
      {0xc9b2d5d833f27807ull},
      0x5047a10f678cd349ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/max-height.gif",
     {0xc5fa0671008af746ull,
      {0x3d45ab174c572395ull},
      0xc54523beb1c2f1f5ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/max-size.gif",
     {0xdd81c4ea51c2480aull,
      {0xfa7f210764717ea2ull},
      0x81d23fd7003c2305ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/max-width.gif",
     {0x8c356f284176de56ull,
      {0x9fce368a76fe0452ull},
      0x77b28aa7c967a709ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/missing-pixels.gif",
     {0xc991de590513c1eull,
      {0xbd6365ab6bc96eeaull},
      0x556c050a28365eb5ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/no-clear-and-eoi.gif",
     {0xecef649b03b280c9ull,
      {0x9f3d86bc6f430ba8ull},
      0x8c548db2d91ddee5ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/no-clear.gif",
     {0x2a84e5b54153d8e9ull,
      {0x8865eb20f4bb3aaull},
      0x2b0cbb4266e8e125ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/no-data.gif",
     {0xff5797d2287f1d9aull,
      {0xfa7f210764717ea2ull},
      0x81d23fd7003c2305ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/no-eoi.gif",
     {0x9924c6b2aafc1c96ull,
      {0x8865eb20f4bb3aaull},
      0x2b0cbb4266e8e125ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/no-global-color-table.gif",
     {0x166f4755bab74801ull,
      {0x53bcaf806549d80full},
      0xe0d5f3f9b89d8577ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/nul-application-extension.gif",
     {0x6d4f4cab7dd82125ull,
      {0x8865eb20f4bb3aaull},
      0x2b0cbb4266e8e125ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/nul-comment.gif",
     {0xbb8d5aef8da8387eull,
      {0x8865eb20f4bb3aaull},
      0x2b0cbb4266e8e125ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/overflow-codes-max.gif",
     {0x1c69a39f8a717905ull,
      {0xe10ae4a178eb7244ull},
      0xb61954694c1af93ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/overflow-codes.gif",
     {0xa88306485b41ae8cull,
      {0xe10ae4a178eb7244ull},
      0xb61954694c1af93ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/plain-text.gif",
     {0xbd140aca14a51f80ull,
      {0xd4d39cd2695d887aull},
      0x69165390474a9535ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/transparent.gif",
     {0xeb45a331367de659ull,
      {0xe959a407fbfb1b5dull},
      0x47b9379d7e21bb35ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/unknown-application-extension.gif",
     {0x2ee31009e38ba30cull,
      {0x8865eb20f4bb3aaull},
      0x2b0cbb4266e8e125ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/unknown-extension.gif",
     {0x4ae79eeabbf663d1ull,
      {0x8865eb20f4bb3aaull},
      0x2b0cbb4266e8e125ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/xmp-data-empty.gif",
     {0xf63afb2349a238c8ull,
      {0x8865eb20f4bb3aaull},
      0x2b0cbb4266e8e125ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/xmp-data.gif",
     {0x910ebc356c046475ull,
      {0x8865eb20f4bb3aaull},
      0x2b0cbb4266e8e125ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/zero-height.gif",
     {0x3ef914e4c0dae34full,
      {0xfa7f210764717ea2ull},
      0x81d23fd7003c2305ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/zero-size.gif",
     {0xb931d4483eb89ee2ull,
      {0xfa7f210764717ea2ull},
      0x81d23fd7003c2305ull}},
    {"testdata/gdk-pixbuf/test-images/gif-test-suite/zero-width.gif",
     {0x2f71805bfc6bf837ull,
      {0xfa7f210764717ea2ull},
      0x81d23fd7003c2305ull}},
    {"testdata/gdk-pixbuf/test-images/randomly-modified/valid.1.gif",
     {0x925d6f1375ba847aull,
      {0x2c910b22073eac36ull},
      0xb6a236195f14ead7ull}},
    {"testdata/skimage/no_time_for_that_tiny.gif",
     {0x9cc1cab612e8e763ull,
      {0x5ea0452b13398385ull, 0x8a55fbc59511b995ull, 0x8f48f6515919c421ull, 0x4514529d1efd2206ull,
       0xb964d18bcdffc4b2ull, 0x624838e2b8265c81ull, 0xebf679482210f54eull, 0x1fec647737d60da3ull,
       0x52a4b656b13d09d6ull, 0xe1d8e4b5abd030d5ull, 0x53152e1b0a5d75e9ull, 0x32f1951dee7cff9cull,
       0xfcacc45222450316ull, 0x56f59682ac7fef4bull, 0x5cb84db3d8354b54ull, 0x39e366507c6dafe0ull,
       0x7696ec05bfca77e9ull, 0x301a2320f3f0c945ull, 0x98340333a527abaeull, 0xe602382c21440fe7ull,
       0xd72fc3b6b3b52d8eull, 0x5b73af2f874fbc7ull, 0x5f7fc22167220395ull, 0x2fa5a3ac296862b6ull},
      0xc79a98b6ac0ed21bull}},
    {"tour-1bit",
     {0x52f7be14ec4c03d7ull,
      {0x300cd5cb5979e9b0ull, 0x28bd314d6b6b7df0ull, 0x92da20b5e717fb4dull, 0x7c2163558b9f9798ull,
       0xbd848b1277d8c47eull, 0x2e5b6df13d83e63dull, 0xfbfc3ad07651ff71ull, 0x816b607ccf676682ull,
       0x9fe5e385376f8f2cull, 0xa9ff17ce4be2629ull, 0x255b6ffe138d68aeull, 0x49c17b6c4d897872ull,
       0x24b9fa7861381c12ull, 0x4be1121b6b573428ull, 0x5de9821990b4539cull, 0xb0918777ae7e68dfull,
       0xac3fad714647dc21ull},
      0xb0b82ac3d6a415b2ull}},
    {"tour-1bit-transparent",
     {0x889e702ac3d549eull,
      {0x7e94a3b4e4883b4cull, 0xfcf735acc19549fcull, 0xb4564643c961a875ull, 0x751e02d4e749e124ull,
       0x8bbb935cbbd10a02ull, 0xf64ef5fc28df3681ull, 0xcb2cbb57b7265e9aull, 0xf184403f5e32870aull,
       0xebb95fb069295d0ull, 0xaeb2edd09f307fd5ull, 0x9ea8d51cb64dbe52ull, 0x538425ab7eb60dfaull,
       0x2fc360b261d157daull, 0xd509718c7f4014c0ull, 0x1220fdee927ce114ull, 0x64c9034cb046f657ull,
       0x4fb11e86728e1d9dull},
      0x44ccedd8ae538779ull}},
    {"tour-4bit",
     {0x5a87f54cdf566d50ull,
      {0x44324b2615882afaull, 0xc0d4f087ace8efa2ull, 0x5560cb14a51eafcfull, 0xe8e46192e214938eull,
       0x14d04fff9a566758ull, 0x310eac8ddfee0f53ull, 0xab57a429233d7e15ull, 0x925bb849925c7986ull,
       0xfc71a21f19bc2b5aull, 0xd9f3cd30b277140full, 0x751999b965331228ull, 0x1a40a18bee35258eull,
       0xd1e8472b43d356adull, 0x9225bca678c94aa8ull, 0xb6e1069d1bb76442ull, 0x5da376ed15d11f59ull,
       0x99ca4f61e151288full},
      0x7c921080ab3740d9ull}},
    {"tour-4bit-transparent",
     {0xa1a8758b93151937ull,
      {0xa52e0007df000867ull, 0x40e89a0e23947502ull, 0x4d77d25c0f6c8c3ull, 0x9e0f460679e808efull,
       0x5132c84718f26319ull, 0xd2d0d7aa3fd2b92ull, 0xadb7b9ff2433b63cull, 0xaeec561a7fe986f4ull,
       0x68c3f2e7fc02a8bbull, 0xad4633e26515122ull, 0x6000f3795fef6aa3ull, 0x895e2bb63b8c8c7aull,
       0x1b695d8ac2b1b5e6ull, 0x5ed7d820f4834014ull, 0x8cd6083c2bae3beaull, 0x74c8ceb3c80e3d39ull,
       0x19e6a4145eec156cull},
      0xd028b3a33ddac46ull}},
    {"tour-8bit",
     {0x68e1b80d96d75ecbull,
      {0x27c56f7a8ce488ddull, 0xa72d39077590834bull, 0xc5325ca8b5525520ull, 0xcc79be13588a15f3ull,
       0x99169dd3687fcd95ull, 0x22f0fb6dd96551feull, 0x6775763ae03e811cull, 0x9d6f15a240309379ull,
       0x1b08a1a9bfe05527ull, 0x79deef5f5c6af6f2ull, 0x3f197ddec492fa6dull, 0x66708b4f30dfc38bull,
       0xeecefa63dfeb1f06ull, 0x1317b14108cfb129ull, 0xa19c5344ad565967ull, 0x2facd84fc695fcull,
       0x7950c0f0a64862faull},
      0x54f98938363564ceull}},
    {"tour-8bit-transparent",
     {0xbb10f12c7beff453ull,
      {0xf02dbb54defe9372ull, 0x4a1b9734ab75ef13ull, 0x92372acb1f349710ull, 0x6ed7ba8f7f64f5aaull,
       0x33574b690d6bd14ull, 0xaa3a3060a84fade7ull, 0x996b40724283e1d6ull, 0x71f17415cf2a1e87ull,
       0xded5686004b1e2f6ull, 0xb4a0f335deb3a9c7ull, 0xb10c07f4e168bd96ull, 0xc348828e6fb33731ull,
       0x9b8048ec27cf3903ull, 0x160c6ae45ae126bdull, 0x5f95dc01d1684c55ull, 0xfbf4c794f2848bb2ull,
       0x374eba2985f718d9ull},
      0x1d029ee8dc524bdcull}},
    {"tour-grey",
     {0xefa2e6e69e6d92cbull,
      {0x938eb06eea91caddull, 0x12f679fbd33dc54bull, 0x30fb9d9d12ff9720ull, 0x8d7481fad8b59f92ull,
       0xe0f7b5c6176df0d8ull, 0x3ff5bd01ed8556efull, 0x3e41516aa8f0169dull, 0x93856969dddd579ull,
       0x606978c2ebb21a1cull, 0x6d14aea4e014533ull, 0x1cd69e517182f682ull, 0xf7a79242c4afbf20ull,
       0x5a983b583d986106ull, 0x7ee0f235667cf329ull, 0xa674f37021c4ee6cull, 0x7fca7b3ca74469b1ull,
       0xb0271dac6d529fcfull},
      0x943233d42e4cf166ull}},
    {"zero-screen",
     {0x4dcdd4cbaa240a93ull,
      {0xa52e0007df000867ull, 0x40e89a0e23947502ull, 0x4d77d25c0f6c8c3ull, 0x9e0f460679e808efull,
       0x5132c84718f26319ull, 0xd2d0d7aa3fd2b92ull, 0xadb7b9ff2433b63cull, 0xaeec561a7fe986f4ull,
       0x68c3f2e7fc02a8bbull, 0xad4633e26515122ull, 0x6000f3795fef6aa3ull, 0x895e2bb63b8c8c7aull,
       0x1b695d8ac2b1b5e6ull, 0x5ed7d820f4834014ull, 0x8cd6083c2bae3beaull, 0x74c8ceb3c80e3d39ull,
       0x19e6a4145eec156cull},
      0xd028b3a33ddac46ull}},
  };
  return m;
}

std::vector<BYTE> ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

TEST(GifFrames, MadeAnimationsKeepTheirComposedFrames) {
  for (const auto& [name, gif] : MadeAnimations()) CheckFile(name, gif, Checksums(), false);
}

TEST(GifFrames, TestDataKeepsItsComposedFrames) {
  const std::string dir = testsupport::TestDataDir();
  if (dir.empty() || !fs::is_directory(dir)) GTEST_SKIP() << "test data missing";
  std::vector<fs::path> files;
  const auto options = fs::directory_options::follow_directory_symlink;
  for (const auto& e : fs::recursive_directory_iterator(dir, options)) {
    if (!e.is_regular_file()) continue;
    char head[4] = {};
    std::ifstream in(e.path(), std::ios::binary);
    const bool signature = in.read(head, 4) && std::memcmp(head, "GIF8", 4) == 0;
    if (signature || e.path().extension() == ".gif") files.push_back(e.path());
  }
  if (files.empty()) GTEST_SKIP() << "no GIF in the test data";
  std::sort(files.begin(), files.end());
  for (const fs::path& p : files)
    CheckFile("testdata/" + fs::relative(p, dir).generic_string(), ReadAll(p), Checksums(), true);
}

}  // namespace
