#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace OrvalisSDK {

// Counting semaphore. Post may come before any Wait: the count keeps the
// signal. With an initial count of 1 it serves as a plain lock (Wait to enter,
// Post to leave). No timeout.
class KvSemaphore {
public:
    explicit KvSemaphore(std::uint32_t initialCount);
    ~KvSemaphore() = default;

    // Count + 1, wakes one waiter.
    void Post();
    // Blocks until the count is positive, then count - 1.
    void Wait();
    // Takes one unit when the count is positive (true), else answers false at
    // once; the test and the take are one step under the lock.
    bool TryWait();

    KvSemaphore(const KvSemaphore&) = delete;
    KvSemaphore& operator=(const KvSemaphore&) = delete;

private:
    std::uint32_t m_count;
    std::mutex m_mutex;
    std::condition_variable m_condition;
};

}  // namespace OrvalisSDK
