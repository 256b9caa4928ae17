#include "render/frame/CRenderLock.h"

#include "core/reporting/CLogging.h"

namespace OrvalisSDK {

bool CRenderLock::Acquire(CRenderThread* owner)
{
    if (!QUEN_ASSERT(!HeldByCallingThread()))
        return false;
    CreationMutex().lock();
    m_owner.store(owner);
    m_ownerThread.store(std::this_thread::get_id());
    m_locked.store(true);
    return true;
}

bool CRenderLock::Release(CRenderThread* owner)
{
    if (!m_locked.load() || m_owner.load() != owner || !HeldByCallingThread())
        return false;
    m_locked.store(false);
    m_owner.store(nullptr);
    m_ownerThread.store(std::thread::id());
    CreationMutex().unlock();
    return true;
}

bool CRenderLock::HeldByCallingThread() const
{
    return m_locked.load() && m_ownerThread.load() == std::this_thread::get_id();
}

}  // namespace OrvalisSDK
