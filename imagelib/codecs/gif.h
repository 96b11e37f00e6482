#pragma once
// GIF pictures and animations.

#include "imagelib/core/pximage.h"

class PxFile;

class PxImageGIF : public PxImage {
 public:
  PxImageGIF() : PxImage(PX_TYPE_GIF) {}

  bool Decode(PxFile* hFile);
  bool Encode(PxFile* hFile);
  bool Encode(PxFile* hFile, PxImage** pImages, int nPageCount, bool bLocalColorMap = false,
              bool bLocalDispMeth = false);
};
