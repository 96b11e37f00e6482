#pragma once
// What a stream still holds: decoders size their working buffers by it, not
// by what a header claims.

#include "imagelib/core/pxfile.h"

// Bytes left in the stream from its position, or -1 when it cannot tell.
inline long StreamRemaining(PxFile* f) {
  const long pos = f->Tell();
  const long size = f->Size();
  if (pos < 0 || size < pos) return -1;
  return size - pos;
}
