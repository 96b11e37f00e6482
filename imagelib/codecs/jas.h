#pragma once
// JPEG-2000 family and the PNM, RAS and PGX formats; the type is an argument.

#include "imagelib/core/pximage.h"

class PxFile;
namespace jas {
struct Image;
}

class PxImageJAS : public PxImage {
 public:
  PxImageJAS() : PxImage(PX_TYPE_UNKNOWN) {}

  // imagetype 0 finds the format; the format is always taken from the data.
  bool Decode(PxFile* hFile, DWORD imagetype = 0);
  bool Encode(PxFile* hFile, DWORD imagetype);

 private:
  // The failure's text (empty: the text already left stands), or null.
  const char* DecodeComponents(PxFile* hFile, DWORD imagetype);
  const char* ComponentsToPicture(const jas::Image& image, DWORD found, DWORD imagetype);
  const char* EncodeComponents(PxFile* hFile, DWORD imagetype);
};
