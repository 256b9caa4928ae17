#pragma once
// The built-in scene of the render tool and the frame benchmark: cartons
// (boxes whose faces are split into a grid of quads) in rows on the floor
// plane, drawn with a plain lit material, and that material itself.

#include <cstdint>

#include "core/memory/CPtr.h"
#include "scene/camera/CViewDesc.h"
#include "scene/graph/CSceneNode.h"
#include "scene/maths/CSphere.h"
#include "scene/shading/CShader.h"

namespace OrvalisSDK {

// A plain material: one colour under one white directional light fixed to
// the camera (fixed-function lighting), back faces culled.
class CLitColourShader : public CShader {
public:
    CLitColourShader(float r, float g, float b);

    unsigned NumRenderPasses(CRenderer*) override { return 1; }
    bool IsTransparent() override { return false; }
    bool UsesVertexAttributes() override { return false; }
    void Update(int& result, CRenderSupport*) override { result = 0; }
    void Render(int& result, int pass, CRenderBucket* bucket, CRenderer* renderer) override;

    // Sets the light and material state the shader draws with (the
    // benchmark's bare draw uses the same).
    static void ApplyLighting(const float rgb[3]);

protected:
    ShaderParamNames ListParameterNames(int kind) override;

private:
    float m_rgb[3];
};

// Triangles of one carton: 6 faces x grid x grid quads x 2.
inline uint32_t CartonTriangles(uint32_t grid)
{
    return 12u * grid * grid;
}

// count cartons of side about 1, each face split grid x grid, each its own
// node and model, in a square block of rows centred on the origin.
CPtr<CSceneNode> MakeCartonScene(uint32_t count, uint32_t grid);

// Positions and normals of one carton (counter-clockwise seen from outside),
// three corners a triangle, in the same order the scene's surfaces hold them.
void CartonTriangleSoup(uint32_t grid, float sx, float sy, float sz, std::vector<float>& positions,
                        std::vector<float>& normals);
// The size and placement of carton i of count.
void CartonPlacement(uint32_t i, uint32_t count, float size[3], float offset[3]);

// The camera the tool and the frame benchmarks look through: 40 degrees,
// fitted to the sphere from azimuth 35 and elevation 30.
CViewDesc FittedView(const CSphere& sphere, int width, int height);
CViewDesc FittedView(const CPtr<CSceneNode>& scene, int width, int height);

}  // namespace OrvalisSDK
