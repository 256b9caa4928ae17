#pragma once
// Runs work(i) for every i in [0, count) on up to `threads` threads (the calling thread is one
// of them); items are handed out one at a time, so uneven items balance. Returns when every
// item is done. The first exception thrown by an item is rethrown on the calling thread after
// all threads stopped; items not yet started then do not run.

#include <cstddef>
#include <functional>

namespace OrvalisSDK {

// The number of threads worth using for CPU-bound work on this machine (at least 1, at most 8).
unsigned WorkerThreadCount();

void ParallelFor(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& work);

}  // namespace OrvalisSDK
