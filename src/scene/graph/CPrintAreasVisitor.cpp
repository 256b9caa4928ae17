/*
 * Applies the filter to the tags of each surface, a node before its children. Without a filter or
 * list the walk still runs but opens no editor.
 */
#include "scene/graph/CPrintAreasVisitor.h"

#include "core/tags/CExpression.h"
#include "scene/graph/CSceneNode.h"
#include "scene/model/CModelEditor.h"

namespace OrvalisSDK {

CPrintAreasVisitor::CPrintAreasVisitor(const CPtr<CExpression>& filter, std::vector<std::wstring>* results)
    : m_filter(filter), m_results(results)
{}

CPrintAreasVisitor::~CPrintAreasVisitor() = default;

void CPrintAreasVisitor::Visit(CSceneNode& node)
{
    if (node.HasGeometry() && m_filter && m_results) {
        // Closed before the walk: a child may share this model.
        CModelEditor editor(node.Geometry(), 0);
        // A model shared by two nodes is read once for each, so its identifiers can appear twice.
        for (std::size_t i = 0; i < editor.NumSurfaces(); ++i)
            m_filter->EvaluateCollect(editor.Surface(i).Tags(), *m_results);
    }
    VisitChildren(node);
}

}  // namespace OrvalisSDK
