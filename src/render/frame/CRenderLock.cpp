/*
 * Pairs a plain mutex with atomic owner fields, which let a thread learn whether it is the holder
 * without touching the mutex.
 */
#include "render/frame/CRenderLock.h"

#include "core/reporting/CLogging.h"

namespace OrvalisSDK {

bool CRenderLock::Acquire(CRenderThread* owner)
{
    // Tested before locking, because locking a std::mutex twice on one thread is undefined.
    if (!QUEN_ASSERT(!HeldByCallingThread()))
        return false;
    m_mutex.lock();
    m_owner.store(owner);
    m_ownerThread.store(std::this_thread::get_id());
    m_locked.store(true);
    return true;
}

bool CRenderLock::Release(CRenderThread* owner)
{
    if (!m_locked.load() || m_owner.load() != owner || !HeldByCallingThread())
        return false;
    // Cleared before the unlock; afterwards these stores could overwrite the next holder's.
    m_locked.store(false);
    m_owner.store(nullptr);
    m_ownerThread.store(std::thread::id());
    m_mutex.unlock();
    return true;
}

bool CRenderLock::HeldByCallingThread() const
{
    return m_locked.load() && m_ownerThread.load() == std::this_thread::get_id();
}

CRenderLockGuard::CRenderLockGuard(CRenderThread* owner) : m_lock(CRenderLock::Instance()), m_owner(owner)
{
    if (m_lock != nullptr)
        m_held = m_lock->Acquire(m_owner);
}

CRenderLockGuard::~CRenderLockGuard()
{
    if (m_held)
        m_lock->Release(m_owner);
}

}  // namespace OrvalisSDK
