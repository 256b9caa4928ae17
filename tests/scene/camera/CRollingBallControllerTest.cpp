/*
 * Exercises the trackball controller on its two targets: button 1 drags and plain keys rotate the
 * model through the scene root's transform, while button 2 drags orbit the camera and carry the
 * model along. Tests start from a fitted Ball, feed it input, then read back the root transform
 * and the copied view, since what shows on screen depends on both together.
 */
#include "scene/camera/CRollingBallController.h"

#include "ControllerTestSupport.h"
#include "SceneTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace OrvalisSDK;
using namespace OrvalisSDK::ControllerTest;
using SceneTest::ExpectMatrixNear;
using SceneTest::ExpectNear;

namespace {

constexpr float kBallMaxElevation = 1.5607964F;

// A trackball around a model of radius 1 at the origin, fitted.
struct Ball {
    Ball() : scene(MakeScene(1.0F))
    {
        // FitView needs the scene and view that SetState hands over. It puts the eye 1 / sin(22.5
        // degrees) = 2.6131259 from the centre of the unit sphere, the distance later checks
        // expect.
        camera.SetState(scene, CViewDesc());
        camera.FitView();
    }
    CVector3 Moved(const CVector3& p) const { return CMatrix::TransformPoint(scene->Transform(), p); }
    CRollingBallController camera{1000000.0F, true, true};
    CPtr<CSceneNode> scene;
};

// A quarter turn about +y: x goes to -z, z to x.
CVector3 QuarterAboutUp(const CVector3& p)
{
    return CVector3(p[2], p[1], -p[0]);
}

}  // namespace

TEST(CRollingBallController, QuarterDragTurnsModelNinetyDegreesFromThePress)
{
    Ball b;
    const CMatrix start = CMatrix::RotationXyz(0, 0.3F);
    b.camera.SetModelTransform(start);
    b.camera.MouseDown(0, 0, 1, 0);
    b.camera.Drag(0.1F, 0.0F);
    b.camera.Drag(0.15F, 0.0F);  // 0.25 in all, measured from the press
    // The quarter turn is applied after the starting tilt, so it goes about the fixed up axis and
    // not the model's own tilted one.
    for (const CVector3& p : {CVector3(1, 0, 0), CVector3(0, 1, 0), CVector3(0, 0, 1)})
        ExpectNear(b.Moved(p), QuarterAboutUp(CMatrix::TransformPoint(start, p)), 1e-5F);

    // Back to exactly no movement: nothing is applied, the last turn stays.
    const CMatrix turned = b.scene->Transform();
    b.camera.Drag(-0.25F, 0.0F);
    ExpectMatrixNear(b.scene->Transform(), turned, 0.0F);

    // The drag sensitivity applies before the rotation.
    Ball half;
    half.camera.SetDragSensitivity(0.5F, 0.5F);
    half.camera.MouseDown(0, 0, 1, 0);
    // Scaled to 0.5 * 0.5 = 0.25 of a full turn, which takes (0, 0, 1) to (1, 0, 0).
    half.camera.Drag(0.5F, 0.0F);
    ExpectNear(half.Moved(CVector3(0, 0, 1)), CVector3(1, 0, 0), 1e-5F);
}

TEST(CRollingBallController, SecondButtonDuringBallDragKeepsTheBall)
{
    Ball b;
    b.camera.MouseDown(0, 0, 1, 0);
    b.camera.MouseDown(0, 0, 2, 0);
    EXPECT_TRUE(b.camera.IsButtonDown(1));
    EXPECT_TRUE(b.camera.IsButtonDown(2));
    const CMatrix frame = b.camera.CopyView().ViewMatrix();
    // With both buttons held the drag still turns the model, not the camera.
    b.camera.Drag(0.25F, 0.0F);
    ExpectNear(b.Moved(CVector3(0, 0, 1)), CVector3(1, 0, 0), 1e-5F);
    ExpectMatrixNear(b.camera.CopyView().ViewMatrix(), frame, 0.0F);  // the camera stayed
    b.camera.MouseUp(1);
    EXPECT_FALSE(b.camera.IsButtonDown(1));
    EXPECT_TRUE(b.camera.IsButtonDown(2));
}

TEST(CRollingBallController, KeysTurnModelInSmallSteps)
{
    Ball b;
    b.camera.Key(3, 0);
    // One key press is a hundredth of a full turn, 2 * pi / 100.
    const float a = 0.06283186F;
    ExpectNear(b.Moved(CVector3(0, 0, 1)), CVector3(std::sin(a), 0, std::cos(a)), 1e-6F);
    const CMatrix after = b.scene->Transform();
    b.camera.Key(5, 0);
    ExpectMatrixNear(b.scene->Transform(), after, 0.0F);
    b.camera.Key(0, 0);  // up: about the right axis, the front rises
    EXPECT_GT(b.Moved(CVector3(0, 0, 1))[1], 0.05F);
}

TEST(CRollingBallController, SecondButtonOrbitsWithinElevationLimitsAndCarriesModel)
{
    Ball b;
    b.camera.MouseDown(0, 0, 2, 0);
    b.camera.Drag(0.1F, -0.05F);
    const CViewDesc turned = b.camera.CopyView();
    // The model turned with the camera: it shows the same face as before.
    ExpectMatrixNear(ModelInCamera(b.scene->Transform(), turned.ViewMatrix()), CMatrix::Identity(), 1e-5F);
    EXPECT_NEAR(b.camera.Azimuth(), -0.1F * 6.2831855F, 1e-5F);
    EXPECT_NEAR(turned.Eye().Length(), 2.6131259F, 1e-4F);

    // Far more than the range left, so the elevation stops 0.01 short of a quarter turn. The model
    // must follow only the part actually applied, or it would slip against the camera.
    b.camera.Drag(0.0F, -1.0F);
    EXPECT_FLOAT_EQ(b.camera.Elevation(), kBallMaxElevation);
    EXPECT_NEAR(b.camera.CopyView().Direction()[1], -std::sin(kBallMaxElevation), 1e-5F);
    ExpectMatrixNear(ModelInCamera(b.scene->Transform(), b.camera.CopyView().ViewMatrix()),
                     CMatrix::Identity(), 1e-4F);
    b.camera.Drag(0.0F, 2.0F);
    EXPECT_FLOAT_EQ(b.camera.Elevation(), -kBallMaxElevation);
}

TEST(CRollingBallController, DoubleClickOneFacesModelTowardsTheCamera)
{
    Ball b;
    b.camera.MouseDown(0, 0, 1, 0);
    b.camera.Drag(0.07F, 0.03F);  // an arbitrary model orientation
    b.camera.MouseDown(0, 0, 2, 0);
    // Button 1 keeps the ball while held, so it must go up before button 2 can orbit the camera.
    b.camera.MouseUp(1);
    b.camera.Drag(0.08F, -0.04F);  // and a turned camera
    const CVector3 d = b.camera.CopyView().Direction();

    b.camera.DoubleClick(0, 0, 1, 0);
    const CViewDesc view = b.camera.CopyView();
    ExpectNear(view.Direction(), d, 1e-5F);
    // The model's +z side now points back at the camera, whose own direction stays as it was.
    ExpectNear(CMatrix::TransformDirection(b.scene->Transform(), CVector3(0, 0, 1)), -d, 1e-5F);
    ExpectNear(view.Eye(), d * -2.6131259F, 1e-4F);
    EXPECT_FALSE(b.camera.IsButtonDown(1));
}

TEST(CRollingBallController, DoubleClickTwoMovesCameraDirectionIntoModel)
{
    Ball b;
    b.camera.MouseDown(0, 0, 2, 0);
    b.camera.Drag(0.08F, -0.04F);
    b.camera.MouseUp(2);
    b.camera.MouseDown(0, 0, 1, 0);
    b.camera.Drag(0.05F, 0.02F);
    b.camera.MouseUp(1);
    const CMatrix onScreen = ModelInCamera(b.scene->Transform(), b.camera.CopyView().ViewMatrix());

    // The camera returns to looking along -z and its rotation moves into the model, so the model
    // in camera coordinates must equal the matrix taken before the click.
    b.camera.DoubleClick(0, 0, 2, 0);
    const CViewDesc view = b.camera.CopyView();
    ExpectNear(view.Direction(), CVector3(0, 0, -1), 1e-5F);
    ExpectNear(view.Eye(), CVector3(0, 0, 2.6131259F), 1e-4F);
    ExpectMatrixNear(ModelInCamera(b.scene->Transform(), view.ViewMatrix()), onScreen, 1e-4F);
}

TEST(CRollingBallController, SaveLoadCarriesTheView)
{
    Ball b;
    b.camera.MouseDown(0, 0, 2, 0);
    b.camera.Drag(0.1F, 0.1F);
    MemoryArchive archive;
    b.camera.Save(archive);
    // This controller gets no scene, so the view compared below has to come from the archive.
    CRollingBallController loaded(1000000.0F, true, true);
    ASSERT_TRUE(loaded.Load(archive));
    ExpectMatrixNear(loaded.CopyView().ViewMatrix(), b.camera.CopyView().ViewMatrix(), 0.0F);
    EXPECT_EQ(loaded.CopyView().Near(), b.camera.CopyView().Near());
}
