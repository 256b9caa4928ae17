#pragma once
// Copies a texture pixel for pixel into the target.

#include "shaders/pass/CPassProgramShader.h"

namespace OrvalisSDK {

class CCopyTextureShader : public CPassProgramShader {
public:
    CCopyTextureShader();
    ~CCopyTextureShader() override;

    void Render(int& result, int pass, CRenderBucket* bucket, CRenderer* renderer) override;

    // texture is not owned.
    using CRenderPassShader::SetSource;
    void SetSource(CTextureBase* texture, int unit) override;

private:
    CTextureBase* m_source = nullptr;  // the renderer's
    int m_unit = 999;
};

}  // namespace OrvalisSDK
