#pragma once
// PxLuvSegmenter: the second half of the colour separation. After the colour
// cut has left a palette picture, the segmentation floods the gradient of its
// green channel into regions, merges regions below the minimum size into
// their nearest neighbours in L*u*v*, paints every region flat in the palette
// colour nearest its mean, moves the palette entries in use to the front and
// writes the picture back as an 8-bit palette picture.
//
// The segmenter owns its work buffers for one call. The picture changes only
// at the very end: a failure or a cancel (the picture's escape flag, tested
// between the steps and inside every long loop) leaves it as it was.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imagelib/regions/regionmerge.h"
#include "imagelib/regions/taskcontrol.h"
#include "platform/pxtypes.h"

class MyMath;
class PxImage;

class PxLuvSegmenter {
 public:
  explicit PxLuvSegmenter(const MyMath& math) : m_Math(math) {}

  // Segments `picture` with regions of at least minSize * minSize pixels
  // where a neighbour allows. False with a text in the picture's last error
  // when it has no pixels or no palette, when cancelled or out of memory.
  bool SegmentRegions(PxImage& picture, int minSize);

  // Size of the grid of the last call.
  size_t GetWidth() const { return m_Width; }
  size_t GetHeight() const { return m_Height; }

  // Gradient magnitude of the green byte of 3-byte pixels: 3 x 3 differences
  // divided by 3 (truncated) inside, border values copied from the inner
  // neighbours. Pictures under 3 x 3 pixels have no inside: all 0.
  // The long steps below return false when cancelled (their output is then
  // unfinished).
  static bool GradientMap(const BYTE* pixels, size_t width, size_t height, float* magnitude,
                          const PxTaskControl& control = {});
  // The same magnitudes limited to 255 and truncated: the flooding levels.
  static bool GradientLevels(const BYTE* pixels, size_t width, size_t height, BYTE* levels,
                             const PxTaskControl& control = {});

  // Counting sort of the pixel indices by level, scan order within a level;
  // levelIndex gets 257 entries (entry 256 = count).
  static bool SortByLevel(const BYTE* levels, size_t count, uint32_t* sorted, size_t* levelIndex,
                          const PxTaskControl& control = {});

  // Pixel counts and mean L, u, v (sums in double) of labels 1..regionCount.
  static bool RegionMeans(const int32_t* labels, const float* luv, size_t count,
                          RegionStat* stats, int32_t regionCount,
                          const PxTaskControl& control = {});

  // Moves the palette entries with a non-zero usage to the front by swapping
  // each unused entry with the last used one; returns the number in use.
  static int32_t CompactPalette(RGBQUAD* palette, int32_t* usage, int32_t count);

  // The entry of the first `searched` palette entries nearest in RGB (the
  // first of equal distances; an exact match ends the search).
  static int NearestEntry(const RGBQUAD* palette, size_t searched, int red, int green, int blue);

 private:
  bool Run(PxImage& picture, int minSize);
  // The write-back of a plain 8-bit picture (no alpha, selection, transparent
  // entry or layers) whose colours all stand exactly in the palette: straight
  // into a new 8-bit picture, each pixel the first entry of its colour, as the
  // way through 24 bits and back with error diffusion gives it (an exact
  // colour leaves no error). False, with result untouched, when the picture
  // or a colour is not of that kind.
  static bool WriteIndices(PxImage& picture, const BYTE* colour,
                           const std::vector<RGBQUAD>& palette, size_t width, size_t height,
                           PxImage& result);

  const MyMath& m_Math;
  size_t m_Width = 0;
  size_t m_Height = 0;
};
