#include "scene/camera/CAzimElevController.h"

#include "ControllerTestSupport.h"
#include "SceneTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace OrvalisSDK;
using namespace OrvalisSDK::ControllerTest;
using SceneTest::ExpectMatrixNear;
using SceneTest::ExpectNear;

namespace {

constexpr float kMaxElevation = 1.5607964F;

// An orbit camera around a model of radius 1 at the origin (or moved by the
// offset), fitted.
struct Orbit {
    explicit Orbit(float radius = 1.0F, const CVector3& offset = CVector3(0, 0, 0))
        : scene(MakeScene(radius, offset))
    {
        camera.SetState(scene, CViewDesc());
        camera.FitView();
    }
    CAzimElevController camera{5000.0F, true, true};
    CPtr<CSceneNode> scene;
};

float Rad(float degrees)
{
    return degrees * 0.017453292F;
}

}  // namespace

TEST(CAzimElevController, OrbitStopsElevationShortOfThePole)
{
    Orbit o;
    o.camera.Orbit(0.0F, 1.5F);
    o.camera.Orbit(0.0F, 0.2F);  // only 0.0607964 of it is left
    EXPECT_FLOAT_EQ(o.camera.OrbitElevation(), kMaxElevation);
    const CVector3 d = o.camera.CopyView().Direction();
    EXPECT_NEAR(std::fabs(std::asin(d[1])), kMaxElevation, 1e-4F);

    o.camera.Key(1, 0);  // 10 degrees back down
    EXPECT_NEAR(o.camera.OrbitElevation(), kMaxElevation - Rad(10.0F), 1e-5F);
    EXPECT_NEAR(std::fabs(std::asin(o.camera.CopyView().Direction()[1])), kMaxElevation - Rad(10.0F), 1e-4F);

    o.camera.Orbit(0.0F, -10.0F);
    EXPECT_FLOAT_EQ(o.camera.OrbitElevation(), -kMaxElevation);
}

TEST(CAzimElevController, KeysTurnInTenDegreeSteps)
{
    struct Case {
        int code;
        float azimuth;  // degrees, towards +x
    };
    const Case cases[] = {{2, -10.0F}, {3, 10.0F}, {7, 10.0F}};
    for (const Case& c : cases) {
        Orbit o;
        o.camera.Key(c.code, 0);
        const CViewDesc view = o.camera.CopyView();
        const float a = Rad(c.azimuth);
        ExpectNear(view.Direction(), CVector3(std::sin(a), 0, -std::cos(a)), 1e-5F);
        // The whole camera turned about the centre.
        EXPECT_NEAR(view.Eye().Length(), 2.6131259F, 1e-4F);
        ExpectNear(view.Eye() + view.Direction() * view.Eye().Length(), CVector3(0, 0, 0), 1e-4F);
    }

    // A key with modifier bits other than 1 and 2 does nothing.
    Orbit o;
    const CMatrix before = o.camera.CopyView().ViewMatrix();
    o.camera.Key(2, 4);
    ExpectMatrixNear(o.camera.CopyView().ViewMatrix(), before, 0.0F);
}

TEST(CAzimElevController, SecondPressReplacesButtonsAndTurnsModelWithCamera)
{
    Orbit o;
    CPtr<CSceneNode> mirror(new CSceneNode);
    o.camera.SetLinkedNode(mirror);
    o.camera.MouseDown(0, 0, 1, 0);
    o.camera.MouseDown(0, 0, 2, 0);
    EXPECT_FALSE(o.camera.IsButtonDown(1));
    EXPECT_TRUE(o.camera.IsButtonDown(2));

    const CMatrix onScreen = ModelInCamera(o.scene->Transform(), o.camera.CopyView().ViewMatrix());
    o.camera.Drag(0.1F, 0.05F);
    const CMatrix root = o.scene->Transform();
    EXPECT_GT(std::fabs(root[8]), 0.1F);  // the model turned...
    // ...and so did the camera: the model keeps its place on the screen.
    ExpectMatrixNear(ModelInCamera(root, o.camera.CopyView().ViewMatrix()), onScreen, 1e-5F);
    ExpectMatrixNear(mirror->Transform(), root, 1e-6F);
    ExpectMatrixNear(o.camera.ModelTransform(), root, 1e-5F);
}

TEST(CAzimElevController, ResetPairRestoresFrontViewAndKeepsRigInStep)
{
    // Off the origin, so the fitted view differs from the rig's own sphere.
    Orbit o(1.0F, CVector3(0.5F, 0, 0));
    o.camera.Orbit(0.6F, 0.3F);
    o.camera.MouseDown(0, 0, 2, 0);
    o.camera.Drag(0.05F, 0.02F);
    o.camera.MouseUp(2);
    const CMatrix onScreen = ModelInCamera(o.scene->Transform(), o.camera.CopyView().ViewMatrix());

    // Button 2: the camera's rotation moves into the model, which keeps its
    // orientation on the screen; the view looks along -z, refitted.
    o.camera.DoubleClick(0, 0, 2, 0);
    ExpectMatrixNear(o.camera.OrbitFrame(), CMatrix::Identity(), 1e-6F);
    CViewDesc view = o.camera.CopyView();
    ExpectNear(view.Direction(), CVector3(0, 0, -1), 1e-6F);
    ExpectMatrixNear(ModelInCamera(o.scene->Transform(), view.ViewMatrix()), onScreen, 1e-5F);
    // The rig follows the fit: a zero pan leaves the camera where it is.
    o.camera.Pan(0.0F, 0.0F);
    ExpectNear(o.camera.CopyView().Eye(), view.Eye(), 1e-5F);

    // Button 1: the model returns to its own orientation, seen from the front.
    o.camera.DoubleClick(0, 0, 1, 0);
    ExpectMatrixNear(o.scene->Transform(), CMatrix::Identity(), 1e-5F);
    view = o.camera.CopyView();
    ExpectNear(view.Direction(), CVector3(0, 0, -1), 1e-6F);
    ExpectNear(view.Eye(), CVector3(0.5F, 0, 2.6131259F), 1e-4F);
    // Half a margin (a hundredth of the radius) before the sphere around the origin the
    // controller keeps (radius 1.5 for the unit sphere at x 0.5).
    EXPECT_NEAR(view.Near(), 2.6131259F - 1.5F - 0.0075F, 1e-4F);

    o.camera.Pan(0.0F, 0.0F);
    ExpectNear(o.camera.CopyView().Eye(), CVector3(0.5F, 0, 2.6131259F), 1e-4F);
}

TEST(CAzimElevController, SaveLoadRestoresDistanceOrbitAndModel)
{
    Orbit o(2.0F);
    o.camera.Orbit(0.4F, 0.3F);
    o.camera.Zoom(-500.0F);
    o.camera.SetModelTransform(CMatrix::RotationXyz(2, 0.5F));
    MemoryArchive archive;
    o.camera.Save(archive);

    CAzimElevController loaded(5000.0F, true, true);
    ASSERT_TRUE(loaded.Load(archive));
    EXPECT_EQ(loaded.Distance(), o.camera.Distance());
    CMatrix wantOrbit = o.camera.OrbitFrame();
    const CVector3 eye = o.camera.CopyView().Eye();
    for (int k = 0; k < 3; ++k)
        wantOrbit[12 + k] = eye[k];
    ExpectMatrixNear(loaded.OrbitFrame(), wantOrbit, 0.0F);
    ExpectMatrixNear(loaded.ModelTransform(), CMatrix::RotationXyz(2, 0.5F), 0.0F);
    ExpectMatrixNear(loaded.CopyView().ViewMatrix(), o.camera.CopyView().ViewMatrix(), 0.0F);

    // A broken model record refuses the whole record.
    MemoryArchive broken;
    o.camera.Save(broken);
    broken.bytes_[broken.bytes_.size() - 17 * 4 - 8] = 9;  // model record marker
    CAzimElevController untouched(5000.0F, true, true);
    EXPECT_FALSE(untouched.Load(broken));
    EXPECT_EQ(untouched.Distance(), 0.0F);
    ExpectMatrixNear(untouched.OrbitFrame(), CMatrix::Identity(), 0.0F);
}

TEST(CAzimElevController, OrbitMatrixWithCameraPositionSetsElevation)
{
    Orbit o;
    // A camera frame placed at (0, 5, 5): seen from 45 degrees above.
    CViewDesc placed;
    placed.SetFromAngles(CVector3(0, 0, 0), std::sqrt(50.0F), 0.0F, 45.0F);
    o.camera.SetOrbitMatrix(placed.ViewMatrix());
    EXPECT_NEAR(o.camera.OrbitElevation(), Rad(45.0F), 1e-5F);
    ExpectNear(o.camera.CopyView().Direction(), placed.Direction(), 1e-6F);
}
