#include "platform/pxtrace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {
std::mutex g_traceMutex;
PxTraceSink g_traceSink;

void DefaultSink(const std::string& line) {
  static const bool enabled = std::getenv("CHROMELA_TRACE") != nullptr;
  if (enabled) std::fputs(line.c_str(), stderr);
}
}  // namespace

PxTraceSink PxSetTraceSink(PxTraceSink sink) {
  std::lock_guard<std::mutex> lock(g_traceMutex);
  PxTraceSink old = std::move(g_traceSink);
  g_traceSink = std::move(sink);
  return old;
}

void PxTrace(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  va_list ap2;
  va_copy(ap2, ap);
  const int n = std::vsnprintf(nullptr, 0, fmt, ap);
  va_end(ap);
  std::string line;
  if (n > 0) {
    line.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(line.data(), line.size(), fmt, ap2);
    line.resize(static_cast<size_t>(n));
  }
  va_end(ap2);
  std::lock_guard<std::mutex> lock(g_traceMutex);
  if (g_traceSink)
    g_traceSink(line);
  else
    DefaultSink(line);
}

void PxSoftAssertFailed(const char* expr, const char* file, int line) {
  PxTrace("assertion failed: %s (%s:%d)\n", expr, file, line);
}
