/*
 * Keeps the self-test's findings and derives the peeling verdict from them. The special members
 * are defaulted here because the header only forward-declares CCanvasU8.
 */
#include "render/gl/CRenderTestResults.h"

#include "imaging/canvas/CCanvasU8.h"

namespace OrvalisSDK {

CRenderTestResults::CRenderTestResults() = default;
CRenderTestResults::CRenderTestResults(const CRenderTestResults& other) = default;
CRenderTestResults& CRenderTestResults::operator=(const CRenderTestResults& other) = default;
CRenderTestResults::~CRenderTestResults() = default;

void CRenderTestResults::SetCapture(const CPtr<CCanvasU8>& canvas)
{
    m_capture = canvas;
}

void CRenderTestResults::SetSecondCapture(const CPtr<CCanvasU8>& canvas)
{
    m_secondCapture = canvas;
}

bool CRenderTestResults::CanPeel() const
{
    // Forcing waives just the tolerance: the other three conditions must still hold.
    return m_testsRun && m_hasBasicExtensions && m_basicFboOk &&
           (m_precisionFudge < 1e-4f || m_peelingForced);
}

}  // namespace OrvalisSDK
