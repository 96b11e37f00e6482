#pragma once
// Resources of the program: named blocks of bytes that ship inside it. The
// picture library cannot reach the program's resource store itself; the
// program registers a reader at start-up, and without one no resource is
// found.

#include <vector>

#include "platform/pxtypes.h"

class ResourceReader {
 public:
  virtual ~ResourceReader() = default;
  // Reads the named resource whole into `bytes`. False when there is no such
  // resource or it cannot be read. Never throws; may be called on any thread.
  virtual bool Read(const char* name, std::vector<BYTE>& bytes) const = 0;
};

// The registered reader, null when none is. Registering returns the previous
// one; the caller keeps ownership and keeps it alive while registered.
ResourceReader* GetResourceReader();
ResourceReader* SetResourceReader(ResourceReader* reader);
