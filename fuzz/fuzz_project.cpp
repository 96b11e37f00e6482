// libFuzzer target: the project reader on arbitrary bytes. A project that
// reads is written again, and what the writer makes must read back.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "chromela/doc/archive.h"
#include "chromela/doc/projectfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ProjectContents project;
  std::string error;
  if (!ReadProject(std::span<const BYTE>(data, size), project, error)) return 0;
  CArchiveWriter ar;
  if (!WriteProject(*project.source, *project.effect, project.sheet.get(), project.settings, ar, error))
    __builtin_trap();
  ProjectContents again;
  if (!ReadProject(ar.Data(), again, error)) __builtin_trap();
  return 0;
}
