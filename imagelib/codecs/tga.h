#pragma once
// Targa pictures.

#include "imagelib/core/pximage.h"

class PxFile;

class PxImageTGA : public PxImage {
 public:
  PxImageTGA() : PxImage(PX_TYPE_TGA) {}

  bool Decode(PxFile* hFile);
  bool Encode(PxFile* hFile);
};
