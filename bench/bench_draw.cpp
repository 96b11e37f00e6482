// Drawing a 12-megapixel picture (4000 x 3000) into a 1600 x 1000 canvas
// the way the view does: zoom 0.25, 1 and 2 from the top-left corner, and
// fitted to the canvas, each plain and smooth, for a 24-bit photograph-like
// picture and for an 8-bit colour-separated one.
//
// Arguments: picture (0 = 24-bit, 1 = 8-bit), zoom (25, 100, 200 percent;
// 0 = fit), smooth (0 or 1).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "imagelib/core/pxcanvas.h"
#include "imagelib/core/pximage.h"

namespace {

constexpr LONG kWidth = 4000;
constexpr LONG kHeight = 3000;
constexpr LONG kCanvasWidth = 1600;
constexpr LONG kCanvasHeight = 1000;

// A little per-pixel noise: the top bits of a multiplicative hash.
uint32_t Noise(LONG x, LONG y) { return (uint32_t(x) * 2654435761u + uint32_t(y) * 40503u) >> 28; }

// Smooth gradients with a little noise; the 8-bit one in blocks of 32 colours.
std::unique_ptr<PxImage> MakePicture(bool palette) {
  auto pic = std::make_unique<PxImage>(DWORD(kWidth), DWORD(kHeight), palette ? 8 : 24, 0);
  if (palette) {
    for (int i = 0; i < 32; ++i)
      pic->SetPaletteColor(BYTE(i), BYTE(i * 8), BYTE(255 - i * 7), BYTE(i * 5 + 40));
  }
  for (LONG y = 0; y < kHeight; ++y) {
    BYTE* row = pic->GetBits(DWORD(y));
    for (LONG x = 0; x < kWidth; ++x) {
      const uint32_t n = Noise(x, y);
      if (palette) {
        row[x] = BYTE(((x / 125) + (y / 125) * 3 + (n == 0)) % 32);
      } else {
        row[3 * x] = BYTE(x / 16 + n);
        row[3 * x + 1] = BYTE(y / 12 + n);
        row[3 * x + 2] = BYTE((x + y) / 28 + n);
      }
    }
  }
  return pic;
}

PxImage& Picture(bool palette) {
  static std::unique_ptr<PxImage> pictures[2];
  auto& p = pictures[palette ? 1 : 0];
  if (!p) p = MakePicture(palette);
  return *p;
}

void BM_Draw(benchmark::State& state) {
  PxImage& pic = Picture(state.range(0) != 0);
  const int64_t zoom = state.range(1);
  const bool smooth = state.range(2) != 0;
  PxCanvas canvas(kCanvasWidth, kCanvasHeight);
  for (auto _ : state) {
    LONG drawn = 0;
    if (zoom == 0)
      drawn = pic.Draw(&canvas, RECT{0, 0, kCanvasWidth, kCanvasHeight}, nullptr, smooth);
    else if (zoom == 100)
      drawn = pic.Draw(&canvas, 0, 0, -1, -1, nullptr, smooth);
    else
      drawn = pic.Draw(&canvas, 0, 0, LONG(kWidth * zoom / 100), LONG(kHeight * zoom / 100),
                       nullptr, smooth);
    if (!drawn) state.SkipWithError("not drawn");
    benchmark::DoNotOptimize(canvas.GetRow(0));
  }
}

void DrawArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"8bit", "zoom", "smooth"});
  for (int palette : {0, 1})
    for (int zoom : {25, 100, 200, 0})
      for (int smooth : {0, 1}) b->Args({palette, zoom, smooth});
}

}  // namespace

BENCHMARK(BM_Draw)
    ->Apply(DrawArgs)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

BENCHMARK_MAIN();
