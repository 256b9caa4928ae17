#pragma once
// Draws buckets unlit in one flat colour (the "colour" parameter): the
// renderer's debug view of coincident groups, and any caller that needs a
// plain fill.

#include "core/colour/Colour.h"
#include "scene/shading/CShader.h"

namespace OrvalisSDK {

class CPlainColourShader : public CShader {
public:
    explicit CPlainColourShader(const Colour& colour);
    ~CPlainColourShader() override;

    unsigned NumRenderPasses(CRenderer* renderer) override;
    bool IsTransparent() override;
    bool UsesVertexAttributes() override;
    void Render(int& result, int pass, CRenderBucket* bucket, CRenderer* renderer) override;
    void Update(int& result, CRenderSupport* support) override;

protected:
    // Colour "colour"; string "name".
    ShaderParamNames ListParameterNames(int kind) override;
};

}  // namespace OrvalisSDK
