// The view engine's picture rules on their own: navigation remapping, the mirror floor's
// visibility and the sky box's size.
#include <gtest/gtest.h>

#include <cmath>

#include "viewer/engine/ViewEngineImpl.h"

using namespace OrvalisSDK;

namespace {

TEST(ViewEngineRules, NavigationModesRemapButtonsAndModifiers)
{
    struct Case {
        int32_t mode, button, modifiers, wantButton, wantModifiers;
    };
    const Case cases[] = {
        {0, 1, 0, 1, 0}, {0, 2, 2, 2, 2},  // rolling ball as given
        {1, 1, 0, 1, 0}, {1, 2, 1, 2, 1},  // orbit camera as given
        {2, 1, 0, 1, 1}, {2, 2, 2, 2, 1},  // every press pans
        {3, 1, 0, 2, 0}, {3, 3, 2, 2, 2},  // every press is the second rotation
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.wantButton, ViewEngineImpl::NavigationButton(c.mode, c.button)) << "mode " << c.mode;
        EXPECT_EQ(c.wantModifiers, ViewEngineImpl::NavigationModifiers(c.mode, c.modifiers))
            << "mode " << c.mode;
    }
}

TEST(ViewEngineRules, OsVersionChoosesThePresentationPath)
{
    struct Case {
        int32_t major, minor;
        bool layer;
    };
    const Case cases[] = {
        {10, 5, false}, {10, 6, true},  {10, 7, true},  {10, 15, true}, {10, 0, false},
        {9, 9, false},  {11, 0, false}, {11, 6, false}, {0, 0, false},  {-1, 6, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.layer, ViewEngineImpl::TakesLayerPath(c.major, c.minor)) << c.major << "." << c.minor;
}

TEST(ViewEngineRules, MirrorShowsOnlyFromTheOriginsSideOfTheFloor)
{
    struct Case {
        float height;
        CVector3 up, eye;
        float angle;  // degrees, about
        bool shown;
    };
    const Case cases[] = {
        {-2.0F, {0, 1, 0}, {0, 5, 10}, 125.0F, true},
        {-2.0F, {0, 1, 0}, {0, -3, 10}, 84.3F, false},
        {-2.0F, {0, 1, 0}, {0, -50, 0}, 0.0F, false},  // straight below the floor
        {-2.0F, {0, 1, 0}, {0, 50, 0}, 180.0F, true},  // straight above
        {3.0F, {0, 1, 0}, {0, 1, 10}, 101.3F, true},   // a floor above the origin, seen from below
        {3.0F, {0, 1, 0}, {0, 6, 10}, 73.3F, false},
        {-2.0F, {0, 0, 1}, {0, 0, 7}, 180.0F, true},  // the model's up axis turned to z
        {-2.0F, {0, 0, 1}, {0, 0, -9}, 0.0F, false},
    };
    for (const Case& c : cases) {
        CMatrix m = CMatrix::Identity();
        m[4] = c.up[0];
        m[5] = c.up[1];
        m[6] = c.up[2];
        const float angle = ViewEngineImpl::MirrorViewAngle(m, c.height, c.eye);
        EXPECT_NEAR(c.angle, angle, 0.5F) << c.eye[0] << "," << c.eye[1] << "," << c.eye[2];
        EXPECT_EQ(c.shown, ViewEngineImpl::MirrorShownAt(angle));
    }
}

TEST(ViewEngineRules, MirrorAngleStaysANumberWhereRoundingLeavesAcosDomain)
{
    // Unit vectors whose product rounds just past 1 or -1.
    CMatrix m = CMatrix::Identity();
    m[4] = 0.3F;
    m[5] = 0.9F;
    m[6] = 0.1F;
    for (float scale : {1e-3F, 1.0F, 7.77F, 1e4F}) {
        const CVector3 up = CVector3(0.3F, 0.9F, 0.1F).Normalised();
        const float below = ViewEngineImpl::MirrorViewAngle(m, -1.7F, up * (-1.7F - scale));
        const float above = ViewEngineImpl::MirrorViewAngle(m, -1.7F, up * (-1.7F + scale));
        EXPECT_FALSE(std::isnan(below));
        EXPECT_FALSE(std::isnan(above));
        EXPECT_NEAR(0.0F, below, 0.5F);
        EXPECT_NEAR(180.0F, above, 0.5F);
    }
    // No direction to measure: no verdict.
    EXPECT_LT(ViewEngineImpl::MirrorViewAngle(m, -1.0F, CVector3(NAN, 0, 0)), 0.0F);
}

TEST(ViewEngineRules, SkyBoxSizes)
{
    EXPECT_FLOAT_EQ(51.0F, ViewEngineImpl::ModelSkyBoxSide(5.0F));
    EXPECT_FLOAT_EQ(1.0F, ViewEngineImpl::ModelSkyBoxSide(0.0F));
    struct Case {
        float current, package, want;
    };
    const Case cases[] = {{20000, 30000, 30000}, {20000, 100, 20000}, {51, 20000, 20000}, {51, 51, 51}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.want, ViewEngineImpl::EnvironmentSkyBoxSide(c.current, c.package));
}

}  // namespace
