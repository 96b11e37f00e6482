// libFuzzer target: the EXIF reader on one APP1 section body, as the JPEG
// section reader hands it over.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "imagelib/codecs/exif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65533) return 0;  // a section holds at most this much
  // An exact-size copy: the reader may change the section (trailing spaces of a comment).
  std::unique_ptr<BYTE[]> body(new BYTE[size ? size : 1]);
  for (size_t i = 0; i < size; ++i) body[i] = data[i];
  PxExifReader reader;
  reader.ProcessExif(body.get(), static_cast<unsigned>(size + 2));
  return 0;
}
