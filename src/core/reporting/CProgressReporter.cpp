/*
 * Turns frequent progress calls into spaced-out callbacks and a go-or-stop answer. Report asks
 * ShouldContinue, then Adjust, then the throttle, before it calls OnReport.
 */
#include "core/reporting/CProgressReporter.h"

#include <chrono>

namespace OrvalisSDK {

CProgressReporter::~CProgressReporter() = default;

std::int64_t CProgressReporter::SteadyMicroseconds()
{
    // A monotonic clock: a wall clock set back (or a daylight-saving change) would
    // otherwise hold every report back until it caught up again.
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool CProgressReporter::Adjust(double& done, double& total)
{
    if (total == 0.0)
        return false;
    if (total < done)
        done = total;
    return true;
}

bool CProgressReporter::Report(double done, double total)
{
    if (!ShouldContinue()) {
        m_cancelled.store(true, std::memory_order_release);
        return false;
    }
    // A suppressed report still answers true, since false would stop the operation.
    if (!Adjust(done, total))
        return true;
    const std::int64_t now = m_clock();
    // The first report passes whatever the clock reads. Division truncates to whole milliseconds:
    // with an interval of 100, 99999 microseconds give 99 and are held back, 100000 pass.
    if (m_hasReported.load(std::memory_order_relaxed) &&
        (now - m_lastReport.load(std::memory_order_relaxed)) / 1000 < m_minimumInterval)
        return true;
    m_hasReported.store(true, std::memory_order_relaxed);
    m_lastReport.store(now, std::memory_order_relaxed);
    OnReport(done, total);
    return true;
}

void CProgressReporter::Abort()
{
    m_aborted.store(true, std::memory_order_release);
    OnAbort();
}

void CProgressReporter::Reset()
{
    // Both flags are cleared before OnReset, so an override already sees the fresh state.
    m_aborted.store(false, std::memory_order_release);
    m_cancelled.store(false, std::memory_order_release);
    OnReset();
}

void CProgressReporter::Finish()
{
    OnFinish();
}

}  // namespace OrvalisSDK
