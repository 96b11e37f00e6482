#pragma once
// The metafile player the program registers at start-up: placeable WMF
// files are drawn by libwmf's raster device, enhanced metafiles are turned
// into SVG by libemf2svg and drawn by Qt's SVG renderer. Stateless, so one
// instance serves every thread.

#include "imagelib/core/metafileplayer.h"

class LibraryMetafilePlayer : public MetafilePlayer {
 public:
  static LibraryMetafilePlayer& Instance();
  std::unique_ptr<PlayableMetafile> Load(MetafileKind kind,
                                         std::vector<BYTE> bytes) const override;
};
