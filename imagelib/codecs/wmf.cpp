#include "imagelib/codecs/wmf.h"

#include "imagelib/core/pxfile.h"

// The decoder of this format is not built yet and fails cleanly.

bool PxImageWMF::Decode(PxFile* hFile, LONG nForceWidth, LONG nForceHeight) {
  SetLastError("WMF format not supported yet");
  return false;
}

// The format is read only.
bool PxImageWMF::Encode(PxFile* hFile) {
  if (!hFile) return false;
  SetLastError("Save WMF not supported");
  return false;
}
