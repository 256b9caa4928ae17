#pragma once
// Maps its own 0-to-1 range onto the slice [a/b, a/b + c/d] of a parent reporter. The
// parent is not owned and must outlive the sub-reporter.

#include "core/reporting/CProgressReporter.h"

namespace OrvalisSDK {

class CSubProgressReporter : public CProgressReporter {
public:
    CSubProgressReporter(CProgressReporter* parent, double a, double b, double c, double d);

    // True while the parent is neither aborted nor cancelled.
    bool ShouldContinue() override;
    // Reports done/total as a/b + (done/total) * (c/d) of the parent's range.
    void OnReport(double done, double total) override;
    // Aborts the parent.
    void OnAbort() override;
    void OnFinish() override {}
    void OnReset() override {}

private:
    CProgressReporter* m_parent;
    double m_a;
    double m_b;
    double m_c;
    double m_d;
};

}  // namespace OrvalisSDK
