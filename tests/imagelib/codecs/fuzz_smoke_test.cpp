// Damaged and hostile files through type-0 decoding, each in a child process
// with a deadline: no crash, no hang, and every failure explains itself.
// The suite name gives these tests the ctest label fuzz-smoke.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "imagelib/core/pximage.h"
#include "support/testdata.h"

namespace fs = std::filesystem;

namespace {

constexpr auto kDeadline = std::chrono::seconds(20);

// Away from the sanitizers' own exit codes (1 and 23) and from 0.
enum ChildExit { kDecoded = 40, kFailedWithText, kFailedSilently, kDecodedWithoutPixels };

int DecodeInChild(const std::string& path) {
  PxImage img;
  if (img.Load(path.c_str(), 0)) return img.IsValid() ? kDecoded : kDecodedWithoutPixels;
  return img.GetLastError()[0] ? kFailedWithText : kFailedSilently;
}

// Runs one decode in a child; returns a description of what went wrong, or "".
std::string CheckOne(const std::string& path) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return "fork failed";
  if (pid == 0) std::exit(DecodeInChild(path));  // exit, so that the leak check runs

  const auto until = std::chrono::steady_clock::now() + kDeadline;
  int status = 0;
  for (;;) {
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (r < 0) return "waitpid failed";
    if (std::chrono::steady_clock::now() > until) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return "still decoding after the deadline";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  switch (WEXITSTATUS(status)) {
    case kDecoded:
    case kFailedWithText:
      return "";
    case kFailedSilently:
      return "failed without a text";
    case kDecodedWithoutPixels:
      return "reported success without pixels";
    default:
      return "exit status " + std::to_string(WEXITSTATUS(status)) + " (sanitizer report above)";
  }
}

void CheckFolder(const char* relative) {
  const std::string dir = testsupport::TestDataFile(relative);
  if (dir.empty()) GTEST_SKIP() << "test data missing: " << relative;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  for (const fs::path& f : files) {
    const std::string problem = CheckOne(f.string());
    EXPECT_EQ(problem, "") << f.filename().string();
  }
}

TEST(FuzzSmoke, GdkPixbufFailFolder) { CheckFolder("gdk-pixbuf/test-images/fail"); }

TEST(FuzzSmoke, GdkPixbufRandomlyModifiedFolder) {
  CheckFolder("gdk-pixbuf/test-images/randomly-modified");
}

}  // namespace
