#pragma once
// Icon and cursor files.

#include "imagelib/core/pximage.h"

class PxFile;

class PxImageICO : public PxImage {
 public:
  PxImageICO() : PxImage(PX_TYPE_ICO) {}

  bool Decode(PxFile* hFile);
  bool Encode(PxFile* hFile, bool bAppend = false, int nPageCount = 0);
  bool Encode(PxFile* hFile, PxImage** pImages, int nPageCount);
};
