// Files whose headers promise far more than they hold: how long the decoder
// takes to refuse them and how much memory it takes meanwhile. A refusal
// should cost well under 10 ms and 16 MB.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "benchutil.h"
#include "imagelib/core/pximage.h"

namespace {

void Be32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}

// A chunk whose length field may claim more than follows (then without a
// checksum).
void Chunk(std::vector<uint8_t>& f, const char* type, const std::vector<uint8_t>& data, uint32_t claimed = 0) {
  Be32(f, claimed ? claimed : uint32_t(data.size()));
  const size_t start = f.size();
  f.insert(f.end(), type, type + 4);
  f.insert(f.end(), data.begin(), data.end());
  if (!claimed) Be32(f, uint32_t(crc32(0, f.data() + start, uInt(f.size() - start))));
}

std::vector<uint8_t> PngStart(uint32_t w, uint32_t h) {
  std::vector<uint8_t> f = {137, 80, 78, 71, 13, 10, 26, 10};
  std::vector<uint8_t> ihdr;
  Be32(ihdr, w);
  Be32(ihdr, h);
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  Chunk(f, "IHDR", ihdr);
  return f;
}

// 186 bytes: a 10 x 10 picture, then a text chunk that claims 690 MB.
std::vector<uint8_t> PngTextClaim() {
  std::vector<uint8_t> f = PngStart(10, 10);
  Chunk(f, "tEXt", std::vector<uint8_t>(186 - f.size() - 8, 'a'), 690000000);
  return f;
}

// A 9000 x 9000 header over the image data of a tiny picture.
std::vector<uint8_t> PngSizeClaim() {
  std::vector<uint8_t> f = PngStart(9000, 9000);
  const std::vector<uint8_t> raw(4 * 31, 0);
  uLongf size = compressBound(uLong(raw.size()));
  std::vector<uint8_t> z(size);
  compress2(z.data(), &size, raw.data(), uLong(raw.size()), 9);
  z.resize(size);
  Chunk(f, "IDAT", z);
  Chunk(f, "IEND", {});
  return f;
}

// 70 bytes: a 9000 x 9000 24-bit bitmap header and 16 bytes of rows.
std::vector<uint8_t> BmpSizeClaim() {
  std::vector<uint8_t> f = {'B', 'M'};
  auto le32 = [&f](uint32_t v) {
    for (int i = 0; i < 4; ++i) f.push_back(uint8_t(v >> (8 * i)));
  };
  auto le16 = [&f](uint16_t v) {
    f.push_back(uint8_t(v));
    f.push_back(uint8_t(v >> 8));
  };
  le32(70), le16(0), le16(0), le32(54);
  le32(40), le32(9000), le32(9000), le16(1), le16(24), le32(0), le32(0), le32(3780), le32(3780), le32(0), le32(0);
  f.resize(70, 0);
  return f;
}

void Refuse(benchmark::State& state, const std::vector<uint8_t>& file, DWORD type) {
  // The memory of one refusal, apart from the timed loop (whose freed blocks
  // a sanitizer's quarantine would count).
  benchutil::ResetPeakRss();
  const double before = double(benchutil::PeakRssBytes());
  {
    PxImage img;
    benchmark::DoNotOptimize(img.Decode(const_cast<BYTE*>(file.data()), DWORD(file.size()), type));
  }
  state.counters["peak_rss_growth_MB"] = (double(benchutil::PeakRssBytes()) - before) / 1e6;
  bool refused = true;
  for (auto _ : state) {
    PxImage img;
    refused = refused && !img.Decode(const_cast<BYTE*>(file.data()), DWORD(file.size()), type);
    benchmark::DoNotOptimize(img);
  }
  if (!refused) state.SkipWithError("the file was decoded");
  state.counters["file_bytes"] = double(file.size());
}

void BM_PngTextChunkClaiming690MB(benchmark::State& state) { Refuse(state, PngTextClaim(), PX_TYPE_PNG); }
void BM_PngHeaderLargerThanItsImageData(benchmark::State& state) { Refuse(state, PngSizeClaim(), PX_TYPE_PNG); }
void BM_BmpHeaderLargerThanItsFile(benchmark::State& state) { Refuse(state, BmpSizeClaim(), PX_TYPE_BMP); }

}  // namespace

BENCHMARK(BM_PngTextChunkClaiming690MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngHeaderLargerThanItsImageData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpHeaderLargerThanItsFile)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
