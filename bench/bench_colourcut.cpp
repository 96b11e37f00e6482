// The colour cut of a 12-megapixel photo-like picture into 32 colours: the
// whole cut, then each of its steps on its own, with the peak memory of each.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <span>

#include "benchutil.h"
#include "imagelib/core/pximage.h"
#include "imagelib/regions/quantizer.h"
#include "tests/support/photolike.h"

namespace {

constexpr DWORD kWidth = 4000, kHeight = 3000;
constexpr int kColours = 32;

const PxImage& Photo() {
  static const PxImage photo = testsupport::PhotoLike(kWidth, kHeight, 7);
  return photo;
}

// Starts a fresh peak so that each benchmark reports its own.
void ResetPeakRss() {
  if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

void ReportPeak(benchmark::State& state) {
  state.counters["peak_MB"] = double(benchutil::PeakRssBytes()) / (1024.0 * 1024.0);
}

void BM_CutoutMox(benchmark::State& state) {
  Photo();
  ResetPeakRss();
  for (auto _ : state) {
    state.PauseTiming();
    PxImage src(Photo());
    state.ResumeTiming();
    const bool ok = src.Cutout_Mox(&src, 10, 0, kColours, nullptr);
    benchmark::DoNotOptimize(ok);
    if (!ok || src.GetBpp() != 8) state.SkipWithError("the cut failed");
  }
  ReportPeak(state);
}

// Step 2: the full working copy of the source.
void BM_Step_Copy(benchmark::State& state) {
  Photo();
  ResetPeakRss();
  for (auto _ : state) {
    PxImage copy(Photo());
    benchmark::DoNotOptimize(copy.GetBits(0));
  }
  ReportPeak(state);
}

// Step 4: the surface blur, radius 3, threshold 20.
void BM_Step_SurfaceBlur(benchmark::State& state) {
  Photo();
  ResetPeakRss();
  for (auto _ : state) {
    state.PauseTiming();
    PxImage work(Photo());
    state.ResumeTiming();
    work.SurfaceBlur_Photoshop(3.0f, 20);
    benchmark::DoNotOptimize(work.GetBits(0));
  }
  ReportPeak(state);
}

// Step 5 in two parts: the octree over every pixel, then the whole reduction
// (octree and mapping onto its palette), on the blurred picture.
const PxImage& Blurred() {
  static const PxImage blurred = [] {
    PxImage p(Photo());
    p.SurfaceBlur_Photoshop(3.0f, 20);
    return p;
  }();
  return blurred;
}

void BM_Step_Octree(benchmark::State& state) {
  Blurred();
  ResetPeakRss();
  for (auto _ : state) {
    CQuantizer q(kColours, 7);
    q.ProcessImage(Blurred().GetDIB());
    RGBQUAD table[256] = {};
    q.SetColorTable(table);
    benchmark::DoNotOptimize(table);
  }
  ReportPeak(state);
}

void BM_Step_Quantize(benchmark::State& state) {
  Blurred();
  ResetPeakRss();
  for (auto _ : state) {
    state.PauseTiming();
    PxImage work(Blurred());
    state.ResumeTiming();
    work.QuantizeColors(8, 1, false, kColours);
    benchmark::DoNotOptimize(work.GetBits(0));
  }
  ReportPeak(state);
}

// The custom-colour road: the same palette with error diffusion.
void BM_Step_PaletteDiffusion(benchmark::State& state) {
  PxImage reduced(Blurred());
  reduced.QuantizeColors(8, 1, false, kColours);
  const std::span<const RGBQUAD> palette(reduced.GetPalette(), kColours);
  ResetPeakRss();
  for (auto _ : state) {
    state.PauseTiming();
    PxImage work(Blurred());
    state.ResumeTiming();
    work.DecreaseBpp(8, true, palette, kColours);
    benchmark::DoNotOptimize(work.GetBits(0));
  }
  ReportPeak(state);
}

}  // namespace

BENCHMARK(BM_CutoutMox)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Step_Copy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Step_SurfaceBlur)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Step_Octree)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Step_Quantize)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Step_PaletteDiffusion)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
