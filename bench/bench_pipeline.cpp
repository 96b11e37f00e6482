// The whole road from a camera JPEG to the outline sheet, as the program runs
// it, on real photos from the fetched test data: the 5640 x 3172 elephants
// and a 2560 x 1600 garden (mate-backgrounds), 32 colours, minimum region 10.
//
// BM_Road goes through the document: the import (JPEG decode), the
// separation (CChromelaDoc::SeparateColours with the copy it keeps, on the
// effect copy the separation command makes) and the generate-drawing step
// (region splitting, outline paths and the sheet raster through the
// program's own rasteriser). It reports each step's wall time, the total,
// CPU time / wall time of the process over the road, and the peak resident
// size above the size before the road, per pixel (each step's and the
// whole road's), and what stays resident after the separation.
//
// BM_RoadSteps runs the same road one member at a time, so that the cut, the
// segmentation, the region splitting, the outline paths and the sheet raster
// get a time, a CPU / wall ratio and a peak of their own.
//
// BM_Segment and BM_Step_* time parts of the segmentation on the cut
// elephants.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QGuiApplication>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "benchutil.h"
#include "chromela/doc/chromeladoc.h"
#include "chromela/ui/sheetpainter.h"
#include "imagelib/core/pximage.h"
#include "imagelib/regions/luv.h"
#include "imagelib/regions/luvsegment.h"
#include "imagelib/regions/mymath.h"
#include "imagelib/regions/pxarea.h"
#include "imagelib/regions/watershed.h"

namespace {

constexpr int kColours = 32;
constexpr int kMinRegion = 10;

const char* const kPhotos[] = {"Elephants_5640x3172.jpg", "Garden.jpg"};

std::string PhotoPath(int64_t which) {
  const char* env = std::getenv("CHROMELA_TESTDATA");
  const std::string dir = env && *env ? env : CHROMELA_TESTDATA_DEFAULT;
  return dir + "/mate/" + kPhotos[which];
}

// The sheet's number font needs the GUI application (offscreen).
void StartGui() {
  static int argc = 1;
  static char name[] = "bench_pipeline";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(argc, argv);
  SetSheetRasteriser(&QtSheetRasteriser::Instance());
}

// Wall and process CPU time (every thread) of one stretch.
class Clock {
 public:
  Clock() { Restart(); }
  void Restart() {
    m_Wall = std::chrono::steady_clock::now();
    m_Cpu = Cpu();
  }
  double Wall() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_Wall).count();
  }
  double CpuTime() const { return Cpu() - m_Cpu; }

 private:
  static double Cpu() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
  }
  std::chrono::steady_clock::time_point m_Wall;
  double m_Cpu = 0;
};

struct Step {
  const char* name;
  double wall = 0;
  double cpu = 0;
  size_t peak = 0;  // resident bytes at most during the step, when measured
};

void Report(benchmark::State& state, const std::vector<Step>& steps, size_t pixels,
            size_t rssBefore) {
  double wall = 0, cpu = 0;
  for (const Step& s : steps) {
    state.counters[std::string(s.name) + "_s"] = s.wall;
    state.counters[std::string(s.name) + "_cpu/wall"] = s.wall > 0 ? s.cpu / s.wall : 0;
    if (s.peak)
      state.counters[std::string(s.name) + "_peak_B_per_px"] =
          (double(s.peak) - double(rssBefore)) / double(pixels);
    wall += s.wall;
    cpu += s.cpu;
  }
  state.counters["total_s"] = wall;
  state.counters["total_cpu/wall"] = wall > 0 ? cpu / wall : 0;
  double peak = double(benchutil::PeakRssBytes());
  for (const Step& s : steps) peak = std::max(peak, double(s.peak));
  state.counters["peak_MB"] = peak / (1024.0 * 1024.0);
  state.counters["peak_B_per_px"] = (peak - double(rssBefore)) / double(pixels);
  state.SetLabel(kPhotos[state.range(0)]);
}

void BM_Road(benchmark::State& state) {
  StartGui();
  const std::string path = PhotoPath(state.range(0));
  std::vector<Step> steps{{"decode"}, {"separate"}, {"drawing"}};
  size_t pixels = 1, rssBefore = 0;
  int regions = 0;
  for (auto _ : state) {
    auto doc = std::make_unique<CChromelaDoc>();
    doc->m_nColourCount = kColours;
    doc->m_nMinRegion = kMinRegion;
    rssBefore = benchutil::CurrentRssBytes();
    benchutil::ResetPeakRss();
    Clock clock;
    std::string error;
    if (!doc->ImportImageFile(path, error)) {
      state.SkipWithError(("import: " + error).c_str());
      return;
    }
    steps[0].wall = clock.Wall(), steps[0].cpu = clock.CpuTime();
    steps[0].peak = benchutil::PeakRssBytes();
    benchutil::ResetPeakRss();
    clock.Restart();
    // The separation command cuts a fresh copy of the source.
    doc->GetEffectImage().Copy(*doc->m_pSourceImage);
    if (!doc->SeparateColours(false)) {
      state.SkipWithError(doc->GetEffectImage().GetLastError());
      return;
    }
    steps[1].wall = clock.Wall(), steps[1].cpu = clock.CpuTime();
    steps[1].peak = benchutil::PeakRssBytes();
    // What the separation leaves resident: the pictures it keeps and what
    // the allocator did not give back.
    state.counters["resident_after_separate_B_per_px"] =
        (double(benchutil::CurrentRssBytes()) - double(rssBefore)) /
        (double(doc->m_pSourceImage->GetWidth()) * doc->m_pSourceImage->GetHeight());
    benchutil::ResetPeakRss();
    clock.Restart();
    doc->GenerateDrawing();
    if (!doc->GetSheetImage().IsValid()) {
      state.SkipWithError("no sheet");
      return;
    }
    steps[2].wall = clock.Wall(), steps[2].cpu = clock.CpuTime();
    steps[2].peak = benchutil::PeakRssBytes();
    pixels = size_t(doc->m_pSourceImage->GetWidth()) * doc->m_pSourceImage->GetHeight();
    PxArea** list = nullptr;
    regions = doc->m_pSourceImage->GetAreaList(list);
    Report(state, steps, pixels, rssBefore);
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
  state.counters["regions"] = regions;
}

void BM_RoadSteps(benchmark::State& state) {
  StartGui();
  const std::string path = PhotoPath(state.range(0));
  std::vector<Step> steps{{"decode"}, {"cut"}, {"segment"}, {"split"}, {"paths"}, {"raster"}};
  size_t pixels = 1, rssBefore = 0;
  for (auto _ : state) {
    auto doc = std::make_unique<CChromelaDoc>();
    rssBefore = benchutil::CurrentRssBytes();
    benchutil::ResetPeakRss();
    Clock clock;
    std::string error;
    bool ok = doc->ImportImageFile(path, error);
    size_t peak = 0;
    auto next = [&](size_t step) {
      steps[step].wall = clock.Wall(), steps[step].cpu = clock.CpuTime();
      steps[step].peak = benchutil::PeakRssBytes();
      peak = std::max(peak, steps[step].peak);
      benchutil::ResetPeakRss();
      clock.Restart();
    };
    next(0);
    PxImage& effect = doc->GetEffectImage();
    PxImage& source = *doc->m_pSourceImage;
    ok = ok && effect.Cutout_Mox(&effect, kMinRegion, 0, kColours, nullptr);
    next(1);
    ok = ok && doc->SegmentRegions(kMinRegion);
    next(2);
    ok = ok && source.AreaDepartment(&effect);
    next(3);
    ok = ok && source.GetAreaPath();
    next(4);
    ok = ok && doc->RenderSheetToImage(&doc->GetSheetImage(), false, doc->m_nOutWidth,
                                       doc->m_nOutHeight);
    next(5);
    if (!ok) {
      state.SkipWithError("a step failed");
      return;
    }
    pixels = size_t(source.GetWidth()) * source.GetHeight();
    Report(state, steps, pixels, rssBefore);
    // The peak of the whole road: the highest of the steps'.
    state.counters["peak_MB"] = double(peak) / (1024.0 * 1024.0);
    state.counters["peak_B_per_px"] = (double(peak) - double(rssBefore)) / double(pixels);
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
}

// The cut elephants, for the segmentation's parts.
const PxImage& Cut() {
  static const PxImage cut = [] {
    PxImage p;
    if (!p.Load(PhotoPath(0).c_str(), 0)) return PxImage();
    p.Cutout_Mox(&p, kMinRegion, 0, kColours, nullptr);
    return p;
  }();
  return cut;
}

size_t CutPixels() { return size_t(Cut().GetWidth()) * Cut().GetHeight(); }

void BM_Segment(benchmark::State& state) {
  if (!Cut().IsValid()) {
    state.SkipWithError("no photo");
    return;
  }
  const MyMath math;
  for (auto _ : state) {
    state.PauseTiming();
    PxImage work(Cut());
    work.SetPaletteUsedClrCount(kColours);
    state.ResumeTiming();
    PxLuvSegmenter segmenter(math);
    if (!segmenter.SegmentRegions(work, kMinRegion)) state.SkipWithError(work.GetLastError());
  }
}

// Segmentation steps on the cut picture's colours.
const std::vector<BYTE>& CutColours() {
  static const std::vector<BYTE> colours = [] {
    std::vector<BYTE> c(CutPixels() * 3);
    Cut().LoadDIBToBuf(c.data());
    return c;
  }();
  return colours;
}

void BM_Step_GradientAndSort(benchmark::State& state) {
  const size_t n = CutPixels();
  std::vector<BYTE> levels(n);
  std::vector<uint32_t> sorted(n);
  std::array<size_t, 257> index{};
  for (auto _ : state) {
    PxLuvSegmenter::GradientLevels(CutColours().data(), Cut().GetWidth(), Cut().GetHeight(),
                                   levels.data());
    PxLuvSegmenter::SortByLevel(levels.data(), n, sorted.data(), index.data());
  }
}

void BM_Step_Flood(benchmark::State& state) {
  const size_t n = CutPixels();
  std::vector<BYTE> levels(n);
  std::vector<uint32_t> sorted(n);
  std::array<size_t, 257> index{};
  PxLuvSegmenter::GradientLevels(CutColours().data(), Cut().GetWidth(), Cut().GetHeight(),
                                 levels.data());
  PxLuvSegmenter::SortByLevel(levels.data(), n, sorted.data(), index.data());
  std::vector<int32_t> labels(n);
  int32_t count = 0;
  for (auto _ : state)
    PxWatershed::FloodLevels(levels.data(), sorted.data(), index.data(), 0, 255,
                             Cut().GetWidth(), Cut().GetHeight(), labels.data(), &count);
  state.counters["regions"] = count;
}

void BM_Step_RgbToLuv(benchmark::State& state) {
  std::vector<float> luv(CutPixels() * 3);
  for (auto _ : state)
    PxLuv::RgbToLuv(CutColours().data(), Cut().GetWidth(), Cut().GetHeight(), luv.data());
}

}  // namespace

BENCHMARK(BM_Road)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_RoadSteps)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Segment)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Step_GradientAndSort)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Step_Flood)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Step_RgbToLuv)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
