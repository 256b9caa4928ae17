// Behaviour both camera controllers share: the rig taken from a view, the
// dolly limits, field-of-view changes, sensitivities, button bookkeeping,
// and their use from a host thread and an engine thread at once.

#include "scene/camera/CSceneController.h"

#include "ControllerTestSupport.h"
#include "SceneTestSupport.h"
#include "scene/camera/CAzimElevController.h"
#include "scene/camera/CRollingBallController.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace OrvalisSDK;
using namespace OrvalisSDK::ControllerTest;
using SceneTest::ExpectNear;

namespace {

template <class Controller>
class SceneControllerTest : public ::testing::Test {};

using Controllers = ::testing::Types<CAzimElevController, CRollingBallController>;
TYPED_TEST_SUITE(SceneControllerTest, Controllers);

float Tan(float degrees)
{
    return std::tan(degrees * 0.017453292F);
}

}  // namespace

TYPED_TEST(SceneControllerTest, SetStateReadsDistanceAndPanOffTheView)
{
    struct Case {
        CVector3 eye;
        float wantDistance, wantPanX, wantPanY;
        CVector3 wantEye;
    };
    const Case cases[] = {
        {CVector3(0.5F, 0.25F, 10.0F), 10.0F, 0.5F, 0.25F, CVector3(0.5F, 0.25F, 10.0F)},
        // Inside the sphere (r = 1): moved back to r + 1 in front of the centre.
        {CVector3(0.0F, 0.0F, 0.5F), 2.0F, 0.0F, 0.0F, CVector3(0.0F, 0.0F, 2.0F)},
        // Behind the centre: moved back past it as well.
        {CVector3(0.0F, 0.3F, -4.0F), 2.0F, 0.0F, 0.3F, CVector3(0.0F, 0.3F, 2.0F)},
    };
    for (const Case& c : cases) {
        TypeParam controller(5000.0F, true, true);
        CViewDesc view;
        view.SetEye(c.eye);
        ASSERT_TRUE(controller.SetState(MakeScene(1.0F), view));
        EXPECT_NEAR(controller.Distance(), c.wantDistance, 1e-5F);
        EXPECT_NEAR(controller.PanX(), c.wantPanX, 1e-5F);
        EXPECT_NEAR(controller.PanY(), c.wantPanY, 1e-5F);
        ExpectNear(controller.CopyView().Eye(), c.wantEye);
        EXPECT_FLOAT_EQ(controller.Sphere().Radius(), 1.0F);
    }
}

TYPED_TEST(SceneControllerTest, SetStateRefusesNullRoot)
{
    SceneTest::AssertionRecorder recorder;
    TypeParam controller(5000.0F, true, true);
    const CPtr<CSceneNode> before = controller.Root();
    EXPECT_FALSE(controller.SetState(CPtr<CSceneNode>(), CViewDesc()));
    EXPECT_EQ(controller.Root(), before);
    EXPECT_EQ(recorder.assertions.size(), 1U);
}

TYPED_TEST(SceneControllerTest, DollyStopsAtTheZoomLimits)
{
    struct Case {
        float maxDistance, zoom, wantDistance;
    };
    // Radius 9: the range is [10, min(80, maximum)]; close in, the distance
    // is raised to (r + 1 + d) / 100 + r + 1.5.
    const Case cases[] = {
        {5000.0F, -1e9F, 80.0F},
        {5000.0F, 1e9F, 10.7F},
        {30.0F, -1e9F, 30.0F},
        {5.0F, -1e9F, 10.7F},  // a maximum below r + 1 leaves the lower bound
    };
    for (const Case& c : cases) {
        TypeParam controller(c.maxDistance, true, true);
        controller.SetState(MakeScene(9.0F), CViewDesc());
        controller.FitView();
        controller.Zoom(c.zoom);
        EXPECT_NEAR(controller.Distance(), c.wantDistance, 1e-4F) << c.maxDistance << " " << c.zoom;
        const CViewDesc view = controller.CopyView();
        ExpectNear(view.Eye(), CVector3(0, 0, c.wantDistance), 1e-4F);
        EXPECT_NEAR(view.Far(), c.wantDistance + 10.0F, 1e-4F);
    }
}

TYPED_TEST(SceneControllerTest, ZoomAndDragAreScaledBySensitivities)
{
    TypeParam controller(5000.0F, false, false);
    controller.SetState(MakeScene(2.0F), CViewDesc());
    controller.FitView();
    controller.SetZoomSensitivity(0.5F);
    const float before = controller.Distance();
    controller.Zoom(480.0F);  // 480 * 0.5 / 1000 = 0.24 of a radius
    EXPECT_NEAR(controller.Distance(), before - 0.48F, 1e-5F);

    // With modifier 2 a drag of dy dollies by r * dy * 10.
    controller.SetDragSensitivity(0.5F, 0.25F);
    controller.MouseDown(0, 0, 1, 2);
    controller.Drag(1.0F, 0.1F);
    EXPECT_NEAR(controller.Distance(), before - 0.48F - 2.0F * 0.025F * 10.0F, 1e-5F);
}

// Where a point shows in the view, as shares of its width (from the left) and height (from the top).
CVector2 OnScreen(const CViewDesc& view, const CVector3& point)
{
    CVector3 right, up;
    view.RightUp(right, up);
    const CVector3 p = point - view.Eye();
    const float depth = Dot(p, view.Direction().Normalised());
    const float half = depth * Tan(view.Fov() / 2.0F);
    return CVector2(0.5F + Dot(p, right) / (half * view.Aspect()) / 2.0F, 0.5F - Dot(p, up) / half / 2.0F);
}

TYPED_TEST(SceneControllerTest, PanKeepsTheCentreUnderThePointerWithinOneAndAHalfRadii)
{
    for (float r : {0.001F, 2.0F, 5000.0F}) {
        TypeParam controller(5000.0F, true, true);
        CViewDesc view;
        view.SetViewport(400, 300);
        controller.SetState(MakeScene(r), view);
        controller.FitView();
        controller.SetDragSensitivity(0.5F, 0.5F);
        controller.MouseDown(0, 0, 1, 1);
        // The pointer moves by a tenth of the width to the right and a twentieth of the height up,
        // in two steps: the model's centre (on the pivot's plane) goes with it.
        controller.Drag(0.06F, -0.03F);
        controller.Drag(0.04F, -0.02F);
        const CVector2 seen = OnScreen(controller.CopyView(), CVector3(0, 0, 0));
        EXPECT_NEAR(seen[0], 0.6F, 1e-4F) << r;
        EXPECT_NEAR(seen[1], 0.45F, 1e-4F) << r;

        controller.Drag(-10.0F, -10.0F);
        EXPECT_NEAR(controller.PanX(), 1.5F * r, 1e-5F * r);
        EXPECT_NEAR(controller.PanY(), -1.5F * r, 1e-5F * r);
    }
}

// The viewer's steps after a load (fit, then the state read back) and its wheel at both ends:
// a model of any size fills the same share of the view, and every position keeps the whole
// sphere between the clipping planes.
TYPED_TEST(SceneControllerTest, ModelsOfAnySizeFrameZoomAndClipAtTheirOwnScale)
{
    for (float r : {1e-4F, 1e-3F, 0.01F, 0.1F, 1.0F, 100.0F, 1e6F}) {
        TypeParam controller(5000.0F, true, true);
        CViewDesc view;
        view.SetViewport(400, 300);
        controller.SetState(MakeScene(r), view);
        controller.FitView();
        controller.SetState(controller.Root(), controller.CopyView());
        const float fitted = controller.Distance();
        EXPECT_NEAR(fitted / r, 2.6131259F, 1e-3F) << r;
        const auto clipsNothing = [&](const char* where) {
            const CViewDesc v = controller.CopyView();
            const float d = controller.Distance();
            EXPECT_LE(v.Near(), d - r) << r << " " << where;
            EXPECT_GE(v.Far(), d + r) << r << " " << where;
        };
        clipsNothing("fitted");
        controller.Zoom(1e9F);
        EXPECT_LT(controller.Distance(), fitted) << r;
        if (r < 1.0F) {
            EXPECT_LT(controller.Distance(), 3.0F * r) << r;
        }
        clipsNothing("closest");
        controller.Zoom(-1e9F);
        EXPECT_GT(controller.Distance(), 1.5F * fitted) << r;
        EXPECT_LE(controller.Distance(), 16.0F * r + 8.0F) << r;
        clipsNothing("farthest");
    }
}

TYPED_TEST(SceneControllerTest, ChangeFovStopsAtNinetyAndKeepsApparentSize)
{
    TypeParam controller(5000.0F, true, true);
    CViewDesc view;
    view.SetFov(85.0F);
    controller.SetState(MakeScene(1.0F), view);
    controller.FitView();  // keeps the view's own field of view
    EXPECT_FLOAT_EQ(controller.CopyView().Fov(), 85.0F);
    controller.Zoom((controller.Distance() - 10.0F) * 1000.0F);
    const float d0 = controller.Distance();
    ASSERT_NEAR(d0, 10.0F, 1e-3F);

    controller.MouseDown(0, 0, 1, 3);
    controller.Drag(0.0F, -0.2F);  // +10 degrees asked, 5 allowed
    EXPECT_NEAR(controller.CopyView().Fov(), 90.0F, 1e-4F);
    const float d1 = d0 * Tan(42.5F) / Tan(47.5F);
    EXPECT_NEAR(controller.Distance(), d0 + 0.5F * (d1 - d0), 1e-4F);

    controller.Drag(0.0F, -0.2F);  // already at the limit: nothing
    EXPECT_NEAR(controller.CopyView().Fov(), 90.0F, 1e-4F);
    EXPECT_NEAR(controller.Distance(), d0 + 0.5F * (d1 - d0), 1e-4F);
}

TYPED_TEST(SceneControllerTest, ChangeFovAtDistanceZeroLeavesCameraFinite)
{
    for (bool limitZoom : {false, true}) {
        TypeParam controller(5000.0F, limitZoom, true);
        // An empty scene fits at distance 0: the engine's state before any
        // model is loaded.
        controller.SetState(CPtr<CSceneNode>(new CSceneNode), CViewDesc());
        controller.FitView();
        ASSERT_EQ(controller.Distance(), 0.0F);

        controller.MouseDown(0, 0, 1, 3);
        controller.Drag(0.0F, -0.1F);
        EXPECT_TRUE(Finite(controller.CopyView())) << limitZoom;
        EXPECT_NEAR(controller.CopyView().Fov(), 50.0F, 1e-4F);
        controller.Key(0, 3);
        const CViewDesc view = controller.CopyView();
        EXPECT_TRUE(Finite(view)) << limitZoom;
        EXPECT_NEAR(view.Fov(), 49.5F, 1e-4F);
        EXPECT_TRUE(std::isfinite(controller.Distance()));
    }
}

TYPED_TEST(SceneControllerTest, ButtonsAreClearedOnReleaseAndDoubleClick)
{
    TypeParam controller(5000.0F, true, true);
    controller.SetState(MakeScene(1.0F), CViewDesc());
    controller.FitView();
    controller.MouseDown(0, 0, 1, 0);
    EXPECT_TRUE(controller.IsButtonDown(1));
    EXPECT_FALSE(controller.IsButtonDown(2));
    controller.MouseUp(1);
    EXPECT_FALSE(controller.IsButtonDown(255));

    controller.MouseDown(0, 0, 2, 1);
    controller.DoubleClick(0, 0, 2, 0);
    EXPECT_FALSE(controller.IsButtonDown(255));
}

TYPED_TEST(SceneControllerTest, FitViewLooksAlongMinusZFromTheFittedDistance)
{
    TypeParam controller(5000.0F, true, true);
    controller.SetState(MakeScene(2.0F), CViewDesc());
    controller.MouseDown(0, 0, 1, 0);
    controller.Drag(0.1F, 0.05F);
    controller.Key(2, 0);
    controller.MouseDown(0, 0, 1, 1);
    controller.Drag(0.1F, 0.1F);  // pan
    controller.FitView();
    const CViewDesc view = controller.CopyView();
    ExpectNear(view.Direction(), CVector3(0, 0, -1), 1e-5F);
    ExpectNear(view.Eye(), CVector3(0, 0, 2.0F * 2.6131259F), 1e-4F);
    EXPECT_EQ(controller.PanX(), 0.0F);
    EXPECT_NEAR(controller.Distance(), 2.0F * 2.6131259F, 1e-4F);
}

TYPED_TEST(SceneControllerTest, SaveLoadRefusesWrongVersion)
{
    TypeParam source(5000.0F, true, true);
    MemoryArchive archive;
    source.Save(archive);
    archive.bytes_[0] = 2;
    TypeParam controller(5000.0F, true, true);
    controller.SetState(MakeScene(1.0F), CViewDesc());
    const CViewDesc before = controller.CopyView();
    EXPECT_FALSE(controller.Load(archive));
    SceneTest::ExpectMatrixNear(controller.CopyView().ViewMatrix(), before.ViewMatrix(), 0.0F);
}

// The host thread drives the controller while the engine thread copies the
// view for its paints, resizes it, and reads the root's transform under the
// controller's lock as its scene clone does.
template <class Controller>
void DriveFromTwoThreads()
{
    Controller controller(5000.0F, true, true);
    controller.SetState(MakeScene(3.0F), CViewDesc());
    controller.FitView();
    std::atomic<bool> done{false};
    std::atomic<int> bad{0};

    std::thread engine([&] {
        int round = 0;
        while (!done.load()) {
            const CViewDesc copy = controller.CopyView();
            if (!Finite(copy))
                ++bad;
            {
                const auto lock = controller.LockState();
                const CMatrix root = controller.RootRef()->Transform();
                const CViewDesc* view = controller.View();
                if (!std::isfinite(root[0]) || !std::isfinite(view->Eye()[2]))
                    ++bad;
            }
            if (++round % 16 == 0) {
                CViewDesc resized = controller.CopyView();
                resized.SetViewport(100 + round % 50, 80);
                controller.SetState(controller.Root(), resized);
            }
            controller.IsButtonDown(255);
        }
    });

    for (int i = 0; i < 200; ++i) {
        const int buttons = 1 + i % 2;
        controller.MouseDown(0, 0, buttons, i % 4);
        controller.Drag(0.01F, -0.005F);
        controller.Zoom(i % 3 == 0 ? 120.0F : -120.0F);
        controller.Key(i % 4, 0);
        controller.MouseUp(buttons);
        if (i % 50 == 49) {
            controller.DoubleClick(0, 0, 2, 0);
            controller.DoubleClick(0, 0, 1, 0);
        }
    }
    done = true;
    engine.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_TRUE(Finite(controller.CopyView()));
}

TEST(CSceneControllerThreads, OrbitCameraHostInputAndEngineReads)
{
    DriveFromTwoThreads<CAzimElevController>();
}

TEST(CSceneControllerThreads, TrackballHostInputAndEngineReads)
{
    DriveFromTwoThreads<CRollingBallController>();
}
