#include "imagelib/codecs/ico.h"

#include "imagelib/core/pxfile.h"

// The decoder and encoder of this format are not built yet; both fail cleanly.

bool PxImageICO::Decode(PxFile* hFile) {
  SetLastError("ICO format not supported yet");
  return false;
}

bool PxImageICO::Encode(PxFile* hFile, bool bAppend, int nPageCount) {
  if (EncodeArgsInvalid(hFile)) return false;
  SetLastError("ICO format not supported yet");
  return false;
}

bool PxImageICO::Encode(PxFile* hFile, PxImage** pImages, int nPageCount) {
  if (EncodeArgsInvalid(hFile)) return false;
  SetLastError("ICO format not supported yet");
  return false;
}
