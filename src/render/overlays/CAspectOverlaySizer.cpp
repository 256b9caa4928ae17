/*
 * Compares the image's aspect with the viewport's, scales the result so that its larger side is 1,
 * and centres it. Init supplies the viewport aspect and the offset the getters work from; Position
 * recomputes the size itself, so the getters may be called in either order.
 */
#include "render/overlays/CAspectOverlaySizer.h"

#include <cmath>

namespace OrvalisSDK {

void CAspectOverlaySizer::Init(const float* position, const float*, uint32_t viewportWidth,
                               uint32_t viewportHeight)
{
    m_viewportAspect = viewportWidth != 0 && viewportHeight != 0
                           ? static_cast<float>(viewportWidth) / static_cast<float>(viewportHeight)
                           : 1.0f;
    m_offset[0] = position[0];
    m_offset[1] = position[1];
}

const float* CAspectOverlaySizer::Size()
{
    float w = m_imageAspect / m_viewportAspect;
    float h = 1.0f;
    // An image without a usable aspect fills the viewport.
    if (!std::isfinite(w) || w <= 0.0f)
        w = 1.0f;
    // An image of aspect 2 in a square viewport has w = 2, so its size becomes 1 by 0.5 and,
    // without an offset, its position 0, 0.25.
    const float larger = w > h ? w : h;
    m_size[0] = w / larger;
    m_size[1] = h / larger;
    return m_size;
}

const float* CAspectOverlaySizer::Position()
{
    const float* size = Size();
    m_position[0] = (1.0f - size[0]) / 2.0f + m_offset[0];
    m_position[1] = (1.0f - size[1]) / 2.0f + m_offset[1];
    return m_position;
}

}  // namespace OrvalisSDK
