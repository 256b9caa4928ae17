#include "core/threads/CReadWriteMutex.h"

namespace OrvalisSDK {

void CReadWriteMutex::LockShared()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_writerGone.wait(lock, [this] { return m_waitingWriters == 0 && !m_writer; });
    ++m_readers;
}

void CReadWriteMutex::UnlockShared()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (--m_readers == 0)
        m_readersGone.notify_all();
}

void CReadWriteMutex::Lock()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    ++m_waitingWriters;
    try {
        // While this writer is counted as waiting no reader can enter, so the
        // reader count stays 0 once the first wait is over.
        m_readersGone.wait(lock, [this] { return m_readers == 0; });
        m_writerGone.wait(lock, [this] { return !m_writer; });
    } catch (...) {
        // Leave the state as it was; readers held back by this writer may go.
        if (--m_waitingWriters == 0)
            m_writerGone.notify_all();
        throw;
    }
    --m_waitingWriters;
    m_writer = true;
}

void CReadWriteMutex::Unlock()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_writer = false;
    // Readers and writers alike: the first writer to run takes the lock, and
    // readers that run while a writer is still waiting wait again.
    m_writerGone.notify_all();
}

int CReadWriteMutex::WaitingWriters() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_waitingWriters;
}

}  // namespace OrvalisSDK
