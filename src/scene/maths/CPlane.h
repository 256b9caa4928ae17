#pragma once
// A plane as a point on it followed by its normal (24 bytes; the view
// frustum is a contiguous array of these). The normal need not be of unit
// length: builders normalise only when asked and Distance does not divide.

#include "scene/maths/CVector.h"

#include <type_traits>

namespace OrvalisSDK {

class CMatrix;

class CPlane {
public:
    CPlane();  // y = 0, normal (0,1,0)
    CPlane(const CVector3& point, const CVector3& normal, bool normalise);
    // The plane normal . x = distance * |normal|^2 (after the optional
    // normalisation), stored with the point normal * distance.
    CPlane(const CVector3& normal, float distance, bool normalise);

    const CVector3& Point() const { return m_point; }
    const CVector3& Normal() const { return m_normal; }

    // Dot(normal, p - point): signed, scaled by the normal's length.
    float Distance(const CVector3& p) const;
    // The point x moved along the normal onto the plane.
    CVector3 Project(const CVector3& x) const;

    // Point through the matrix, normal through its linear part and then
    // normalised (right for rotations and uniform scales only).
    void Transform(const CMatrix& m);

private:
    CVector3 m_point;
    CVector3 m_normal;
};

static_assert(sizeof(CPlane) == 24, "CPlane is a 24-byte record");
static_assert(std::is_standard_layout<CPlane>::value, "plane lists are raw records");

}  // namespace OrvalisSDK
