#include "imagelib/codecs/gif.h"

#include "imagelib/core/pxfile.h"

// The decoder and encoder of this format are not built yet; both fail cleanly.

bool PxImageGIF::Decode(PxFile* hFile) {
  SetLastError("GIF format not supported yet");
  return false;
}

bool PxImageGIF::Encode(PxFile* hFile) {
  if (EncodeArgsInvalid(hFile)) return false;
  SetLastError("GIF format not supported yet");
  return false;
}

bool PxImageGIF::Encode(PxFile* hFile, PxImage** pImages, int nPageCount, bool bLocalColorMap,
              bool bLocalDispMeth) {
  if (EncodeArgsInvalid(hFile)) return false;
  SetLastError("GIF format not supported yet");
  return false;
}
