#pragma once
// The program's resources for the picture library: the Qt resource store
// that the icons and toolbar images come from.

#include "imagelib/core/resource.h"

class QtResourceReader : public ResourceReader {
 public:
  static QtResourceReader& Instance();

  // `name` is a path inside the resource store, with or without its leading
  // ":/"; files outside the store are never read.
  bool Read(const char* name, std::vector<BYTE>& bytes) const override;
};
