#pragma once
// Counts how often each colour occurs; lists the colours in ascending key
// order and names the most frequent one.

#include <cstdint>
#include <map>

#include "platform/pxtypes.h"

class PxColorTally {
 public:
  PxColorTally() = default;
  ~PxColorTally() = default;

  void AddColor(RGBQUAD c);
  uint32_t GetColorCount() const;
  // The n-th colour in ascending key order; all zero outside 0..count-1.
  RGBQUAD GetColorAt(int32_t n) const;
  // Ties go to the smallest key; all zero when empty.
  RGBQUAD GetMostFrequentColor() const;

  // Blue in the lowest byte, the fourth byte in the highest.
  static uint32_t ColorToKey(RGBQUAD c);
  static RGBQUAD KeyToColor(uint32_t key);

 private:
  std::map<uint32_t, uint32_t> m_Counts;
};
