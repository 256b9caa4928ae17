/*
 * Makes overlay handles and the geometry that draws them. The Create functions all end in
 * MakeOverlay, which wraps the shader returned by the creator hook; MakeBucket later joins that
 * shader to a quad shared by all overlays. The quad spans 0 to 1 and knows nothing of the
 * overlay's position or size, so these must be applied when it is drawn.
 */
#include "render/overlays/CRenderOverlay.h"

#include "imaging/canvas/CCanvasU8.h"
#include "render/buckets/CRenderBucket.h"
#include "render/frame/CRenderShaderCreators.h"
#include "scene/model/CTriangle.h"

namespace OrvalisSDK {

namespace {

// The unit quad: corners (0,1), (0,0), (1,0), (1,1); texture row 0 at the top.
struct OverlayQuad {
    CVertexList corners{CVector3(0, 1, 0), CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(1, 1, 0)};
    std::vector<CTriangle> triangles;

    OverlayQuad()
    {
        // Indexed like corners, with v running against y: corner 0 at y = 1 takes v = 0, corner 1
        // at y = 0 takes v = 1.
        static const CVector2 texCoords[4] = {CVector2(0, 0), CVector2(0, 1), CVector2(1, 1), CVector2(1, 0)};
        auto corner = [](uint32_t i) {
            return CTriangleVertex::CTriangleVertexFull(i, CVector3(0, 0, 1), texCoords[i], CVector3(1, 0, 0),
                                                        CVector3(0, 1, 0));
        };
        // The triangles share the diagonal from (0,0) to (1,1), and both run counter-clockwise
        // seen from +z, in agreement with the normal (0,0,1).
        triangles.emplace_back(corner(0), corner(1), corner(3));
        triangles.emplace_back(corner(1), corner(2), corner(3));
        for (CTriangle& triangle : triangles)
            triangle.Update(corners, true, true);
    }
};

const OverlayQuad& Quad()
{
    // Built on first use and constant afterwards; C++ runs this initialisation once even when
    // several threads arrive together.
    static const OverlayQuad quad;
    return quad;
}

CRenderOverlay MakeOverlay(const CPtr<CCanvas>& canvas, const Colour& colour, float x, float y, float width,
                           float height, float opacity)
{
    return CRenderOverlay(
        CRenderShaderCreators::CreateOverlayShader(canvas, colour, x, y, width, height, opacity));
}

}  // namespace

CRenderOverlay::CRenderOverlay(COverlayShaderBase* shader)
{
    if (shader != nullptr)
        m_shader.Reset(shader);
}

// Changes this handle alone: copies made earlier keep the previous shader alive.
void CRenderOverlay::Reset(COverlayShaderBase* shader)
{
    if (shader != nullptr)
        m_shader.Reset(shader);
    else
        m_shader.ResetNull();
}

CRenderBucket* CRenderOverlay::MakeBucket(const CPtr<CVertexBufferObject>& buffer) const
{
    auto* bucket = new CRenderBucket(CPtr<CShader>(m_shader), true, -1, false, false, CMatrix::Identity(), 6,
                                     false, buffer, true);
    for (const CTriangle& triangle : Quad().triangles)
        bucket->AddTriangle(triangle);
    return bucket;
}

CRenderOverlay CreateColourOverlay(const Colour& colour, float x, float y, float width, float height,
                                   float opacity)
{
    auto* canvas = new CCanvasU8(1, 1, 3, 0);
    // Takes hold of the canvas before anything else uses it, so it is released on every way out of
    // the function unless the shader keeps it.
    CPtr<CCanvas> held(canvas);
    canvas->SetPixel(0, 0, CCanvasColour(colour.Red(), colour.Green(), colour.Blue(), 1.0f));
    return MakeOverlay(held, colour, x, y, width, height, opacity);
}

CRenderOverlay CreateCanvasOverlay(const CPtr<CCanvas>& canvas, float x, float y, float width, float height,
                                   float opacity)
{
    return MakeOverlay(canvas, Colour(1.0f, 1.0f, 1.0f, 1.0f, 0), x, y, width, height, opacity);
}

CRenderOverlay CreateImageOverlay(const CPtr<CCanvas>& canvas, const Colour& colour, float x, float y,
                                  float width, float height, float opacity)
{
    return MakeOverlay(canvas, colour, x, y, width, height, opacity);
}

}  // namespace OrvalisSDK
