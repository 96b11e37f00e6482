#pragma once
// JPEG pictures through libjpeg (API 62), with the resolution taken from
// EXIF or the JFIF density.

#include <memory>

#include "imagelib/codecs/exif.h"
#include "imagelib/core/pximage.h"

class PxFile;
struct jpeg_decompress_struct;

// Bits of the JPEG codec option word (GetCodecOption(PX_TYPE_JPG)).
enum PxJpgOption : DWORD {
  PX_JPG_BASELINE = 0x1,           // encode: force baseline tables
  PX_JPG_ARITHMETIC = 0x2,         // encode: arithmetic coding
  PX_JPG_GREY = 0x4,               // encode: grey colour space
  PX_JPG_OPTIMIZE = 0x8,           // encode: optimised Huffman tables
  PX_JPG_PROGRESSIVE = 0x10,       // encode: simple progression
  PX_JPG_SMOOTHING = 0x40,         // encode: the codec's smoothing factor
  PX_JPG_DECODE_GREY = 0x80,       // decode: grey output
  PX_JPG_QUANTIZE = 0x100,         // decode: quantise to the quality byte's number of colours
  PX_JPG_DITHER = 0x200,           // decode: the codec's dither mode
  PX_JPG_ONE_PASS = 0x400,         // decode: one-pass quantisation
  PX_JPG_NO_FANCY_UPSAMPLING = 0x800,
  PX_JPG_SUBSAMPLE_H = 0x1000,     // encode: sampling 2x1, 1x1, 1x1
  PX_JPG_NO_SUBSAMPLING = 0x2000,  // encode: sampling 1x1, 1x1, 1x1
};

class PxImageJPG : public PxImage {
 public:
  PxImageJPG();
  ~PxImageJPG() override;

  bool Decode(PxFile* hFile);
  bool Encode(PxFile* hFile);
  // Reads the sections in front of the picture; the stream position is kept.
  bool ReadExifInfo(PxFile* hFile);

  const ExifInfo& GetExifInfo() const { return m_ExifInfo; }

 private:
  struct DecodeSession;
  struct EncodeSession;
  // Library calls between the jump point and its cleanup; only plain data
  // lives in these frames.
  bool DecodeWithLibrary(DecodeSession& s);
  bool EncodeWithLibrary(EncodeSession& s);
  void SetResolutionFromFile(const jpeg_decompress_struct& cinfo);

  std::unique_ptr<PxExifReader> m_ExifReader;
  ExifInfo m_ExifInfo;
  int m_Smoothing = 0;   // option 0x40
  int m_DitherMode = 2;  // option 0x200: Floyd-Steinberg, as the library's default
};
