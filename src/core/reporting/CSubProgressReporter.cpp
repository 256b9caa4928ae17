#include "core/reporting/CSubProgressReporter.h"

#include "core/reporting/CLogging.h"

namespace OrvalisSDK {

CSubProgressReporter::CSubProgressReporter(CProgressReporter* parent, double a, double b, double c, double d)
    : CProgressReporter(0), m_parent(parent), m_a(a), m_b(b), m_c(c), m_d(d)
{
    QUEN_CHECK(m_parent != nullptr, "parent != NULL");
}

bool CSubProgressReporter::ShouldContinue()
{
    return !m_parent || (!m_parent->Aborted() && !m_parent->Cancelled());
}

void CSubProgressReporter::OnReport(double done, double total)
{
    // Cross-multiplied, so no division happens here; a zero denominator gives a parent
    // total of 0, which the parent's Adjust refuses.
    if (m_parent)
        m_parent->Report(done * m_c * m_b + total * m_a * m_d, m_d * total * m_b);
}

void CSubProgressReporter::OnAbort()
{
    // The parent's Abort sets its aborted flag and calls its OnAbort.
    if (m_parent)
        m_parent->Abort();
}

}  // namespace OrvalisSDK
