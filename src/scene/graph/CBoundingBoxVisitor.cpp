#include "scene/graph/CBoundingBoxVisitor.h"

#include "scene/graph/CSceneNode.h"

namespace OrvalisSDK {

CBoundingBoxVisitor::CBoundingBoxVisitor() : m_stack(1, CMatrix::Identity()), m_product(CMatrix::Identity())
{}

CBoundingBoxVisitor::~CBoundingBoxVisitor() = default;

void CBoundingBoxVisitor::Push(const CMatrix& m)
{
    m_stack.push_back(m);
    m_stale = true;
}

void CBoundingBoxVisitor::Pop()
{
    m_stack.pop_back();
    m_stale = true;
}

const CMatrix& CBoundingBoxVisitor::CurrentMatrix()
{
    if (m_stale) {
        CMatrix product = CMatrix::Identity();
        bool first = true;
        for (const CMatrix& m : m_stack) {
            product = first ? m : CMatrix::Multiply(product, m);
            first = false;
        }
        m_product = product;
        m_stale = false;
    }
    return m_product;
}

void CBoundingBoxVisitor::Visit(CSceneNode& node)
{
    // Transform() whether or not it was set: an unset one is the identity.
    Push(node.Transform());

    // Each child measures itself in this node's frame; the node's matrix then
    // moves the joined box once.
    CAABB childBox;
    const unsigned n = node.NumChildren();
    for (unsigned i = 0; i < n; ++i) {
        CSceneNode* child = node.ChildPtr(i);
        if (!child)
            continue;
        CBoundingBoxVisitor childVisitor;
        child->Accept(childVisitor);
        childBox.Add(childVisitor.Box());
    }
    if (n > 0) {
        childBox.Transform(CurrentMatrix());
        m_box.Add(childBox);
    }

    if (node.HasGeometry()) {
        // What the triangles draw: the box the bounds pass kept, else measured now.
        const CModel& model = node.Geometry();
        CAABB own = model.DrawnBox().IsValid() ? model.DrawnBox() : model.MeasureDrawnBox();
        own.Transform(CurrentMatrix());
        m_box.Add(own);
    }

    Pop();
}

}  // namespace OrvalisSDK
