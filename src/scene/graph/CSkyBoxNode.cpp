/*
 * Builds an inward-facing box from eight corners and six two-triangle surfaces, and lets callers
 * resize it or give one face a shader. The constructor puts the vertices in first, because the
 * faces refer to them by index, then adds the surfaces in kFaces order, which fixes the face
 * number SetFaceShader takes. Later changes go through a CModelEditor on m_box, and a clone starts
 * from a copy of that model with the same side.
 */
#include "scene/graph/CSkyBoxNode.h"

#include "core/reporting/CLogging.h"
#include "scene/graph/CSceneNodeVisitor.h"
#include "scene/model/CModelEditor.h"
#include "scene/shading/CShader.h"

#include <algorithm>
#include <cstdint>

namespace OrvalisSDK {

namespace {

// 1/sqrt(3): a normal with three components of this size has unit length, as 3 * 0.57735^2 is
// about 1.
constexpr float kN = 0.57735026F;

// Unit-box corners and their inward normals (minus the corner direction).
struct Corner {
    CVector3 position;
    CVector3 normal;
};
const Corner kCorners[8] = {
    {CVector3(-0.5F, 0.5F, -0.5F), CVector3(kN, -kN, kN)},
    {CVector3(-0.5F, -0.5F, -0.5F), CVector3(kN, kN, kN)},
    {CVector3(0.5F, -0.5F, -0.5F), CVector3(-kN, kN, kN)},
    {CVector3(0.5F, 0.5F, -0.5F), CVector3(-kN, -kN, kN)},
    {CVector3(-0.5F, 0.5F, 0.5F), CVector3(kN, -kN, -kN)},
    {CVector3(-0.5F, -0.5F, 0.5F), CVector3(kN, kN, -kN)},
    {CVector3(0.5F, -0.5F, 0.5F), CVector3(-kN, kN, -kN)},
    {CVector3(0.5F, 0.5F, 0.5F), CVector3(-kN, -kN, -kN)},
};

// Corners a, b, c, d of each face, counter-clockwise seen from inside.
const std::uint32_t kFaces[6][4] = {
    {7, 3, 2, 6}, {0, 4, 5, 1}, {7, 4, 0, 3}, {2, 1, 5, 6}, {3, 0, 1, 2}, {4, 7, 6, 5},
};

void AddFace(CModelEditor& editor, const std::uint32_t (&face)[4])
{
    // Given with v upside down: the editor's v flip turns them upright.
    const CVector2 uv[4] = {CVector2(1.0F, 1.0F), CVector2(0.0F, 1.0F), CVector2(0.0F, 0.0F),
                            CVector2(1.0F, 0.0F)};
    CTriangleVertex corners[4];
    for (int k = 0; k < 4; ++k)
        corners[k] = CTriangleVertex::CTriangleVertexWithTexCoord(face[k], kCorners[face[k]].normal, uv[k]);
    CSurface surface;
    // The quad is split along its a-c diagonal and both triangles run round the same way, so both
    // face inwards. Face 0 gives 7, 3, 2 and 2, 6, 7.
    surface.AddTriangle(CTriangle(corners[0], corners[1], corners[2], true));
    surface.AddTriangle(CTriangle(corners[2], corners[3], corners[0], true));
    editor.AddSurface(surface, 0);
}

// Writes the corner table scaled by side. Rebuilt from the table rather
// than rescaled, so that a box shrunk to side 0 can grow again.
void WriteCorners(CModelEditor& editor, float side)
{
    CVector3* vertices = editor.Vertices();
    // The smaller count keeps the loop inside both the table and the editor's vertex list. With
    // side 10, corner 0 lands at (-5, 5, -5).
    const std::size_t n = std::min<std::size_t>(editor.NumVertices(), 8);
    for (std::size_t i = 0; i < n; ++i)
        vertices[i] = kCorners[i].position * side;
}

}  // namespace

CSkyBoxNode::CSkyBoxNode(float boxSide) : m_boxSide(boxSide)
{
    QUEN_ASSERT(m_boxSide >= 0.0F);
    CModelEditor editor(m_box, ME_UPDATE_BOUNDS | ME_TANGENT_FRAMES | ME_DROP_DEGENERATE | ME_LINK_TRIANGLES |
                                   ME_FLIP_V);
    CVector3 positions[8];
    for (int i = 0; i < 8; ++i)
        positions[i] = kCorners[i].position;
    editor.AddVertices(positions, 8);
    // The indices in kFaces hold only while vertex i is table entry i.
    QUEN_ASSERT(editor.NumVertices() == 8);
    WriteCorners(editor, m_boxSide);
    for (const auto& face : kFaces)
        AddFace(editor, face);
}

// The base class is default-constructed here, not copied, so only the side and the box come
// across.
CSkyBoxNode::CSkyBoxNode(const CSkyBoxNode& source, ShareTag)
    : m_boxSide(source.m_boxSide), m_box(source.m_box)
{}

CSkyBoxNode::~CSkyBoxNode() = default;

std::wstring CSkyBoxNode::TypeName() const
{
    return L"CSkyBoxNode";
}

void CSkyBoxNode::SetBoxSide(float boxSide)
{
    QUEN_ASSERT(boxSide >= 0.0F);
    {
        // Corners are overwritten in place by index, so the faces and their shaders need no
        // rebuilding. The block ends the editor's life before m_boxSide changes.
        CModelEditor editor(m_box, ME_UPDATE_BOUNDS);
        WriteCorners(editor, boxSide);
        RenewSurfaceSerials(editor);
    }
    m_boxSide = boxSide;
}

void CSkyBoxNode::SetFaceShader(const CPtr<CShader>& shader, int f)
{
    CModelEditor editor(m_box, 0);
    // A negative f wraps to a huge unsigned value (-1 becomes 4294967295), so one comparison
    // rejects both ends.
    if (!QUEN_ASSERT(unsigned(f) < editor.NumSurfaces()))
        return;
    editor.Surface(static_cast<std::size_t>(f)).SetFrontShader(shader);
}

CPtr<CSceneNode> CSkyBoxNode::Clone() const
{
    CPtr<CSceneNode> copy(new CSkyBoxNode(*this, ShareTag()));
    CopyMetadataTo(*copy, false);
    return copy;
}

void CSkyBoxNode::Accept(CSceneNodeVisitor& visitor)
{
    visitor.VisitSkyBox(*this);
}

}  // namespace OrvalisSDK
