#pragma once
// Icon and cursor files: bitmap entries with their AND masks, and PNG
// entries, which go through the PNG codec of the dispatch.

#include "imagelib/core/pximage.h"

class PxFile;

class PxImageICO : public PxImage {
 public:
  PxImageICO() : PxImage(PX_TYPE_ICO) {}

  // The icon chosen by the requested frame index; the frame count tells how
  // many the file holds.
  bool Decode(PxFile* hFile);
  // One icon file (as the dispatch calls it: no append, page count 0), or one
  // part of a multi-icon file: with append, a page count equal to the frame
  // count writes only this picture's directory entry, a lower one only its body.
  bool Encode(PxFile* hFile, bool bAppend = false, int nPageCount = 0);
  bool Encode(PxFile* hFile, PxImage** pImages, int nPageCount);

 private:
  bool DecodeMask(const BYTE* mask, DWORD maskRowBytes, WORD bitCount);

  // Where the next image of the file being written starts.
  DWORD m_NextImageOffset = 0;
};
