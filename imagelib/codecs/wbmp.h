#pragma once
// Wireless bitmaps.

#include "imagelib/core/pximage.h"

class PxFile;

class PxImageWBMP : public PxImage {
 public:
  PxImageWBMP() : PxImage(PX_TYPE_WBMP) {}

  bool Decode(PxFile* hFile);
  bool Encode(PxFile* hFile);
};
