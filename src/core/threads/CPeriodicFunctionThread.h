#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace OrvalisSDK {

// Work done by a CPeriodicFunctionThread at every period.
class CPeriodicFunctionInterface {
public:
    virtual ~CPeriodicFunctionInterface() = default;
    virtual void Tick(int argument) = 0;
};

// The body of a periodic thread: calls the target's Tick, then waits one period, until
// stopped. The wait is on a deadline with the stop flag as its predicate, so a spurious
// wake-up neither ends the loop nor shortens the period, and a stop is seen at once.
// Tick runs without the body's mutex, so Tick may take locks that Stop's callers hold.
class CPeriodicFunctionThread {
public:
    CPeriodicFunctionThread(CPeriodicFunctionInterface* target, int argument, int periodMs);
    virtual ~CPeriodicFunctionThread();
    CPeriodicFunctionThread(const CPeriodicFunctionThread&) = delete;
    CPeriodicFunctionThread& operator=(const CPeriodicFunctionThread&) = delete;

    // Sets the stop flag and wakes the body; the thread running Run then ends.
    virtual void Stop();

    // The thread body; returns when stopped (at once without a target).
    void Run();

    // Completed Tick calls.
    int Iterations() const { return m_iterations.load(std::memory_order_acquire); }
    int PeriodMs() const { return m_periodMs; }

protected:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_stop = false;  // guarded by m_mutex

private:
    std::atomic<int> m_iterations{0};
    CPeriodicFunctionInterface* m_target;  // not owned
    int m_argument;
    int m_periodMs;
};

}  // namespace OrvalisSDK
