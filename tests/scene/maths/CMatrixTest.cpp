#include "scene/maths/CMatrix.h"

#include "SceneTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace OrvalisSDK;
using namespace OrvalisSDK::SceneTest;

TEST(CMatrix, MultiplyAppliesRightOperandFirst)
{
    const CMatrix a = CMatrix::Multiply(CMatrix::RotationXyz(2, kPi / 2), CMatrix::Scaling(2, 3, 4));
    const CMatrix b = CMatrix::Translation(CVector3(1, 2, 3));
    const CMatrix ab = CMatrix::Multiply(a, b);
    const CVector3 p(0.5F, -1, 2);
    ExpectNear(CMatrix::TransformPoint(ab, p), CMatrix::TransformPoint(a, CMatrix::TransformPoint(b, p)));
    // The product's translation is B's translation carried through A.
    ExpectNear(CVector3(ab[12], ab[13], ab[14]), CMatrix::TransformPoint(a, CVector3(1, 2, 3)));
}

TEST(CMatrix, AxisRotationsMapBasisVectors)
{
    struct Case {
        int axis;
        CVector3 in;
        CVector3 out;
    };
    const Case cases[] = {
        {0, CVector3(0, 1, 0), CVector3(0, 0, -1)},
        {1, CVector3(1, 0, 0), CVector3(0, 0, -1)},
        {2, CVector3(1, 0, 0), CVector3(0, -1, 0)},
    };
    for (const Case& c : cases)
        ExpectNear(CMatrix::TransformPoint(CMatrix::RotationXyz(c.axis, kPi / 2), c.in), c.out);
}

TEST(CMatrix, RotationBuildersAgree)
{
    const float a = 0.7F;
    const float b = -0.4F;
    // About y the axis-angle form turns the same way as RotationXyz; about x
    // and z it turns the other way.
    ExpectMatrixNear(CMatrix::RotationAxisAngle(CVector3(0, 1, 0), a), CMatrix::RotationXyz(1, a));
    ExpectMatrixNear(CMatrix::RotationAxisAngle(CVector3(1, 0, 0), a), CMatrix::RotationXyz(0, -a));
    ExpectMatrixNear(CMatrix::RotationAxisAngle(CVector3(0, 0, 1), a), CMatrix::RotationXyz(2, -a));
    ExpectMatrixNear(CMatrix::RotationYawPitch(a, b),
                     CMatrix::Multiply(CMatrix::RotationXyz(1, a), CMatrix::RotationXyz(0, b)));
    ExpectMatrixNear(CMatrix::RotationPitchYaw(a, b),
                     CMatrix::Multiply(CMatrix::RotationXyz(0, a), CMatrix::RotationXyz(1, b)));
}

TEST(CMatrix, BadRotationArgumentsAreReported)
{
    AssertionRecorder rec;
    EXPECT_TRUE(CMatrix::Equals(CMatrix::RotationXyz(3, 1.0F), CMatrix::Identity()));
    // A non-unit axis is reported but still used.
    const CMatrix m = CMatrix::RotationAxisAngle(CVector3(0, 2, 0), 0.0F);
    EXPECT_FLOAT_EQ(m[5], 1.0F);
    ASSERT_EQ(rec.assertions.size(), 2U);
    EXPECT_EQ(rec.assertions[0], "xyz < 3");
    EXPECT_EQ(rec.assertions[1], "std::fabs(axis.Length() - 1.0F) < 0.0001F");
}

TEST(CMatrix, InverseOfInvertibleMatrices)
{
    const CMatrix general = CMatrix::Multiply(
        CMatrix::Translation(CVector3(250, -40, 1000)),
        CMatrix::Multiply(CMatrix::RotationYawPitch(0.3F, 1.1F), CMatrix::Scaling(0.05F, 0.2F, 3)));
    const CMatrix cases[] = {
        CMatrix::Scaling(0.05F, 0.05F, 0.05F),  // det 0.000125: a plain mm-to-m style scale
        CMatrix::Scaling(0.2F, 0.2F, 0.2F),
        CMatrix::Scaling(0.001F, 1000, 1),
        CMatrix::Multiply(CMatrix::Translation(CVector3(5000, 0, 0)), CMatrix::Scaling(0.01F, 0.01F, 0.01F)),
        general,
    };
    for (const CMatrix& m : cases) {
        const CMatrix inv = InvertMatrix(m);
        ExpectMatrixNear(CMatrix::Multiply(m, inv), CMatrix::Identity(), 1e-4F);
        ExpectMatrixNear(m.Inverse(), inv, 0.0F);
    }
    const CMatrix inv = InvertMatrix(CMatrix::Scaling(0.05F, 0.05F, 0.05F));
    EXPECT_NEAR(inv[0], 20.0F, 1e-4F);
    EXPECT_NEAR(inv[10], 20.0F, 1e-4F);
}

TEST(CMatrix, InverseOfSingularMatrixIsIdentity)
{
    CMatrix dependentRows = CMatrix::Identity();
    dependentRows[4] = 1.0F;  // row 1 = row 0 (up to rounding of the others)
    dependentRows[5] = 0.0F;
    // Row 2 is row 0 plus a sliver of its true direction: det a few 1e-7,
    // rows of length 1, so the inverse would be rounding noise.
    const CMatrix rot = CMatrix::RotationXyz(1, 0.3F);
    CMatrix nearlyDependent = rot;
    for (int j = 0; j < 3; ++j)
        nearlyDependent[8 + j] = rot[j] + 3e-7F * rot[8 + j];
    const CMatrix cases[] = {CMatrix::Zero(), CMatrix::Scaling(1, 0, 1), dependentRows, nearlyDependent};
    for (const CMatrix& m : cases)
        EXPECT_TRUE(CMatrix::Equals(InvertMatrix(m), CMatrix::Identity()));
}

TEST(CMatrix, EqualsIsFalseForNaN)
{
    CMatrix a = CMatrix::Identity();
    EXPECT_TRUE(CMatrix::Equals(a, CMatrix::Identity()));
    a[7] = std::numeric_limits<float>::quiet_NaN();
    const CMatrix b = a;
    EXPECT_FALSE(CMatrix::Equals(a, b));
}

TEST(CMatrix, TransformPointIgnoresFourthColumn)
{
    CMatrix m = CMatrix::Translation(CVector3(1, 2, 3));
    m[3] = 5.0F;  // a projective column would divide by w; this product does not
    m[15] = 9.0F;
    ExpectNear(CMatrix::TransformPoint(m, CVector3(1, 1, 1)), CVector3(2, 3, 4));
    ExpectNear(CMatrix::TransformDirection(m, CVector3(1, 1, 1)), CVector3(1, 1, 1));
}

TEST(CMatrix, ReflectionMirrorsThroughPlane)
{
    // The floor y = 2 with its normal up.
    const CMatrix r = CMatrix::Reflection(CVector4(7, 2, -3, 1), CVector4(0, 1, 0, 0));
    ExpectNear(CMatrix::TransformPoint(r, CVector3(1, 5, 1)), CVector3(1, -1, 1));
    ExpectNear(CMatrix::TransformPoint(r, CVector3(4, 2, 0)), CVector3(4, 2, 0));
    EXPECT_FLOAT_EQ(r[15], 1.0F);
    EXPECT_FLOAT_EQ(r[7], 0.0F);
}
