#pragma once
// SKA pictures: 8-bit palette pixels behind a 9-byte header and a
// 256-colour table, rows from the top, not padded.

#include "imagelib/core/pximage.h"

class PxFile;

class PxImageSKA : public PxImage {
 public:
  PxImageSKA() : PxImage(PX_TYPE_SKA) {}

  bool Decode(PxFile* hFile);
  bool Encode(PxFile* hFile);
};
