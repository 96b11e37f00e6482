// Files whose headers promise far more than they hold: a few hundred bytes
// that claim the largest picture the memory limit allows (or a chunk far
// longer than the file). For each readable format: how long one decode
// takes, how much memory it takes meanwhile, and whether the file was
// decoded (partly filled; the rows never read stay as the picture was
// made) or refused. Either is fine; the time and the memory are the point.
// The rows named ..._FromFile read a file with the type unknown, as the
// program imports a picture; the others decode the bytes from memory.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "benchapp.h"
#include "benchutil.h"
#include "chromela/ui/metafileplayback.h"
#include "imagelib/core/metafileplayer.h"
#include "imagelib/core/pximage.h"
#include "tests/support/fuzzfoundicon.h"

namespace {

// Largest sizes within the limit: 24-bit rows of 28368 bytes, 8-bit and
// 1-bit rows of 16384 and 8192 bytes.
constexpr uint32_t kW24 = 9456, kH24 = 9462;
constexpr uint32_t kW8 = 16384, kH8 = 16384;
constexpr uint32_t kW1 = 65536, kH1 = 32768;

using Bytes = std::vector<uint8_t>;

void Add(Bytes& f, std::initializer_list<uint8_t> b) {
  for (uint8_t v : b) f.push_back(v);
}
void Fill(Bytes& f, size_t n, uint8_t v) {
  while (n-- > 0) f.push_back(v);
}
void Add(Bytes& f, const Bytes& b) { f.insert(f.end(), b.begin(), b.end()); }
void Add(Bytes& f, const char* text) { f.insert(f.end(), text, text + std::strlen(text)); }
void Le16(Bytes& f, uint32_t v) { Add(f, {uint8_t(v), uint8_t(v >> 8)}); }
void Le32(Bytes& f, uint32_t v) { Add(f, {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}); }
void Be16(Bytes& f, uint32_t v) { Add(f, {uint8_t(v >> 8), uint8_t(v)}); }
void Be32(Bytes& f, uint32_t v) { Add(f, {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}); }

// A PNG-style chunk; a length claimed beyond the data leaves out the checksum.
void Chunk(Bytes& f, const char* type, const Bytes& data, uint32_t claimed = 0) {
  Be32(f, claimed ? claimed : uint32_t(data.size()));
  const size_t start = f.size();
  Add(f, type);
  Add(f, data);
  if (!claimed) Be32(f, uint32_t(crc32(0, f.data() + start, uInt(f.size() - start))));
}

Bytes Deflated(const Bytes& raw) {
  uLongf size = compressBound(uLong(raw.size()));
  Bytes z(size);
  compress2(z.data(), &size, raw.data(), uLong(raw.size()), 9);
  z.resize(size);
  return z;
}

Bytes PngStart(uint32_t w, uint32_t h) {
  Bytes f = {137, 80, 78, 71, 13, 10, 26, 10};
  Bytes ihdr;
  Be32(ihdr, w);
  Be32(ihdr, h);
  Add(ihdr, {8, 2, 0, 0, 0});
  Chunk(f, "IHDR", ihdr);
  return f;
}

// 186 bytes: a 10 x 10 picture, then a text chunk that claims 690 MB.
Bytes PngTextClaim() {
  Bytes f = PngStart(10, 10);
  Chunk(f, "tEXt", Bytes(186 - f.size() - 8, 'a'), 690000000);
  return f;
}

// A 9000 x 9000 header over the image data of a tiny picture.
Bytes PngSizeClaim() {
  Bytes f = PngStart(9000, 9000);
  Chunk(f, "IDAT", Deflated(Bytes(4 * 31, 0)));
  Chunk(f, "IEND", {});
  return f;
}

// 70 bytes: a 9000 x 9000 24-bit bitmap header and 16 bytes of rows.
Bytes Bmp() {
  Bytes f = {'B', 'M'};
  Le32(f, 70), Le16(f, 0), Le16(f, 0), Le32(f, 54);
  Le32(f, 40), Le32(f, 9000), Le32(f, 9000), Le16(f, 1), Le16(f, 24), Le32(f, 0), Le32(f, 0);
  Le32(f, 3780), Le32(f, 3780), Le32(f, 0), Le32(f, 0);
  Fill(f, 70 - f.size(), 0);
  return f;
}

// 8-bit: a 32-colour table and a few LZW codes, cut inside the first data block.
Bytes Gif() {
  Bytes f;
  Add(f, "GIF89a");
  Le16(f, kW8), Le16(f, kH8), Add(f, {0xF4, 0, 0});
  for (int i = 0; i < 32; ++i) Add(f, {uint8_t(8 * i), uint8_t(255 - 8 * i), uint8_t(4 * i)});
  Add(f, {','}), Le16(f, 0), Le16(f, 0), Le16(f, kW8), Le16(f, kH8), Add(f, {0});
  Add(f, {5, 255});  // code size 5, a block of 255 bytes of which a few follow
  // Clear, then codes of 6 bits packed from the low bits.
  const int codes[] = {32, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  uint32_t acc = 0;
  int bits = 0;
  for (int c : codes) {
    acc |= uint32_t(c) << bits;
    for (bits += 6; bits >= 8; bits -= 8, acc >>= 8) f.push_back(uint8_t(acc));
  }
  return f;
}

// Baseline colour JPEG with one-code tables (every block: DC difference 0,
// end of block): 8 bytes of scan data, no end marker.
Bytes JpegStream(uint32_t w, uint32_t h) {
  Bytes f = {0xFF, 0xD8, 0xFF, 0xDB, 0, 67, 0};
  Fill(f, 64, 1);
  Add(f, {0xFF, 0xC0, 0, 17, 8}), Be16(f, h), Be16(f, w);
  Add(f, {3, 1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0});
  Add(f, {0xFF, 0xC4, 0, 38});
  for (uint8_t table : {0x00, 0x10}) {
    Add(f, {table, 1}), Fill(f, 15, 0), Add(f, {0});
  }
  Add(f, {0xFF, 0xDA, 0, 12, 3, 1, 0, 2, 0, 3, 0, 0, 63, 0});
  Fill(f, 8, 0);
  return f;
}

Bytes Jpeg() { return JpegStream(kW24, kH24); }

// MNG: frame and image headers of a colour picture, one row of image data.
Bytes Mng() {
  Bytes f = {0x8A, 'M', 'N', 'G', 13, 10, 26, 10};
  Bytes mhdr;
  Be32(mhdr, kW24), Be32(mhdr, kH24), Be32(mhdr, 1000);
  for (int i = 0; i < 3; ++i) Be32(mhdr, 0);
  Be32(mhdr, 1);
  Chunk(f, "MHDR", mhdr);
  Bytes ihdr;
  Be32(ihdr, kW24), Be32(ihdr, kH24), Add(ihdr, {8, 2, 0, 0, 0});
  Chunk(f, "IHDR", ihdr);
  Bytes row(1 + 3 * kW24, 0x40);
  row[0] = 0;  // no filter
  Chunk(f, "IDAT", Deflated(row));
  return f;
}

// JNG: a colour header and the cut JPEG above.
Bytes Jng() {
  Bytes f = {0x8B, 'J', 'N', 'G', 13, 10, 26, 10};
  Bytes jhdr;
  Be32(jhdr, kW24), Be32(jhdr, kH24), Add(jhdr, {10, 8, 8, 0, 0, 0, 0, 0});
  Chunk(f, "JHDR", jhdr);
  Chunk(f, "JDAT", JpegStream(kW24, kH24));
  return f;
}

// 370 bytes: an icon entry of width 1 and height 0 (256), whose 32-bit
// bitmap header claims 41,945,136 rows.
Bytes Ico() {
  Bytes f;
  Le16(f, 0), Le16(f, 1), Le16(f, 1);
  Add(f, {1, 0, 0, 0}), Le16(f, 1), Le16(f, 32), Le32(f, 370 - 22), Le32(f, 22);
  Le32(f, 40), Le32(f, 1), Le32(f, 2 * 41945136u), Le16(f, 1), Le16(f, 32);
  for (int i = 0; i < 6; ++i) Le32(f, 0);
  Fill(f, 370 - f.size(), 0x7F);
  return f;
}

// Little-endian 8-bit grey in one deflated strip for the whole picture,
// whose data holds four rows.
Bytes Tiff() {
  const Bytes strip = Deflated(Bytes(4 * kW8, 0x80));
  Bytes f = {'I', 'I', 42, 0};
  Le32(f, 8);
  const uint32_t entries = 9, dataAt = 8 + 2 + 12 * entries + 4;
  Le16(f, entries);
  auto tag = [&f](uint16_t id, uint16_t type, uint32_t count, uint32_t value) {
    Le16(f, id), Le16(f, type), Le32(f, count), Le32(f, value);
  };
  tag(256, 4, 1, kW8);
  tag(257, 4, 1, kH8);
  tag(258, 3, 1, 8);
  tag(259, 3, 1, 8);
  tag(262, 3, 1, 1);
  tag(273, 4, 1, dataAt);
  tag(277, 3, 1, 1);
  tag(278, 4, 1, kH8);
  tag(279, 4, 1, uint32_t(strip.size()));
  Le32(f, 0);
  Add(f, strip);
  return f;
}

// Uncompressed 24-bit, bottom row first.
Bytes Tga() {
  Bytes f = {0, 0, 2, 0, 0, 0, 0, 0};
  Le16(f, 0), Le16(f, 0), Le16(f, kW24), Le16(f, kH24), Add(f, {24, 0});
  Fill(f, 64, 0x80);
  return f;
}

// Three 8-bit planes, run-length coded.
Bytes Pcx() {
  Bytes f = {10, 5, 1, 8};
  Le16(f, 0), Le16(f, 0), Le16(f, kW24 - 1), Le16(f, kH24 - 1), Le16(f, 72), Le16(f, 72);
  Fill(f, 48 + 1, 0);
  Add(f, {3}), Le16(f, kW24), Le16(f, 1);
  Fill(f, 128 - f.size(), 0);
  for (int i = 0; i < 32; ++i) Add(f, {0xFF, 0x80});
  return f;
}

// Type 0, then the sizes in groups of 7 bits, the highest first.
Bytes Wbmp() {
  Bytes f = {0, 0};
  for (uint32_t v : {kW1, kH1}) {
    for (int shift = 28; shift > 0; shift -= 7)
      if (v >> shift) f.push_back(uint8_t(0x80 | ((v >> shift) & 0x7F)));
    f.push_back(uint8_t(v & 0x7F));
  }
  for (int i = 0; i < 64; ++i) f.push_back(0xA5);
  return f;
}

// The code stream of a colour picture in one tile: five wavelet levels, one
// tile part running to the end of the stream, which ends 32 bytes into it.
Bytes J2kStream() {
  Bytes f = {0xFF, 0x4F, 0xFF, 0x51, 0, 47, 0, 0};
  Be32(f, kW24), Be32(f, kH24), Be32(f, 0), Be32(f, 0), Be32(f, kW24), Be32(f, kH24), Be32(f, 0), Be32(f, 0);
  Add(f, {0, 3, 7, 1, 1, 7, 1, 1, 7, 1, 1});
  Add(f, {0xFF, 0x52, 0, 12, 0, 0, 0, 1, 1, 5, 4, 4, 0, 1});
  Add(f, {0xFF, 0x5C, 0, 19, 0x40});
  for (int i = 0; i < 16; ++i) Add(f, {uint8_t((8 + i / 3) << 3)});
  Add(f, {0xFF, 0x90, 0, 10, 0, 0}), Be32(f, 0), Add(f, {0, 1});
  Add(f, {0xFF, 0x93});
  Fill(f, 32, 0);
  return f;
}

Bytes Jp2() {
  Bytes f = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 13, 10, 0x87, 10};
  Be32(f, 20), Add(f, "ftypjp2 "), Be32(f, 0), Add(f, "jp2 ");
  Be32(f, 45), Add(f, "jp2h");
  Be32(f, 22), Add(f, "ihdr"), Be32(f, kH24), Be32(f, kW24), Add(f, {0, 3, 7, 7, 0, 0});
  Be32(f, 15), Add(f, "colr"), Add(f, {1, 0, 0}), Be32(f, 16);
  Be32(f, 0), Add(f, "jp2c");  // to the end of the file
  Add(f, J2kStream());
  return f;
}

Bytes Pgx() {
  Bytes f;
  Add(f, ("PG ML + 8 " + std::to_string(kW8) + " " + std::to_string(kH8) + "\n").c_str());
  Fill(f, 64, 0x80);
  return f;
}

// Standard 24-bit Sun raster.
Bytes Ras() {
  Bytes f;
  Be32(f, 0x59A66A95), Be32(f, kW24), Be32(f, kH24), Be32(f, 24), Be32(f, kW24 * kH24 * 3);
  Be32(f, 1), Be32(f, 0), Be32(f, 0);
  Fill(f, 64, 0x80);
  return f;
}

Bytes Pnm() {
  Bytes f;
  Add(f, ("P6\n" + std::to_string(kW24) + " " + std::to_string(kH24) + "\n255\n").c_str());
  Fill(f, 64, 0x80);
  return f;
}

// 25 bytes: the 9-byte header of a 15000 x 15000 picture, 16 bytes of its colour table.
Bytes Ska() {
  Bytes f;
  Le16(f, 15000), Le16(f, 15000), Add(f, {3, 0, 0, 0, 1});
  Fill(f, 25 - f.size(), 0x40);
  return f;
}

// 23 bytes: one pixel wide, 40,000,000 rows, 16 bytes of them.
Bytes WbmpTall() {
  Bytes f = {0, 0, 1, 0x93, 0x89, 0xB4, 0x00};
  Fill(f, 16, 0xA5);
  return f;
}

// 48 bytes: 32-bit runs of an 8000 x 8000 picture, the first row unfinished.
Bytes TgaRle32() {
  Bytes f = {0, 0, 10, 0, 0, 0, 0, 0};
  Le16(f, 0), Le16(f, 0), Le16(f, 8000), Le16(f, 8000), Add(f, {32, 8});
  for (int i = 0; i < 6; ++i) Add(f, {0xFF, uint8_t(40 * i), 0x80, 0x40, 0xFF});
  return f;
}

// A placeable metafile of 4000 x 4000 pixels (the decoder's largest) that
// draws nothing.
Bytes Wmf() {
  Bytes f;
  const uint16_t words[10] = {0xCDD7, 0x9AC6, 0, 0, 0, 4000, 4000, 96, 0, 0};
  uint16_t sum = 0;
  for (uint16_t w : words) Le16(f, w), sum ^= w;
  Le16(f, sum);
  Le16(f, 1), Le16(f, 9), Le16(f, 0x300), Le32(f, 12), Le16(f, 0), Le32(f, 3), Le16(f, 0);
  Le32(f, 3), Le16(f, 0);  // end record
  return f;
}

// An enhanced metafile whose bounds are 4000 x 4000: header and end records.
Bytes Emf() {
  Bytes f;
  Le32(f, 1), Le32(f, 108);
  Le32(f, 0), Le32(f, 0), Le32(f, 4000), Le32(f, 4000);            // bounds
  Le32(f, 0), Le32(f, 0), Le32(f, 105833), Le32(f, 105833);        // frame, 0.01 mm
  Le32(f, 0x464D4520), Le32(f, 0x10000), Le32(f, 128), Le32(f, 2);  // signature, version, bytes, records
  Le16(f, 1), Le16(f, 0), Le32(f, 0), Le32(f, 0), Le32(f, 0);       // handles, reserved, description, palette
  Le32(f, 1920), Le32(f, 1080), Le32(f, 508), Le32(f, 286);         // device in pixels and millimetres
  Fill(f, 108 - f.size(), 0);
  Le32(f, 14), Le32(f, 20), Le32(f, 0), Le32(f, 16), Le32(f, 20);
  return f;
}

// A mosaic DNG: 16-bit samples in one uncompressed strip claimed whole.
Bytes CameraRaw() {
  Bytes f = {'I', 'I', 42, 0};
  Le32(f, 8);
  const uint32_t entries = 15, extraAt = 8 + 2 + 12 * entries + 4, dataAt = extraAt + 8;
  Le16(f, entries);
  auto tag = [&f](uint16_t id, uint16_t type, uint32_t count, uint32_t value) {
    Le16(f, id), Le16(f, type), Le32(f, count), Le32(f, value);
  };
  tag(254, 4, 1, 0);
  tag(256, 4, 1, kW24);
  tag(257, 4, 1, kH24);
  tag(258, 3, 1, 16);
  tag(259, 3, 1, 1);
  tag(262, 3, 1, 32803);
  tag(271, 2, 4, 'C' | 'a' << 8 | 'm' << 16);
  tag(273, 4, 1, dataAt);
  tag(277, 3, 1, 1);
  tag(278, 4, 1, kH24);
  tag(279, 4, 1, kW24 * kH24 * 2);
  tag(284, 3, 1, 1);
  tag(33421, 3, 2, 2 | 2 << 16);
  tag(33422, 1, 4, 0 | 1 << 8 | 1 << 16 | 2 << 24);
  tag(50706, 1, 4, 1 | 4 << 8);
  Le32(f, 0);
  Le32(f, 0), Le32(f, 0);
  Fill(f, 64, 0x40);
  return f;
}

// The bytes in a temporary file, removed with the object.
class TempFile {
 public:
  explicit TempFile(const Bytes& bytes) {
    char name[] = "/tmp/chromela-damaged-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return;
    const bool written = write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    close(fd);
    m_Path = name;
    if (!written) m_Path.clear();
  }
  ~TempFile() {
    if (!m_Path.empty()) std::remove(m_Path.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const char* Path() const { return m_Path.c_str(); }

 private:
  std::string m_Path;
};

// One decode outside the timed loop for the memory (whose freed blocks a
// sanitizer's quarantine would count), then the timed decodes. With a path
// the picture is loaded from that file, else decoded from memory.
void Measure(benchmark::State& state, const Bytes& file, DWORD type, const char* path) {
  auto decode = [&](PxImage& img) {
    return path ? img.Load(path, type) : img.Decode(const_cast<BYTE*>(file.data()), DWORD(file.size()), type);
  };
  benchutil::ResetPeakRss();
  const double before = double(benchutil::PeakRssBytes());
  bool decoded;
  std::string why;
  {
    PxImage img;
    decoded = decode(img);
    why = img.GetLastError();
  }
  state.counters["peak_rss_growth_MB"] = (double(benchutil::PeakRssBytes()) - before) / 1e6;
  for (auto _ : state) {
    PxImage img;
    benchmark::DoNotOptimize(decode(img));
  }
  state.counters["file_bytes"] = double(file.size());
  state.counters["decoded"] = decoded ? 1 : 0;
  state.SetLabel(decoded ? "decoded" : "refused: " + why);
}

struct Row {
  const char* name;
  Bytes (*build)();
  DWORD type;
  bool fromFile = false;
};

const Row kRows[] = {
    {"PngTextChunkClaiming690MB", PngTextClaim, PX_TYPE_PNG},
    {"PngHeaderLargerThanItsImageData", PngSizeClaim, PX_TYPE_PNG},
    {"BmpHeaderLargerThanItsFile", Bmp, PX_TYPE_BMP},
    {"Gif8bit_16384x16384", Gif, PX_TYPE_GIF},
    {"Jpeg24bit_9456x9462", Jpeg, PX_TYPE_JPG},
    {"Mng24bit_9456x9462", Mng, PX_TYPE_MNG},
    {"Jng24bit_9456x9462", Jng, PX_TYPE_MNG},
    {"Ico32bit_1x41945136", Ico, PX_TYPE_ICO},
    {"Tiff8bit_16384x16384", Tiff, PX_TYPE_TIF},
    {"Tga24bit_9456x9462", Tga, PX_TYPE_TGA},
    {"Pcx24bit_9456x9462", Pcx, PX_TYPE_PCX},
    {"Wbmp1bit_65536x32768", Wbmp, PX_TYPE_WBMP},
    {"Jp2_24bit_9456x9462", Jp2, PX_TYPE_JP2},
    {"J2k24bit_9456x9462", J2kStream, PX_TYPE_JPC},
    {"Pgx8bit_16384x16384", Pgx, PX_TYPE_PGX},
    {"Ras24bit_9456x9462", Ras, PX_TYPE_RAS},
    {"Pnm24bit_9456x9462", Pnm, PX_TYPE_PNM},
    {"Ska8bit_15000x15000", Ska, PX_TYPE_SKA},
    {"Wmf24bit_4000x4000", Wmf, PX_TYPE_WMF},
    {"Emf24bit_4000x4000", Emf, PX_TYPE_WMF},
    {"CameraRaw24bit_9456x9462", CameraRaw, PX_TYPE_RAW},
    {"IcoFuzzFound_1x41945136_FromFile", [] { return testsupport::FuzzFoundIcon(); }, PX_TYPE_UNKNOWN, true},
    {"Wbmp1bit_1x40000000_FromFile", WbmpTall, PX_TYPE_UNKNOWN, true},
    {"TgaRle32bit_8000x8000_FromFile", TgaRle32, PX_TYPE_UNKNOWN, true},
    {"Png24bit_9000x9000_FromFile", PngSizeClaim, PX_TYPE_UNKNOWN, true},
};

}  // namespace

int main(int argc, char** argv) {
  // Metafiles are drawn by the program's own player.
  SetMetafilePlayer(&LibraryMetafilePlayer::Instance());
  for (const Row& row : kRows) {
    benchmark::RegisterBenchmark(row.name, [row](benchmark::State& state) {
      const Bytes bytes = row.build();
      if (!row.fromFile) return Measure(state, bytes, row.type, nullptr);
      const TempFile file(bytes);
      if (!*file.Path()) return state.SkipWithError("no temporary file");
      Measure(state, bytes, row.type, file.Path());
    })->Unit(benchmark::kMillisecond);
  }
  return benchutil::RunWithApplication(argc, argv);
}
