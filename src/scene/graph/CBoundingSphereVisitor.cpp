/*
 * Hands the walk to a local CBoundingBoxVisitor and turns the box it returns into a sphere.
 */
#include "scene/graph/CBoundingSphereVisitor.h"

#include "scene/graph/CBoundingBoxVisitor.h"
#include "scene/graph/CSceneNode.h"

namespace OrvalisSDK {

CBoundingSphereVisitor::CBoundingSphereVisitor() = default;

CBoundingSphereVisitor::~CBoundingSphereVisitor() = default;

void CBoundingSphereVisitor::Visit(CSceneNode& node)
{
    CBoundingBoxVisitor boxVisitor;
    boxVisitor.Visit(node);
    const CAABB& box = boxVisitor.Box();  // an invalid box has zero corners
    const CVector3 extent = box.Max() - box.Min();
    // A box from (0, 0, 0) to (2, 4, 4) has a diagonal of 6, giving centre (1, 2, 2) and radius 3.
    m_sphere = CSphere(box.Min() + extent * 0.5F, extent.Length() * 0.5F);
}

}  // namespace OrvalisSDK
