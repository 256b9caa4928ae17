/*
 * Measures a subtree by sending a bounding-sphere visitor through it, and can widen the result
 * into a sphere about the origin.
 */
#include "scene/graph/SceneBounds.h"

#include "scene/graph/CBoundingSphereVisitor.h"
#include "scene/graph/CSceneNode.h"

namespace OrvalisSDK {

CSphere SceneBoundingSphere(const CPtr<CSceneNode>& node)
{
    if (!node)
        return CSphere();
    CBoundingSphereVisitor visitor;
    node->Accept(visitor);
    return visitor.Sphere();
}

CSphere OriginBoundingSphere(const CPtr<CSceneNode>& node)
{
    const CSphere s = SceneBoundingSphere(node);
    // Centre (3, 4, 0) with radius 2 gives 5 + 2 = 7, the farthest reach from the origin.
    return CSphere(s.Centre().Length() + s.Radius());
}

}  // namespace OrvalisSDK
