#include "support/testdata.h"

#include <cstdlib>
#include <filesystem>

namespace {
// Every test process gets the same environment, whether ctest, a script or
// a person starts it: the build's test data, the source tree, and Qt
// without a display.
struct DefaultEnvironment {
  DefaultEnvironment() {
    setenv("CHROMELA_TESTDATA", CHROMELA_TESTDATA_DEFAULT, 0);
    setenv("CHROMELA_SOURCE", CHROMELA_SOURCE_DEFAULT, 0);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  }
} g_defaultEnvironment;
}  // namespace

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
