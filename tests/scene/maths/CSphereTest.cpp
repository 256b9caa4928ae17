/*
 * Checks when a sphere counts as valid, how it is fitted around points and how a matrix changes
 * it.
 */
#include "scene/maths/CSphere.h"

#include "SceneTestSupport.h"
#include "scene/maths/CAABB.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace OrvalisSDK;
using namespace OrvalisSDK::SceneTest;

TEST(CSphere, ValidityFollowsConstructor)
{
    // With a radius alone, zero means invalid. Giving a centre makes even a zero radius valid, as
    // a sphere that is a single point.
    EXPECT_FALSE(CSphere(0.0F).IsValid());
    EXPECT_FALSE(CSphere().IsValid());
    EXPECT_TRUE(CSphere(0.5F).IsValid());
    EXPECT_TRUE(CSphere(CVector3(1, 2, 3), 0.0F).IsValid());

    const CSphere none = CSphere::FromPoints(nullptr, 0);
    EXPECT_TRUE(none.IsValid());
    EXPECT_EQ(none.Radius(), 0.0F);
    EXPECT_EQ(none.Centre(), CVector3(0, 0, 0));
}

TEST(CSphere, FromPointsUsesBoxCentre)
{
    // Box centre (2, 0, 0); the farthest point is (-1, 0, 0) at 3, not the
    // minimal enclosing sphere.
    const CVector3 pts[] = {CVector3(-1, 0, 0), CVector3(5, 0, 0), CVector3(4, 1, 0), CVector3(4, -1, 0)};
    // The mean of the points would put the centre at x = 3 and need a radius of 4.
    const CSphere s = CSphere::FromPoints(pts, 4);
    ExpectNear(s.Centre(), CVector3(2, 0, 0));
    EXPECT_FLOAT_EQ(s.Radius(), 3.0F);
}

// A list measured in parts on several threads gives the radius one walk over it gives.
TEST(CSphere, LargeListGivesTheRadiusOfOneWalk)
{
    std::vector<CVector3> pts;
    for (std::size_t k = 0; k < 600000; ++k)
        pts.emplace_back(float((k * 7919) % 1000) * 0.01f, float(k % 977) * -0.02f, k % 5 ? 0.0f : 3.0f);
    // This point pulls the box centre to (20, -15, 1.5). The farthest point is then the very
    // first, (0, 0, 3), at a squared distance of 627.25, so the result depends on both an early
    // and a late part of the list.
    pts[450000] = CVector3(40, -30, 2);
    const CSphere s = CSphere::FromPoints(pts.data(), pts.size());
    const CVector3 centre = CAABB::FromPoints(pts.data(), pts.size()).Centre();
    float best = 0.0F;
    for (const CVector3& p : pts)
        best = std::max(best, (p - centre).LengthSquared());
    EXPECT_EQ(s.Centre(), centre);
    // Exact equality works because squared distances are compared and one root is taken at the
    // end.
    EXPECT_EQ(s.Radius(), std::sqrt(best));
}

TEST(CSphere, TransformTakesLargestAxisRadius)
{
    CSphere s(CVector3(1, 1, 1), 2.0F);
    s.Transform(CMatrix::Multiply(CMatrix::Translation(CVector3(0, 10, 0)), CMatrix::Scaling(2, 1, 1)));
    ExpectNear(s.Centre(), CVector3(2, 11, 1));
    // The x axis stretches by 2 and the others by 1, so the radius doubles to keep the stretched
    // shape inside.
    EXPECT_FLOAT_EQ(s.Radius(), 4.0F);

    CSphere invalid(0.0F);
    invalid.Transform(CMatrix::Scaling(3, 3, 3));
    EXPECT_FALSE(invalid.IsValid());
    EXPECT_EQ(invalid.Radius(), 0.0F);
}
