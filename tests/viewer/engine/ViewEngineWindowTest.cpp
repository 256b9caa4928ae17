// The view engine drawing into a window of a private X server.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/colour/Colour.h"
#include "platform/GLContextHelper.h"
#include "render/frame/CRenderEngine.h"
#include "render/targets/CFrameHandOver.h"
#include "render/targets/CRenderTarget.h"
#include "scene/camera/CSceneController.h"
#include "sceneio/EnvironmentPackageSupport.h"
#include "support/SharedTestData.h"
#include "support/XvfbServer.h"
#include "viewer/engine/ViewEngine.h"
#include "viewer/engine/ViewEngineImpl.h"
#include "viewer/engine/ViewEngineTestSupport.h"
#include "viewer/panel/ViewerHUD.h"

using namespace OrvalisSDK;
using namespace OrvalisSDK::ViewEngineTest;
using TestSupport::XvfbServer;

namespace {

struct Rgb {
    int r, g, b;
};

// Each channel may differ by up to 8, so 247 passes for 255 and 246 does not.
bool Near(const Rgb& a, const Rgb& b)
{
    return std::abs(a.r - b.r) <= 8 && std::abs(a.g - b.g) <= 8 && std::abs(a.b - b.b) <= 8;
}

// Gives each test its own X server and window. A test's engine is a local of the test body, so it
// is gone before the fixture's members, and with them the server, are destroyed.
class ViewEngineOnXvfb : public ::testing::Test {
protected:
    static constexpr uint32_t kWidth = 160, kHeight = 120;

    void SetUp() override
    {
        if (!XvfbServer::Installed())
            GTEST_SKIP() << "Xvfb is not installed: the engine's window target needs an X server";
        ASSERT_TRUE(m_server.Start()) << m_server.Error();
        // Keeps the GL driver loaded for the process (see the window target's tests).
        ASSERT_FALSE(Platform::QueryGLDescription().empty());
        m_window = m_server.CreateWindow(kWidth, kHeight);
        ASSERT_NE(0u, m_window);
    }

    // The tests assert on the returned pointer before using it. They hold the only reference of
    // their own, so resetting it is how they detach.
    std::shared_ptr<ViewEngine> Attach()
    {
        return ViewEngine::Create(CNativeWindowDesc(m_window, m_server.DisplayName()), 4,
                                  CPtr<CProgressReporter>(), CPtr<CProgressReporter>());
    }

    Rgb Shown(int x, int y)
    {
        // The -1 values only mark an unread pixel. They lie within Near's tolerance of black, so
        // the expectation below, not the colour, is what reports a failed read.
        Rgb p{-1, -1, -1};
        // An ASSERT cannot be used in a function that returns a value, so a failed read is
        // recorded and the test goes on.
        EXPECT_TRUE(m_server.WindowPixel(m_window, x, y, p.r, p.g, p.b));
        return p;
    }

    XvfbServer m_server;
    uint64_t m_window = 0;
};

TEST_F(ViewEngineOnXvfb, ColouredBackdropFillsTheWindow)
{
    std::shared_ptr<ViewEngine> engine = Attach();
    ASSERT_TRUE(engine);
    EXPECT_TRUE(engine->IsGLReady());
    // The viewport already has the window's width, although Resized has not been called.
    EXPECT_EQ(int32_t(kWidth), engine->GetSceneController()->CopyView().ViewportWidth());
    engine->SetColouredBackdrop(true, Colour(1.0F, 0.0F, 0.0F, 1.0F, 0));
    engine->Paint();
    EXPECT_TRUE(Near(Rgb{255, 0, 0}, Shown(5, 5)));
    EXPECT_TRUE(Near(Rgb{255, 0, 0}, Shown(kWidth / 2, kHeight / 2)));
    // A second colour, read near the opposite corner, shows that a later paint replaces the
    // picture and reaches the far edge.
    engine->SetColouredBackdrop(true, Colour(0.0F, 1.0F, 0.0F, 1.0F, 0));
    engine->Paint();
    EXPECT_TRUE(Near(Rgb{0, 255, 0}, Shown(kWidth - 3, kHeight - 3)));
}

TEST_F(ViewEngineOnXvfb, LoadedModelIsPainted)
{
    QUEN_REQUIRE_SHARED_TESTDATA();
    std::shared_ptr<ViewEngine> engine = Attach();
    ASSERT_TRUE(engine);
    engine->SetColouredBackdrop(true, Colour(0.0F, 0.0F, 1.0F, 1.0F, 0));
    std::wstring name;
    ASSERT_TRUE(engine->LoadModelFromDisk(BoxModel().c_str(), name));
    engine->Paint();
    const Rgb blue{0, 0, 255};
    // The model leaves the corner uncovered, so blue here together with a different colour in the
    // centre tells the model from its backdrop.
    EXPECT_TRUE(Near(blue, Shown(2, 2)));
    const Rgb centre = Shown(kWidth / 2, kHeight / 2);
    EXPECT_FALSE(Near(blue, centre)) << centre.r << "," << centre.g << "," << centre.b;

    // Turning the model moves what the window shows, and a double click resets it.
    std::vector<Rgb> before;
    // One sample every 8 pixels across the middle row gives 160 / 8 = 20 colours to compare after
    // the turn.
    for (int x = 0; x < int(kWidth); x += 8)
        before.push_back(Shown(x, kHeight / 2));
    // A drag is press, move, release. The move carries the offset and the new position, which
    // agree here: 80 + 40 = 120 and 60 + 25 = 85.
    engine->MouseButtonDown(80, 60, 1, 0);
    engine->MouseDelta(40, 25, 120, 85);
    engine->MouseButtonUp(1);
    engine->Paint();
    bool changed = false;
    // The index i follows x / 8 to pair each pixel with its earlier sample. One clearly different
    // sample is enough.
    for (int x = 0, i = 0; x < int(kWidth); x += 8, ++i)
        changed = changed || !Near(before[size_t(i)], Shown(x, kHeight / 2));
    EXPECT_TRUE(changed);
}

TEST_F(ViewEngineOnXvfb, TargetEnabledNeverLeavesTheContextOnTheHostThread)
{
    std::shared_ptr<ViewEngine> engine = Attach();
    ASSERT_TRUE(engine);
    CRenderTarget* target = engine->Impl().RenderTarget();
    auto* context = reinterpret_cast<Platform::PlatformGLContext*>(target->NativeHandle());
    engine->SetTargetEnabled(true);
    // A GL context is current per thread, so this asks about the test's own thread. A context left
    // current here could not be made current on the engine thread.
    EXPECT_FALSE(Platform::IsContextCurrent(context));
    // The engine thread still draws.
    engine->SetColouredBackdrop(true, Colour(1.0F, 1.0F, 0.0F, 1.0F, 0));
    engine->Paint();
    EXPECT_TRUE(Near(Rgb{255, 255, 0}, Shown(kWidth / 2, 4)));
    // Disabled, paints leave the window alone.
    engine->SetTargetEnabled(false);
    EXPECT_FALSE(Platform::IsContextCurrent(context));
    engine->SetColouredBackdrop(true, Colour(0.0F, 1.0F, 1.0F, 1.0F, 0));
    engine->Paint();
    // The window still shows the yellow of the last enabled paint, not the cyan set since, which
    // proves the paint left it untouched.
    EXPECT_TRUE(Near(Rgb{255, 255, 0}, Shown(kWidth / 2, 4)));
}

TEST_F(ViewEngineOnXvfb, ResizeFollowsTheWindow)
{
    std::shared_ptr<ViewEngine> engine = Attach();
    ASSERT_TRUE(engine);
    engine->SetColouredBackdrop(true, Colour(1.0F, 0.0F, 1.0F, 1.0F, 0));
    // The window itself is resized first, then the engine is told, as a host would do after the
    // window system's event.
    m_server.ResizeWindow(m_window, 240, 180);
    engine->Resized(240, 180);
    engine->Paint();
    EXPECT_EQ(240, engine->GetSceneController()->CopyView().ViewportWidth());
    // This point lies outside the old 160 by 120 area, so it can be magenta only if the drawing
    // area really grew.
    EXPECT_TRUE(Near(Rgb{255, 0, 255}, Shown(235, 175)));
    engine->Resized(0, 0);  // a window folded to nothing keeps the last size
    EXPECT_EQ(240, engine->GetSceneController()->CopyView().ViewportWidth());
    engine->Paint();
    EXPECT_TRUE(Near(Rgb{255, 0, 255}, Shown(235, 175)));
}

TEST_F(ViewEngineOnXvfb, PaintHandsItsFrameOverAndDetachWithdrawsIt)
{
    std::shared_ptr<ViewEngine> engine = Attach();
    ASSERT_TRUE(engine);
    // This shared reference keeps the hand-over object alive after the engine is reset, which the
    // last two checks depend on.
    std::shared_ptr<CFrameHandOver> handOver = engine->Impl().FrameHandOver();
    ASSERT_TRUE(handOver);
    engine->SetColouredBackdrop(true, Colour(0.0F, 1.0F, 0.0F, 1.0F, 0));
    engine->Paint();
    // Swapped in by the time the paint returns: nothing is left waiting for a draw.
    EXPECT_TRUE(Near(Rgb{0, 255, 0}, Shown(kWidth / 2, kHeight / 2)));
    EXPECT_FALSE(handOver->FrameWaiting());
    // A clip draws the next frame in full, the same picture.
    engine->SetClip(0, 0, 0, 0, 1, 2, 3, 4);
    engine->Paint();
    EXPECT_TRUE(Near(Rgb{0, 255, 0}, Shown(kWidth / 2, kHeight / 2)));
    // A presenting side that keeps the hand-over past the engine finds nothing to draw.
    engine.reset();
    EXPECT_FALSE(handOver->CanDraw());
    EXPECT_FALSE(handOver->PresentIfReady());
}

TEST_F(ViewEngineOnXvfb, TransparencyAntialiasingPausesWhileDragging)
{
    std::shared_ptr<ViewEngine> engine = Attach();
    ASSERT_TRUE(engine);
    // The values expected below belong to this mode, so the test stops here if the engine starts
    // in another.
    ASSERT_EQ(2, engine->Impl().TranspSettings().m_antialiasMode);
    // Reads the options on the engine thread, where the render engine is used. The lambda fills a
    // local by reference, so the call must have finished before the value is returned.
    auto tiled = [&] {
        CRenderingOptions options;
        engine->Impl().RunOnEngineThread(
            [&](ViewEngineImpl* impl) { impl->RenderEngine()->GetRenderingOptions(options); });
        return options.tiledTransparency;
    };
    engine->Paint();
    EXPECT_EQ(1, tiled());
    // The press alone starts the pause; no movement is needed. Each check follows a Paint, so the
    // values read 1, then 0 while the button is held, then 1 after release.
    engine->MouseButtonDown(50, 50, 1, 0);
    engine->Paint();
    EXPECT_EQ(0, tiled());
    engine->MouseButtonUp(1);
    engine->Paint();
    EXPECT_EQ(1, tiled());
}

TEST_F(ViewEngineOnXvfb, ExclusivePanelHidesTheSceneAndDetachEndsEverything)
{
    QUEN_REQUIRE_SHARED_TESTDATA();
    std::shared_ptr<ViewEngine> engine = Attach();
    ASSERT_TRUE(engine);
    engine->SetColouredBackdrop(true, Colour(0.0F, 0.0F, 1.0F, 1.0F, 0));
    std::wstring name;
    ASSERT_TRUE(engine->LoadModelFromDisk(BoxModel().c_str(), name));
    auto row = [&] {
        std::vector<Rgb> pixels;
        for (int x = 0; x < int(kWidth); x += 4)
            pixels.push_back(Shown(x, kHeight / 2));
        return pixels;
    };
    // The loop is bounded by the first row only, so both must have the same length. Both come from
    // row(), which takes 160 / 4 = 40 samples.
    auto same = [](const std::vector<Rgb>& a, const std::vector<Rgb>& b) {
        for (size_t i = 0; i < a.size(); ++i)
            if (!Near(a[i], b[i]))
                return false;
        return true;
    };
    // A complete drag, ending with the button up, so that no drag is still in progress at the next
    // paint.
    auto turn = [&] {
        engine->MouseButtonDown(80, 60, 1, 0);
        engine->MouseDelta(40, 25, 120, 85);
        engine->MouseButtonUp(1);
    };
    {
        // The block ends the locked handle's life before Paint is called, so the test does not
        // hold the panel while the engine thread draws.
        StateLocked<ViewerHUD> hud = engine->GetHUD();
        ASSERT_TRUE(hud);
        hud->SetShowHUD(false);
        hud->SetExclusive(true, "");
    }
    // While exclusive, turning the model changes nothing on the screen: the scene is not drawn.
    engine->Paint();
    const std::vector<Rgb> exclusive = row();
    turn();
    engine->Paint();
    EXPECT_TRUE(same(exclusive, row()));
    {
        StateLocked<ViewerHUD> hud = engine->GetHUD();
        hud->SetExclusive(false, "");
    }
    engine->Paint();
    const std::vector<Rgb> scene = row();
    EXPECT_FALSE(same(exclusive, scene));
    turn();
    engine->Paint();
    // The same turn now changes the picture. Without this control, the unchanged row under the
    // exclusive panel could just mean that turning had no visible effect.
    EXPECT_FALSE(same(scene, row()));

    // The last reference ends the engine thread and frees the window target, panel included.
    std::weak_ptr<ViewEngine> watch = engine;
    engine.reset();
    EXPECT_TRUE(watch.expired());
}

TEST_F(ViewEngineOnXvfb, EnvironmentSkyBoxShowsBehindTheModel)
{
    std::shared_ptr<ViewEngine> engine = Attach();
    ASSERT_TRUE(engine);
    const EnvironmentPackageTest::Bytes package = EnvironmentPackageTest::FullEnvironment().Write();
    ASSERT_TRUE(engine->SetEnvironmentFromData(package.data(), int32_t(package.size())));
    engine->Paint();
    // Some face of the sky box (each blue 128 with red 20) fills the window.
    const Rgb corner = Shown(3, 3);
    // The tolerance of 12 accepts red from 8 to 32 and blue from 116 to 140. Green is not checked.
    EXPECT_NEAR(20, corner.r, 12);
    EXPECT_NEAR(128, corner.b, 12);
}

// The host's calls from several threads at once, as the canvas entry points make them:
// each call looks the engine up first (a shared reference, as the handle table hands out)
// and stops once the engine has been detached; the last reference may go on any of them.
// Bounded: every thread must be back within a minute of the detach.
void RunMixedHostCalls(std::shared_ptr<ViewEngine> attached,
                       const std::function<void(int, int)>& resizeWindow)
{
    std::mutex tableLock;
    // Moved, not copied, so that no reference stays behind in the parameter. After the detach only
    // the workers' own copies keep the engine alive.
    std::shared_ptr<ViewEngine> entry = std::move(attached);
    // Copies the pointer under the lock, but the call that follows runs outside it. A detach can
    // therefore happen during a call, and the copy keeps the engine valid until that call returns.
    auto lookup = [&] {
        std::lock_guard<std::mutex> lock(tableLock);
        return entry;
    };
    using Work = std::function<void(ViewEngine&, int)>;
    // Each entry gets its own worker thread, which repeats it with a rising i. The remainders of i
    // vary the arguments without random numbers, so each worker's sequence is the same on every
    // run.
    const Work kinds[] = {
        [](ViewEngine& e, int) { e.Paint(); },
        [](ViewEngine& e, int i) {
            e.MouseButtonDown(10.0F, 10.0F, 1 + i % 2, i % 3);
            e.MouseDelta(3.0F, -2.0F, 13.0F, 8.0F);
            e.MouseButtonUp(1 + i % 2);
            e.MouseWheelDelta(i % 2 ? 120.0F : -120.0F);
            if (i % 7 == 0)
                e.MouseDoubleClick(10.0F, 10.0F, 1, 0);
        },
        [&](ViewEngine& e, int i) {
            // Widths run from 100 to 180 and heights from 80 to 120 in steps of 20; i = 4 gives
            // 180 by 100. The window changes before the engine hears of it, while another worker
            // may be painting.
            const int w = 100 + (i % 5) * 20, h = 80 + (i % 3) * 20;
            resizeWindow(w, h);
            e.Resized(w, h);
        },
        [](ViewEngine& e, int i) {
            std::wstring name;
            // Every third pass, starting with the first, asks for a file that does not exist, so
            // failed loads mix with good ones. The results are ignored because only the calls'
            // return matters.
            e.LoadModelFromDisk(i % 3 ? BoxModel().c_str() : "/nonexistent.obj", name);
            e.SetEnvironment("/nonexistent.env");
        },
        [](ViewEngine& e, int i) {
            // The handle can be empty, hence the check. It lives to the end of the lambda, so the
            // backdrop call below is made while it is still held.
            StateLocked<ViewerHUD> hud = e.GetHUD();
            if (hud) {
                hud->SetProgress(float(i % 100));
                hud->SetShowHUD(i % 2 == 0);
            }
            e.SetColouredBackdrop(i % 2 == 0, Colour(0.2F, 0.3F, 0.4F, 1.0F, 0));
        },
        [](ViewEngine& e, int i) {
            StateLocked<CSceneController> controller = e.GetSceneController();
            if (controller)
                controller->Zoom(i % 2 ? 1.0F : -1.0F);
            e.SetTargetEnabled(true);
        },
    };
    std::atomic<int> calls{0};
    // Declared after everything the workers capture by reference, so it is destroyed first.
    // Futures from std::async wait for their task in the destructor, which keeps those locals
    // alive until the threads are done.
    std::vector<std::future<void>> workers;
    for (const Work& work : kinds)
        workers.push_back(std::async(std::launch::async, [&, work] {
            for (int i = 0;; ++i) {
                // The reference lasts for one pass only. Kept across passes, it would hold the
                // engine after the detach and the loop would never see a null pointer.
                std::shared_ptr<ViewEngine> engine = lookup();
                if (!engine)
                    return;
                work(*engine, i);
                ++calls;
            }
        }));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    {
        // Resetting a shared pointer while another thread copies the same object is a data race,
        // so the detach takes the lock that the lookup uses.
        std::lock_guard<std::mutex> lock(tableLock);
        entry.reset();  // detach
    }
    for (std::future<void>& worker : workers)
        ASSERT_EQ(std::future_status::ready, worker.wait_for(std::chrono::seconds(60)))
            << "a host call never returned";
    // Guards against an empty pass in which the workers returned without making a call.
    EXPECT_GT(calls.load(), 0);
}

class ViewEngineOnXvfbThreads : public ViewEngineOnXvfb {};

TEST_F(ViewEngineOnXvfbThreads, MixedHostCallsFromManyThreads)
{
    QUEN_REQUIRE_SHARED_TESTDATA();
    std::shared_ptr<ViewEngine> engine = Attach();
    ASSERT_TRUE(engine);
    // The test gives up its own reference here; otherwise the engine would outlive the detach and
    // no worker could be the one to end it.
    RunMixedHostCalls(std::move(engine),
                      [this](int w, int h) { m_server.ResizeWindow(m_window, uint32_t(w), uint32_t(h)); });
}

// The same calls without an X server, so this also runs where Xvfb is missing. The resize callback
// does nothing, but the engine is still told about each new size.
TEST(ViewEngineThreads, MixedHostCallsWithoutAWindow)
{
    QUEN_REQUIRE_SHARED_TESTDATA();
    RunMixedHostCalls(std::make_shared<ViewEngine>(CNativeWindowDesc(), 4, CPtr<CProgressReporter>(),
                                                   CPtr<CProgressReporter>()),
                      [](int, int) {});
}

}  // namespace
