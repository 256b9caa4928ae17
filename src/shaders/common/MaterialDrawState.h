#pragma once
// The GL state every material shader starts its draw from, and the test
// that a renderer can serve a draw at all.

namespace OrvalisSDK {

class CRenderBucket;
class CRenderer;

// A bucket, and a renderer with its support and resource manager.
bool CanDraw(const CRenderer* renderer, const CRenderBucket* bucket);

// Alpha test, normalize, lighting and blending off; back faces culled;
// polygons filled on both sides; the active unit's texture matrix the
// identity.
void BeginMaterialDraw();

}  // namespace OrvalisSDK
