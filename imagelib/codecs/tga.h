#pragma once
// Truevision TGA pictures: colour-mapped, true-colour and grey (16-bit grey
// with an alpha byte), raw or run-length coded, read at 8, 15, 16, 24 and
// 32 bits; written uncompressed.

#include "imagelib/core/pximage.h"

class PxFile;

#pragma pack(push, 1)
struct TgaHeader {
  BYTE IdLength;
  BYTE CmapType;
  BYTE ImageType;
  WORD CmapIndex;
  WORD CmapLength;
  BYTE CmapEntrySize;
  WORD X_Origin;
  WORD Y_Origin;
  WORD ImageWidth;
  WORD ImageHeight;
  BYTE PixelDepth;
  BYTE ImageDescriptor;
};
#pragma pack(pop)
static_assert(sizeof(TgaHeader) == 18);

class PxImageTGA : public PxImage {
 public:
  PxImageTGA() : PxImage(PX_TYPE_TGA) {}

  bool Decode(PxFile* hFile);
  bool Encode(PxFile* hFile);

 protected:
  // One row of run-length packets into stored row y; `rleLeftover` is the
  // packet header carried over from the row before (255 = none), the result
  // the one to carry into the next row.
  BYTE ReadRleRow(BYTE* pDest, const TgaHeader& header, PxFile* hFile, DWORD width, LONG y,
                  BYTE rleLeftover);
  // `count` raw pixels into the row from pixel `x0` on (alpha into stored row y).
  void ReadRawPixels(BYTE* pDest, const TgaHeader& header, PxFile* hFile, DWORD count, LONG y,
                     DWORD x0);
  void SwapHeaderOrder(TgaHeader& header) const;
};
