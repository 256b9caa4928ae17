#pragma once
// The sizer every overlay starts with: the overlay lands exactly at its own
// stored position and size.

#include "render/overlays/CRenderOverlaySizer.h"

namespace OrvalisSDK {

class CDefaultOverlaySizer : public CRenderOverlaySizer {
public:
    void Init(const float* position, const float* size, uint32_t viewportWidth,
              uint32_t viewportHeight) override;
    const float* Position() override { return m_position; }
    const float* Size() override { return m_size; }

private:
    float m_position[2] = {0.0f, 0.0f};
    float m_size[2] = {0.0f, 0.0f};
};

}  // namespace OrvalisSDK
