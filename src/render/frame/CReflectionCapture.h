#pragma once
// What the mirror pass needs of a mirror floor's shader beyond drawing: the
// picture captured before the reflected scene, the lookup's scale and
// offset, and the overlay its blend pass covers. The shader that draws
// mirror floors implements it; the renderer finds it on a mirror bucket's
// shader by a dynamic cast.

#include <cstdint>

namespace OrvalisSDK {

class CRenderOverlay;
class CRenderer;

class CReflectionCapture {
public:
    virtual ~CReflectionCapture() = default;
    // Copies the rectangle of the read framebuffer into the capture texture
    // (render thread, context current).
    virtual void CaptureReflection(CRenderer& renderer, int32_t x, int32_t y, int32_t width,
                                   int32_t height) = 0;
    virtual void SetReflectionScale(double x, double y) = 0;
    virtual void SetReflectionOffset(double x, double y) = 0;
    // The rectangle the blend pass draws in; replaces the previous one.
    virtual void SetOverlay(const CRenderOverlay& overlay) = 0;
};

}  // namespace OrvalisSDK
