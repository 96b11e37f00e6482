#include "imagelib/core/metafileplayer.h"

#include <atomic>

namespace {

std::atomic<MetafilePlayer*> g_MetafilePlayer{nullptr};

}  // namespace

MetafilePlayer* GetMetafilePlayer() { return g_MetafilePlayer.load(); }

MetafilePlayer* SetMetafilePlayer(MetafilePlayer* player) {
  return g_MetafilePlayer.exchange(player);
}
