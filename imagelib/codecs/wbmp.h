#pragma once
// Wireless bitmaps (type 0: one bit per pixel, rows from the top, 1 = white).

#include "imagelib/core/pximage.h"

class PxFile;

class PxImageWBMP : public PxImage {
 public:
  PxImageWBMP() : PxImage(PX_TYPE_WBMP) {}

  bool Decode(PxFile* hFile);
  bool Encode(PxFile* hFile);

  // Integers in 7-bit groups, most significant first, every byte but the
  // last with its high bit set. Reading fails at the end of the file and on
  // a value that does not fit in 32 bits (more than 5 bytes, or 5 bytes
  // whose first carries more than 4 bits); `overflow` tells the two apart.
  static bool ReadMultiByteInt(PxFile* hFile, DWORD& value, bool* overflow = nullptr);
  static bool WriteMultiByteInt(PxFile* hFile, DWORD value);
};
