#pragma once
// Debug trace lines and soft assertions. A trace line goes to the installed
// sink; the default sink writes to stderr only when CHROMELA_TRACE is set.
// A soft assertion traces and goes on: it never stops the program.

#include <functional>
#include <string>

using PxTraceSink = std::function<void(const std::string&)>;

// Installs a sink (an empty function restores the default); returns the old one.
PxTraceSink PxSetTraceSink(PxTraceSink sink);

void PxTrace(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

void PxSoftAssertFailed(const char* expr, const char* file, int line);

#define PX_SOFT_ASSERT(cond) \
  ((cond) ? (void)0 : PxSoftAssertFailed(#cond, __FILE__, __LINE__))
