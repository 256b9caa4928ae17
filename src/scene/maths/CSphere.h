#pragma once
// Bounding sphere: centre, radius and a valid flag. A plain value (20 bytes,
// as a model stores it), copied freely.

#include "scene/maths/CVector.h"

#include <cstddef>

namespace OrvalisSDK {

class CMatrix;

class CSphere {
public:
    // Centre at the origin; valid only when the radius is greater than 0,
    // so a default sphere is invalid.
    explicit CSphere(float radius = 0.0F);
    // Always valid, whatever the radius.
    CSphere(const CVector3& centre, float radius);

    const CVector3& Centre() const { return m_centre; }
    float Radius() const { return m_radius; }
    bool IsValid() const { return m_valid; }

    // Centre of the points' box, radius the farthest point from it. Valid
    // even for no points (centre 0, radius 0).
    static CSphere FromPoints(const CVector3* points, std::size_t count);

    // In place; an invalid sphere is left untouched. Under a non-uniform
    // scale the radius becomes the largest scaled axis radius.
    void Transform(const CMatrix& m);

private:
    CVector3 m_centre;
    float m_radius;
    bool m_valid;
};

static_assert(sizeof(CSphere) == 20, "CSphere is stored as 20 bytes");

}  // namespace OrvalisSDK
