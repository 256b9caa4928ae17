/*
 * Fits a sphere round points in two passes, first their box for the centre, then the farthest
 * point for the radius, and carries spheres through matrices. Large point sets are measured in
 * parts whose results are merged.
 */
#include "scene/maths/CSphere.h"

#include "scene/maths/CAABB.h"
#include "scene/maths/CMatrix.h"
#include "scene/maths/PointParts.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace OrvalisSDK {

CSphere::CSphere(float radius) : m_centre(), m_radius(radius), m_valid(radius > 0.0F) {}

CSphere::CSphere(const CVector3& centre, float radius) : m_centre(centre), m_radius(radius), m_valid(true) {}

CSphere CSphere::FromPoints(const CVector3* points, std::size_t count)
{
    const CAABB box = CAABB::FromPoints(points, count);
    const CVector3 centre = box.Centre();
    // Compares squared distances, so a single square root at the end is enough.
    const auto largest = [points, &centre](std::size_t first, std::size_t end) {
        float best = 0.0F;
        for (std::size_t k = first; k < end; ++k)
            best = std::max(best, (points[k] - centre).LengthSquared());
        return best;
    };
    float best = 0.0F;
    if (PointPartCount(count) == 1) {
        best = largest(0, count);
    } else {
        // Squared lengths are never negative and a NaN never wins: the largest of the parts'
        // largest is the largest of all.
        std::vector<float> parts(PointPartCount(count), 0.0F);
        // Each part writes only its own slot, so the merge below does not depend on the order in
        // which parts finish.
        ForEachPointPart(count, [&](std::size_t part, std::size_t first, std::size_t end) {
            parts[part] = largest(first, end);
        });
        for (float part : parts)
            best = std::max(best, part);
    }
    return CSphere(centre, std::sqrt(best));
}

void CSphere::Transform(const CMatrix& m)
{
    if (!m_valid)
        return;
    const CVector3 centre = CMatrix::TransformPoint(m, m_centre);
    // Transforms one surface point per axis and keeps the longest distance from the new centre:
    // radius 3 under Scaling(2, 1, 1) becomes 6.
    float best = 0.0F;
    for (int axis = 0; axis < 3; ++axis) {
        CVector3 p = m_centre;
        p[axis] += m_radius;
        best = std::max(best, (CMatrix::TransformPoint(m, p) - centre).LengthSquared());
    }
    // Stored only after the loop, which still needs the old centre and radius.
    m_centre = centre;
    m_radius = std::sqrt(best);
}

}  // namespace OrvalisSDK
