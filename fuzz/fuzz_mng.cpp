// libFuzzer target: the MNG/JNG decoder on arbitrary bytes (typed decode),
// asking for the frame the first byte names, then a re-encode of whatever was read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "imagelib/core/pximage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 0xFFFFFFFFu) return 0;
  PxImage img;
  img.SetFrameNumber(data[0] % 4);
  if (img.Decode(const_cast<BYTE*>(data + 1), static_cast<DWORD>(size - 1), PX_TYPE_MNG)) {
    BYTE* out = nullptr;
    int32_t n = 0;
    if (img.Encode(out, n, PX_TYPE_MNG)) std::free(out);
  }
  return 0;
}
