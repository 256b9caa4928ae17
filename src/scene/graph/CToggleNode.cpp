/*
 * Hides a node's children by reporting a count of zero while the switch is off; the children
 * themselves stay held.
 */
#include "scene/graph/CToggleNode.h"

#include "scene/graph/CSceneNodeVisitor.h"

namespace OrvalisSDK {

CToggleNode::CToggleNode(bool on) : m_on(on) {}

std::wstring CToggleNode::TypeName() const
{
    return L"CToggleNode";
}

unsigned CToggleNode::NumChildren() const
{
    return m_on ? HeldChildren() : 0U;
}

CPtr<CSceneNode> CToggleNode::Clone() const
{
    CPtr<CSceneNode> copy(new CToggleNode(m_on));
    // HeldChildren, not NumChildren, which would give 0 and lose the children of a switched-off
    // node.
    CloneInto(*copy, HeldChildren());
    return copy;
}

void CToggleNode::Accept(CSceneNodeVisitor& visitor)
{
    visitor.VisitToggle(*this);
}

}  // namespace OrvalisSDK
