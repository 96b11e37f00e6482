// Colour depth and point operations on a photo-sized picture.

#include <benchmark/benchmark.h>

#include <array>

#include "imagelib/core/pximage.h"

namespace {

PxImage Picture(DWORD w, DWORD h) {
  PxImage p(w, h, 24, 0);
  for (DWORD y = 0; y < h; ++y) {
    BYTE* row = p.GetBits(y);
    for (DWORD x = 0; x < w; ++x) {
      row[3 * x] = BYTE((x * 7 + y * 3) & 255);
      row[3 * x + 1] = BYTE((x ^ y) & 255);
      row[3 * x + 2] = BYTE((x * y / 64) & 255);
    }
  }
  return p;
}

// The colour cut's call: onto a palette of n colours with error diffusion.
void BM_DecreaseBppDiffusion(benchmark::State& state) {
  const PxImage source = Picture(1024, 768);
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
  const PxImage source = Picture(1024, 768);
  for (auto _ : state) {
    PxImage p(source);
    benchmark::DoNotOptimize(p.Dither(LONG(state.range(0))));
  }
  state.SetItemsProcessed(state.iterations() * 1024 * 768);
}
BENCHMARK(BM_Dither)->Arg(0)->Arg(6)->Unit(benchmark::kMillisecond);

void BM_Light(benchmark::State& state) {
  PxImage p = Picture(1024, 768);
  for (auto _ : state) benchmark::DoNotOptimize(p.Light(10, 0));
  state.SetItemsProcessed(state.iterations() * 1024 * 768);
}
BENCHMARK(BM_Light)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
