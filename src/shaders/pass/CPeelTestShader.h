#pragma once
// The start-up measurement of depth precision: keeps the fragments whose
// depth equals (or, without keep-equal, differs from) the stored one within
// the fudge.

#include "shaders/pass/CPassProgramShader.h"

namespace OrvalisSDK {

class CPeelTestShader : public CPassProgramShader {
public:
    CPeelTestShader();
    ~CPeelTestShader() override;

    void Render(int& result, int pass, CRenderBucket* bucket, CRenderer* renderer) override;

    // texture is not owned; null leaves the target, width and height.
    void Setup(CTextureBase* texture, int unit, float fudge, bool flip, bool directDepth,
               bool keepEqual) override;

private:
    std::string ProgramText() const;

    CTextureBase* m_depthTexture = nullptr;  // the renderer's
    int m_unit = 0;
    unsigned m_target = 0;
    unsigned m_width = 0, m_height = 0;
    bool m_flip = true;
    bool m_directDepth = true;
    float m_fudge = 0.0f;
    bool m_keepEqual = false;
};

}  // namespace OrvalisSDK
