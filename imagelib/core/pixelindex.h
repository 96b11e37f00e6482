#pragma once
// Palette indices packed in a row of 1, 4 or 8 bits per pixel, the most
// significant bits first. No bounds checks: x must lie inside the row.

#include "platform/pxtypes.h"

inline BYTE ReadIndex(const BYTE* row, DWORD bpp, LONG x) {
  switch (bpp) {
    case 8: return row[x];
    case 4: return static_cast<BYTE>((row[x >> 1] >> (4 * (1 - (x & 1)))) & 15);
    case 1: return static_cast<BYTE>((row[x >> 3] >> (7 - (x & 7))) & 1);
    default: return 0;
  }
}

inline void WriteIndex(BYTE* row, DWORD bpp, LONG x, BYTE i) {
  switch (bpp) {
    case 8: row[x] = i; break;
    case 4: {
      const int shift = 4 * (1 - (x & 1));
      BYTE& b = row[x >> 1];
      b = static_cast<BYTE>((b & ~(15 << shift)) | ((i & 15) << shift));
      break;
    }
    case 1: {
      const int shift = 7 - (x & 7);
      BYTE& b = row[x >> 3];
      b = static_cast<BYTE>((b & ~(1 << shift)) | ((i & 1) << shift));
      break;
    }
    default: break;
  }
}
