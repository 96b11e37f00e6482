#pragma once
// Runs a shell command and returns what it wrote to standard output ("" when
// it cannot be started). For tests that ask the binutils about built files.

#include <array>
#include <cstdio>
#include <memory>
#include <string>

namespace testsupport {

inline std::string RunCommand(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), pipe.get())) > 0) out.append(buf.data(), n);
  return out;
}

}  // namespace testsupport
