#pragma once
// Symbols of libpigmenta are hidden unless marked; the two public classes
// carry this mark, everything else stays inside the library.
#define PIGMENTA_EXPORT __attribute__((visibility("default")))
