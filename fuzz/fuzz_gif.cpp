// libFuzzer target: the GIF decoder on arbitrary bytes (typed decode), frame 0
// and then every frame with the frames kept.
#include <cstddef>
#include <cstdint>

#include "imagelib/core/pximage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  PxImage first;
  first.Decode(const_cast<BYTE*>(data), static_cast<DWORD>(size), PX_TYPE_GIF);
  if (first.GetNumFrames() > 1) {
    PxImage all;
    all.SetRetrieveAllFrames(true);
    all.SetFrameNumber(first.GetNumFrames() - 1);
    all.Decode(const_cast<BYTE*>(data), static_cast<DWORD>(size), PX_TYPE_GIF);
  }
  return 0;
}
