#include "core/threads/CPeriodicFunctionThread.h"

#include "core/reporting/CLogging.h"

#include <chrono>

namespace OrvalisSDK {

CPeriodicFunctionThread::CPeriodicFunctionThread(CPeriodicFunctionInterface* target, int argument,
                                                 int periodMs)
    : m_target(target), m_argument(argument), m_periodMs(periodMs > 0 ? periodMs : 1)
{}

CPeriodicFunctionThread::~CPeriodicFunctionThread() = default;

void CPeriodicFunctionThread::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_condition.notify_all();
}

void CPeriodicFunctionThread::Run()
{
    if (m_target == nullptr)
        return;
    const auto period = std::chrono::milliseconds(m_periodMs);
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop) {
        lock.unlock();
        try {
            m_target->Tick(m_argument);
        } catch (...) {
            // An exception must not end the process from a thread nobody joins yet;
            // the step is simply lost and the next one runs on time.
            LogMessage("periodic step failed");
        }
        m_iterations.fetch_add(1, std::memory_order_acq_rel);
        lock.lock();
        const auto deadline = std::chrono::steady_clock::now() + period;
        m_condition.wait_until(lock, deadline, [this] { return m_stop; });
    }
}

}  // namespace OrvalisSDK
