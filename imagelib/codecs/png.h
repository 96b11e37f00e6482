#pragma once
// PNG pictures.

#include "imagelib/core/pximage.h"

class PxFile;

class PxImagePNG : public PxImage {
 public:
  PxImagePNG() : PxImage(PX_TYPE_PNG) {}

  bool Decode(PxFile* hFile);
  bool Encode(PxFile* hFile);
};
