// libFuzzer target: the metafile header code (placeable and enhanced headers,
// record chains, sizes and the size limit) on arbitrary bytes. A player that
// accepts everything and draws nothing stands in for the program's, and the
// decoder is asked for the size only, so no surface is made.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "imagelib/codecs/wmf.h"
#include "imagelib/core/pxfile.h"

namespace {

class AcceptingPlayer : public MetafilePlayer {
  struct Nothing : PlayableMetafile {
    bool Play(PxCanvas&, const std::function<bool()>&) override { return true; }
  };

 public:
  std::unique_ptr<PlayableMetafile> Load(MetafileKind, std::vector<BYTE>) const override {
    return std::make_unique<Nothing>();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static AcceptingPlayer player;
  SetMetafilePlayer(&player);
  if (size > 0xFFFFFFFFu) return 0;

  PxMemFile file(const_cast<BYTE*>(data), static_cast<DWORD>(size));
  PxImageWMF codec;
  codec.SetEscape(-1);
  codec.Decode(&file);

  PxImageWMF::CheckStandardRecords(data, size);
  PxImageWMF::CheckEnhancedRecords(data, size);
  if (size >= 8) {
    LONG width, height;
    std::memcpy(&width, data, 4);
    std::memcpy(&height, data + 4, 4);
    if (width > 0 && height > 0) PxImageWMF::ShrinkToLimit(width, height);
  }
  return 0;
}
