// BMP writing into memory, as the project file and the encode to a memory
// block do: a 24-bit picture with an alpha plane goes out as 32-bit rows,
// for a photograph and for a tall picture two pixels wide whose rows are
// 8 bytes each (millions of small pieces for the memory stream).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

#include "benchutil.h"
#include "imagelib/core/pximage.h"

namespace {

// Args: width and height.
void BM_BmpEncodeWithAlphaToMemory(benchmark::State& state) {
  const DWORD w = DWORD(state.range(0)), h = DWORD(state.range(1));
  PxImage img = benchutil::PhotoOrPattern(w, h);
  if (!img.AlphaCreate()) {
    state.SkipWithError("no alpha plane");
    return;
  }
  benchutil::ResetPeakRss();
  for (auto _ : state) {
    BYTE* out = nullptr;
    int32_t size = 0;
    if (!img.Encode(out, size, PX_TYPE_BMP)) {
      state.SkipWithError(img.GetLastError());
      return;
    }
    benchmark::DoNotOptimize(out);
    std::free(out);
  }
  state.SetBytesProcessed(state.iterations() * int64_t{w} * h * 4);
  state.counters["peak_MB"] = double(benchutil::PeakRssBytes()) / 1e6;
}
BENCHMARK(BM_BmpEncodeWithAlphaToMemory)
    ->ArgNames({"width", "height"})
    ->Args({4240, 2832})
    ->Args({2, 8000000})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
