#pragma once
// A reporter that never reports, used wherever a caller passes none.

#include "core/reporting/CProgressReporter.h"

namespace OrvalisSDK {

class CNullProgressReporter : public CProgressReporter {
public:
    explicit constexpr CNullProgressReporter(int minimumIntervalMs) noexcept
        : CProgressReporter(minimumIntervalMs)
    {}

    bool ShouldContinue() override { return true; }
    void OnReport(double, double) override {}
    // Refuses every report, so OnReport is never reached and no state changes.
    bool Adjust(double&, double&) override { return false; }
    void OnAbort() override {}
    void OnFinish() override {}
    void OnReset() override {}
};

// The process-wide reporter of callers that have none. Constant-initialised: usable from
// load to unload.
extern CNullProgressReporter DefaultProgressReporter;

}  // namespace OrvalisSDK
