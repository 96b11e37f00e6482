#include "support/testdata.h"

#include <cstdlib>
#include <filesystem>

namespace testsupport {

std::string TestDataDir() {
  const char* d = std::getenv("CHROMELA_TESTDATA");
  return d ? d : "";
}

std::string TestDataFile(const std::string& relative) {
  std::string dir = TestDataDir();
  if (dir.empty()) return "";
  std::filesystem::path p = std::filesystem::path(dir) / relative;
  std::error_code ec;
  return std::filesystem::exists(p, ec) ? p.string() : "";
}

std::string SourceDir() {
  const char* d = std::getenv("CHROMELA_SOURCE");
  return d ? d : "";
}

}  // namespace testsupport
