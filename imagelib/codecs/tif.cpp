#include "imagelib/codecs/tif.h"

#include "imagelib/core/pxfile.h"

// The decoder and encoder of this format are not built yet; both fail cleanly.

bool PxImageTIF::Decode(PxFile* hFile) {
  SetLastError("TIFF format not supported yet");
  return false;
}

bool PxImageTIF::Encode(PxFile* hFile, bool bAppend) {
  if (EncodeArgsInvalid(hFile)) return false;
  SetLastError("TIFF format not supported yet");
  return false;
}

bool PxImageTIF::Encode(PxFile* hFile, PxImage** pImages, int nPageCount) {
  if (EncodeArgsInvalid(hFile)) return false;
  SetLastError("TIFF format not supported yet");
  return false;
}
