#include "pigmenta/builtinpalettes.h"

#include <array>
#include <cstddef>

namespace pigmenta {
namespace {

struct Rgb {
  BYTE r, g, b;
};

template <size_t N>
constexpr std::array<BYTE, N * 4> StoreBgr(const std::array<Rgb, N>& colours) {
  std::array<BYTE, N * 4> out{};
  for (size_t i = 0; i < N; ++i) {
    out[i * 4 + 0] = colours[i].b;
    out[i * 4 + 1] = colours[i].g;
    out[i * 4 + 2] = colours[i].r;
    out[i * 4 + 3] = 0;
  }
  return out;
}

constexpr std::array<Rgb, 2> kStd1 = {{{0, 0, 0}, {255, 255, 255}}};

constexpr std::array<Rgb, 16> kStd4 = {{
    {0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {128, 128, 0},
    {0, 0, 128}, {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
    {128, 128, 128}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0},
    {0, 0, 255}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
}};

// The ten static colours at each end of the 256-colour palette.
constexpr std::array<Rgb, 10> kStd8Head = {{
    {0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {128, 128, 0}, {0, 0, 128},
    {128, 0, 128}, {0, 128, 128}, {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
}};
constexpr std::array<Rgb, 10> kStd8Tail = {{
    {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0},
    {255, 255, 0}, {0, 0, 255}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
}};

constexpr int kRamps = 18;
constexpr int kRampLength = 12;
constexpr int kGreys = 20;

// Places the largest (x), middle (y) and smallest (z) channel of a hue
// into red, green and blue for the 60-degree sector the hue falls in.
constexpr Rgb PlaceChannels(int sector, int x, int y, int z) {
  const auto b = [](int v) { return static_cast<BYTE>(v); };
  switch (sector) {
    case 0: return {b(x), b(y), b(z)};
    case 1: return {b(y), b(x), b(z)};
    case 2: return {b(z), b(x), b(y)};
    case 3: return {b(z), b(y), b(x)};
    case 4: return {b(y), b(z), b(x)};
    default: return {b(x), b(z), b(y)};
  }
}

// One hue ramp: six tints (lightest first), the pure colour, five shades.
constexpr void FillRamp(int hue, Rgb* out) {
  const int sector = hue / 60;
  const int step = (hue % 60) / 20;
  // The middle channel of the pure colour rises through even sectors and
  // falls through odd ones.
  const int m = (sector % 2 == 0) ? 85 * step : 255 - 85 * step;
  int n = 0;
  for (int j = 0; j < 6; ++j) {
    const int z = 212 - 35 * j;
    int y = 255;
    if (m == 0) y = z;
    else if (m == 85) y = 227 - 28 * j;
    else if (m == 170) y = 240 - 14 * j;
    out[n++] = PlaceChannels(sector, 255, y, z);
  }
  if (m == 0)
    out[n++] = PlaceChannels(sector, 254, 0, 0);
  else if (m == 255)
    out[n++] = PlaceChannels(sector, 254, 254, 0);
  else
    out[n++] = PlaceChannels(sector, 255, m, 0);
  for (int j = 1; j <= 5; ++j) {
    const int x = 255 - 35 * j;
    int y = x;
    if (m == 0) y = 0;
    else if (m == 85) y = 85 - 12 * j;
    else if (m == 170) y = 170 - 24 * j;
    out[n++] = PlaceChannels(sector, x, y, 0);
  }
}

constexpr std::array<Rgb, 256> MakeStd8() {
  std::array<Rgb, 256> t{};
  size_t n = 0;
  for (const Rgb& c : kStd8Head) t[n++] = c;
  for (int k = 0; k < kRamps; ++k) {
    const int hue = ((40 - 20 * k) % 360 + 360) % 360;
    FillRamp(hue, &t[n]);
    n += kRampLength;
  }
  for (int k = 0; k < kGreys; ++k) {
    const BYTE v = static_cast<BYTE>(242 - 12 * k);
    t[n++] = {v, v, v};
  }
  for (const Rgb& c : kStd8Tail) t[n++] = c;
  return t;
}

static_assert(kStd8Head.size() + kRamps * kRampLength + kGreys + kStd8Tail.size() == 256);

constexpr auto kStd1Bytes = StoreBgr(kStd1);
constexpr auto kStd4Bytes = StoreBgr(kStd4);
constexpr auto kStd8Bytes = StoreBgr(MakeStd8());

// Only a few Pantone rows are known here; every other row stays zero.
// Rows are stored red, green, blue, 0 and installed as they are.
struct PantoneRow {
  int index;
  BYTE b0, b1, b2;
};
constexpr PantoneRow kPantoneRows[] = {
    {0, 243, 237, 134}, {1, 245, 236, 98}, {2, 250, 230, 0},  {5, 129, 114, 20},
    {132, 234, 4, 55},  {271, 0, 71, 190}, {289, 11, 35, 69}, {290, 0, 0, 3},
    {291, 0, 39, 124},  {294, 0, 40, 12},  {305, 2, 144, 92}, {903, 0, 129, 28},
};

constexpr std::array<BYTE, kPantoneEntries * 4> MakePantone() {
  std::array<BYTE, kPantoneEntries * 4> t{};
  for (const PantoneRow& row : kPantoneRows) {
    t[row.index * 4 + 0] = row.b0;
    t[row.index * 4 + 1] = row.b1;
    t[row.index * 4 + 2] = row.b2;
  }
  return t;
}

constexpr auto kPantoneBytes = MakePantone();

}  // namespace

std::span<const BYTE> StandardPaletteTable(int bits) {
  switch (bits) {
    case 1: return kStd1Bytes;
    case 4: return kStd4Bytes;
    case 8: return kStd8Bytes;
    default: return {};
  }
}

std::span<const BYTE> PantonePaletteTable() { return kPantoneBytes; }

}  // namespace pigmenta
