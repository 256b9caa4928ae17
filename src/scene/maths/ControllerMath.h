#pragma once
// Small angle and matrix helpers shared by the camera controllers.

#include "scene/maths/CMatrix.h"
#include "scene/maths/CVector.h"

namespace OrvalisSDK {

namespace ControllerMath {
constexpr float kTwoPi = 6.2831855F;
constexpr float kHalfPi = 1.5707964F;
constexpr float kMaxElevation = 1.5607964F;  // pi/2 - 0.01
constexpr float kRadToDeg = 57.29578F;

// asin(y / length), 0 for a zero length, the ratio kept inside [-1, 1].
float SafeAsin(float y, float length);
// Rows 0 to 2 at unit length, translation cleared.
CMatrix RotationPart(const CMatrix& m);
// The plain row-vector product a . b: a applied first, then b.
inline CMatrix Then(const CMatrix& a, const CMatrix& b)
{
    return CMatrix::Multiply(b, a);
}
// v at unit length, or the fallback when v has no length.
CVector3 UnitOr(const CVector3& v, const CVector3& fallback);
}  // namespace ControllerMath

}  // namespace OrvalisSDK
