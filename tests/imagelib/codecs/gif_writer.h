#pragma once
// GIF streams written byte by byte for the decoder tests.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/pxtypes.h"

// Builds GIF streams byte by byte.
struct GifWriter {
  std::vector<BYTE> b;
  GifWriter& Bytes(std::initializer_list<int> v) {
    for (int x : v) b.push_back(BYTE(x));
    return *this;
  }
  GifWriter& Word(int w) { return Bytes({w & 0xFF, (w >> 8) & 0xFF}); }
  GifWriter& Text(const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  // Header and screen with a global table of `entries` greys (entry i = i * 16).
  GifWriter& Screen(int w, int h, int tableBits) {
    Text("GIF89a").Word(w).Word(h);
    if (tableBits > 0) {
      Bytes({0x80 | (tableBits - 1), 0, 0});
      for (int i = 0; i < (1 << tableBits); ++i) Bytes({i * 16, i * 16, i * 16});
    } else {
      Bytes({0, 0, 0});
    }
    return *this;
  }
  GifWriter& Control(int flags, int delay, int transparent) {
    return Bytes({0x21, 0xF9, 4, flags}).Word(delay).Bytes({transparent, 0});
  }
  GifWriter& Descriptor(int l, int t, int w, int h, int packed) {
    return Bytes({0x2C}).Word(l).Word(t).Word(w).Word(h).Bytes({packed});
  }
  // Image data: codes of `width` bits each (no width growth), in sub-blocks.
  GifWriter& Codes(int minSize, int width, const std::vector<int>& codes) {
    std::vector<BYTE> data;
    uint32_t acc = 0;
    int bits = 0;
    for (int c : codes) {
      acc |= uint32_t(c) << bits;
      bits += width;
      while (bits >= 8) {
        data.push_back(BYTE(acc));
        acc >>= 8;
        bits -= 8;
      }
    }
    if (bits > 0) data.push_back(BYTE(acc));
    Bytes({minSize});
    for (size_t i = 0; i < data.size(); i += 255) {
      const size_t n = std::min<size_t>(255, data.size() - i);
      b.push_back(BYTE(n));
      b.insert(b.end(), data.begin() + long(i), data.begin() + long(i + n));
    }
    return Bytes({0});
  }
  // Literal pixels with a clear before every code, so the width stays minSize + 1.
  GifWriter& Pixels(int minSize, const std::vector<int>& pixels) {
    const int clear = 1 << minSize;
    std::vector<int> codes;
    for (int p : pixels) {
      codes.push_back(clear);
      codes.push_back(p);
    }
    codes.push_back(clear + 1);
    return Codes(minSize, minSize + 1, codes);
  }
  GifWriter& Trailer() { return Bytes({0x3B}); }
};
