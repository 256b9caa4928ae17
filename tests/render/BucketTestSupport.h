#pragma once
// Pieces of the GL-free bucket tests: a shader that only says whether it is
// transparent, and models of flat quads built through the model editor.

#include "scene/model/CModel.h"
#include "scene/model/CModelEditor.h"
#include "scene/model/CSurface.h"
#include "scene/shading/CShader.h"

namespace OrvalisSDK {
namespace BucketTest {

class StubShader : public CShader {
public:
    explicit StubShader(bool transparent = false) : m_transparent(transparent) {}
    unsigned NumRenderPasses(CRenderer*) override { return 1; }
    bool IsTransparent() override { return m_transparent; }
    bool UsesVertexAttributes() override { return false; }
    void Render(int& result, int, CRenderBucket*, CRenderer*) override { result = 0; }
    void Update(int& result, CRenderSupport*) override { result = 0; }

protected:
    ShaderParamNames ListParameterNames(int kind) override
    {
        return kind == PARAM_FLOAT
                   ? ShaderParamNames{"reflectionOpacity", "fadeEnabled", "fadeSize", "fadePosition"}
                   : ShaderParamNames{};
    }

private:
    bool m_transparent;
};

inline CPtr<CShader> Stub(bool transparent = false)
{
    return CPtr<CShader>(new StubShader(transparent));
}

// A strip of n quads (2n triangles) in the plane z, facing +z; one surface.
inline CSurface Strip(uint32_t base, uint32_t quads, const CPtr<CShader>& front, const CPtr<CShader>& back)
{
    CSurface surface;
    const CVector3 n(0, 0, 1);
    for (uint32_t q = 0; q < quads; ++q) {
        const uint32_t a = base + 2 * q, b = a + 1, c = a + 3, d = a + 2;
        auto v = [&](uint32_t i) {
            return CTriangleVertex::CTriangleVertexWithTexCoord(i, n, CVector2(0, 0));
        };
        surface.AddTriangle(CTriangle(v(a), v(d), v(c)));  // counter-clockwise seen from +z
        surface.AddTriangle(CTriangle(v(c), v(b), v(a)));
    }
    surface.SetFrontShader(front);
    surface.SetBackShader(back);
    return surface;
}

inline void AddStripVertices(CModelEditor& editor, uint32_t quads, float z)
{
    std::vector<CVector3> points;
    for (uint32_t q = 0; q <= quads; ++q) {
        points.emplace_back(static_cast<float>(q), 0.0f, z);
        points.emplace_back(static_cast<float>(q), 1.0f, z);
    }
    editor.AddVertices(points.data(), points.size());
}

}  // namespace BucketTest
}  // namespace OrvalisSDK
