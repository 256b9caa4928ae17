#include "core/memory/CDataManager.h"

#include "core/memory/CDataProxy.h"

#include <algorithm>

namespace OrvalisSDK {

CDataManager::CDataManager()
{
    StartThread();
}

CDataManager::~CDataManager()
{
    StopThread();
}

bool CDataManager::OnProxyCreated(CDataProxy* proxy)
{
    // Creating the first canvas creates the manager and starts its thread.
    CDataManager* manager = Instance();
    if (manager != nullptr && proxy != nullptr)
        proxy->SetLastUse(manager->Clock());
    return true;
}

bool CDataManager::OnProxyDestroyed(CDataProxy* proxy)
{
    CDataManager* manager = Instance();
    if (manager != nullptr && proxy != nullptr)
        manager->UnregisterProxy(proxy);
    return true;
}

unsigned CDataManager::Now()
{
    CDataManager* manager = Instance();
    return manager != nullptr ? manager->Clock() : 0;
}

unsigned CDataManager::Clock()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return static_cast<unsigned>(m_steps * kPeriodMs / 1000);
}

void CDataManager::StartThread(int periodMs)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_periodic != nullptr)
        return;
    auto periodic = std::make_unique<CPeriodicFunctionThread>(&m_step, 0, periodMs);
    m_thread = std::thread(&CPeriodicFunctionThread::Run, periodic.get());
    m_periodic = std::move(periodic);
}

void CDataManager::StopThread()
{
    std::unique_ptr<CPeriodicFunctionThread> periodic;
    std::thread thread;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (m_periodic == nullptr)
            return;
        periodic = std::move(m_periodic);
        thread = std::move(m_thread);
        periodic->Stop();
    }
    // Joined without the manager lock: the step in progress may still need it.
    if (thread.joinable())
        thread.join();
}

void CDataManager::Cleanup()
{
    StopThread();
}

void CDataManager::RegisterProxy(CDataProxy* proxy)
{
    if (proxy == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (std::find(m_proxies.begin(), m_proxies.end(), proxy) == m_proxies.end())
        m_proxies.push_back(proxy);
}

void CDataManager::UnregisterProxy(CDataProxy* proxy)
{
    if (proxy == nullptr)
        return;
    // The proxy's lock first: a step compressing this proxy holds it without the manager
    // lock, and must finish before the proxy may go away. (Steps only try proxy locks, so
    // taking them in this order cannot deadlock.)
    proxy->Lock();
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        m_proxies.erase(std::remove(m_proxies.begin(), m_proxies.end(), proxy), m_proxies.end());
    }
    proxy->Unlock();
}

CDataManager::ScanResult CDataManager::LastScan()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_scan;
}

void CDataManager::Tick(int)
{
    std::unique_lock<std::recursive_mutex> lock(m_lock);
    CDataProxy* candidate = FindCandidate();
    m_candidate = candidate;
    if (candidate != nullptr) {
        if (!candidate->TryLock()) {
            m_candidate = nullptr;
        } else {
            if (candidate->State() == CDataProxy::kResident) {
                // Compressing takes long; other threads may stamp proxies meanwhile.
                lock.unlock();
                try {
                    candidate->Compress();
                } catch (...) {
                    // Paging is an optimisation: a failure leaves the proxy resident.
                }
                lock.lock();
            }
            candidate->Unlock();
            m_candidate = nullptr;
        }
    }
    ++m_steps;
}

CDataProxy* CDataManager::FindCandidate()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const unsigned now = Clock();
    m_scan = ScanResult();
    unsigned best = now;
    CDataProxy* candidate = nullptr;
    for (CDataProxy* proxy : m_proxies) {
        if (!proxy->TryLock())
            continue;  // in use: never wait for a proxy here
        const bool resident = proxy->State() == CDataProxy::kResident;
        if (!resident)
            ++m_scan.notResident;
        m_scan.dataBytes += proxy->DataSize();
        m_scan.memoryBytes += proxy->MemorySize();
        if (resident && proxy->LastUse() < best) {
            candidate = proxy;
            best = proxy->LastUse();
        }
        proxy->Unlock();
    }
    if (static_cast<double>(m_scan.memoryBytes) / 1000000.0 > m_memoryThresholdMB && candidate != nullptr &&
        now - best > static_cast<unsigned>(m_idleThresholdSeconds))
        return candidate;
    return nullptr;
}

}  // namespace OrvalisSDK
