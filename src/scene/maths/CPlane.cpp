/*
 * Keeps a plane as point and normal, and measures, projects and transforms with dot products
 * against them.
 */
#include "scene/maths/CPlane.h"

#include "scene/maths/CMatrix.h"

namespace OrvalisSDK {

CPlane::CPlane() : m_point(0.0F, 0.0F, 0.0F), m_normal(0.0F, 1.0F, 0.0F) {}

CPlane::CPlane(const CVector3& point, const CVector3& normal, bool normalise)
    : m_point(point), m_normal(normal)
{
    if (normalise)
        m_normal.Normalise();
}

CPlane::CPlane(const CVector3& normal, float distance, bool normalise) : m_normal(normal)
{
    if (normalise)
        m_normal.Normalise();
    // Must follow the normalising: normal (0, 2, 0) with distance 3 gives the point (0, 3, 0) when
    // normalised, (0, 6, 0) when not.
    m_point = m_normal * distance;
}

float CPlane::Distance(const CVector3& p) const
{
    return Dot(m_normal, p - m_point);
}

CVector3 CPlane::Project(const CVector3& x) const
{
    const float nn = Dot(m_normal, m_normal);
    if (nn == 0.0F)
        return x;  // no direction to project along
    // Dividing by the squared length cancels the normal's scale: with normal (0, 2, 0) through the
    // origin, y = 3 moves by 2 * (-6 / 4) = -3.
    return x + m_normal * (Dot(m_normal, m_point - x) / nn);
}

void CPlane::Transform(const CMatrix& m)
{
    m_point = CMatrix::TransformPoint(m, m_point);
    m_normal = CMatrix::TransformDirection(m, m_normal);
    m_normal.Normalise();
}

}  // namespace OrvalisSDK
