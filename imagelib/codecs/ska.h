#pragma once
// SKA pictures.

#include "imagelib/core/pximage.h"

class PxFile;

class PxImageSKA : public PxImage {
 public:
  PxImageSKA() : PxImage(PX_TYPE_SKA) {}

  bool Decode(PxFile* hFile);
  bool Encode(PxFile* hFile);
};
