// GIF writing and reading: a photograph as the true-colour mosaic, an
// 8-bit palette picture through each of the three coders, a late frame of an
// animation on a tall screen, and a late frame whose data ends at once on a
// wide screen.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "benchutil.h"
#include "imagelib/core/pximage.h"

namespace {

std::vector<BYTE> Encoded(PxImage& p) {
  BYTE* buffer = nullptr;
  int32_t size = 0;
  if (!p.Encode(buffer, size, PX_TYPE_GIF)) return {};
  std::vector<BYTE> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

void BM_GifEncodeMosaic(benchmark::State& state) {
  PxImage photo = benchutil::PhotoOrPattern(1024, 768);
  for (auto _ : state) benchmark::DoNotOptimize(Encoded(photo));
  state.SetItemsProcessed(state.iterations() * 1024 * 768);
}
BENCHMARK(BM_GifEncodeMosaic)->Unit(benchmark::kMillisecond);

void BM_GifDecodeMosaic(benchmark::State& state) {
  PxImage photo = benchutil::PhotoOrPattern(1024, 768);
  std::vector<BYTE> gif = Encoded(photo);
  for (auto _ : state) {
    PxImage back;
    benchmark::DoNotOptimize(back.Decode(gif.data(), DWORD(gif.size()), PX_TYPE_GIF));
  }
  state.SetItemsProcessed(state.iterations() * 1024 * 768);
}
BENCHMARK(BM_GifDecodeMosaic)->Unit(benchmark::kMillisecond);

// Arg: the option word (0 LZW, 1 uncompressed, 2 run-length).
void BM_GifPaletteRoundTrip(benchmark::State& state) {
  PxImage p = benchutil::PhotoOrPattern(1024, 768);
  p.DecreaseBpp(8, false);
  p.SetCodecOption(DWORD(state.range(0)), PX_TYPE_GIF);
  for (auto _ : state) {
    std::vector<BYTE> gif = Encoded(p);
    PxImage back;
    benchmark::DoNotOptimize(back.Decode(gif.data(), DWORD(gif.size()), PX_TYPE_GIF));
  }
  state.SetItemsProcessed(state.iterations() * 1024 * 768);
}
BENCHMARK(BM_GifPaletteRoundTrip)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A few KB of file: a 2056 x 49410 screen with 256 greys and `frames`
// one-pixel frames, each placed elsewhere and disposed of with `disposal`.
std::vector<BYTE> TallScreenAnimation(int frames, int disposal) {
  const int w = 2056, h = 49410;
  std::vector<BYTE> b = {'G', 'I', 'F', '8', '9', 'a', BYTE(w), BYTE(w >> 8), BYTE(h), BYTE(h >> 8),
                         0xF7, 0, 0};
  for (int i = 0; i < 256; ++i) b.insert(b.end(), {BYTE(i), BYTE(i), BYTE(i)});
  for (int k = 0; k < frames; ++k) {
    const int left = (k * 37) % w, top = (k * 173) % h;
    b.insert(b.end(), {0x21, 0xF9, 4, BYTE(disposal << 2), 0, 0, 0, 0});
    b.insert(b.end(), {0x2C, BYTE(left), BYTE(left >> 8), BYTE(top), BYTE(top >> 8), 1, 0, 1, 0, 0});
    // Codes of 9 bits: clear (256), the pixel, end (257).
    const uint32_t codes = 256u | (uint32_t(k & 255) << 9) | (257u << 18);
    b.insert(b.end(), {8, 4, BYTE(codes), BYTE(codes >> 8), BYTE(codes >> 16), BYTE(codes >> 24), 0});
  }
  b.push_back(0x3B);
  return b;
}

// Args: the frame count and the disposal method; the last frame is decoded.
void BM_GifDecodeLateFrame(benchmark::State& state) {
  const int frames = int(state.range(0));
  std::vector<BYTE> gif = TallScreenAnimation(frames, int(state.range(1)));
  benchutil::ResetPeakRss();
  for (auto _ : state) {
    PxImage img;
    img.SetFrameNumber(frames - 1);
    if (!img.Decode(gif.data(), DWORD(gif.size()), PX_TYPE_GIF)) {
      state.SkipWithError(img.GetLastError());
      return;
    }
    benchmark::DoNotOptimize(img.GetBits(0));
  }
  state.counters["file_bytes"] = double(gif.size());
  state.counters["peak_MB"] = double(benchutil::PeakRssBytes()) / 1e6;
}
BENCHMARK(BM_GifDecodeLateFrame)
    ->ArgNames({"frames", "disposal"})
    ->Args({72, 1})
    ->Args({288, 1})
    ->Args({288, 2})
    ->Args({288, 3})
    ->Unit(benchmark::kMillisecond);

// A few bytes: on a 1-bit screen of 65535 x 4000 cleared with index 1, a
// second frame as large as the screen whose data ends at once, with index 1
// transparent, so that every row it never received is laid on the screen.
// Arg: interlaced (0 or 1).
void BM_GifDecodeShortFrameOnWideScreen(benchmark::State& state) {
  const int w = 65535, h = 4000;
  const BYTE packed = state.range(0) ? 0x40 : 0;
  const std::vector<BYTE> gif = {'G', 'I', 'F', '8', '9', 'a', BYTE(w), BYTE(w >> 8), BYTE(h), BYTE(h >> 8), 0x80, 0, 0,
                                 0, 0, 0, 255, 255, 255,
                                 0x21, 0xF9, 4, 0, 0, 0, 1, 0,  // clears the screen with 1
                                 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 1, 0x04, 0,
                                 0x21, 0xF9, 4, 5, 0, 0, 1, 0,  // 1 transparent, kept
                                 0x2C, 0, 0, 0, 0, BYTE(w), BYTE(w >> 8), BYTE(h), BYTE(h >> 8), packed,
                                 2, 1, 0x04, 0, 0x3B};
  for (auto _ : state) {
    PxImage img;
    img.SetFrameNumber(1);
    if (!img.Decode(const_cast<BYTE*>(gif.data()), DWORD(gif.size()), PX_TYPE_GIF)) {
      state.SkipWithError(img.GetLastError());
      return;
    }
    benchmark::DoNotOptimize(img.GetBits(0));
  }
  state.SetItemsProcessed(state.iterations() * int64_t{w} * h);
}
BENCHMARK(BM_GifDecodeShortFrameOnWideScreen)->ArgName("interlaced")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
