// libFuzzer target: type-0 decoding, every codec of the try order in turn,
// then a re-encode of whatever was read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "imagelib/core/pximage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  PxImage img;
  if (img.Decode(const_cast<BYTE*>(data), static_cast<DWORD>(size), PX_TYPE_UNKNOWN)) {
    BYTE* out = nullptr;
    int32_t n = 0;
    if (img.Encode(out, n, PX_TYPE_BMP)) std::free(out);
  }
  return 0;
}
