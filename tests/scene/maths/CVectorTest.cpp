/*
 * Checks vector arithmetic, normalising and the packed memory layout of CVector3.
 */
#include "scene/maths/CVector.h"

#include "SceneTestSupport.h"

#include <gtest/gtest.h>

using namespace OrvalisSDK;
using namespace OrvalisSDK::SceneTest;

TEST(CVector, ArithmeticAndLayout)
{
    const CVector3 a(1, 2, 3);
    const CVector3 b(4, -5, 6);
    EXPECT_EQ(a + b, CVector3(5, -3, 9));
    EXPECT_EQ(a - b, CVector3(-3, 7, -3));
    EXPECT_EQ(a * 2.0F, CVector3(2, 4, 6));
    EXPECT_FLOAT_EQ(Dot(a, b), 12.0F);
    EXPECT_EQ(Cross(CVector3(1, 0, 0), CVector3(0, 1, 0)), CVector3(0, 0, 1));
    EXPECT_FLOAT_EQ(CVector4(1, 2, 2, 4).Length(), 5.0F);

    // Vertex arrays are read elsewhere as raw float runs.
    const CVector3 run[2] = {CVector3(1, 2, 3), CVector3(4, 5, 6)};
    // Float 4 is the y of the second vector, which holds only if a CVector3 is exactly three
    // floats without padding.
    EXPECT_EQ(reinterpret_cast<const float*>(run)[4], 5.0F);
}

TEST(CVector, NormaliseZeroStaysZero)
{
    CVector3 zero;
    // Dividing by the zero length would give NaN, which would fail the comparison below.
    zero.Normalise();
    EXPECT_EQ(zero, CVector3(0, 0, 0));

    CVector3 v(3, 0, 4);
    v.Normalise();
    ExpectNear(v, CVector3(0.6F, 0, 0.8F));
}
