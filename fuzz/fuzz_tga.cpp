// libFuzzer target: the TGA decoder on arbitrary bytes (typed decode).
#include <cstddef>
#include <cstdint>

#include "imagelib/core/pximage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  PxImage img;
  img.Decode(const_cast<BYTE*>(data), static_cast<DWORD>(size), PX_TYPE_TGA);
  return 0;
}
