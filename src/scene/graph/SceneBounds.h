#pragma once
// The bounds of a scene subtree, as the camera controllers fit views around them.

#include "core/memory/CPtr.h"
#include "scene/maths/CSphere.h"

namespace OrvalisSDK {

class CSceneNode;

// The bounding sphere of the node's subtree (the node's own transform
// applied); a null node gives an invalid sphere of radius 0.
CSphere SceneBoundingSphere(const CPtr<CSceneNode>& node);
// Centred at the origin, radius |c| + r of SceneBoundingSphere: holds the
// subtree however it turns about the origin. Valid when the radius is above 0.
CSphere OriginBoundingSphere(const CPtr<CSceneNode>& node);

}  // namespace OrvalisSDK
