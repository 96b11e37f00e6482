// How long a document reset (import, open, new or close while an operation
// runs) keeps the window waiting: the time from ResetDocument to its return,
// at 20 moments spread over a separation and over a drawing of a
// camera-size photograph. Reports the longest and the median wait.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "benchutil.h"
#include "chromela/doc/chromeladoc.h"
#include "chromela/doc/commandids.h"
#include "imagelib/core/pximage.h"
#include "tests/support/photolike.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kMoments = 20;

// The 5640 x 3172 photograph of the fetched data, else a photo raised to
// that size, else a photo-like picture.
const PxImage& Photo() {
  static const PxImage photo = [] {
    const char* env = std::getenv("CHROMELA_TESTDATA");
    const std::string dir = env ? env : CHROMELA_TESTDATA_DEFAULT;
    PxImage p;
    if (p.Load((dir + "/mate/Elephants_5640x3172.jpg").c_str(), 0) && p.GetBpp() == 24) return p;
    if (std::unique_ptr<PxImage> raised = benchutil::LoadBenchPhoto(5640, 3172)) return PxImage(*raised);
    return testsupport::PhotoLike(5640, 3172, 7);
  }();
  return photo;
}

void Load(CChromelaDoc& doc, const PxImage& source, const PxImage* effect) {
  doc.ResetDocument();
  doc.m_pSourceImage = std::make_unique<PxImage>(source);
  doc.GetEffectImage().Copy(effect ? *effect : source);
}

void WaitIdle(const CChromelaDoc& doc) {
  while (doc.IsBusy()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Starts the operation, lets it run for `after`, resets; the reset's time.
template <class Start>
double ResetAfter(CChromelaDoc& doc, Start start, Clock::duration after) {
  if (!start()) return -1.0;
  std::this_thread::sleep_for(after);
  const LONG progress = doc.GetEffectImage().GetProgress();
  const LONG sourceProgress = doc.GetSourceImage() ? doc.GetSourceImage()->GetProgress() : -1;
  const auto t = Clock::now();
  doc.ResetDocument();
  const double wait = std::chrono::duration<double>(Clock::now() - t).count();
  // Where the operation was, for finding the steps that check too rarely.
  std::fprintf(stderr, "reset after %.2f s: %.0f ms (effect at %d%%, source at %d%%)\n",
               std::chrono::duration<double>(after).count(), wait * 1000.0, int(progress),
               int(sourceProgress));
  return wait;
}

template <class Prepare, class Start>
void MeasureResets(benchmark::State& state, Prepare prepare, Start start) {
  std::vector<double> waits;
  for (auto _ : state) {
    CChromelaDoc doc;
    prepare(doc);
    const auto t = Clock::now();
    start(doc);
    WaitIdle(doc);
    const auto whole = Clock::now() - t;
    waits.clear();
    for (int i = 1; i <= kMoments; ++i) {
      prepare(doc);
      waits.push_back(ResetAfter(doc, [&] { return start(doc); }, whole * i / (kMoments + 1)));
    }
    state.counters["whole_s"] = std::chrono::duration<double>(whole).count();
  }
  std::sort(waits.begin(), waits.end());
  state.counters["longest_reset_ms"] = waits.back() * 1000.0;
  state.counters["median_reset_ms"] = waits[waits.size() / 2] * 1000.0;
}

void BM_ResetDuringSeparation(benchmark::State& state) {
  const PxImage& photo = Photo();
  MeasureResets(
      state, [&](CChromelaDoc& doc) { Load(doc, photo, nullptr); },
      [](CChromelaDoc& doc) { return doc.StartSeparation(32, 10, 75); });
}
BENCHMARK(BM_ResetDuringSeparation)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ResetDuringDrawing(benchmark::State& state) {
  const PxImage& photo = Photo();
  static const PxImage separated = [&] {
    CChromelaDoc doc;
    Load(doc, photo, nullptr);
    doc.StartSeparation(32, 10, 75);
    WaitIdle(doc);
    return PxImage(doc.GetEffectImage());
  }();
  MeasureResets(
      state, [&](CChromelaDoc& doc) { Load(doc, photo, &separated); },
      [](CChromelaDoc& doc) { return doc.StartGenerateDrawing(25, true); });
}
BENCHMARK(BM_ResetDuringDrawing)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
