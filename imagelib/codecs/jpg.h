#pragma once
// JPEG pictures.

#include "imagelib/core/pximage.h"

class PxFile;

class PxImageJPG : public PxImage {
 public:
  PxImageJPG() : PxImage(PX_TYPE_JPG) {}

  bool Decode(PxFile* hFile);
  bool Encode(PxFile* hFile);
};
