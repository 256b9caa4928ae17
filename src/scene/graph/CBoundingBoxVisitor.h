#pragma once
// Measures a subtree: the axis-aligned box of the positions its triangles draw in the frame of
// the top node's parent. Each node's transform applies to its own geometry
// and its whole subtree.

#include "scene/graph/CSceneNodeVisitor.h"
#include "scene/maths/CAABB.h"
#include "scene/maths/CMatrix.h"

#include <deque>

namespace OrvalisSDK {

class CBoundingBoxVisitor : public CSceneNodeVisitor {
public:
    // The stack holds the identity; the box is invalid.
    CBoundingBoxVisitor();
    ~CBoundingBoxVisitor() override;

    void Visit(CSceneNode& node) override;

    const CAABB& Box() const { return m_box; }
    // The stacked matrices multiplied with the last pushed applied first;
    // cached until the stack changes.
    const CMatrix& CurrentMatrix();

private:
    void Push(const CMatrix& m);
    void Pop();

    std::deque<CMatrix> m_stack;
    CMatrix m_product;
    bool m_stale = false;
    CAABB m_box;
};

}  // namespace OrvalisSDK
