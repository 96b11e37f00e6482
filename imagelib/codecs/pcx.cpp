#include "imagelib/codecs/pcx.h"

#include "imagelib/core/pxfile.h"

// The decoder and encoder of this format are not built yet; both fail cleanly.

bool PxImagePCX::Decode(PxFile* hFile) {
  SetLastError("PCX format not supported yet");
  return false;
}

bool PxImagePCX::Encode(PxFile* hFile) {
  if (EncodeArgsInvalid(hFile)) return false;
  SetLastError("PCX format not supported yet");
  return false;
}
