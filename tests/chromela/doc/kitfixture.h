#pragma once
// A small kit made by hand for the export tests: a source picture with
// regions whose colours, outlines, label places and sizes the test chooses,
// and an effect picture whose palette numbers them.

#include <memory>
#include <vector>

#include "chromela/doc/chromeladoc.h"
#include "imagelib/regions/pxarea.h"

namespace kittest {

struct RegionSpec {
  RGBQUAD colour;
  size_t pixels;  // length of the area-point list
  POINT centre;
  DWORD radius;
  std::vector<PxEdgeChain> chains;
};

constexpr RGBQUAD Colour(BYTE r, BYTE g, BYTE b) { return RGBQUAD{b, g, r, 0}; }

// Source picture of width x height with the regions; effect picture with
// the palette, of which the first `used` entries count as in use.
inline void MakeKit(CChromelaDoc& doc, DWORD width, DWORD height, const std::vector<RGBQUAD>& palette,
                    unsigned used, const std::vector<RegionSpec>& regions) {
  doc.m_pSourceImage = std::make_unique<PxImage>();
  doc.m_pSourceImage->Create(width, height, 24);
  PxImage& effect = doc.GetEffectImage();
  effect.Create(width, height, 8);
  for (size_t i = 0; i < palette.size(); ++i) effect.SetPaletteColor(BYTE(i), palette[i]);
  effect.SetPaletteUsedClrCount(used);

  auto list = std::make_unique<PxArea*[]>(regions.size());
  for (size_t i = 0; i < regions.size(); ++i) {
    auto area = std::make_unique<PxArea>();
    area->m_Color = regions[i].colour;
    area->GetAreaPtList().assign(regions[i].pixels, POINT{0, 0});
    area->SetCenter(regions[i].centre, int32_t(regions[i].radius));
    area->GetEdgeList() = regions[i].chains;
    list[i] = area.release();
  }
  doc.m_pSourceImage->SetAreaList(list.release(), int(regions.size()));
}

}  // namespace kittest
