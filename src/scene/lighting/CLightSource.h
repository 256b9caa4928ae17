#pragma once
// Light records of the lighting environment. Plain values: copies copy every
// field. The environment's point lights are spherical sources read from its
// package; the renderer keeps a list of them and the print shader draws one
// diffraction pass per light with its position and three parameters.

#include <cstdint>
#include <vector>

#include "core/colour/Colour.h"
#include "scene/maths/CVector.h"

namespace OrvalisSDK {

class CLightSource {
public:
    CLightSource() = default;
    CLightSource(const CLightSource&) = default;
    CLightSource& operator=(const CLightSource&) = default;
    virtual ~CLightSource() = default;

    CVector3 m_position;
    CVector3 m_direction;
    float m_param0 = 0.0f;
    float m_param1 = 0.0f;
    Colour m_colour;  // opaque RGB black unless set
};

// A point light of a captured environment: m_param1 to m_param3 and
// m_paramIndex carry the values of the package's light file.
class CSphericalLightSource : public CLightSource {
public:
    float m_param2 = 0.0f;
    float m_param3 = 0.0f;
    uint32_t m_paramIndex = 0;
};

// The point lights of an environment, in the order of its light file.
using CSphericalLightSourceList = std::vector<CSphericalLightSource>;

}  // namespace OrvalisSDK
