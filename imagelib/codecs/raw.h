#pragma once
// Camera raw files (read only).

#include "imagelib/core/pximage.h"

class PxFile;

class PxImageRAW : public PxImage {
 public:
  PxImageRAW() : PxImage(PX_TYPE_RAW) {}

  bool Decode(PxFile* hFile);
  bool Encode(PxFile* hFile);
};
