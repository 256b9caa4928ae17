#pragma once
// Draws a surface as coloured lines: the scene builder's shader for surfaces
// without a usable material. Its owner sets "colour" before the first draw.

#include "scene/shading/CShader.h"

namespace OrvalisSDK {

class CWireframeShader : public CShader {
public:
    // "linewidth" 1; no colour.
    CWireframeShader();
    ~CWireframeShader() override;

    unsigned NumRenderPasses(CRenderer* renderer) override;
    bool IsTransparent() override;
    bool UsesVertexAttributes() override;
    // Any pass: the bucket's triangles as lines of "linewidth" pixels in the
    // RGB form of "colour"; the line width is 1 again afterwards. Without a
    // colour nothing is drawn.
    void Render(int& result, int pass, CRenderBucket* bucket, CRenderer* renderer) override;
    void Update(int& result, CRenderSupport* support) override;

protected:
    // Colour "colour"; float "linewidth"; string "name".
    ShaderParamNames ListParameterNames(int kind) override;
};

}  // namespace OrvalisSDK
