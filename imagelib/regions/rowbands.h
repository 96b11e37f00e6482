#pragma once
// Runs a per-row job over bands of rows on several threads. Only for work in
// which every row is computed independently of the others, so that the result
// is the same as in one pass from the first row to the last.

#include <cstddef>
#include <functional>

// Calls band(first, last) for consecutive bands [first, last) covering
// 0..rows. Bands run on up to the machine's core count of threads; small jobs
// (rows * rowCost below a threshold) and failures to start a thread run on
// the calling thread. An exception a band throws reaches the caller once
// every band has ended.
void RunInRowBands(size_t rows, size_t rowCost, const std::function<void(size_t, size_t)>& band);

// Gives the memory the allocator keeps free after a large job back to the
// system: buffers freed by the band threads stay with those threads'
// allocation arenas, out of reach of the steps that follow.
void ReleaseFreeMemory();
