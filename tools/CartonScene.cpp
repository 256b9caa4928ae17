/*
 * Builds a scene of lit boxes and a camera that frames it. For each carton the placement function
 * gives size and position, the triangle function turns the face table into corners around the
 * origin, and the scene builder feeds these to a model editor and hangs the model on its own node
 * under a common root. The three materials are shared between cartons. The shader sets
 * fixed-function OpenGL state directly, so it needs a current context when it draws.
 */
#include "CartonScene.h"

#include <GL/gl.h>

#include <cmath>
#include <vector>

#include "render/frame/CRenderer.h"
#include "scene/graph/CBoundingSphereVisitor.h"
#include "scene/maths/CMatrix.h"
#include "scene/model/CModelEditor.h"
#include "scene/model/CSurface.h"

namespace OrvalisSDK {

namespace {

// Carton colours: kraft brown, white board, a printed blue.
const float kColours[3][3] = {{0.72f, 0.55f, 0.36f}, {0.92f, 0.92f, 0.9f}, {0.25f, 0.45f, 0.75f}};

// Face f of the unit box: origin corner, two edge directions and the outward normal.
struct Face {
    float origin[3], u[3], v[3], n[3];
};
// In each entry u x v equals the normal, for instance (0,1,0) x (0,0,1) = (1,0,0). This makes the
// triangles counter-clockwise from outside; with u and v swapped, back-face culling would hide the
// face.
const Face kFaces[6] = {
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
    {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
};

}  // namespace

CLitColourShader::CLitColourShader(float r, float g, float b) : m_rgb{r, g, b} {}

ShaderParamNames CLitColourShader::ListParameterNames(int kind)
{
    return kind == PARAM_STRING ? ShaderParamNames{"name"} : ShaderParamNames{};
}

void CLitColourShader::ApplyLighting(const float rgb[3])
{
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    // Rescales normals after the modelview transform, so a scaling matrix does not change the
    // brightness.
    glEnable(GL_NORMALIZE);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // OpenGL transforms a light's position by the modelview matrix current at the call. The
    // identity keeps the light fixed to the camera, and the pop below brings the view matrix back
    // before drawing.
    glLoadIdentity();
    // The zero as fourth component makes this a direction instead of a point.
    const GLfloat direction[4] = {0.3f, 0.6f, 1.0f, 0.0f};
    const GLfloat white[4] = {0.85f, 0.85f, 0.85f, 1.0f};
    const GLfloat ambient[4] = {0.3f, 0.3f, 0.3f, 1.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, direction);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glPopMatrix();
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    // With colour material enabled, this colour becomes both the ambient and the diffuse
    // reflectance.
    glColor3f(rgb[0], rgb[1], rgb[2]);
}

void CLitColourShader::Render(int& result, int, CRenderBucket* bucket, CRenderer* renderer)
{
    result = 0;
    ApplyLighting(m_rgb);
    renderer->DrawBucket(bucket, this);
    // Just these two are switched off again; culling, normalising and the light itself stay as
    // set.
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
}

void CartonTriangleSoup(uint32_t grid, float sx, float sy, float sz, std::vector<float>& positions,
                        std::vector<float>& normals)
{
    const float scale[3] = {sx, sy, sz};
    // Maps a and b in 0 to 1 onto the face, then centres and scales. On the first face, a = 0, b =
    // 1 with scale (2, 1, 1) gives (1, -0.5, 0.5).
    auto point = [&](const Face& f, float a, float b, std::vector<float>& out) {
        for (int k = 0; k < 3; ++k)
            out.push_back((f.origin[k] + a * f.u[k] + b * f.v[k] - 0.5f) * scale[k]);
    };
    for (const Face& f : kFaces)
        for (uint32_t i = 0; i < grid; ++i)
            for (uint32_t j = 0; j < grid; ++j) {
                // The end of one cell and the start of the next come from the same division, so
                // neighbouring quads meet at identical coordinates.
                const float a0 = float(i) / grid, a1 = float(i + 1) / grid;
                const float b0 = float(j) / grid, b1 = float(j + 1) / grid;
                // Two triangles along the diagonal from (a0, b0) to (a1, b1), both turning the
                // same way.
                const float corners[6][2] = {{a0, b0}, {a1, b0}, {a1, b1}, {a1, b1}, {a0, b1}, {a0, b0}};
                for (const auto& c : corners) {
                    point(f, c[0], c[1], positions);
                    normals.insert(normals.end(), f.n, f.n + 3);
                }
            }
}

void CartonPlacement(uint32_t i, uint32_t count, float size[3], float offset[3])
{
    // The smallest square block that holds all cartons: 10 need 4 per row, so carton 9 gets row 2,
    // column 1 and offsets x -0.8, z 0.8. The count must be at least 1, because the next line
    // divides by this.
    const uint32_t perRow = static_cast<uint32_t>(std::ceil(std::sqrt(static_cast<double>(count))));
    const uint32_t row = i / perRow, column = i % perRow;
    // Widths run from 0.8 to 1.2 and depths from 0.7 to 1.0, so a spacing of 1.6 leaves at least
    // 0.4 between neighbours.
    size[0] = 0.8f + 0.2f * float(i % 3);
    size[1] = 0.6f + 0.3f * float(i % 2);
    size[2] = 0.7f + 0.1f * float(i % 4);
    offset[0] = (float(column) - 0.5f * float(perRow - 1)) * 1.6f;
    // Corners are centred on the origin, so raising by half the height rests the carton on y = 0.
    offset[1] = 0.5f * size[1];
    offset[2] = (float(row) - 0.5f * float(perRow - 1)) * 1.6f;
}

CPtr<CSceneNode> MakeCartonScene(uint32_t count, uint32_t grid)
{
    CPtr<CShader> shaders[3];
    for (int c = 0; c < 3; ++c)
        shaders[c].Reset(new CLitColourShader(kColours[c][0], kColours[c][1], kColours[c][2]));
    CPtr<CSceneNode> root(new CSceneNode);
    for (uint32_t i = 0; i < count; ++i) {
        float size[3], offset[3];
        CartonPlacement(i, count, size, offset);
        std::vector<float> positions, normals;
        CartonTriangleSoup(grid, size[0], size[1], size[2], positions, normals);
        CModel model;
        {
            // The inner block ends the editor before the model is handed to a node.
            CModelEditor editor(model, ME_UPDATE_BOUNDS | ME_DROP_DEGENERATE | ME_LINK_TRIANGLES);
            const size_t corners = positions.size() / 3;
            std::vector<CVector3> points(corners);
            for (size_t k = 0; k < corners; ++k)
                points[k] = CVector3::FromArray(&positions[3 * k]);
            editor.AddVertices(points.data(), points.size());
            CSurface surface;
            // Corners are not shared, so corner k is also vertex k, and each triple forms a
            // triangle.
            for (size_t k = 0; k + 2 < corners; k += 3) {
                CTriangleVertex v[3];
                for (int c = 0; c < 3; ++c)
                    v[c] = CTriangleVertex::CTriangleVertexWithTexCoord(
                        static_cast<uint32_t>(k + c), CVector3::FromArray(&normals[3 * (k + c)]),
                        CVector2(0, 0));
                surface.AddTriangle(CTriangle(v[0], v[1], v[2]));
            }
            // Width also follows i % 3, so each colour goes with one width: brown 0.8, white 1.0,
            // blue 1.2.
            surface.SetFrontShader(shaders[i % 3]);
            editor.AddSurface(surface, 0);
        }
        CPtr<CSceneNode> node(new CSceneNode(model));
        node->SetTransform(CMatrix::Translation(CVector3(offset[0], offset[1], offset[2])));
        root->AddChild(node);
    }
    return root;
}

CViewDesc FittedView(const CSphere& sphere, int width, int height)
{
    CViewDesc view;
    view.SetViewport(width, height);
    view.SetFov(40.0f);
    view.FitSphereAtAngles(sphere, 35.0f, 30.0f, true);
    return view;
}

CViewDesc FittedView(const CPtr<CSceneNode>& scene, int width, int height)
{
    // The visitor gathers the sphere while walking the nodes, so the scene must be complete, and
    // not null, before this call.
    CBoundingSphereVisitor bounds;
    scene->Accept(bounds);
    return FittedView(bounds.Sphere(), width, height);
}

}  // namespace OrvalisSDK
