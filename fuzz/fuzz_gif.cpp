// libFuzzer target: the GIF decoder on arbitrary bytes (typed decode): frame 0,
// then the last frame, which composes every frame before it.
#include <cstddef>
#include <cstdint>

#include "imagelib/core/pximage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  PxImage first;
  first.Decode(const_cast<BYTE*>(data), static_cast<DWORD>(size), PX_TYPE_GIF);
  if (first.GetNumFrames() > 1) {
    PxImage last;
    last.SetFrameNumber(first.GetNumFrames() - 1);
    last.Decode(const_cast<BYTE*>(data), static_cast<DWORD>(size), PX_TYPE_GIF);
  }
  return 0;
}
