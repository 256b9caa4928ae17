/*
 * Guards arcsine and unit-vector arithmetic against zero lengths, and strips a matrix down to its
 * rotation.
 */
#include "scene/maths/ControllerMath.h"

#include <algorithm>
#include <cmath>

namespace OrvalisSDK {

namespace ControllerMath {

float SafeAsin(float y, float length)
{
    // The negated test also sends a NaN length to 0.
    if (!(length > 0.0F))
        return 0.0F;
    return std::asin(std::max(-1.0F, std::min(1.0F, y / length)));
}

CMatrix RotationPart(const CMatrix& m)
{
    // Copying first keeps r[3], r[7], r[11] and r[15] as they were.
    CMatrix r = m;
    for (int row = 0; row < 3; ++row) {
        CVector3 axis(r[4 * row], r[4 * row + 1], r[4 * row + 2]);
        axis.Normalise();
        for (int k = 0; k < 3; ++k)
            r[4 * row + k] = axis[k];
    }
    r[12] = r[13] = r[14] = 0.0F;
    return r;
}

CVector3 UnitOr(const CVector3& v, const CVector3& fallback)
{
    const float length = v.Length();
    return length > 0.0F ? v / length : fallback;
}

}  // namespace ControllerMath

}  // namespace OrvalisSDK
