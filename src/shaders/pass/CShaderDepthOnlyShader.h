#pragma once
// Writes a surface's depth into a colour target: unencoded into float
// targets, packed into four 8-bit channels otherwise.

#include "shaders/pass/CPassProgramShader.h"

namespace OrvalisSDK {

class CShaderDepthOnlyShader : public CPassProgramShader {
public:
    CShaderDepthOnlyShader();
    ~CShaderDepthOnlyShader() override;

    void Render(int& result, int pass, CRenderBucket* bucket, CRenderer* renderer) override;

protected:
    // Float "force_float", "force_rgba"; string "name", "debug_frag_prog".
    ShaderParamNames ListParameterNames(int kind) override;

private:
    bool m_floatOutput = false;
};

}  // namespace OrvalisSDK
