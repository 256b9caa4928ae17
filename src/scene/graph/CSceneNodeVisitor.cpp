/*
 * Routes the class-specific operations into the virtual Visit, so a visitor that overrides only
 * Visit still handles those nodes. Such an override has to call VisitChildren itself to continue
 * downwards.
 */
#include "scene/graph/CSceneNodeVisitor.h"

#include "scene/graph/CMirrorNode.h"
#include "scene/graph/CSkyBoxNode.h"
#include "scene/graph/CToggleNode.h"

namespace OrvalisSDK {

CSceneNodeVisitor::~CSceneNodeVisitor() = default;

void CSceneNodeVisitor::Visit(CSceneNode& node)
{
    VisitChildren(node);
}

void CSceneNodeVisitor::VisitSkyBox(CSkyBoxNode& node)
{
    Visit(node);
}

void CSceneNodeVisitor::VisitMirror(CMirrorNode& node)
{
    Visit(node);
}

void CSceneNodeVisitor::VisitToggle(CToggleNode& node)
{
    if (node.IsOn())
        Visit(node);
}

void CSceneNodeVisitor::VisitChildren(CSceneNode& node)
{
    // The count is read once, so children appended during the walk are not visited.
    const unsigned n = node.NumChildren();
    for (unsigned i = 0; i < n; ++i)
        if (CSceneNode* child = node.ChildPtr(i))
            child->Accept(*this);
}

}  // namespace OrvalisSDK
