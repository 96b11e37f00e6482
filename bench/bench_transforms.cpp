// Resizing and quarter turns of a photograph-sized picture (the import
// path resizes with mode 1; thumbnails shrink with the box average).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "benchutil.h"
#include "imagelib/core/pximage.h"

namespace {

constexpr LONG kW = 6000;
constexpr LONG kH = 4000;

// The fetched photograph, or noise of the same size without the test data.
PxImage& Photo() {
  static std::unique_ptr<PxImage> img = [] {
    if (std::unique_ptr<PxImage> photo = benchutil::LoadBenchPhoto(kW, kH)) return photo;
    auto p = std::make_unique<PxImage>(DWORD(kW), DWORD(kH), 24, 0);
    uint32_t s = 1;
    for (LONG y = 0; y < kH; ++y) {
      BYTE* row = p->GetBits(DWORD(y));
      for (LONG i = 0; i < 3 * kW; ++i) {
        s = s * 1664525u + 1013904223u;
        row[i] = BYTE(s >> 24);
      }
    }
    return p;
  }();
  return *img;
}

void BM_Resample(benchmark::State& state) {
  PxImage& src = Photo();  // left unchanged: the result goes to dst
  const LONG mode = LONG(state.range(0));
  const LONG nw = LONG(state.range(1));
  const LONG nh = nw * kH / kW;
  for (auto _ : state) {
    PxImage dst;
    src.Resample(nw, nh, mode, &dst);
    benchmark::DoNotOptimize(dst.GetBits(0));
  }
  state.counters["peak_rss_MiB"] = double(benchutil::PeakRssBytes()) / (1 << 20);
}
BENCHMARK(BM_Resample)
    ->ArgNames({"mode", "width"})
    ->Args({1, 1500})
    ->Args({1, 9000})
    ->Args({0, 1500})
    ->Args({0, 9000})
    ->Args({2, 1500})
    ->Unit(benchmark::kMillisecond);

void BM_Rotate(benchmark::State& state) {
  PxImage img(Photo());
  for (auto _ : state) {
    if (state.range(0))
      img.RotateLeft();
    else
      img.Rotate180();
    benchmark::DoNotOptimize(img.GetBits(0));
  }
}
BENCHMARK(BM_Rotate)->ArgNames({"quarter"})->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// A free turn of 12 megapixels with interpolation (rows run in bands).
void BM_Rotate2(benchmark::State& state) {
  PxImage& src = Photo();
  const auto method = PxImage::SampleMethod(state.range(0));
  for (auto _ : state) {
    PxImage dst;
    src.Rotate2(17.0f, &dst, method, PxImage::EdgeBackground, nullptr, true, false);
    benchmark::DoNotOptimize(dst.GetBits(0));
  }
  state.counters["peak_rss_MiB"] = double(benchutil::PeakRssBytes()) / (1 << 20);
}
BENCHMARK(BM_Rotate2)
    ->ArgNames({"method"})
    ->Arg(PxImage::SampleNearest)
    ->Arg(PxImage::SampleBilinear)
    ->Arg(PxImage::SampleBSpline)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Thumbnail(benchmark::State& state) {
  PxImage& src = Photo();
  for (auto _ : state) {
    PxImage dst;
    src.Thumbnail(LONG(state.range(0)), LONG(state.range(0)), RGBQUAD{255, 255, 255, 0}, &dst);
    benchmark::DoNotOptimize(dst.GetBits(0));
  }
  state.counters["peak_rss_MiB"] = double(benchutil::PeakRssBytes()) / (1 << 20);
}
BENCHMARK(BM_Thumbnail)->ArgNames({"size"})->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
