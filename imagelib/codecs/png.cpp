#include "imagelib/codecs/png.h"

#include "imagelib/core/pxfile.h"

// The decoder and encoder of this format are not built yet; both fail cleanly.

bool PxImagePNG::Decode(PxFile* hFile) {
  SetLastError("PNG format not supported yet");
  return false;
}

bool PxImagePNG::Encode(PxFile* hFile) {
  if (EncodeArgsInvalid(hFile)) return false;
  SetLastError("PNG format not supported yet");
  return false;
}
