#pragma once
// A shader for scene tests: lists a few names of every kind (including the
// names the mirror node sets), counts ListParameterNames calls per kind and
// draws nothing.

#include "scene/shading/CShader.h"

#include <atomic>

namespace OrvalisSDK {
namespace SceneTest {

class CTestShader : public CShader {
public:
    unsigned NumRenderPasses(CRenderer*) override { return 1; }
    bool IsTransparent() override { return false; }
    bool UsesVertexAttributes() override { return false; }
    void Render(int& result, int, CRenderBucket*, CRenderer*) override { result = 0; }
    void Update(int& result, CRenderSupport*) override { result = 0; }

    int ListCalls(int kind) const { return m_listCalls[kind].load(); }

    // The tables, for tests that look at stamps.
    const CanvasTable& Canvases() const { return m_canvasParams; }
    const StringTable& Strings() const { return m_stringParams; }

protected:
    ShaderParamNames ListParameterNames(int kind) override
    {
        if (kind >= 0 && kind < kShaderParamKinds)
            ++m_listCalls[kind];
        switch (kind) {
        case PARAM_CANVAS: return {"diffuse", "bump"};
        case PARAM_COLOUR: return {"colour", "tint"};
        case PARAM_FLOAT: return {"colourStrength", "gloss"};
        case PARAM_STRING: return {"name", "program"};
        case PARAM_VECTOR: return {"normal", "position"};
        default: return {};
        }
    }

private:
    std::atomic<int> m_listCalls[kShaderParamKinds] = {};
};

}  // namespace SceneTest
}  // namespace OrvalisSDK
