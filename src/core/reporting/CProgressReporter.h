#pragma once
// Base of every progress reporter. Long operations call Report and stop when it answers
// false; the base throttles reports to a minimum interval, clamps them, and keeps the
// aborted and cancelled flags. Reporters are held through CPtr or live on the stack of
// the operation that uses them.

#include "core/memory/CNonCopyable.h"

#include <atomic>
#include <cstdint>

namespace OrvalisSDK {

class CProgressReporter : public CNonCopyable {
public:
    // A point in time in microseconds on a clock that never goes back.
    using Clock = std::int64_t (*)();

    explicit constexpr CProgressReporter(int minimumIntervalMs) noexcept
        : m_minimumInterval(minimumIntervalMs)
    {}
    virtual ~CProgressReporter();

    // Whether the operation may go on.
    virtual bool ShouldContinue() = 0;
    // Receives a report that passed Adjust and the throttle.
    virtual void OnReport(double done, double total) = 0;
    // May change the pair before it is reported; false suppresses the report. The base
    // refuses a total of 0 and clamps done to total.
    virtual bool Adjust(double& done, double& total);
    virtual void OnAbort() = 0;
    virtual void OnFinish() = 0;
    virtual void OnReset() = 0;

    // False when the operation must stop (ShouldContinue refused; the cancelled flag is
    // then set). Otherwise reports when Adjust accepts and, after the first report, at
    // least the minimum interval has passed since the last one.
    bool Report(double done, double total);
    // Sets the aborted flag, then calls OnAbort.
    void Abort();
    // Clears both flags, then calls OnReset. The time of the last report is kept.
    void Reset();
    void Finish();

    bool Aborted() const { return m_aborted.load(std::memory_order_acquire); }
    bool Cancelled() const { return m_cancelled.load(std::memory_order_acquire); }
    int MinimumInterval() const { return m_minimumInterval; }

    // Replaces the clock that times the reports (tests drive it by hand).
    void SetClock(Clock clock) { m_clock = clock ? clock : &SteadyMicroseconds; }
    static std::int64_t SteadyMicroseconds();

private:
    int m_minimumInterval;
    // Atomic because one reporter may be fed by several threads at once (a host-facing
    // reporter shared by the engine threads of several engines); the throttle is then
    // approximate, never a data race.
    std::atomic<bool> m_hasReported{false};
    std::atomic<std::int64_t> m_lastReport{0};
    // Set and read from different threads (a host's abort, the engine's reports).
    std::atomic<bool> m_aborted{false};
    std::atomic<bool> m_cancelled{false};
    Clock m_clock = &SteadyMicroseconds;
};

}  // namespace OrvalisSDK
