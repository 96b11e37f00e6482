#pragma once
// PCX pictures with their run-length coding: 1 bit in 1 to 4 planes, 2, 4
// and 8 bits in one plane, 8 bits in 3 or 4 planes (red, green, blue, alpha).

#include "imagelib/core/pximage.h"

class PxFile;

#pragma pack(push, 1)
struct PCXHEADER {
  BYTE Manufacturer;  // 10
  BYTE Version;
  BYTE Encoding;      // 1: run-length
  BYTE BitsPerPixel;  // of one plane
  WORD Xmin, Ymin, Xmax, Ymax;
  WORD Hres, Vres;
  BYTE ColorMap[16][3];
  BYTE Reserved;
  BYTE ColorPlanes;
  WORD BytesPerLine;  // of one plane
  WORD PaletteInfo;
  BYTE Filler[58];
};
#pragma pack(pop)
static_assert(sizeof(PCXHEADER) == 128);

class PxImagePCX : public PxImage {
 public:
  PxImagePCX() : PxImage(PX_TYPE_PCX) {}

  bool Decode(PxFile* hFile);
  bool Encode(PxFile* hFile);

 protected:
  // Bits of up to 4 one-bit planes gathered into one index per byte.
  static bool PCX_PlanesToPixels(BYTE* pixels, const BYTE* bitplanes, short bytesperline,
                                 short planes, short bitsperpixel);
  // One packed plane of 1, 2, 4 or 8 bits spread to one index per byte.
  static bool PCX_UnpackPixels(BYTE* pixels, const BYTE* bitplanes, short bytesperline,
                               short planes, short bitsperpixel);
  // Run-length packer of one value at a time; -1 ends a plane row, -2 ends
  // it with one padding byte 0.
  static bool PackPixel(int value, BYTE& runByte, int& runCount, PxFile* out);
  static bool PackPlaneRow(const BYTE* bytes, DWORD count, PxFile* out);
  static void PixelsToPlane(const BYTE* indices, DWORD width, BYTE* plane, int p);
  void SwapHeaderOrder(PCXHEADER& h) const;
};
