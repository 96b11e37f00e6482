#include "imagelib/codecs/mng.h"

#include "imagelib/core/pxfile.h"

// The decoder and encoder of this format are not built yet; both fail cleanly.

bool PxImageMNG::Decode(PxFile* hFile) {
  SetLastError("MNG format not supported yet");
  return false;
}

bool PxImageMNG::Encode(PxFile* hFile) {
  if (EncodeArgsInvalid(hFile)) return false;
  SetLastError("MNG format not supported yet");
  return false;
}
