#include "imagelib/regions/rowbands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Every row of 0..rows once: each band marks its rows.
void ExpectEveryRowOnce(size_t rows, size_t cost) {
  std::vector<std::atomic<int>> seen(rows);
  RunInRowBands(rows, cost, [&](size_t first, size_t last) {
    ASSERT_LE(first, last);
    ASSERT_LE(last, rows);
    for (size_t y = first; y < last; ++y) ++seen[y];
  });
  for (size_t y = 0; y < rows; ++y) ASSERT_EQ(seen[y].load(), 1) << rows << " rows, row " << y;
}

}  // namespace

TEST(RowBands, EveryRowOnceForSmallAndLargeJobs) {
  for (const size_t rows : {size_t{0}, size_t{1}, size_t{3}, size_t{7}, size_t{100}, size_t{4099}})
    for (const size_t cost : {size_t{1}, size_t{1} << 20}) ExpectEveryRowOnce(rows, cost);
}

TEST(RowBands, JobsFromSeveralThreadsAndFromInsideABand) {
  // Two callers at once, and a band that starts a job of its own: each job
  // still covers its rows once.
  std::thread other([] {
    for (int k = 0; k < 50; ++k) ExpectEveryRowOnce(64, size_t{1} << 20);
  });
  for (int k = 0; k < 50; ++k) ExpectEveryRowOnce(64, size_t{1} << 20);
  other.join();

  std::atomic<int> inner{0};
  RunInRowBands(8, size_t{1} << 20, [&](size_t first, size_t last) {
    for (size_t y = first; y < last; ++y)
      RunInRowBands(16, size_t{1} << 20, [&](size_t a, size_t b) { inner += int(b - a); });
  });
  EXPECT_EQ(inner.load(), 8 * 16);
}

TEST(RowBands, AnExceptionInABandReachesTheCallerAfterEveryBand) {
  for (int round = 0; round < 3; ++round) {
    std::atomic<size_t> rowsDone{0};
    EXPECT_THROW(RunInRowBands(64, size_t{1} << 20,
                               [&](size_t first, size_t last) {
                                 rowsDone += last - first;
                                 if (first == 0) throw std::runtime_error("band failed");
                               }),
                 std::runtime_error);
    EXPECT_EQ(rowsDone.load(), 64u);
    // The threads are still there for the next job.
    ExpectEveryRowOnce(64, size_t{1} << 20);
  }
}
