#include "imagelib/codecs/jas.h"

#include "imagelib/core/pxfile.h"

// The decoder and encoder of this format are not built yet; both fail cleanly.

bool PxImageJAS::Decode(PxFile* hFile, DWORD imagetype) {
  SetLastError("JPEG-2000 format not supported yet");
  return false;
}

bool PxImageJAS::Encode(PxFile* hFile, DWORD imagetype) {
  if (EncodeArgsInvalid(hFile)) return false;
  SetLastError("JPEG-2000 format not supported yet");
  return false;
}
