#include "scene/maths/CSphere.h"

#include "scene/maths/CAABB.h"
#include "scene/maths/CMatrix.h"

#include <algorithm>
#include <cmath>

namespace OrvalisSDK {

CSphere::CSphere(float radius) : m_centre(), m_radius(radius), m_valid(radius > 0.0F) {}

CSphere::CSphere(const CVector3& centre, float radius) : m_centre(centre), m_radius(radius), m_valid(true) {}

CSphere CSphere::FromPoints(const CVector3* points, std::size_t count)
{
    const CAABB box = CAABB::FromPoints(points, count);
    const CVector3 centre = box.Centre();
    float best = 0.0F;
    for (std::size_t k = 0; k < count; ++k)
        best = std::max(best, (points[k] - centre).LengthSquared());
    return CSphere(centre, std::sqrt(best));
}

void CSphere::Transform(const CMatrix& m)
{
    if (!m_valid)
        return;
    const CVector3 centre = CMatrix::TransformPoint(m, m_centre);
    float best = 0.0F;
    for (int axis = 0; axis < 3; ++axis) {
        CVector3 p = m_centre;
        p[axis] += m_radius;
        best = std::max(best, (CMatrix::TransformPoint(m, p) - centre).LengthSquared());
    }
    m_centre = centre;
    m_radius = std::sqrt(best);
}

}  // namespace OrvalisSDK
