#pragma once
// Windows and enhanced metafiles (read only).

#include "imagelib/core/pximage.h"

class PxFile;

class PxImageWMF : public PxImage {
 public:
  PxImageWMF() : PxImage(PX_TYPE_WMF) {}

  bool Decode(PxFile* hFile, LONG nForceWidth = 0, LONG nForceHeight = 0);
  bool Encode(PxFile* hFile);
};
