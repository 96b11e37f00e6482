#pragma once
#include <string>

namespace testsupport {

// Folder of the fetched test data (build/testdata), or "" when unknown.
std::string TestDataDir();

// Full path of a file below the test-data folder; "" when the file is missing.
std::string TestDataFile(const std::string& relative);

// Source tree root (for fixtures committed under tests/).
std::string SourceDir();

}  // namespace testsupport

// Skips the current test when a fetched file is missing.
#define REQUIRE_TESTDATA(var, rel)                                      \
  const std::string var = testsupport::TestDataFile(rel);               \
  if (var.empty()) GTEST_SKIP() << "test data missing: " << (rel)
