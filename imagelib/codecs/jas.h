#pragma once
// JPEG-2000 family and the PNM, RAS and PGX formats; the type is an argument.

#include "imagelib/core/pximage.h"

class PxFile;

class PxImageJAS : public PxImage {
 public:
  PxImageJAS() : PxImage(PX_TYPE_UNKNOWN) {}

  bool Decode(PxFile* hFile, DWORD imagetype = 0);
  bool Encode(PxFile* hFile, DWORD imagetype);
};
