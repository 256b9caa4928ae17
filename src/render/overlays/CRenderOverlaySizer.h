#pragma once
// Decides where an overlay's rectangle finally lands for a given viewport.
// The renderer calls Init with the overlay's stored position and size (in
// units of the viewport, origin at the bottom left) and the viewport size in
// pixels, then places the quad at Position() with extent Size().

#include <cstdint>

namespace OrvalisSDK {

class CRenderOverlaySizer {
public:
    virtual ~CRenderOverlaySizer() = default;
    virtual void Init(const float* position, const float* size, uint32_t viewportWidth,
                      uint32_t viewportHeight) = 0;
    // Two floats each, valid until the next Init.
    virtual const float* Position() = 0;
    virtual const float* Size() = 0;
};

}  // namespace OrvalisSDK
