#pragma once
// Lays depth without colour: the renderer's pass after each coincident group
// whose layers were drawn without depth writes. Colour and depth masks and
// the depth function are the renderer's.

#include "scene/shading/CShader.h"

namespace OrvalisSDK {

class CDepthOnlyShader : public CShader {
public:
    CDepthOnlyShader();
    ~CDepthOnlyShader() override;

    unsigned NumRenderPasses(CRenderer* renderer) override;
    bool IsTransparent() override;
    bool UsesVertexAttributes() override;
    void Render(int& result, int pass, CRenderBucket* bucket, CRenderer* renderer) override;
    void Update(int& result, CRenderSupport* support) override;

protected:
    // String "name".
    ShaderParamNames ListParameterNames(int kind) override;
};

}  // namespace OrvalisSDK
