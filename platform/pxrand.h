#pragma once
// The classic 15-bit random generator (0..32767) with srand-style seeding.
// One shared state behind a mutex; the sequence for a seed is fixed.

#include <cstdint>

constexpr int PX_RAND_MAX = 32767;

void PxSRand(uint32_t seed);
int PxRand();
