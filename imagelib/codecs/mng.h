#pragma once
// MNG and JNG animations.

#include "imagelib/core/pximage.h"

class PxFile;

class PxImageMNG : public PxImage {
 public:
  PxImageMNG() : PxImage(PX_TYPE_MNG) {}

  bool Decode(PxFile* hFile);
  bool Encode(PxFile* hFile);
};
