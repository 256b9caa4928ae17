/*
 * Builds a tagged box with a mirror shader and keeps the two matching when the floor is raised.
 * The box is handed to the base class as the node's geometry, and the setters move its vertices
 * through a CModelEditor, then renew the surface serials. Each setter also needs the value the
 * other one stores: SetSize reads m_height and SetHeight reads m_size.
 */
#include "scene/graph/CMirrorNode.h"

#include "core/reporting/CLogging.h"
#include "scene/graph/CSceneNodeVisitor.h"
#include "scene/model/CModelEditor.h"
#include "scene/model/CubeMaker.h"
#include "scene/shading/CSceneShaderCreators.h"
#include "scene/shading/CShader.h"

#include <algorithm>

namespace OrvalisSDK {

CMirrorNode::CMirrorNode(float size, float height)
    : m_size(size),
      m_height(height),
      m_normal(0.0F, 1.0F, 0.0F),
      m_shader(CSceneShaderCreators::CreateMirrorShader())
{
    if (m_shader) {
        m_shader->SetVector("normal", CVector4(0.0F, 1.0F, 0.0F, 0.0F));
        m_shader->SetVector("position", CVector4(0.0F, height, 0.0F, 0.0F));
        m_shader->SetColour("colour", Colour(CLR_RGB, 0));
        m_shader->SetFloat("colourStrength", 0.25F);
    }
    const float half = size / 2.0F;
    // Size 4 at height 1 gives x and z from -2 to 2 and y from -1 to 1.
    MakeCube(m_box, CVector3(-half, height - half, -half), CVector3(half, height, half));
    {
        CModelEditor editor(m_box, ME_DROP_DEGENERATE);
        for (std::size_t i = 0; i < editor.NumSurfaces(); ++i) {
            CSurface& surface = editor.Surface(i);
            surface.SetFrontShader(m_shader);
            surface.Tags().AddTag(L"mirror");
        }
    }
    SetGeometry(m_box);
}

CMirrorNode::CMirrorNode(const CMirrorNode& source, ShareTag)
    : m_box(source.m_box),
      m_size(source.m_size),
      m_height(source.m_height),
      m_normal(source.m_normal),
      m_shader(source.m_shader)
{
    SetGeometry(m_box);
}

CMirrorNode::~CMirrorNode() = default;

std::wstring CMirrorNode::TypeName() const
{
    return L"CMirrorNode";
}

void CMirrorNode::SetSize(float size)
{
    QUEN_ASSERT(size >= 0.0F);
    const float x = size;
    const float h = m_height;
    // The first four corners form the lower face and the last four the upper one, the same split
    // SetHeight uses. Size 3 at height 1 puts x and z at -3 and 3, and y at -2 and 1.
    const CVector3 corners[8] = {
        CVector3(-x, h - x, -x), CVector3(x, h - x, -x), CVector3(x, h - x, x), CVector3(-x, h - x, x),
        CVector3(-x, h, -x),     CVector3(x, h, -x),     CVector3(x, h, x),     CVector3(-x, h, x),
    };
    CModelEditor editor(m_box, ME_UPDATE_BOUNDS);
    CVector3* vertices = editor.Vertices();
    const std::size_t n = std::min<std::size_t>(editor.NumVertices(), 8);
    for (std::size_t i = 0; i < n; ++i)
        vertices[i] = corners[i];
    RenewSurfaceSerials(editor);
    m_size = size;
}

void CMirrorNode::SetHeight(float y)
{
    // Stored before the edit because the loop reads m_height. Height 2 with m_size 3 puts vertices
    // 0 to 3 at y = -1 and the rest at y = 2.
    m_height = y;
    {
        CModelEditor editor(m_box, ME_UPDATE_BOUNDS);
        CVector3* vertices = editor.Vertices();
        for (std::size_t i = 0; i < editor.NumVertices(); ++i)
            vertices[i][1] = i < 4 ? m_height - m_size : m_height;
        RenewSurfaceSerials(editor);
    }
    if (m_shader)
        m_shader->SetVector("position", CVector4(0.0F, y, 0.0F, 0.0F));
}

void CMirrorNode::SetTransform(const CMatrix& transform)
{
    CSceneNode::SetTransform(transform);
}

CPtr<CSceneNode> CMirrorNode::Clone() const
{
    // The tagged constructor takes over the existing box and shader instead of building new ones;
    // the 0 passed to CloneInto leaves the children out.
    CPtr<CSceneNode> copy(new CMirrorNode(*this, ShareTag()));
    CloneInto(*copy, 0);
    return copy;
}

void CMirrorNode::Accept(CSceneNodeVisitor& visitor)
{
    visitor.VisitMirror(*this);
}

}  // namespace OrvalisSDK
