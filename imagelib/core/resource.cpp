#include "imagelib/core/resource.h"

#include <atomic>
#include <cstdint>

#include "imagelib/core/pximage.h"

namespace {

std::atomic<ResourceReader*> g_ResourceReader{nullptr};

}  // namespace

ResourceReader* GetResourceReader() { return g_ResourceReader.load(); }

ResourceReader* SetResourceReader(ResourceReader* reader) {
  return g_ResourceReader.exchange(reader);
}

// The resource is read whole and decoded from memory; the block is freed
// when the call ends.
bool PxImage::LoadResource(const char* name, DWORD type, const ResourceReader* reader) {
  if (!reader) reader = GetResourceReader();
  std::vector<BYTE> block;
  if (!name || !reader || !reader->Read(name, block) || block.size() > UINT32_MAX) {
    SetLastError("Unable to load resource!");
    return false;
  }
  return Decode(block.data(), static_cast<DWORD>(block.size()), type);
}
