// Region splitting and outline paths on a colour-separated 12-megapixel
// picture: a few hundred Voronoi cells with rough borders and gentle noise,
// cut to 32 colours by a nearest-colour map into an 8-bit palette picture.
// The noise leaves speckles of one or a few pixels where two palette colours
// lie close; the second picture (input 0) has the same cells without it. The
// third (input 2) is the fetched photograph enlarged to the same size and
// mapped onto 32 evenly spread colours (skipped without the test data).
//
// BM_AreaDepartmentCamera splits the 5640 x 3172 camera photo of the fetched
// test data as the program does: the decoded photo with its copy separated
// into 32 colours (minimum region 10) as the source of colours.
//
// Reports per step: time, regions, area points, raw-chain or path points,
// walks ended by the move cap, the resident size before the step and the
// peak resident size while it ran.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "benchutil.h"
#include "imagelib/core/pximage.h"
#include "imagelib/regions/luvsegment.h"
#include "imagelib/regions/mymath.h"
#include "imagelib/regions/pxarea.h"

namespace {

constexpr LONG kWidth = 4000;
constexpr LONG kHeight = 3000;
constexpr int kCellSize = 200;  // 20 x 15 cells
constexpr int kColours = 32;

// Small fast hash for per-pixel noise.
uint32_t Mix(uint32_t v) {
  v ^= v >> 16;
  v *= 0x7feb352dU;
  v ^= v >> 15;
  v *= 0x846ca68bU;
  v ^= v >> 16;
  return v;
}

std::unique_ptr<PxImage> MakeSeparatedPicture(bool noisy) {
  std::mt19937 rng(2024);
  std::uniform_int_distribution<int> byte(0, 255), pick(0, kColours - 1), shift(-10, 10);
  std::vector<RGBQUAD> palette(kColours);
  for (RGBQUAD& c : palette) c = RGBQUAD{BYTE(byte(rng)), BYTE(byte(rng)), BYTE(byte(rng)), 0};

  const int cellsX = kWidth / kCellSize, cellsY = kHeight / kCellSize;
  struct Cell {
    double x, y;
    int r, g, b;
  };
  std::vector<Cell> cells;
  std::uniform_real_distribution<double> inCell(0, kCellSize);
  for (int cy = 0; cy < cellsY; ++cy) {
    for (int cx = 0; cx < cellsX; ++cx) {
      const RGBQUAD base = palette[size_t(pick(rng))];
      cells.push_back({cx * kCellSize + inCell(rng), cy * kCellSize + inCell(rng),
                       base.rgbRed + shift(rng), base.rgbGreen + shift(rng),
                       base.rgbBlue + shift(rng)});
    }
  }

  auto pic = std::make_unique<PxImage>(DWORD(kWidth), DWORD(kHeight), 8, 0);
  pic->SetPalette(palette.data(), kColours);
  for (LONG y = 0; y < kHeight; ++y) {
    BYTE* row = pic->GetBits(DWORD(y));
    for (LONG x = 0; x < kWidth; ++x) {
      const uint32_t h = Mix(uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u);
      // Rough borders: the cell is chosen for a point up to 2 pixels away.
      const double px = x + double(h & 7) / 7 * 4 - 2, py = y + double((h >> 3) & 7) / 7 * 4 - 2;
      const int gx = int(px) / kCellSize, gy = int(py) / kCellSize;
      const Cell* best = nullptr;
      double bestD = 1e300;
      for (int j = gy - 2; j <= gy + 2; ++j) {
        for (int i = gx - 2; i <= gx + 2; ++i) {
          if (i < 0 || j < 0 || i >= cellsX || j >= cellsY) continue;
          const Cell& c = cells[size_t(j * cellsX + i)];
          const double d = (c.x - px) * (c.x - px) + (c.y - py) * (c.y - py);
          if (d < bestD) {
            bestD = d;
            best = &c;
          }
        }
      }
      // Gentle noise of up to 6 levels per channel, then the nearest colour.
      const int n = noisy ? 1 : 0;
      const int r = best->r + n * (int((h >> 8) % 13) - 6);
      const int g = best->g + n * (int((h >> 12) % 13) - 6);
      const int b = best->b + n * (int((h >> 16) % 13) - 6);
      int nearest = 0, nearestD = 1 << 30;
      for (int k = 0; k < kColours; ++k) {
        const int dr = r - palette[k].rgbRed, dg = g - palette[k].rgbGreen,
                  db = b - palette[k].rgbBlue;
        const int d = dr * dr + dg * dg + db * db;
        if (d < nearestD) {
          nearestD = d;
          nearest = k;
        }
      }
      row[x] = BYTE(nearest);
    }
  }
  return pic;
}

std::unique_ptr<PxImage> MakeSeparatedPhoto() {
  std::unique_ptr<PxImage> photo = benchutil::LoadBenchPhoto(kWidth, kHeight);
  if (!photo) return nullptr;
  std::vector<RGBQUAD> palette;
  for (int r = 0; r < 4; ++r)
    for (int g = 0; g < 4; ++g)
      for (int b = 0; b < 2; ++b) palette.push_back(RGBQUAD{BYTE(64 + 128 * b), BYTE(32 + 64 * g), BYTE(32 + 64 * r), 0});
  if (!photo->DecreaseBpp(8, false, palette, kColours)) return nullptr;
  return photo;
}

enum Input { kCells = 0, kNoisyCells = 1, kPhoto = 2 };
std::unique_ptr<PxImage> g_Pictures[3];

// The input named by the benchmark's argument; null (and the run skipped)
// when the photograph is missing.
PxImage* Picture(benchmark::State& state) {
  const int input = int(state.range(0));
  std::unique_ptr<PxImage>& pic = g_Pictures[input];
  if (!pic) pic = input == kPhoto ? MakeSeparatedPhoto() : MakeSeparatedPicture(input == kNoisyCells);
  if (!pic) state.SkipWithError("no photograph in the test data");
  return pic.get();
}

// Drops the regions of both pictures and gives the memory back, so that the
// resident size before a step holds the pictures only.
void ForgetRegions() {
  for (auto& pic : g_Pictures)
    if (pic) pic->ClearAreaList();
  malloc_trim(0);
}

// Starts a new peak: the kernel resets VmHWM to the current resident size.
void ResetPeakRss() {
  if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

// Raw chains (after the split) or outline paths (after the rebuild).
void Report(benchmark::State& state, PxImage& pic, size_t residentBefore, bool raw) {
  PxArea** list = nullptr;
  const int n = pic.GetAreaList(list);
  size_t areaPoints = 0, chainPoints = 0, capped = 0, cappedPoints = 0, penUps = 0;
  for (int k = 0; k < n; ++k) {
    const size_t pixels = list[k]->GetAreaPtList().size() - list[k]->GetEdgePoints().size();
    areaPoints += list[k]->GetAreaPtList().size();
    for (const PxEdgeChain& chain : list[k]->GetEdgeList()) {
      chainPoints += chain.size();
      // A walk ended by the cap made 16 moves per pixel plus 16.
      if (raw && chain.size() == 16 * pixels + 16 + 2) {
        ++capped;
        cappedPoints += chain.size();
      }
      for (const POINT& p : chain) penUps += p.x == -1 && p.y == -1;
    }
  }
  state.counters["regions"] = n;
  state.counters["area_points"] = double(areaPoints);
  state.counters[raw ? "chain_points" : "path_points"] = double(chainPoints);
  if (raw) {
    state.counters["capped_walks"] = double(capped);
    state.counters["capped_points"] = double(cappedPoints);
  } else {
    state.counters["pen_ups"] = double(penUps);
  }
  state.counters["rss_before_MB"] = double(residentBefore) / 1e6;
  state.counters["peak_rss_MB"] = double(benchutil::PeakRssBytes()) / 1e6;
}

// Each run starts without regions, as the first split of a picture does (a
// later split keeps the old regions until the new ones are complete).
void BM_AreaDepartment(benchmark::State& state) {
  PxImage* picture = Picture(state);
  if (!picture) return;
  PxImage& pic = *picture;
  size_t before = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ForgetRegions();
    before = benchutil::CurrentRssBytes();
    ResetPeakRss();
    state.ResumeTiming();
    if (!pic.AreaDepartment()) state.SkipWithError(pic.GetLastError());
  }
  Report(state, pic, before, true);
}

void BM_GetAreaPath(benchmark::State& state) {
  PxImage* picture = Picture(state);
  if (!picture) return;
  PxImage& pic = *picture;
  size_t before = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ForgetRegions();
    if (!pic.AreaDepartment()) state.SkipWithError(pic.GetLastError());
    malloc_trim(0);
    before = benchutil::CurrentRssBytes();
    ResetPeakRss();
    state.ResumeTiming();
    if (!pic.GetAreaPath()) state.SkipWithError(pic.GetLastError());
  }
  Report(state, pic, before, false);
}

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct CameraPair {
  PxImage source;
  PxImage separated;
};

// Null without the photo or when the separation fails.
CameraPair* Camera() {
  static std::unique_ptr<CameraPair> pair = [] {
    auto p = std::make_unique<CameraPair>();
    const std::string path = benchutil::TestDataFile("mate/Elephants_5640x3172.jpg");
    if (path.empty() || !p->source.Load(path.c_str(), 0)) return std::unique_ptr<CameraPair>();
    p->separated.Copy(p->source);
    const MyMath math;
    PxLuvSegmenter segmenter(math);
    if (!p->separated.Cutout_Mox(&p->separated, 10, 0, 32, nullptr) ||
        !segmenter.SegmentRegions(p->separated, 10))
      return std::unique_ptr<CameraPair>();
    return p;
  }();
  return pair.get();
}

void BM_AreaDepartmentCamera(benchmark::State& state) {
  CameraPair* pair = Camera();
  if (!pair) {
    state.SkipWithError("no camera photo in the test data");
    return;
  }
  size_t before = 0;
  double cpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    pair->source.ClearAreaList();
    malloc_trim(0);
    before = benchutil::CurrentRssBytes();
    ResetPeakRss();
    const double start = ProcessCpuSeconds();
    state.ResumeTiming();
    if (!pair->source.AreaDepartment(&pair->separated))
      state.SkipWithError(pair->source.GetLastError());
    cpu += ProcessCpuSeconds() - start;
  }
  Report(state, pair->source, before, true);
  // CPU time of every thread per split.
  state.counters["cpu_s"] = cpu / double(state.iterations());
}

}  // namespace

BENCHMARK(BM_AreaDepartmentCamera)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_AreaDepartment)->ArgName("input")->Arg(kNoisyCells)->Arg(kCells)->Arg(kPhoto)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GetAreaPath)->ArgName("input")->Arg(kNoisyCells)->Arg(kCells)->Arg(kPhoto)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
