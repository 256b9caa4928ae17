#pragma once
// The outcome of the renderer's start-up self-test. Copies share the two
// captured canvases.

#include "core/memory/CPtr.h"

namespace OrvalisSDK {

class CCanvasU8;

class CRenderTestResults {
public:
    CRenderTestResults();
    CRenderTestResults(const CRenderTestResults& other);
    CRenderTestResults& operator=(const CRenderTestResults& other);
    ~CRenderTestResults();

    void SetCapture(const CPtr<CCanvasU8>& canvas);
    void SetSecondCapture(const CPtr<CCanvasU8>& canvas);

    // The tests ran, found the basic extensions and a working framebuffer, and
    // the depth tolerance is below 1e-4 (strictly) or peeling was forced.
    bool CanPeel() const;

    bool m_testsRun = false;
    bool m_hasBasicExtensions = false;
    bool m_basicFboOk = false;
    bool m_floatFboOk = false;
    bool m_fboTextureFlip = false;
    float m_precisionFudge = 0.0f;
    bool m_shaderKilProblem = false;
    bool m_occlusionQueryBroken = false;
    bool m_peelingForced = false;
    int m_fragPosX = 0;
    int m_fragPosY = 0;
    CPtr<CCanvasU8> m_capture;
    CPtr<CCanvasU8> m_secondCapture;
};

}  // namespace OrvalisSDK
