#pragma once
// What a stream still holds: decoders size their working buffers by it, not
// by what a header claims.

#include "imagelib/core/pxfile.h"

// Bytes left in the stream from its position, or -1 when it cannot tell. A
// position at or past the end (a seek may go there) leaves nothing.
inline long StreamRemaining(PxFile* f) {
  const long pos = f->Tell();
  const long size = f->Size();
  if (pos < 0 || size < 0) return -1;
  return pos < size ? size - pos : 0;
}
