#include "core/memory/CDataProxy.h"

#include "core/memory/CDataManager.h"

namespace OrvalisSDK {

CDataProxy::CDataProxy() = default;

CDataProxy::~CDataProxy() = default;

bool CDataProxy::LockAndTouch()
{
    m_lock.lock();
    if (m_state == kCompressed) {
        try {
            Decompress();
        } catch (...) {
            // The caller's locker never comes into being, so it could not release the lock.
            m_lock.unlock();
            throw;
        }
    }
    m_lastUse = CDataManager::Now();
    return true;
}

}  // namespace OrvalisSDK
