// libFuzzer target: the JPEG-2000 family decoder (JP2, JPC, PGX, PNM, RAS,
// found from the data) on arbitrary bytes, then a re-encode of whatever was
// read in the format it came in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "imagelib/core/pximage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  PxImage img;
  if (img.Decode(const_cast<BYTE*>(data), static_cast<DWORD>(size), PX_TYPE_JP2)) {
    const DWORD type = img.GetType() ? img.GetType() : DWORD(PX_TYPE_PNM);
    BYTE* out = nullptr;
    int32_t n = 0;
    if (img.Encode(out, n, type)) std::free(out);
  }
  return 0;
}
