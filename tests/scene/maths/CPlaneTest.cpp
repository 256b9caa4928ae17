/*
 * Checks how a plane measures distance, projects points and follows a matrix, including normals
 * that are not of unit length.
 */
#include "scene/maths/CPlane.h"

#include "SceneTestSupport.h"

#include <gtest/gtest.h>

using namespace OrvalisSDK;
using namespace OrvalisSDK::SceneTest;

TEST(CPlane, ConstructionDistanceAndProjection)
{
    const CPlane def;
    EXPECT_EQ(def.Point(), CVector3(0, 0, 0));
    EXPECT_EQ(def.Normal(), CVector3(0, 1, 0));
    EXPECT_FLOAT_EQ(def.Distance(CVector3(5, 3, -2)), 3.0F);

    // The normal is not normalised unless asked: distances scale with it.
    const CPlane unnormalised(CVector3(0, 0, 1), CVector3(0, 0, 2), false);
    // The offset of 3 along z times the normal's length of 2 gives 6.
    EXPECT_FLOAT_EQ(unnormalised.Distance(CVector3(0, 0, 4)), 6.0F);
    // Projection has to divide by the squared normal length: 9 - 2 * 16 / 4 = 1.
    ExpectNear(unnormalised.Project(CVector3(3, 4, 9)), CVector3(3, 4, 1));

    const CPlane normalised(CVector3(0, 0, 2), 3.0F, true);
    // The distance of 3 runs along the normal after it is normalised, so the point is at z = 3,
    // not 6.
    ExpectNear(normalised.Point(), CVector3(0, 0, 3));
    EXPECT_FLOAT_EQ(normalised.Distance(CVector3(0, 0, 4)), 1.0F);

    // A zero normal asked to be normalised stays zero rather than NaN.
    const CPlane flat(CVector3(1, 1, 1), CVector3(0, 0, 0), true);
    EXPECT_EQ(flat.Distance(CVector3(2, 2, 2)), 0.0F);
    EXPECT_EQ(flat.Project(CVector3(2, 2, 2)), CVector3(2, 2, 2));
}

TEST(CPlane, TransformMovesPointAndTurnsNormal)
{
    CPlane p(CVector3(0, 1, 0), CVector3(0, 1, 0), true);
    p.Transform(
        CMatrix::Multiply(CMatrix::Translation(CVector3(5, 0, 0)),
                          CMatrix::Multiply(CMatrix::RotationXyz(2, kPi / 2), CMatrix::Scaling(3, 3, 3))));
    // The point goes from (0, 1, 0) to (0, 3, 0) by scaling, to (3, 0, 0) by the turn, then moves
    // by 5. The normal takes the turn alone and keeps unit length.
    ExpectNear(p.Point(), CVector3(5 + 3, 0, 0));
    ExpectNear(p.Normal(), CVector3(1, 0, 0));
}
