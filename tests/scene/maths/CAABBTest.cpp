#include "scene/maths/CAABB.h"

#include "SceneTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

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

// FromPoints measures as adding the points one by one would, NaNs and signed zeros included.
TEST(CAABB, FromPointsEqualsAddingEachPoint)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::vector<CVector3>> cases = {
        {CVector3(1, 2, 3), CVector3(-4, 5, 0), CVector3(2, -7, 9), CVector3(0, 0, -1)},
        {CVector3(nan, 1, 1), CVector3(2, nan, 3), CVector3(-5, 4, -2)},
        {CVector3(1, 1, 1), CVector3(nan, nan, nan), CVector3(3, -3, 0)},
        {CVector3(0, -0.0f, 0), CVector3(-0.0f, 0, -0.0f)},
    };
    // Lists long enough to be measured in parts on several threads: NaNs (one first, others
    // opening later parts), signed zeros and infinities spread over the parts.
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<std::vector<CVector3>> large(2);
    for (std::size_t k = 0; k < 700000; ++k) {
        const float x = float((k * 7919) % 1000) - 500.0f;
        large[0].emplace_back(x, k % 131072 == 0 ? nan : -x * 0.5f, k % 3 ? -0.0f : 0.0f);
    }
    large[0][400000] = CVector3(inf, -inf, 0);
    large[1] = large[0];
    large[1][0] = CVector3(nan, nan, nan);
    std::vector<std::vector<CVector3>> all = cases;
    all.insert(all.end(), large.begin(), large.end());
    for (const auto& points : all) {
        CAABB added;
        for (const CVector3& p : points)
            added.Add(p);
        const CAABB measured = CAABB::FromPoints(points.data(), points.size());
        for (int axis = 0; axis < 3; ++axis) {
            // Bitwise: NaN stays NaN and -0 stays -0 exactly where adding keeps them.
            EXPECT_EQ(std::memcmp(&measured.Min()[axis], &added.Min()[axis], sizeof(float)), 0) << axis;
            EXPECT_EQ(std::memcmp(&measured.Max()[axis], &added.Max()[axis], sizeof(float)), 0) << axis;
        }
    }
}
