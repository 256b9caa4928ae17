#include "scene/maths/CAABB.h"

#include "scene/maths/CMatrix.h"
#include "scene/maths/PointParts.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace OrvalisSDK {

CAABB::CAABB() : m_min(), m_max(), m_valid(false) {}

CAABB::CAABB(const CVector3& minimum, const CVector3& maximum) : m_min(minimum), m_max(maximum), m_valid(true)
{}

void CAABB::Add(const CVector3& p)
{
    if (!m_valid) {
        m_min = p;
        m_max = p;
        m_valid = true;
        return;
    }
    for (int axis = 0; axis < 3; ++axis) {
        if (p[axis] < m_min[axis])
            m_min[axis] = p[axis];
        else if (p[axis] > m_max[axis])
            m_max[axis] = p[axis];
    }
}

void CAABB::Add(const CAABB& other)
{
    if (!other.m_valid)
        return;
    Add(other.m_min);
    Add(other.m_max);
}

CAABB CAABB::FromPoints(const CVector3* points, std::size_t count)
{
    CAABB box;
    if (count == 0)
        return box;
    // The same comparisons as Add, without its branches, so a model's millions of points go at
    // memory speed: a point is below the minimum or above the maximum, never both, and a NaN
    // compares false and changes nothing (one that came first stays, as with Add). Parts after
    // the first start from infinities, which any other value replaces and a NaN does not, so
    // folding their results in order gives what one walk over all points gives, bit for bit.
    struct CBounds {
        float low[3], high[3];
    };
    const auto fold = [points](CBounds& bounds, std::size_t first, std::size_t end) {
        for (std::size_t k = first; k < end; ++k)
            for (int axis = 0; axis < 3; ++axis) {
                const float v = points[k][axis];
                bounds.low[axis] = v < bounds.low[axis] ? v : bounds.low[axis];
                bounds.high[axis] = v > bounds.high[axis] ? v : bounds.high[axis];
            }
    };
    CBounds all{{points[0][0], points[0][1], points[0][2]}, {points[0][0], points[0][1], points[0][2]}};
    if (PointPartCount(count) == 1) {
        fold(all, 1, count);
    } else {
        const float inf = std::numeric_limits<float>::infinity();
        std::vector<CBounds> parts(PointPartCount(count), CBounds{{inf, inf, inf}, {-inf, -inf, -inf}});
        ForEachPointPart(count, [&](std::size_t part, std::size_t first, std::size_t end) {
            CBounds bounds = parts[part];
            fold(bounds, std::max<std::size_t>(first, 1), end);
            parts[part] = bounds;
        });
        for (const CBounds& b : parts)
            for (int axis = 0; axis < 3; ++axis) {
                all.low[axis] = b.low[axis] < all.low[axis] ? b.low[axis] : all.low[axis];
                all.high[axis] = b.high[axis] > all.high[axis] ? b.high[axis] : all.high[axis];
            }
    }
    box.Add(CVector3(all.low[0], all.low[1], all.low[2]));
    box.Add(CVector3(all.high[0], all.high[1], all.high[2]));
    return box;
}

void CAABB::Transform(const CMatrix& m)
{
    if (!m_valid)
        return;
    CVector3 corners[8];
    for (int k = 0; k < 8; ++k)
        corners[k] =
            CMatrix::TransformPoint(m, CVector3((k & 1) ? m_max[0] : m_min[0], (k & 2) ? m_max[1] : m_min[1],
                                                (k & 4) ? m_max[2] : m_min[2]));
    *this = FromPoints(corners, 8);
}

}  // namespace OrvalisSDK
