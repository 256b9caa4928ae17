#pragma once
// Runs work(i) for every i in [0, count) on up to `threads` threads (the calling thread is one
// of them, the others are the process's worker pool's); items are handed out one at a time, so
// uneven items balance. Returns when every item is done. The first exception thrown by an item
// is rethrown on the calling thread after all threads stopped; items not yet started then do
// not run. The caller never waits for a worker that has not taken an item (busy workers only
// leave it more items to run itself); calls may nest and may come from many threads at once.

#include <cstddef>
#include <functional>

namespace OrvalisSDK {

// The number of threads worth using for CPU-bound work: the processors this process may run on
// when it first asks (at least 1, at most 8).
unsigned WorkerThreadCount();

void ParallelFor(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& work);

}  // namespace OrvalisSDK
