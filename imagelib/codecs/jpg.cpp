#include "imagelib/codecs/jpg.h"

#include "imagelib/core/pxfile.h"

// The decoder and encoder of this format are not built yet; both fail cleanly.

bool PxImageJPG::Decode(PxFile* hFile) {
  SetLastError("JPEG format not supported yet");
  return false;
}

bool PxImageJPG::Encode(PxFile* hFile) {
  if (EncodeArgsInvalid(hFile)) return false;
  SetLastError("JPEG format not supported yet");
  return false;
}
