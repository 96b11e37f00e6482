#pragma once
// Windows bitmap files, and bare device-independent bitmaps (an info header
// without the file header) when decoding.

#include "imagelib/core/pximage.h"

class PxFile;

class PxImageBMP : public PxImage {
 public:
  PxImageBMP() : PxImage(PX_TYPE_BMP) {}

  bool Decode(PxFile* hFile);
  bool Encode(PxFile* hFile);

  // Reads and normalises an info header (12, 40, 52, 56, 64, 108, 124 bytes or a
  // larger plain one). biSize keeps the size found in the file; a 12-byte header
  // is widened with compression 0. An image size of 0 becomes the size of the
  // rows; a colour count of 0 becomes 2 to the bit count up to 8 bits.
  bool ReadInfoHeader(PxFile* hFile, BITMAPINFOHEADER* pbmiHeader);

 private:
  // False when uncompressed pixel data starting at dataPos cannot be in the
  // stream: more than its last row lies beyond the end.
  bool PixelDataFits(PxFile* hFile, const BITMAPINFOHEADER& bih, int64_t dataPos);
};
