#include "benchutil.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "imagelib/core/pximage.h"

namespace benchutil {
namespace {
std::size_t ReadStatusKb(const char* key) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  std::size_t kb = 0;
  const std::size_t n = std::strlen(key);
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, key, n) == 0) {
      std::sscanf(line + n, " %zu", &kb);
      break;
    }
  }
  std::fclose(f);
  return kb * 1024;
}
}  // namespace

std::size_t PeakRssBytes() { return ReadStatusKb("VmHWM:"); }
std::size_t CurrentRssBytes() { return ReadStatusKb("VmRSS:"); }

std::unique_ptr<PxImage> LoadBenchPhoto(LONG width, LONG height) {
  const char* env = std::getenv("CHROMELA_TESTDATA");
  const std::string dir = env && *env ? env : CHROMELA_TESTDATA_DEFAULT;
  for (const char* name : {"astronaut.png", "coffee.png", "chelsea.png"}) {
    const std::string path = dir + "/skimage/" + name;
    auto photo = std::make_unique<PxImage>();
    if (!photo->Load(path.c_str(), 0)) continue;
    photo->AlphaDelete();
    if (photo->GetBpp() < 24 && !photo->IncreaseBpp(24)) continue;
    if (!photo->Resample(width, height, 2)) continue;
    return photo;
  }
  return nullptr;
}

std::string TestDataFile(const char* relative) {
  const char* env = std::getenv("CHROMELA_TESTDATA");
  const std::string path = std::string(env && *env ? env : CHROMELA_TESTDATA_DEFAULT) + "/" + relative;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::string();
  std::fclose(f);
  return path;
}

void ResetPeakRss() {
  if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

PxImage PhotoOrPattern(DWORD w, DWORD h) {
  if (std::unique_ptr<PxImage> photo = LoadBenchPhoto(LONG(w), LONG(h))) return PxImage(*photo);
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
}  // namespace benchutil
