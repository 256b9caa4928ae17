#pragma once
// Pieces of the frame tests: an offscreen target with an engine over it,
// scenes of flat quads, a flat test shader that can be transparent, and the
// view that looks down -z at the origin.

#include <GL/gl.h>

#include <memory>

#include "../render/RenderTestSupport.h"
#include "imaging/canvas/CCanvasU8.h"
#include "render/frame/CRenderEngine.h"
#include "render/frame/CRenderer.h"
#include "render/targets/CRenderOffscreen.h"
#include "scene/graph/CSceneNode.h"
#include "scene/model/CModelEditor.h"
#include "scene/model/CSurface.h"
#include "shaders/RegisterSceneShaderCreators.h"

namespace OrvalisSDK {
namespace EngineTest {

// Unlit flat colour; transparent ones blend over what is drawn.
class FlatShader : public CShader {
public:
    FlatShader(float r, float g, float b, float a, bool transparent)
        : m_rgba{r, g, b, a}, m_transparent(transparent)
    {}
    unsigned NumRenderPasses(CRenderer*) override { return 1; }
    bool IsTransparent() override { return m_transparent; }
    bool UsesVertexAttributes() override { return false; }
    void Update(int& result, CRenderSupport*) override { result = 0; }
    void Render(int& result, int, CRenderBucket* bucket, CRenderer* renderer) override
    {
        result = 0;
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_CULL_FACE);
        if (m_transparent) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            glDisable(GL_BLEND);
        }
        glColor4f(m_rgba[0], m_rgba[1], m_rgba[2], m_rgba[3]);
        renderer->DrawBucket(bucket, this);
        glDisable(GL_BLEND);
    }

protected:
    ShaderParamNames ListParameterNames(int) override { return {}; }

private:
    float m_rgba[4];
    bool m_transparent;
};

inline CPtr<CShader> Flat(float r, float g, float b, float a = 1.0f, bool transparent = false)
{
    return CPtr<CShader>(new FlatShader(r, g, b, a, transparent));
}

// A square from (x0, y0) to (x1, y1) in the plane z, facing +z.
inline CSurface QuadSurface(uint32_t base, const CPtr<CShader>& front)
{
    const CVector3 n(0, 0, 1);
    auto corner = [&](uint32_t i, float u, float v) {
        return CTriangleVertex::CTriangleVertexWithTexCoord(base + i, n, CVector2(u, v));
    };
    CSurface surface;
    surface.AddTriangle(CTriangle(corner(0, 0, 0), corner(1, 1, 0), corner(2, 1, 1)));
    surface.AddTriangle(CTriangle(corner(2, 1, 1), corner(3, 0, 1), corner(0, 0, 0)));
    surface.SetFrontShader(front);
    return surface;
}

inline void AddQuad(CModelEditor& editor, float x0, float y0, float x1, float y1, float z,
                    const CPtr<CShader>& front)
{
    const uint32_t base = static_cast<uint32_t>(editor.NumVertices());
    const CVector3 corners[4] = {CVector3(x0, y0, z), CVector3(x1, y0, z), CVector3(x1, y1, z),
                                 CVector3(x0, y1, z)};
    editor.AddVertices(corners, 4);
    editor.AddSurface(QuadSurface(0, front), base);
}

inline CPtr<CSceneNode> QuadNode(float x0, float y0, float x1, float y1, float z, const CPtr<CShader>& front)
{
    CModel model;
    {
        CModelEditor editor(model, ME_UPDATE_BOUNDS | ME_DROP_DEGENERATE | ME_LINK_TRIANGLES);
        AddQuad(editor, x0, y0, x1, y1, z, front);
    }
    return CPtr<CSceneNode>(new CSceneNode(model));
}

// Eye at (0, 0, distance) looking down -z.
inline CViewDesc FrontView(int width, int height, float distance = 5.0f)
{
    CViewDesc view;
    view.SetViewport(width, height);
    view.SetEye(CVector3(0, 0, distance));
    view.SetDirection(CVector3(0, 0, -1));
    view.SetNearFar(0.1f, 100.0f);
    view.SetFov(45.0f);
    return view;
}

// An engine drawing into its own offscreen target of width x height.
class Rig {
public:
    Rig(int width, int height, int samples = 1, const CGfxOverrides& overrides = CGfxOverrides())
        : m_target(new CRenderOffscreen(samples, width, height, samples > 1)),
          m_width(width),
          m_height(height)
    {
        RegisterSceneShaderCreators();
        m_engine.reset(new CRenderEngine);
        m_initResult = m_engine->Init(m_target.get(), CRenderInitOptions(), overrides);
        m_engine->SetView(FrontView(width, height));
    }
    ~Rig()
    {
        m_engine.reset();  // the target must outlive the engine
        m_target.reset();
    }

    CRenderEngine& Engine() { return *m_engine; }
    CRenderOffscreen& Target() { return *m_target; }
    int32_t InitResult() const { return m_initResult; }

    // Renders root and reads the frame back (row 0 at the top).
    std::unique_ptr<CCanvasU8> Frame(const CPtr<CSceneNode>& root)
    {
        if (root)
            m_engine->SetScene(root);
        m_engine->Render(true);
        return std::unique_ptr<CCanvasU8>(m_target->ReadPixels(0, 0, m_width, m_height));
    }

private:
    std::unique_ptr<CRenderOffscreen> m_target;
    std::unique_ptr<CRenderEngine> m_engine;
    int m_width, m_height;
    int32_t m_initResult = -1;
};

}  // namespace EngineTest
}  // namespace OrvalisSDK
