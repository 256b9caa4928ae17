#pragma once
// Shows a packed depth texture as grey: the debug view of one peeled layer.

#include "shaders/pass/CPassProgramShader.h"

namespace OrvalisSDK {

class CShowDepthTextureShader : public CPassProgramShader {
public:
    CShowDepthTextureShader();
    ~CShowDepthTextureShader() override;

    void Render(int& result, int pass, CRenderBucket* bucket, CRenderer* renderer) override;

    // texture is not owned.
    using CRenderPassShader::SetSource;
    void SetSource(CTextureBase* texture, int unit) override;

private:
    std::string ProgramText() const;

    CTextureBase* m_source = nullptr;  // the renderer's
    int m_unit = 999;
    bool m_flip = true;
    int m_offsetX = 0, m_offsetY = 0;
};

}  // namespace OrvalisSDK
