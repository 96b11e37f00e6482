// libFuzzer target: the camera raw decoder on arbitrary bytes (typed decode),
// with each of the four interpolations, chosen by the first byte.
#include <cstddef>
#include <cstdint>

#include "imagelib/core/pximage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 0xFFFFFFFFu) return 0;
  PxImage img;
  img.SetCodecOption(data[0] & 3u, PX_TYPE_RAW);
  img.Decode(const_cast<BYTE*>(data + 1), static_cast<DWORD>(size - 1), PX_TYPE_RAW);
  return 0;
}
