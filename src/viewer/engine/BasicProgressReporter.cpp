/*
 * Publishes load progress through two atomics, a percentage and a finished flag, so polling
 * threads need no lock.
 */
#include "viewer/engine/BasicProgressReporter.h"

namespace OrvalisSDK {

BasicProgressReporter::BasicProgressReporter() : CProgressReporter(kMinimumIntervalMs) {}

BasicProgressReporter::~BasicProgressReporter() = default;

void BasicProgressReporter::OnReport(double done, double total)
{
    // 3 of 4 gives 75. With 0 of 0 the quotient is NaN, the comparison below is false and 0 is
    // stored.
    const double percent = done / total * 100.0;
    m_percent.store(percent > 0.0 ? percent : 0.0, std::memory_order_release);
}

void BasicProgressReporter::OnFinish()
{
    m_percent.store(100.0, std::memory_order_release);
    m_finished.store(true, std::memory_order_release);
}

void BasicProgressReporter::OnReset()
{
    m_finished.store(false, std::memory_order_release);
    m_percent.store(0.0, std::memory_order_release);
}

}  // namespace OrvalisSDK
