#pragma once
// Turning computed values into channel bytes.

#include "platform/pxtypes.h"

// Truncation toward zero, then limited to 0..255; NaN gives 0.
inline BYTE TruncClamp(double v) {
  if (!(v >= 0.0)) return 0;
  return v >= 255.0 ? BYTE{255} : static_cast<BYTE>(v);
}
