// The whole road from a photograph to the outline paths, on a real photo
// from the fetched test data raised to 12 megapixels (a photo-like picture
// made in memory when the data is missing): the colour cut into 32 colours, the
// L*u*v* segmentation with a minimum region size of 10, the region splitting
// and the outline paths. Reports the time of each step, the regions and the
// peak resident size of the whole road (also per pixel).
//
// BM_SeparateColours runs the document's separation (cut and segmentation
// with the copy it keeps to undo a cancel); the segmentation steps follow on
// their own, each on the cut picture.

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "benchutil.h"
#include "chromela/doc/chromeladoc.h"
#include "imagelib/core/pximage.h"
#include "imagelib/regions/luv.h"
#include "imagelib/regions/luvsegment.h"
#include "imagelib/regions/mymath.h"
#include "imagelib/regions/pxarea.h"
#include "imagelib/regions/watershed.h"
#include "tests/support/photolike.h"

namespace {

constexpr DWORD kWidth = 4000, kHeight = 3000;
constexpr size_t kPixels = size_t(kWidth) * kHeight;
constexpr int kColours = 32;
constexpr int kMinRegion = 10;

const PxImage& Photo() {
  static const PxImage photo = [] {
    if (std::unique_ptr<PxImage> p = benchutil::LoadBenchPhoto(LONG(kWidth), LONG(kHeight)))
      return PxImage(*p);
    return testsupport::PhotoLike(kWidth, kHeight, 7);
  }();
  return photo;
}

// The photo after the colour cut.
const PxImage& Cut() {
  static const PxImage cut = [] {
    PxImage p(Photo());
    p.Cutout_Mox(&p, kMinRegion, 0, kColours, nullptr);
    return p;
  }();
  return cut;
}

void ReportPeak(benchmark::State& state) {
  const double peak = double(benchutil::PeakRssBytes());
  state.counters["peak_MB"] = peak / (1024.0 * 1024.0);
  state.counters["peak_B_per_px"] = peak / double(kPixels);
}

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

void BM_Pipeline(benchmark::State& state) {
  Photo();
  benchutil::ResetPeakRss();
  std::array<double, 4> step{};
  int regions = 0;
  unsigned colours = 0;
  for (auto _ : state) {
    state.PauseTiming();
    PxImage source(Photo());
    CChromelaDoc doc;
    doc.GetEffectImage() = source;
    state.ResumeTiming();

    PxImage& effect = doc.GetEffectImage();
    auto t = std::chrono::steady_clock::now();
    if (!effect.Cutout_Mox(&effect, kMinRegion, 0, kColours, nullptr)) state.SkipWithError("cut");
    step[0] = Seconds(t);
    t = std::chrono::steady_clock::now();
    if (!doc.SegmentRegions(kMinRegion)) state.SkipWithError(effect.GetLastError());
    step[1] = Seconds(t);
    t = std::chrono::steady_clock::now();
    if (!source.AreaDepartment(&effect)) state.SkipWithError("split");
    step[2] = Seconds(t);
    t = std::chrono::steady_clock::now();
    if (!source.GetAreaPath()) state.SkipWithError("paths");
    step[3] = Seconds(t);

    PxArea** list = nullptr;
    regions = source.GetAreaList(list);
    colours = effect.GetPaletteUsedClrCount();
  }
  state.counters["cut_s"] = step[0];
  state.counters["segment_s"] = step[1];
  state.counters["split_s"] = step[2];
  state.counters["paths_s"] = step[3];
  state.counters["total_s"] = step[0] + step[1] + step[2] + step[3];
  state.counters["regions"] = regions;
  state.counters["colours"] = colours;
  ReportPeak(state);
}

void BM_SeparateColours(benchmark::State& state) {
  Photo();
  benchutil::ResetPeakRss();
  for (auto _ : state) {
    state.PauseTiming();
    CChromelaDoc doc;
    doc.GetEffectImage() = Photo();
    doc.m_nColourCount = kColours;
    doc.m_nMinRegion = kMinRegion;
    state.ResumeTiming();
    if (!doc.SeparateColours(false)) state.SkipWithError(doc.GetEffectImage().GetLastError());
  }
  ReportPeak(state);
}

void BM_Segment(benchmark::State& state) {
  Cut();
  benchutil::ResetPeakRss();
  const MyMath math;
  for (auto _ : state) {
    state.PauseTiming();
    PxImage work(Cut());
    work.SetPaletteUsedClrCount(kColours);
    state.ResumeTiming();
    PxLuvSegmenter segmenter(math);
    if (!segmenter.SegmentRegions(work, kMinRegion)) state.SkipWithError(work.GetLastError());
  }
  ReportPeak(state);
}

// Segmentation steps on the cut picture's colours.
const std::vector<BYTE>& CutColours() {
  static const std::vector<BYTE> colours = [] {
    std::vector<BYTE> c(kPixels * 3);
    Cut().LoadDIBToBuf(c.data());
    return c;
  }();
  return colours;
}

void BM_Step_LoadColours(benchmark::State& state) {
  std::vector<BYTE> c(kPixels * 3);
  for (auto _ : state) Cut().LoadDIBToBuf(c.data());
}

void BM_Step_GradientAndSort(benchmark::State& state) {
  std::vector<BYTE> levels(kPixels);
  std::vector<uint32_t> sorted(kPixels);
  std::array<size_t, 257> index{};
  for (auto _ : state) {
    PxLuvSegmenter::GradientLevels(CutColours().data(), kWidth, kHeight, levels.data());
    PxLuvSegmenter::SortByLevel(levels.data(), kPixels, sorted.data(), index.data());
  }
}

void BM_Step_Flood(benchmark::State& state) {
  std::vector<BYTE> levels(kPixels);
  std::vector<uint32_t> sorted(kPixels);
  std::array<size_t, 257> index{};
  PxLuvSegmenter::GradientLevels(CutColours().data(), kWidth, kHeight, levels.data());
  PxLuvSegmenter::SortByLevel(levels.data(), kPixels, sorted.data(), index.data());
  std::vector<int32_t> labels(kPixels);
  int32_t count = 0;
  for (auto _ : state)
    PxWatershed::FloodRegions(sorted.data(), index.data(), 0, 255, kWidth, kHeight, labels.data(),
                              &count);
  state.counters["regions"] = count;
}

void BM_Step_RgbToLuv(benchmark::State& state) {
  std::vector<float> luv(kPixels * 3);
  for (auto _ : state) PxLuv::RgbToLuv(CutColours().data(), kWidth, kHeight, luv.data());
}

}  // namespace

BENCHMARK(BM_Pipeline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SeparateColours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Segment)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Step_LoadColours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Step_GradientAndSort)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Step_Flood)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Step_RgbToLuv)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
