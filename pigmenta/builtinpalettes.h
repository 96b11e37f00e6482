#pragma once
// The constant palettes built into the library. Each table is a run of
// 4-byte entries; the loaders copy them into the model unchanged.

#include <span>

#include "platform/pxtypes.h"

namespace pigmenta {

constexpr int kPantoneEntries = 904;

// Standard palette for a depth of 1, 4 or 8 bits (2, 16 or 256 entries),
// stored blue, green, red, 0. Any other depth has no table: empty span.
std::span<const BYTE> StandardPaletteTable(int bits);

// The Pantone palette, 904 entries stored red, green, blue, 0.
std::span<const BYTE> PantonePaletteTable();

}  // namespace pigmenta
