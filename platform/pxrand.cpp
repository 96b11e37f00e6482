#include "platform/pxrand.h"

#include <mutex>

namespace {
std::mutex g_randMutex;
uint32_t g_randState = 1;
}  // namespace

void PxSRand(uint32_t seed) {
  std::lock_guard<std::mutex> lock(g_randMutex);
  g_randState = seed;
}

int PxRand() {
  std::lock_guard<std::mutex> lock(g_randMutex);
  g_randState = g_randState * 214013u + 2531011u;
  return static_cast<int>((g_randState >> 16) & 0x7FFFu);
}
