#pragma once
// The progress reporter the host polls: the engine thread's loads report into it, host
// threads read the percentage and the finished flag. One instance serves model loads,
// another environment loads; the handle table and every attached engine share them.

#include "core/reporting/CProgressReporter.h"

#include <atomic>

namespace OrvalisSDK {

class BasicProgressReporter : public CProgressReporter {
public:
    static constexpr int kMinimumIntervalMs = 10;

    BasicProgressReporter();
    ~BasicProgressReporter() override;

    // Loads are never cancelled through this reporter.
    bool ShouldContinue() override { return true; }
    // Stores done / total x 100, or 0 when that is not above 0 (a negative done or NaN).
    void OnReport(double done, double total) override;
    void OnAbort() override {}
    // The percentage reaches 100 before the flag is raised, so a poller that sees the
    // flag also sees 100.
    void OnFinish() override;
    // The flag drops before the percentage, for the same reason.
    void OnReset() override;

    // Host side, any thread.
    double Percent() const { return m_percent.load(std::memory_order_acquire); }
    bool IsFinished() const { return m_finished.load(std::memory_order_acquire); }

private:
    std::atomic<double> m_percent{0.0};
    std::atomic<bool> m_finished{false};
};

}  // namespace OrvalisSDK
