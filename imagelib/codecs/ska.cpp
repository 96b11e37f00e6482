#include "imagelib/codecs/ska.h"

#include "imagelib/core/pxfile.h"

// The decoder and encoder of this format are not built yet; both fail cleanly.

bool PxImageSKA::Decode(PxFile* hFile) {
  SetLastError("SKA format not supported yet");
  return false;
}

bool PxImageSKA::Encode(PxFile* hFile) {
  if (EncodeArgsInvalid(hFile)) return false;
  SetLastError("SKA format not supported yet");
  return false;
}
