#include "imagelib/codecs/tga.h"

#include "imagelib/core/pxfile.h"

// The decoder and encoder of this format are not built yet; both fail cleanly.

bool PxImageTGA::Decode(PxFile* hFile) {
  SetLastError("TGA format not supported yet");
  return false;
}

bool PxImageTGA::Encode(PxFile* hFile) {
  if (EncodeArgsInvalid(hFile)) return false;
  SetLastError("TGA format not supported yet");
  return false;
}
