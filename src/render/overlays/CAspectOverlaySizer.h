#pragma once
// Keeps an image's aspect: the image is scaled to fit inside the viewport
// (its longer side relative to the viewport spans it exactly) and centred,
// then moved by the overlay's stored position. The stored size is not used.
// The image backdrop uses it.

#include "render/overlays/CRenderOverlaySizer.h"

namespace OrvalisSDK {

class CAspectOverlaySizer : public CRenderOverlaySizer {
public:
    // imageAspect is width / height of the image.
    explicit CAspectOverlaySizer(float imageAspect) : m_imageAspect(imageAspect) {}

    // A viewport without area counts as square, so no size is divided by 0.
    void Init(const float* position, const float* size, uint32_t viewportWidth,
              uint32_t viewportHeight) override;
    const float* Position() override;
    const float* Size() override;

    float ImageAspect() const { return m_imageAspect; }
    float ViewportAspect() const { return m_viewportAspect; }

private:
    float m_imageAspect;
    float m_viewportAspect = 1.0f;
    float m_offset[2] = {0.0f, 0.0f};
    float m_size[2] = {1.0f, 1.0f};
    float m_position[2] = {0.0f, 0.0f};
};

}  // namespace OrvalisSDK
