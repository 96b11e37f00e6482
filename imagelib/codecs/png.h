#pragma once
// PNG pictures through libpng 1.6.

#include <csetjmp>
#include <cstdint>

#include "imagelib/core/pximage.h"

class PxFile;

class PxImagePNG : public PxImage {
 public:
  PxImagePNG() : PxImage(PX_TYPE_PNG) {}

  // The eight bytes every PNG stream starts with.
  static constexpr BYTE kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

  bool Decode(PxFile* hFile);
  bool Encode(PxFile* hFile);

  // Widens one row of 2-bit pixels, in place, to 4-bit pixels (width pixels).
  static void Expand2to4Bpp(BYTE* row, DWORD width);

  // False when `width` x `height` pixels of `pixelDepth` bits cannot come
  // out of what is left of the file from its position (where the
  // compressed rows start, or before), however well they were compressed.
  // Streams of unknown length are not judged.
  static bool ImageDataFits(PxFile* file, uint32_t width, uint32_t height, int pixelDepth);

  // Puts `message` in the last-error text (cut to its buffer; an empty one
  // keeps the text) and jumps back to `jump`, the jump point of the libpng
  // call in progress. Only plain data may live in the frames it leaves.
  [[noreturn]] void RaiseError(std::jmp_buf jump, const char* message);

 private:
  struct DecodeSession;
  struct EncodeSession;
  // Library calls between the jump point and its cleanup; only plain data
  // lives in these frames.
  bool DecodeWithLibrary(DecodeSession& s);
  bool EncodeWithLibrary(EncodeSession& s);
  // Copies what libpng reports of the file into the new picture (resolution,
  // palette, transparency).
  void TakeFileAttributes(DecodeSession& s);
};
