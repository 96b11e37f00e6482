#include "imagelib/regions/rowbands.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace {
// Below this many units of work a thread costs more than it saves.
constexpr size_t kMinWorkPerThread = size_t{1} << 16;
constexpr unsigned kMaxThreads = 64;
}  // namespace

void RunInRowBands(size_t rows, size_t rowCost,
                   const std::function<void(size_t, size_t)>& band) {
  if (rows == 0) return;
  const size_t work = rows * std::max<size_t>(rowCost, 1);
  const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
  const size_t threads = std::min<size_t>({cores, rows, std::max<size_t>(work / kMinWorkPerThread, 1)});
  if (threads <= 1) {
    band(0, rows);
    return;
  }

  std::vector<std::thread> pool;
  pool.reserve(threads - 1);
  const size_t per = rows / threads, extra = rows % threads;
  size_t first = 0;
  size_t ownFirst = 0, ownLast = 0;
  for (size_t t = 0; t < threads; ++t) {
    const size_t last = first + per + (t < extra ? 1 : 0);
    if (t + 1 == threads) {
      ownFirst = first;
      ownLast = last;
    } else {
      try {
        pool.emplace_back(band, first, last);
      } catch (const std::system_error&) {
        band(first, last);
      }
    }
    first = last;
  }
  band(ownFirst, ownLast);
  for (std::thread& t : pool) t.join();
}
