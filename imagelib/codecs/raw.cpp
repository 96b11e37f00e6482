#include "imagelib/codecs/raw.h"

#include "imagelib/core/pxfile.h"

// The decoder of this format is not built yet and fails cleanly.

bool PxImageRAW::Decode(PxFile* hFile) {
  SetLastError("RAW format not supported yet");
  return false;
}

// The format is read only.
bool PxImageRAW::Encode(PxFile* hFile) {
  if (!hFile) return false;
  SetLastError("Save RAW not supported");
  return false;
}
