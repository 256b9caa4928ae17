#pragma once

#include "core/memory/CSingleton.h"
#include "core/threads/CPeriodicFunctionThread.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace OrvalisSDK {

class CDataProxy;

// Pages idle proxies out of memory: every period (500 ms) it looks over the registered
// proxies and compresses the least recently used resident one when they hold more than
// 20 MB and it has been idle for more than 60 s.
//
// The canvas hooks (OnProxyCreated, OnProxyDestroyed) do not register canvases, so in this
// system the list stays empty and nothing is ever compressed; the manager and its thread
// still run from the first canvas until unload. RegisterProxy is there for whoever wants
// paging: a registered proxy must be unregistered before the parts that implement its
// Compress are destroyed (OnProxyDestroyed unregisters it as a last resort).
//
// Lock order: the manager lock, then a proxy's lock by try-lock only. Compress runs with
// the proxy locked and the manager unlocked.
class CDataManager : public CSingleton<CDataManager> {
public:
    struct ScanResult {
        std::uint32_t notResident = 0;  // scanned proxies whose state is not resident
        std::uint64_t dataBytes = 0;    // sum of DataSize over the scanned proxies
        std::uint64_t memoryBytes = 0;  // sum of MemorySize over the scanned proxies
    };

    static constexpr int kPeriodMs = 500;
    static constexpr int kMemoryThresholdMB = 20;  // millions of bytes
    static constexpr int kIdleThresholdSeconds = 60;

    // Called by every canvas constructor / destructor. Created obtains the manager
    // (starting it on first use) and stamps the proxy's last use; Destroyed removes the
    // proxy from the list if it was ever registered. Both answer true.
    static bool OnProxyCreated(CDataProxy* proxy);
    static bool OnProxyDestroyed(CDataProxy* proxy);
    // The manager's clock, or 0 once the manager is gone (for stamping proxies).
    static unsigned Now();

    // Seconds counted in steps: every completed Tick adds half a second (the 500 ms period),
    // whatever the thread's actual period. 0 before the first step.
    unsigned Clock();

    // Starts the periodic thread when none runs. periodMs other than kPeriodMs only
    // speeds up the steps (the clock still counts each as 500 ms).
    void StartThread(int periodMs = kPeriodMs);
    // Stops the thread, waits for it to end and deletes it; no-op without a thread.
    void StopThread();

    // Adds / removes a proxy (not owned). Unregistering waits until no step is using it.
    void RegisterProxy(CDataProxy* proxy);
    void UnregisterProxy(CDataProxy* proxy);

    // One periodic step: compress the candidate, if any, and advance the clock.
    void Tick(int argument);
    // The proxy to compress, or null; called with the manager lock held.
    CDataProxy* FindCandidate();

    ScanResult LastScan();

    // Stops the periodic thread early; the manager stays usable (StartThread restarts it).
    void Cleanup() override;

protected:
    CDataManager();
    ~CDataManager() override;

private:
    // The thread's target. A member, not a base, and nothing the thread calls on the
    // manager is virtual: the singleton's wrapper class rewrites the manager's vtable
    // pointer while it constructs and destroys it, and the thread runs during both.
    class CStep : public CPeriodicFunctionInterface {
    public:
        explicit CStep(CDataManager& manager) : m_manager(manager) {}
        void Tick(int argument) override { m_manager.Tick(argument); }

    private:
        CDataManager& m_manager;
    };

    CStep m_step{*this};
    std::recursive_mutex m_lock;
    std::vector<CDataProxy*> m_proxies;
    CDataProxy* m_candidate = nullptr;
    int m_memoryThresholdMB = kMemoryThresholdMB;
    int m_idleThresholdSeconds = kIdleThresholdSeconds;
    ScanResult m_scan;
    std::uint64_t m_steps = 0;
    std::unique_ptr<CPeriodicFunctionThread> m_periodic;
    std::thread m_thread;
};

}  // namespace OrvalisSDK
