// libFuzzer target: the TIFF decoder on arbitrary bytes (typed decode, first
// and second page), then a re-encode of whatever small picture was read (a
// few bytes may claim a page of many megapixels, whose encoding only takes time).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "imagelib/core/pximage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  for (LONG frame = 0; frame < 2; ++frame) {
    PxImage img;
    img.SetFrameNumber(frame);
    if (img.Decode(const_cast<BYTE*>(data), static_cast<DWORD>(size), PX_TYPE_TIF) &&
        uint64_t{img.GetWidth()} * img.GetHeight() <= (1u << 20)) {
      BYTE* out = nullptr;
      int32_t n = 0;
      if (img.Encode(out, n, PX_TYPE_TIF)) std::free(out);
    }
  }
  return 0;
}
