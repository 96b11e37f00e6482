#pragma once
// PCX pictures.

#include "imagelib/core/pximage.h"

class PxFile;

class PxImagePCX : public PxImage {
 public:
  PxImagePCX() : PxImage(PX_TYPE_PCX) {}

  bool Decode(PxFile* hFile);
  bool Encode(PxFile* hFile);
};
