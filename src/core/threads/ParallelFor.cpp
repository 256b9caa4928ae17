#include "core/threads/ParallelFor.h"

#include <algorithm>
#include <thread>

#include "core/threads/CWorkerPool.h"

namespace OrvalisSDK {

unsigned WorkerThreadCount()
{
    return std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
}

void ParallelFor(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& work)
{
    if (threads > 1 && count > 1) {
        // Null only while the library unloads: the caller then works alone.
        if (CWorkerPool* pool = CWorkerPool::Instance()) {
            pool->Run(count, threads, work);
            return;
        }
    }
    for (std::size_t i = 0; i < count; ++i)
        work(i);
}

}  // namespace OrvalisSDK
