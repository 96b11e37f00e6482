#pragma once
// Camera raw files (read only) through LibRaw.

#include "imagelib/core/pximage.h"

class PxFile;
class LibRaw;

// Interpolation of the colour mosaic: the two lowest bits of the raw codec
// option word (GetCodecOption(PX_TYPE_RAW)).
enum PxRawQuality : DWORD {
  PX_RAW_BILINEAR = 0,
  PX_RAW_VNG = 1,  // variable number of gradients
  PX_RAW_PPG = 2,  // patterned pixel grouping
  PX_RAW_AHD = 3,  // adaptive homogeneity-directed
};

class PxImageRAW : public PxImage {
 public:
  PxImageRAW() : PxImage(PX_TYPE_RAW) {}

  bool Decode(PxFile* hFile);
  bool Encode(PxFile* hFile);

 private:
  bool DecodeWithLibrary(LibRaw& raw, PxFile* hFile);
  // Fills the picture from LibRaw's processed 8-bit image.
  bool TakeProcessedImage(LibRaw& raw);
};
