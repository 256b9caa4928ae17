/*
 * Name storage and the three-float copy behind the camera's vector accessors, both tolerating
 * null.
 */
#include "threedio/materials/C3DCameraImpl.h"

namespace OrvalisSDK {

void C3DCameraImpl::SetName(const char* name)
{
    m_hasName = name != nullptr;
    m_name = name ? name : "";
}

void C3DCameraImpl::Copy(const float* from, float* to)
{
    // A null on either side leaves the target unchanged.
    if (!from || !to)
        return;
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}

}  // namespace OrvalisSDK
