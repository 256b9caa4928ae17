/*
 * Walks a subtree and assigns the shader on the way down, a node's own surfaces before its
 * children. The constructor turns the side number into two flags, and Visit tests them for each
 * surface that passes the filter.
 */
#include "scene/graph/CGlobalShaderVisitor.h"

#include "core/tags/CExpression.h"
#include "scene/graph/CSceneNode.h"
#include "scene/model/CModelEditor.h"
#include "scene/shading/CShader.h"

namespace OrvalisSDK {

CGlobalShaderVisitor::CGlobalShaderVisitor(const CPtr<CShader>& shader, int side,
                                           const CPtr<CExpression>& filter, bool overwrite)
    : m_overwrite(overwrite), m_filter(filter)
{
    if (side == 0) {
        m_frontShader = shader;
        m_applyFront = true;
    } else {
        // Side 2, for example, still stores the shader here but leaves both flags false, so no
        // surface changes.
        m_backShader = shader;
        m_applyBack = side == 1;
    }
}

CGlobalShaderVisitor::~CGlobalShaderVisitor() = default;

void CGlobalShaderVisitor::Visit(CSceneNode& node)
{
    if (node.HasGeometry()) {
        // Closed before the walk: a child may share this model.
        CModelEditor editor(node.Geometry(), 0);
        for (std::size_t i = 0; i < editor.NumSurfaces(); ++i) {
            CSurface& surface = editor.Surface(i);
            if (m_filter && !m_filter->Evaluate(surface.Tags()))
                continue;
            // With overwrite set, an empty shader replaces the one the surface has.
            if (m_applyFront && (m_overwrite || !surface.Shader(true)))
                surface.SetFrontShader(m_frontShader);
            if (m_applyBack && (m_overwrite || !surface.Shader(false)))
                surface.SetBackShader(m_backShader);
        }
    }
    VisitChildren(node);
}

}  // namespace OrvalisSDK
