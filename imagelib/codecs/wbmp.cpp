#include "imagelib/codecs/wbmp.h"

#include "imagelib/core/pxfile.h"

// The decoder and encoder of this format are not built yet; both fail cleanly.

bool PxImageWBMP::Decode(PxFile* hFile) {
  SetLastError("WBMP format not supported yet");
  return false;
}

bool PxImageWBMP::Encode(PxFile* hFile) {
  if (EncodeArgsInvalid(hFile)) return false;
  SetLastError("WBMP format not supported yet");
  return false;
}
