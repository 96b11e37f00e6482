// GIF writing and reading: a photograph as the true-colour mosaic, and an
// 8-bit palette picture through each of the three coders.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "benchutil.h"
#include "imagelib/core/pximage.h"

namespace {

std::vector<BYTE> Encoded(PxImage& p) {
  BYTE* buffer = nullptr;
  int32_t size = 0;
  if (!p.Encode(buffer, size, PX_TYPE_GIF)) return {};
  std::vector<BYTE> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

void BM_GifEncodeMosaic(benchmark::State& state) {
  PxImage photo = benchutil::PhotoOrPattern(1024, 768);
  for (auto _ : state) benchmark::DoNotOptimize(Encoded(photo));
  state.SetItemsProcessed(state.iterations() * 1024 * 768);
}
BENCHMARK(BM_GifEncodeMosaic)->Unit(benchmark::kMillisecond);

void BM_GifDecodeMosaic(benchmark::State& state) {
  PxImage photo = benchutil::PhotoOrPattern(1024, 768);
  std::vector<BYTE> gif = Encoded(photo);
  for (auto _ : state) {
    PxImage back;
    benchmark::DoNotOptimize(back.Decode(gif.data(), DWORD(gif.size()), PX_TYPE_GIF));
  }
  state.SetItemsProcessed(state.iterations() * 1024 * 768);
}
BENCHMARK(BM_GifDecodeMosaic)->Unit(benchmark::kMillisecond);

// Arg: the option word (0 LZW, 1 uncompressed, 2 run-length).
void BM_GifPaletteRoundTrip(benchmark::State& state) {
  PxImage p = benchutil::PhotoOrPattern(1024, 768);
  p.DecreaseBpp(8, false);
  p.SetCodecOption(DWORD(state.range(0)), PX_TYPE_GIF);
  for (auto _ : state) {
    std::vector<BYTE> gif = Encoded(p);
    PxImage back;
    benchmark::DoNotOptimize(back.Decode(gif.data(), DWORD(gif.size()), PX_TYPE_GIF));
  }
  state.SetItemsProcessed(state.iterations() * 1024 * 768);
}
BENCHMARK(BM_GifPaletteRoundTrip)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
