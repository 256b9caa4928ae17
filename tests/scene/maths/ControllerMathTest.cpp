/*
 * Checks the small helpers that keep degenerate input, such as zero lengths and ratios beyond 1,
 * from turning into NaN.
 */
#include "scene/maths/ControllerMath.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace OrvalisSDK;
using namespace OrvalisSDK::ControllerMath;

TEST(ControllerMath, SafeAsinKeepsTheRatioInRangeAndZeroLengthIsLevel)
{
    EXPECT_FLOAT_EQ(SafeAsin(1.0F, 2.0F), std::asin(0.5F));
    EXPECT_FLOAT_EQ(SafeAsin(3.0F, 2.0F), kHalfPi);  // rounding past 1 stays at the pole
    EXPECT_FLOAT_EQ(SafeAsin(-3.0F, 2.0F), -kHalfPi);
    // A zero or NaN length gives angle 0 instead of passing a NaN on.
    EXPECT_EQ(SafeAsin(1.0F, 0.0F), 0.0F);
    EXPECT_EQ(SafeAsin(1.0F, std::nanf("")), 0.0F);
}

TEST(ControllerMath, RotationPartDropsScaleAndTranslation)
{
    CMatrix m;
    m[0] = 2.0F;   // x axis scaled by 2
    m[5] = 3.0F;   // y axis by 3
    m[12] = 7.0F;  // translation
    m[13] = -1.0F;
    // The axes are brought back to unit length and the translation is cleared, while element 15 is
    // carried over from the source.
    const CMatrix r = RotationPart(m);
    EXPECT_FLOAT_EQ(r[0], 1.0F);
    EXPECT_FLOAT_EQ(r[5], 1.0F);
    EXPECT_FLOAT_EQ(r[10], 1.0F);
    EXPECT_EQ(r[12], 0.0F);
    EXPECT_EQ(r[13], 0.0F);
    EXPECT_EQ(r[15], m[15]);
}

TEST(ControllerMath, UnitOrFallsBackOnlyForAZeroVector)
{
    const CVector3 fallback(0.0F, 0.0F, 1.0F);
    const CVector3 unit = UnitOr(CVector3(3.0F, 0.0F, 4.0F), fallback);
    EXPECT_FLOAT_EQ(unit[0], 0.6F);
    EXPECT_FLOAT_EQ(unit[2], 0.8F);
    const CVector3 none = UnitOr(CVector3(0.0F, 0.0F, 0.0F), fallback);
    // A zero vector has no direction to normalise, so the fallback comes back instead.
    EXPECT_EQ(none[2], 1.0F);
}
