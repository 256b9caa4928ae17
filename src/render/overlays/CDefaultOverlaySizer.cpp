/*
 * Copies the stored rectangle unchanged, so later edits to it show only after another Init.
 */
#include "render/overlays/CDefaultOverlaySizer.h"

namespace OrvalisSDK {

void CDefaultOverlaySizer::Init(const float* position, const float* size, uint32_t, uint32_t)
{
    m_position[0] = position[0];
    m_position[1] = position[1];
    m_size[0] = size[0];
    m_size[1] = size[1];
}

}  // namespace OrvalisSDK
