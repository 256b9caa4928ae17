#pragma once
// The bounding sphere of a subtree, derived from its box: centred on the
// box, radius half its diagonal. A subtree without vertices gives a valid
// sphere of radius 0 at the origin.

#include "scene/graph/CSceneNodeVisitor.h"
#include "scene/maths/CSphere.h"

namespace OrvalisSDK {

class CBoundingSphereVisitor : public CSceneNodeVisitor {
public:
    // Centred at the origin with radius 0, invalid.
    CBoundingSphereVisitor();
    ~CBoundingSphereVisitor() override;

    // Measures the node's whole subtree; each call replaces the sphere.
    void Visit(CSceneNode& node) override;

    const CSphere& Sphere() const { return m_sphere; }

private:
    CSphere m_sphere;
};

}  // namespace OrvalisSDK
