/*
 * Locks proxies for use, restoring compressed data first. The locker drops nulls and repeats,
 * sorts the rest by address and runs LockAndTouch on each; its destructor releases them in
 * reverse. If a restore throws part way, every lock the call took is released before the exception
 * leaves.
 */
#include "core/memory/CDataProxy.h"

#include "core/memory/CDataManager.h"

#include <algorithm>
#include <functional>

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

CDataProxyLocker::CDataProxyLocker(CDataProxy* const* proxies, std::size_t count)
{
    // Sized before any lock is taken, so a failed allocation has nothing to release.
    if (count > kInline) {
        m_more.resize(count);
        m_proxies = m_more.data();
    }
    for (std::size_t i = 0; i < count; ++i) {
        CDataProxy* proxy = proxies[i];
        // Given {a, null, b, a}, this keeps a and b and m_count ends at 2.
        if (proxy != nullptr && std::find(m_proxies, m_proxies + m_count, proxy) == m_proxies + m_count)
            m_proxies[m_count++] = proxy;
    }
    // std::less gives unrelated pointers one consistent order, which plain < does not promise.
    std::sort(m_proxies, m_proxies + m_count, std::less<CDataProxy*>());
    for (std::size_t taken = 0; taken < m_count; ++taken) {
        try {
            m_proxies[taken]->LockAndTouch();
        } catch (...) {
            // This locker never comes into being: release what it took.
            while (taken-- > 0)
                m_proxies[taken]->Unlock();
            throw;
        }
    }
}

CDataProxyLocker::~CDataProxyLocker()
{
    for (std::size_t i = m_count; i-- > 0;)
        m_proxies[i]->Unlock();
}

}  // namespace OrvalisSDK
