/*
 * A count guarded by one mutex carries signals from posting threads to those that wait or poll.
 */
#include "core/threads/KvSemaphore.h"

namespace OrvalisSDK {

KvSemaphore::KvSemaphore(std::uint32_t initialCount) : m_count(initialCount) {}

void KvSemaphore::Post()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_count;
    m_condition.notify_one();
}

void KvSemaphore::Wait()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Testing the count again after each wake-up keeps m_count from wrapping below zero.
    m_condition.wait(lock, [this] { return m_count > 0; });
    --m_count;
}

bool KvSemaphore::TryWait()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_count == 0)
        return false;
    --m_count;
    return true;
}

}  // namespace OrvalisSDK
