#pragma once
// Drawing of Windows and enhanced metafiles. The picture library reads and
// checks their headers itself and leaves the drawing to a player that the
// program registers at start-up; without one, metafiles are refused.

#include <functional>
#include <memory>
#include <vector>

#include "platform/pxtypes.h"

class PxCanvas;

enum class MetafileKind {
  Placeable,  // 22-byte placeable header followed by a standard metafile
  Enhanced,   // enhanced metafile, header record first
};

// One metafile the player accepted, ready to draw.
class PlayableMetafile {
 public:
  virtual ~PlayableMetafile() = default;
  // Draws the metafile stretched over the whole surface, which the caller has
  // painted in the background colour. `cancelled` is polled while drawing; a
  // true answer stops it. False when the drawing could not be done.
  virtual bool Play(PxCanvas& surface, const std::function<bool()>& cancelled) = 0;
};

class MetafilePlayer {
 public:
  virtual ~MetafilePlayer() = default;
  // Takes the metafile's bytes (for a placeable file, from the placeable
  // header to the end of the metafile; for an enhanced one, its records from
  // the header on). Null when the player refuses them. Never throws; may be
  // called on any thread.
  virtual std::unique_ptr<PlayableMetafile> Load(MetafileKind kind,
                                                 std::vector<BYTE> bytes) const = 0;
};

// The registered player, null when none is. Registering returns the previous
// one; the caller keeps ownership and keeps it alive while registered.
MetafilePlayer* GetMetafilePlayer();
MetafilePlayer* SetMetafilePlayer(MetafilePlayer* player);
