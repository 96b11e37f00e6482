// Colour depth and point operations on a photo-sized picture (the fetched
// photograph, or a synthetic pattern without the test data).

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

#include "benchutil.h"
#include "imagelib/core/pximage.h"

namespace {

// The colour cut's call: onto a palette of n colours with error diffusion.
void BM_DecreaseBppDiffusion(benchmark::State& state) {
  const PxImage source = benchutil::PhotoOrPattern(1024, 768);
  PxImage standard(1, 1, 8, 0);
  standard.SetStandardPalette();
  std::array<RGBQUAD, 256> pal{};
  for (int i = 0; i < 256; ++i) pal[size_t(i)] = standard.GetPaletteColor(BYTE(i));
  const DWORD n = DWORD(state.range(0));
  for (auto _ : state) {
    PxImage p(source);
    benchmark::DoNotOptimize(p.DecreaseBpp(8, true, pal, n));
  }
  state.SetItemsProcessed(state.iterations() * 1024 * 768);
}
BENCHMARK(BM_DecreaseBppDiffusion)->Arg(32)->Arg(256)->Unit(benchmark::kMillisecond);

void BM_Dither(benchmark::State& state) {
  const PxImage source = benchutil::PhotoOrPattern(1024, 768);
  for (auto _ : state) {
    PxImage p(source);
    benchmark::DoNotOptimize(p.Dither(LONG(state.range(0))));
  }
  state.SetItemsProcessed(state.iterations() * 1024 * 768);
}
BENCHMARK(BM_Dither)->Arg(0)->Arg(6)->Unit(benchmark::kMillisecond);

void BM_Light(benchmark::State& state) {
  PxImage p = benchutil::PhotoOrPattern(1024, 768);
  for (auto _ : state) benchmark::DoNotOptimize(p.Light(10, 0));
  state.SetItemsProcessed(state.iterations() * 1024 * 768);
}
BENCHMARK(BM_Light)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
