#pragma once
// TIFF pictures, one page or several.

#include "imagelib/core/pximage.h"

class PxFile;

class PxImageTIF : public PxImage {
 public:
  PxImageTIF() : PxImage(PX_TYPE_TIF) {}

  bool Decode(PxFile* hFile);
  bool Encode(PxFile* hFile, bool bAppend = false);
  bool Encode(PxFile* hFile, PxImage** pImages, int nPageCount);
};
