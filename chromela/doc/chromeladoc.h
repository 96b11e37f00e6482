#pragma once
// CChromelaDoc: the one document of the program. It holds the pictures of a
// kit in progress and the settings of its processing steps, and runs the
// steps on them. Pure C++: views follow it through CChromelaDocObserver.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "chromela/doc/docobserver.h"
#include "imagelib/core/pximage.h"
#include "imagelib/regions/mymath.h"
#include "imagelib/regions/regionmerge.h"

class CChromelaDoc {
 public:
  CChromelaDoc();
  virtual ~CChromelaDoc();
  CChromelaDoc(const CChromelaDoc&) = delete;
  CChromelaDoc& operator=(const CChromelaDoc&) = delete;

  // The colour-separated picture (a copy of the source after an import).
  PxImage& GetEffectImage() { return m_EffectImage; }
  const PxImage& GetEffectImage() const { return m_EffectImage; }

  // Views, in the order they were added; the first is the main view.
  void AddObserver(CChromelaDocObserver* observer);
  void RemoveObserver(CChromelaDocObserver* observer);

  // Colour separation of the effect picture: the colour cut with the
  // separation settings, then the segmentation. With useEffectPalette the
  // cut maps onto the effect picture's own palette (its used entries) instead
  // of finding one. False, with the effect picture's last-error text, when
  // the cut or the segmentation fails or is cancelled; the effect picture is
  // then as it was before.
  bool SeparateColours(bool useEffectPalette);

  // Segmentation of the effect picture after the colour cut (see
  // PxLuvSegmenter); sets the segmentation size and asks the main view to
  // repaint. False with a text in the effect picture when it has no palette,
  // fails or is cancelled; the picture is then unchanged.
  bool SegmentRegions(int minSize);
  // Watershed flooding over the segmentation grid (m_nSegWidth x m_nSegHeight).
  bool FloodRegions(const uint32_t* sorted, const size_t* levelIndex, int firstLevel, int lastLevel,
                    int32_t* labels, int32_t* regionCount) const;
  // Merging of the regions under minSize * minSize pixels.
  bool MergeSmallRegions(RegionStat* stats, int32_t regionCount, const int32_t* labels, int width,
                         int height, int minSize, int32_t* parent) const;
  static int32_t FindRootRegion(int32_t id, int32_t* parent);

  // L*u*v* conversion of packed blue-green-red buffers.
  static bool RgbToLuv(const BYTE* pixels, int width, int height, float* luv);
  static bool LuvToRgb(float L, float u, float v, int* red, int* green, int* blue);
  static bool LuvBufferToRgb(const float* luv, int width, int height, BYTE* pixels);

  // Size of the last segmentation grid (0 before the first).
  int GetSegWidth() const { return m_nSegWidth; }
  int GetSegHeight() const { return m_nSegHeight; }
  // The segmentation's L*u*v* buffer lives inside one call: null between calls.
  const float* GetLuvBuffer() const { return m_pLuvBuffer.get(); }

  // Settings of the last colour separation, set by the separation dialog or
  // a project before use.
  int m_nColourCount = 0;   // 1 to 255
  int m_nMinRegion = 0;     // 1 to 1000; regions hold at least its square in pixels
  int m_nEdgeFidelity = 0;  // accepted by the cut, no effect

  // Settings of the colour reduction.
  BYTE m_nDecBpp = 4;
  BYTE m_nDecPalMethod = 1;       // 1 optimised palette, else the standard one
  BYTE m_bDecErrorDiffusion = 0;
  BYTE m_bDecLimitColours = 0;    // dialog state only
  int m_nDecMaxColours = 256;

 protected:
  // Tells the main view (the first observer) about a change.
  void UpdateFirstView(int hint);

  PxImage m_EffectImage;
  MyMath m_Math;
  int m_nSegWidth = 0;
  int m_nSegHeight = 0;
  std::unique_ptr<float[]> m_pLuvBuffer;
  std::vector<CChromelaDocObserver*> m_Observers;
};
