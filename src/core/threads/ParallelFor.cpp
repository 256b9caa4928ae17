#include "core/threads/ParallelFor.h"

#include <algorithm>

#include "core/threads/CWorkerPool.h"
#include "platform/SystemInfo.h"

namespace OrvalisSDK {

unsigned WorkerThreadCount()
{
    // Asked once: the pool is sized by it, and loops ask often. The machine's processor count
    // overstates what a process held to some of them (affinity, a container's quota) can use:
    // threads beyond that only take turns, and the one a loop waits for is often the one waiting.
    static const unsigned count = std::max(1u, std::min(8u, Platform::UsableProcessorCount()));
    return count;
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
