#include "imagelib/regions/colortally.h"

#include <iterator>

uint32_t PxColorTally::ColorToKey(RGBQUAD c) {
  return uint32_t{c.rgbBlue} | uint32_t{c.rgbGreen} << 8 | uint32_t{c.rgbRed} << 16 |
         uint32_t{c.rgbReserved} << 24;
}

RGBQUAD PxColorTally::KeyToColor(uint32_t key) {
  return RGBQUAD{BYTE(key), BYTE(key >> 8), BYTE(key >> 16), BYTE(key >> 24)};
}

void PxColorTally::AddColor(RGBQUAD c) { ++m_Counts[ColorToKey(c)]; }

uint32_t PxColorTally::GetColorCount() const { return uint32_t(m_Counts.size()); }

RGBQUAD PxColorTally::GetColorAt(int32_t n) const {
  if (n < 0 || size_t(n) >= m_Counts.size()) return RGBQUAD{0, 0, 0, 0};
  return KeyToColor(std::next(m_Counts.begin(), n)->first);
}

RGBQUAD PxColorTally::GetMostFrequentColor() const {
  uint32_t bestKey = 0, bestCount = 0;
  for (const auto& [key, count] : m_Counts)
    if (count > bestCount) {
      bestKey = key;
      bestCount = count;
    }
  return KeyToColor(bestKey);
}
