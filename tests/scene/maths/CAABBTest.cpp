#include "scene/maths/CAABB.h"

#include "SceneTestSupport.h"

#include <gtest/gtest.h>

using namespace OrvalisSDK;
using namespace OrvalisSDK::SceneTest;

TEST(CAABB, FromPointsAndTransform)
{
    EXPECT_FALSE(CAABB::FromPoints(nullptr, 0).IsValid());

    const CVector3 one(3, -2, 7);
    const CAABB single = CAABB::FromPoints(&one, 1);
    EXPECT_TRUE(single.IsValid());
    EXPECT_EQ(single.Min(), one);
    EXPECT_EQ(single.Max(), one);

    const CVector3 pts[] = {CVector3(0, 0, 0), CVector3(2, 1, -1), CVector3(-1, 3, 0)};
    CAABB box = CAABB::FromPoints(pts, 3);
    ExpectNear(box.Min(), CVector3(-1, 0, -1));
    ExpectNear(box.Max(), CVector3(2, 3, 0));
    // A quarter turn about z: x' = -y... every corner counts, not just min/max.
    box.Transform(CMatrix::RotationXyz(2, kPi / 2));
    ExpectNear(box.Min(), CVector3(0, -2, -1));
    ExpectNear(box.Max(), CVector3(3, 1, 0));

    CAABB invalid;
    invalid.Transform(CMatrix::Translation(CVector3(1, 1, 1)));
    EXPECT_FALSE(invalid.IsValid());
}
