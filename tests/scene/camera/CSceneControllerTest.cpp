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
        // Inside the sphere (r = 1): moved back to r + r / 100 in front of the centre.
        {CVector3(0.0F, 0.0F, 0.5F), 1.01F, 0.0F, 0.0F, CVector3(0.0F, 0.0F, 1.01F)},
        // Behind the centre: moved back past it as well.
        {CVector3(0.0F, 0.3F, -4.0F), 1.01F, 0.0F, 0.3F, CVector3(0.0F, 0.3F, 1.01F)},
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
    // Radius 100, so a margin m of 1: the range is [r + m, min(8 (r + m), maximum · m)] = [101,
    // min(808, maximum)]; close in, the distance is raised to (r + m + d) / 100 + r + 1.5 m.
    const float closest = (101.0F + 101.0F) / 100.0F + 101.5F;
    const Case cases[] = {
        {5000.0F, -1e9F, 808.0F},
        {5000.0F, 1e9F, closest},
        {300.0F, -1e9F, 300.0F},
        {5.0F, -1e9F, closest},  // a maximum below r + m leaves the lower bound
    };
    for (const Case& c : cases) {
        TypeParam controller(c.maxDistance, true, true);
        controller.SetState(MakeScene(100.0F), CViewDesc());
        controller.FitView();
        controller.Zoom(c.zoom);
        EXPECT_NEAR(controller.Distance(), c.wantDistance, 1e-3F) << c.maxDistance << " " << c.zoom;
        const CViewDesc view = controller.CopyView();
        ExpectNear(view.Eye(), CVector3(0, 0, c.wantDistance), 1e-3F);
        EXPECT_NEAR(view.Far(), c.wantDistance + 101.0F, 1e-3F);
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

// The viewer's steps after a load (fit, then the state read back), twenty notches of its wheel and
// the wheel at both ends: at every scale each position, the pan limit and the clipping planes stand
// in the same proportion to the model's radius as at every other, and keep the whole sphere
// between the planes.
TYPED_TEST(SceneControllerTest, ModelsOfAnySizeFrameZoomAndClipAtTheirOwnScale)
{
    struct Proportions {
        float fitted, notches, closest, farthest, closestNear, closestFar;
    };
    Proportions first{};
    bool haveFirst = false;
    for (float r : {6e-5F, 1e-3F, 0.01F, 0.1F, 0.6F, 1.0F, 2.6F, 71.0F, 1e3F, 1e5F, 1e6F}) {
        TypeParam controller(5000.0F, true, true);
        CViewDesc view;
        view.SetViewport(400, 300);
        controller.SetState(MakeScene(r), view);
        controller.SetZoomSensitivity(0.5F);
        controller.FitView();
        controller.SetState(controller.Root(), controller.CopyView());
        const auto clipsNothing = [&](const char* where) {
            const CViewDesc v = controller.CopyView();
            const float d = controller.Distance();
            EXPECT_LE(v.Near(), d - r) << r << " " << where;
            EXPECT_GE(v.Far(), d + r) << r << " " << where;
        };
        Proportions p{};
        p.fitted = controller.Distance() / r;
        clipsNothing("fitted");
        for (int notch = 0; notch < 20; ++notch)
            controller.Zoom(120.0F);
        p.notches = controller.Distance() / r;
        clipsNothing("after twenty notches");
        controller.Zoom(1e9F);
        p.closest = controller.Distance() / r;
        p.closestNear = controller.CopyView().Near() / r;
        p.closestFar = controller.CopyView().Far() / r;
        clipsNothing("closest");
        controller.Zoom(-1e9F);
        p.farthest = controller.Distance() / r;
        clipsNothing("farthest");
        controller.MouseDown(0, 0, 1, 1);
        controller.Drag(-10.0F, 10.0F);
        EXPECT_NEAR(controller.PanX(), 1.5F * r, 1e-5F * r) << r;

        EXPECT_NEAR(p.fitted, 2.6131259F, 1e-3F) << r;
        EXPECT_NEAR(p.notches, 2.6131259F - 1.2F, 1e-3F) << r;  // each notch 0.06 of a radius
        EXPECT_LT(p.closest, 1.05F) << r;
        EXPECT_GT(p.farthest, 8.0F) << r;
        if (!haveFirst) {
            first = p;
            haveFirst = true;
            continue;
        }
        EXPECT_NEAR(p.closest, first.closest, 1e-3F * first.closest) << r;
        EXPECT_NEAR(p.farthest, first.farthest, 1e-3F * first.farthest) << r;
        EXPECT_NEAR(p.closestNear, first.closestNear, 1e-3F * first.closestNear) << r;
        EXPECT_NEAR(p.closestFar, first.closestFar, 1e-3F * first.closestFar) << r;
    }
}

// Where the top and bottom of a sphere show, as shares of the view's height from the top.
CVector2 SphereRows(const CViewDesc& view, const CSphere& sphere)
{
    CVector3 right, up;
    view.RightUp(right, up);
    const CVector3 forward = view.Direction().Normalised();
    const CVector3 p = sphere.Centre() - view.Eye();
    const float depth = Dot(p, forward);
    const float centre = std::atan2(Dot(p, up), depth);
    const float half = std::asin(sphere.Radius() / p.Length());
    const float t = Tan(view.Fov() / 2.0F);
    return CVector2(0.5F - std::tan(centre + half) / t / 2.0F, 0.5F - std::tan(centre - half) / t / 2.0F);
}

// A panel over the foot of the view: fitting and both resets put the whole sphere in the rows
// above it, touching their top and the panel's; without it the sphere takes the whole height.
TYPED_TEST(SceneControllerTest, FitsFrameTheModelAboveACoveringPanel)
{
    for (float share : {0.0F, 0.15F, 0.3F}) {
        for (int way = 0; way < 3; ++way) {
            TypeParam controller(5000.0F, true, true);
            CViewDesc view;
            view.SetViewport(420, 380);
            controller.SetState(MakeScene(0.02F), view);
            controller.SetCoveredShare(share);
            controller.MouseDown(0, 0, 1, 0);
            controller.Drag(0.2F, 0.1F);  // turned away first
            controller.MouseUp(1);
            if (way == 0)
                controller.FitView();
            else
                controller.DoubleClick(0, 0, way == 1 ? 1 : 2, 0);
            const CVector2 rows = SphereRows(controller.CopyView(), controller.Sphere());
            EXPECT_NEAR(rows[0], 0.0F, 1e-3F) << share << " " << way;
            EXPECT_NEAR(rows[1], 1.0F - share, 1e-3F) << share << " " << way;
            // The rig follows: a pan of nothing leaves the view as it is.
            const CVector3 eye = controller.CopyView().Eye();
            controller.MouseDown(0, 0, 1, 1);
            controller.Drag(0.0F, 0.0F);
            ExpectNear(controller.CopyView().Eye(), eye, 1e-5F);
            controller.MouseUp(1);
        }
    }
}

TYPED_TEST(SceneControllerTest, ChangeFovStopsAtNinetyAndKeepsApparentSize)
{
    TypeParam controller(5000.0F, true, true);
    CViewDesc view;
    view.SetFov(85.0F);
    // Radius 2: the distance range [2.02, 16.16] holds every distance below.
    controller.SetState(MakeScene(2.0F), view);
    controller.FitView();  // keeps the view's own field of view
    EXPECT_FLOAT_EQ(controller.CopyView().Fov(), 85.0F);
    controller.Zoom((controller.Distance() - 10.0F) / 2.0F * 1000.0F);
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
