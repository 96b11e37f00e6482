#pragma once
// Test access to the picture's fields that no public member sets directly
// (planes, frames) and small helpers shared by the picture tests.

#include <cstdlib>
#include <cstring>

#include "imagelib/core/pximage.h"

class PxImageProbe : public PxImage {
 public:
  using PxImage::PxImage;

  // Gives the picture a plane filled with `value` (the C heap, as the picture frees it).
  void MakeAlpha(BYTE value) { MakePlane(m_Alpha, value); }
  void MakeSelection(BYTE value) { MakePlane(m_Selection, value); }
  BYTE* Alpha() const { return m_Alpha; }
  BYTE* Selection() const { return m_Selection; }

  // Appends a frame picture of the given size (8 bits) to the frames array.
  PxImage* AddFrame(DWORD w = 2, DWORD h = 2) {
    const int32_t n = m_Frames ? m_Info.FrameCount : 0;
    PxImage** array = new PxImage*[size_t(n) + 1];
    for (int32_t i = 0; i < n; ++i) array[i] = m_Frames[i];
    array[n] = new PxImage(w, h, 8, 0);
    delete[] m_Frames;
    m_Frames = array;
    m_Info.FrameCount = n + 1;
    return array[n];
  }
  PxImage** Frames() const { return m_Frames; }
  PxImage** Layers() const { return m_Layers; }
  PxImage* Owner() const { return m_Info.Owner; }
  const PxImageInfo& Info() const { return m_Info; }
  PxImageInfo& MutableInfo() { return m_Info; }
  const BITMAPINFOHEADER& Header() const { return m_Header; }

  // Reads any picture's info block (through a member pointer: no downcast).
  static const PxImageInfo& InfoOf(const PxImage& p) { return p.*(&PxImageProbe::m_Info); }
  static PxImage* OwnerOf(const PxImage& p) { return InfoOf(p).Owner; }

 private:
  void MakePlane(BYTE*& plane, BYTE value) {
    const size_t n = size_t(GetWidth()) * GetHeight();
    std::free(plane);
    plane = static_cast<BYTE*>(std::malloc(n ? n : 1));
    std::memset(plane, value, n);
  }
};

inline bool SameQuad(RGBQUAD a, RGBQUAD b) { return std::memcmp(&a, &b, sizeof a) == 0; }

inline RGBQUAD Quad(BYTE r, BYTE g, BYTE b, BYTE reserved = 0) {
  return RGBQUAD{b, g, r, reserved};
}
