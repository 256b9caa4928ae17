// The view engine without a window: the start-up fails to get a context, and everything
// that needs no GL still works (scene graph, controllers, backdrops, imports).
#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "core/colour/Colour.h"
#include "imaging/canvas/CCanvasU8.h"
#include "render/frame/CRenderEngine.h"
#include "render/overlays/CAspectOverlaySizer.h"
#include "scene/camera/CAzimElevController.h"
#include "scene/camera/CRollingBallController.h"
#include "scene/graph/CMirrorNode.h"
#include "scene/graph/CSkyBoxNode.h"
#include "scene/graph/CToggleNode.h"
#include "support/SharedTestData.h"
#include "viewer/engine/ViewEngine.h"
#include "viewer/engine/ViewEngineImpl.h"
#include "viewer/engine/ViewEngineTestSupport.h"
#include "viewer/panel/ViewerHUD.h"

using namespace OrvalisSDK;
using namespace OrvalisSDK::ViewEngineTest;

namespace {

TEST(ViewEngine, StartUpWithoutAWindowIsReportedAndLeavesAWorkingScene)
{
    // Create gives back null when the start-up fails, while the constructor used by the other
    // tests leaves an engine whose scene can be examined.
    EXPECT_EQ(nullptr, ViewEngine::Create(CNativeWindowDesc(), 4, CPtr<CProgressReporter>(),
                                          CPtr<CProgressReporter>()));

    std::unique_ptr<ViewEngine> engine = NoWindowEngine();
    EXPECT_FALSE(engine->IsGLReady());
    ViewEngineImpl& impl = engine->Impl();
    ASSERT_TRUE(impl.SceneRoot());
    // Has to stop the test on failure, because the first child is read next. That child is the
    // model node, which stays empty until a load.
    ASSERT_EQ(3u, impl.SceneRoot()->NumChildren());
    EXPECT_EQ(impl.ModelNode().Get(), impl.SceneRoot()->ChildPtr(0));
    EXPECT_EQ(0u, impl.ModelNode()->NumChildren());
    EXPECT_TRUE(impl.SkyBoxToggle()->IsOn());
    EXPECT_FLOAT_EQ(20000.0F, impl.SkyBox()->BoxSide());
    EXPECT_FALSE(impl.MirrorToggle()->IsOn());
    EXPECT_EQ(impl.RollingBall().Get(), engine->GetSceneController().Get());
    EXPECT_EQ(0, impl.NavigationMode());
    // Paints and resizes go through without drawing.
    engine->Paint();
    engine->Resized(320, 200);
    EXPECT_EQ(320, engine->GetSceneController()->CopyView().ViewportWidth());
    EXPECT_EQ(0, impl.ThreadStatus());
}

TEST(ViewEngine, ResizeToNothingIsSkipped)
{
    std::unique_ptr<ViewEngine> engine = NoWindowEngine();
    engine->Resized(320, 200);
    // One side that is zero or negative is enough for the resize to be skipped, so the view must
    // still read 320 by 200 from the resize before the loop.
    const struct {
        int32_t width, height;
    } folded[] = {{0, 0}, {0, 50}, {50, 0}, {-4, 100}};
    for (const auto& size : folded) {
        engine->Resized(size.width, size.height);
        const CViewDesc view = engine->GetSceneController()->CopyView();
        EXPECT_EQ(320, view.ViewportWidth()) << size.width << "x" << size.height;
        EXPECT_EQ(200, view.ViewportHeight()) << size.width << "x" << size.height;
    }
}

TEST(ViewEngine, ClipMarksTheNextFrameForAFullRender)
{
    std::unique_ptr<ViewEngine> engine = NoWindowEngine();
    ViewEngineImpl& impl = engine->Impl();
    // Starts as true so that the check after the render fails if the command never ran.
    bool dirty = true;
    auto readDirty = [&] {
        // The flag is read on the engine thread. The command writes to a local variable by
        // reference, so this depends on the call returning only after the command has run.
        impl.RunOnEngineThread([&](ViewEngineImpl* e) { dirty = e->RenderEngine()->IsDirty(); });
        return dirty;
    };
    // Rendering first clears the dirty flag; without it, the flag seen after the clip call could
    // be left over from start-up.
    impl.RunOnEngineThread([](ViewEngineImpl* e) { e->RenderEngine()->Render(false); });
    ASSERT_FALSE(readDirty());
    engine->SetClip(0, 0, 0, 0, -7, 3, 100000, 0);  // any values: the target ignores them
    EXPECT_TRUE(readDirty());
    EXPECT_EQ(0, impl.ThreadStatus());  // the command's result is 0
}

TEST(ViewEngine, SupportedFormatsAreTheImportableExtensions)
{
    std::unique_ptr<ViewEngine> engine = NoWindowEngine();
    const int32_t count = engine->NumSupportedFormats();
    ASSERT_GT(count, 0);
    char buffer[64];
    bool sawObj = false;
    for (int32_t i = 0; i < count; ++i) {
        engine->GetSupportedFormat(buffer, sizeof buffer, uint32_t(i));
        EXPECT_NE('\0', buffer[0]);
        // Extensions come without a leading dot.
        sawObj = sawObj || std::string(buffer) == "obj";
    }
    EXPECT_TRUE(sawObj);

    char first[64];
    engine->GetSupportedFormat(first, sizeof first, 0);
    // Room for two characters and the terminator: a first format of "obj" would come back as "ob".
    char cut[3] = {'x', 'x', 'x'};
    engine->GetSupportedFormat(cut, 3, 0);
    EXPECT_EQ(std::string(first).substr(0, 2), std::string(cut));
    char outside[4] = {'x', 'x', 'x', 'x'};
    // The count itself is the first index outside the list. The -1 below becomes 4294967295 and
    // must be refused the same way, not taken for a small negative index.
    engine->GetSupportedFormat(outside, 4, uint32_t(count));
    EXPECT_EQ('\0', outside[0]);
    engine->GetSupportedFormat(outside, 4, uint32_t(-1));
    EXPECT_EQ('\0', outside[0]);
    char untouched = 'x';
    // With a size of zero there is no room even for the terminator, so nothing may be written.
    engine->GetSupportedFormat(&untouched, 0, 0);
    EXPECT_EQ('x', untouched);
}

TEST(ViewEngine, AnIdleEngineIsDestroyedPromptly)
{
    std::unique_ptr<ViewEngine> engine = NoWindowEngine();
    // Gives the engine thread time to run out of work, so that the destruction is timed against a
    // waiting thread and not against one still starting up.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const auto start = std::chrono::steady_clock::now();
    engine.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(600));
}

TEST(ViewEngine, BackdropsReplaceOneAnother)
{
    std::unique_ptr<ViewEngine> engine = NoWindowEngine();
    ViewEngineImpl& impl = engine->Impl();
    // Fetched once and asked again after each step, so it has to show the engine's current
    // overlays and not a copy from this moment.
    COverlayArrayProxy background = impl.RenderEngine()->BackgroundOverlays();
    const Colour red(1.0F, 0.0F, 0.0F, 1.0F, 0);

    // The steps run in order on one engine, and each starts from the state the previous one left.
    // Reordering them changes what they test: "off again" needs a backdrop already gone, and "null
    // image" needs one to remove.
    struct Step {
        const char* what;
        std::function<void()> call;
        uint32_t overlays;
        bool on;
    };
    CPtr<CCanvasU8> wide(new CCanvasU8(400, 200, 3, 0));
    // A canvas without pixels counts as no image: switching it on takes the earlier backdrop away
    // and puts nothing in its place.
    CPtr<CCanvasU8> empty(new CCanvasU8(0, 0, 3, 0));
    const Step steps[] = {
        {"colour on", [&] { engine->SetColouredBackdrop(true, red); }, 1, true},
        {"colour again", [&] { engine->SetColouredBackdrop(true, red); }, 1, true},
        {"colour off", [&] { engine->SetColouredBackdrop(false, red); }, 0, false},
        {"off again", [&] { engine->SetColouredBackdrop(false, red); }, 0, false},
        {"image on", [&] { engine->SetImageBackdrop(true, wide); }, 1, true},
        {"colour over image", [&] { engine->SetColouredBackdrop(true, red); }, 1, true},
        {"null image", [&] { engine->SetImageBackdrop(true, CPtr<CCanvasU8>()); }, 0, false},
        {"image on", [&] { engine->SetImageBackdrop(true, wide); }, 1, true},
        {"empty image", [&] { engine->SetImageBackdrop(true, empty); }, 0, false},
        {"image off", [&] { engine->SetImageBackdrop(false, wide); }, 0, false},
    };
    for (const Step& step : steps) {
        step.call();
        EXPECT_EQ(step.overlays, background.Size()) << step.what;
        EXPECT_EQ(step.on, impl.BackdropOn()) << step.what;
        if (step.overlays == 1) {
            // A count of one could also be a leftover; index 0 shows that the overlay in the list
            // is the one the engine now holds as its backdrop.
            EXPECT_EQ(0, background.IndexOf(impl.BackdropOverlay())) << step.what;
        }
    }

    engine->SetImageBackdrop(true, wide);
    CRenderOverlay overlay = impl.BackdropOverlay();
    auto* sizer = dynamic_cast<CAspectOverlaySizer*>(overlay.Sizer().Get());
    ASSERT_NE(nullptr, sizer);
    // 400 by 200 pixels give an aspect of 2.
    EXPECT_FLOAT_EQ(2.0F, sizer->ImageAspect());
    EXPECT_FLOAT_EQ(0.0F, overlay.Position()[0]);
    EXPECT_FLOAT_EQ(0.0F, overlay.Position()[1]);
    EXPECT_FLOAT_EQ(1.1F, overlay.Size()[0]);
}

TEST(ViewEngine, NavigationModesReachTheController)
{
    std::unique_ptr<ViewEngine> engine = NoWindowEngine();
    ViewEngineImpl& impl = engine->Impl();
    {
        // The test calls the panel's handler directly, so it takes the state lock itself. The
        // braces release it before the mouse calls that follow.
        ViewEngine::StateLock lock = engine->LockState();
        impl.OnHudToggle(4, true, nullptr);
    }
    // Toggle 4 selects mode 3 and toggle 2 further down selects mode 1: the mode is one less than
    // the toggle's id.
    EXPECT_EQ(3, impl.NavigationMode());
    // Mode 3 turns every press into button 2, so the controller must see 2 although the host
    // pressed 1.
    engine->MouseButtonDown(10, 10, 1, 0);
    EXPECT_TRUE(impl.RollingBall()->IsButtonDown(2));
    EXPECT_FALSE(impl.RollingBall()->IsButtonDown(1));
    // The host releases the button it pressed, which the controller knows as 2. The release has to
    // be remapped like the press, or the drag would never end.
    engine->MouseButtonUp(1);
    EXPECT_FALSE(impl.RollingBall()->IsButtonDown(255));

    // The orbit camera becomes current with the viewport of the last resize.
    engine->Resized(300, 150);
    {
        ViewEngine::StateLock lock = engine->LockState();
        impl.OnHudToggle(2, true, nullptr);
        impl.OnHudToggle(5, false, nullptr);  // unchecked: nothing
        impl.OnHudToggle(9, true, nullptr);   // unknown: nothing
    }
    EXPECT_EQ(1, impl.NavigationMode());
    // One handle serves the three reads below and holds the state lock until the test ends. Being
    // declared after the engine, it is destroyed first and lets go of the lock before the engine
    // goes away.
    StateLocked<CSceneController> current = engine->GetSceneController();
    EXPECT_EQ(static_cast<CSceneController*>(impl.AzimElev().Get()), current.Get());
    EXPECT_EQ(300, current->CopyView().ViewportWidth());
    EXPECT_EQ(150, current->CopyView().ViewportHeight());
}

TEST(ViewEngine, ControlPanelIsMadeOnceUnderTheStateLock)
{
    std::unique_ptr<ViewEngine> engine = NoWindowEngine();
    ViewerHUD* first = nullptr;
    {
        StateLocked<ViewerHUD> hud = engine->GetHUD();
        ASSERT_TRUE(hud);
        first = hud.Get();
        hud->SetShowHUD(false);
        // Held: the engine thread cannot paint meanwhile.
        std::future<bool> other =
            std::async(std::launch::async, [&] { return engine->LockState().owns_lock(); });
        // The second thread is still waiting for the lock. Do not turn this into an assertion that
        // leaves the test: the future is destroyed before the handle, and its destructor would
        // wait for a thread that needs the lock the handle still holds.
        EXPECT_EQ(std::future_status::timeout, other.wait_for(std::chrono::milliseconds(100)));
        // Must come before the result is fetched, which would otherwise wait forever. The same
        // holds for the second panel request after this block.
        hud = StateLocked<ViewerHUD>(ViewEngine::StateLock(), nullptr);  // releases the lock
        EXPECT_TRUE(other.get());
    }
    // The same address on a second request shows that the panel was kept and not built anew.
    EXPECT_EQ(first, engine->GetHUD().Get());
    // Its construction checked the first navigation toggle.
    EXPECT_EQ(0, engine->Impl().NavigationMode());
}

TEST(ViewEngine, ModelLoadSizesTheSkyBoxAndAFailedLoadKeepsThePicture)
{
    QUEN_REQUIRE_SHARED_TESTDATA();
    std::unique_ptr<ViewEngine> engine = NoWindowEngine();
    ViewEngineImpl& impl = engine->Impl();
    engine->Resized(200, 100);
    // Filled beforehand, so that a load which leaves the name alone can be told from one that
    // clears it.
    std::wstring name = L"kept";
    ASSERT_TRUE(engine->LoadModelFromDisk(BoxModel().c_str(), name));
    EXPECT_EQ(L"kept", name);  // the file names no environment
    ASSERT_TRUE(impl.LoadedModel());
    ASSERT_EQ(1u, impl.ModelNode()->NumChildren());
    EXPECT_EQ(impl.LoadedModel().Get(), impl.ModelNode()->ChildPtr(0));
    // Half the diagonal of a cube of side 1 is about 0.866; ten times that plus one gives a side
    // of about 9.66, down from the start-up value of 20000.
    EXPECT_NEAR(std::sqrt(3.0F) / 2.0F * 10.0F + 1.0F, impl.SkyBox()->BoxSide(), 1e-3F);
    EXPECT_EQ(impl.RollingBall().Get(), engine->GetSceneController().Get());
    EXPECT_EQ(200, engine->GetSceneController()->CopyView().ViewportWidth());
    CRenderingOptions options;
    impl.RenderEngine()->GetRenderingOptions(options);
    EXPECT_EQ(0.0, options.reflectionOpacity);

    const Colour blue(0.0F, 0.0F, 1.0F, 1.0F, 0);
    engine->SetColouredBackdrop(true, blue);
    // What the picture consists of before the failing loads: the backdrop, the model, the box side
    // and the transparency settings. Each is compared again after every bad path.
    const CRenderOverlay backdrop = impl.BackdropOverlay();
    const CPtr<CSceneNode> model = impl.LoadedModel();
    const float side = impl.SkyBox()->BoxSide();
    const TranspSettingsData transparency = impl.TranspSettings();
    EXPECT_EQ("", engine->ModelLoadReason());
    // The two paths fail at different checks. An obj file has an importer, so that load gets as
    // far as looking for the file, while the other is turned down for its extension.
    const struct {
        std::string path;
        const char* message;
    } bads[] = {
        {"/nonexistent/model.obj", "there is no file /nonexistent/model.obj (no folder /nonexistent)"},
        {BoxModel() + ".unknown-extension", "no importer reads files with this extension"}};
    for (const auto& [bad, message] : bads) {
        std::wstring unchanged = L"kept";
        EXPECT_FALSE(engine->LoadModelFromDisk(bad.c_str(), unchanged)) << bad;
        EXPECT_EQ(message, engine->ModelLoadReason());
        EXPECT_EQ(L"kept", unchanged);
        // The model is compared by address in both places that refer to it, the engine's own
        // pointer and the scene graph, since a failed load must change neither.
        EXPECT_EQ(model.Get(), impl.LoadedModel().Get());
        EXPECT_EQ(model.Get(), impl.ModelNode()->ChildPtr(0));
        EXPECT_TRUE(backdrop == impl.BackdropOverlay());
        EXPECT_TRUE(impl.BackdropOn());
        EXPECT_FLOAT_EQ(side, impl.SkyBox()->BoxSide());
        EXPECT_EQ(transparency.m_accuracy, impl.TranspSettings().m_accuracy);
        EXPECT_EQ(transparency.m_antialiasMode, impl.TranspSettings().m_antialiasMode);
    }
    std::wstring ignored;
    // A null path is an ordinary failure with a false result.
    EXPECT_FALSE(engine->LoadModelFromDisk(nullptr, ignored));
}

TEST(ViewEngine, EnvironmentLoadsThatFailLeaveTheSkyBox)
{
    std::unique_ptr<ViewEngine> engine = NoWindowEngine();
    ViewEngineImpl& impl = engine->Impl();
    const uint8_t junk[16] = {1, 2, 3};
    // The first three calls are refused for their arguments: no bytes, no pointer, a negative
    // size. The fourth has valid arguments and fails on its content.
    EXPECT_FALSE(engine->SetEnvironmentFromData(junk, 0));
    EXPECT_FALSE(engine->SetEnvironmentFromData(nullptr, 16));
    EXPECT_FALSE(engine->SetEnvironmentFromData(junk, -4));
    EXPECT_FALSE(engine->SetEnvironmentFromData(junk, sizeof junk));
    EXPECT_FALSE(engine->SetEnvironment("/nonexistent/studio.env"));
    EXPECT_FALSE(engine->SetEnvironment(nullptr));
    // Still the side from start-up, so none of the six attempts resized the box.
    EXPECT_FLOAT_EQ(20000.0F, impl.SkyBox()->BoxSide());
}

// A model reporter that holds the import at its first progress report until the test lets it go
// (model files are opened only when they are regular files, so a pipe cannot hold a load).
class GateReporter : public CProgressReporter {
public:
    GateReporter() : CProgressReporter(0) {}
    // Blocks whichever thread asks, here the one running the import. Once the gate is open the
    // condition holds for good, so later calls pass straight through.
    bool ShouldContinue() override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_open; });
        return true;
    }
    void OnReport(double, double) override {}
    void OnAbort() override {}
    void OnFinish() override {}
    void OnReset() override {}
    void Open()
    {
        {
            // The flag changes under the mutex so that a waiter cannot check it, find it closed
            // and miss the notification before it starts to sleep. Notifying after the release
            // lets the woken thread take the mutex at once.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

TEST(ViewEngine, PaintAndResizeDoNotWaitBehindALoad)
{
    // The test keeps its own pointer, since it has to open the gate while the engine is using the
    // reporter.
    CPtr<GateReporter> gate(new GateReporter);
    std::unique_ptr<ViewEngine> engine(
        new ViewEngine(CNativeWindowDesc(), 4, CPtr<CProgressReporter>(), CPtr<CProgressReporter>(gate)));
    EXPECT_FALSE(engine->LoadInProgress());
    std::wstring name;
    char folder[] = "/tmp/quen-engine-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string model = std::string(folder) + "/triangle.obj";
    FILE* file = std::fopen(model.c_str(), "w");
    ASSERT_NE(nullptr, file);
    std::fputs("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", file);
    std::fclose(file);
    // Runs on its own thread because the call returns only when the load is over, and that needs
    // the gate opened further down.
    std::future<bool> load =
        std::async(std::launch::async, [&] { return engine->LoadModelFromDisk(model.c_str(), name); });
    // Without this wait the host calls could run before the load has begun, and the test would
    // pass without showing anything.
    while (!engine->LoadInProgress())
        std::this_thread::yield();

    // Both return while the load is still held (they would hang otherwise).
    std::future<void> host = std::async(std::launch::async, [&] {
        engine->Paint();
        engine->Resized(123, 45);
        engine->SetClip(0, 0, 0, 0, 0, 0, 10, 10);
        engine->Paint();
        engine->MouseDelta(1, 1, 5, 5);  // direct calls go on as well
    });
    // The outcome is stored and checked only after the gate is open. Leaving the test here would
    // hang it, because the futures wait for their threads when destroyed and the load cannot end
    // while the gate is shut.
    const bool returned = host.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    // Shows that the host calls returned during the load and not because it had already ended.
    EXPECT_TRUE(engine->LoadInProgress());
    gate->Open();
    EXPECT_TRUE(load.get());
    host.get();
    EXPECT_TRUE(returned);
    EXPECT_FALSE(engine->LoadInProgress());
    // The resize put off during the load is carried out right after it.
    engine->Impl().RunOnEngineThread([](ViewEngineImpl*) {});
    // The empty command above waits for the engine thread, so the resize must have reached the
    // controller by now.
    EXPECT_EQ(123, engine->GetSceneController()->CopyView().ViewportWidth());
    EXPECT_EQ(45, engine->GetSceneController()->CopyView().ViewportHeight());
    std::remove(model.c_str());
    rmdir(folder);
}

// Threads made while this lives get a stack no system can give, so starting one fails.
class ThreadsCannotStart {
public:
    ThreadsCannotStart()
    {
        // Saved before anything is changed, so that the destructor can put back exactly what was
        // there.
        pthread_getattr_default_np(&m_saved);
        pthread_attr_t impossible;
        pthread_attr_init(&impossible);
        // 2 to the power of 50 bytes is a pebibyte. The attribute accepts the number, and the
        // failure comes later, when a thread is created and its stack cannot be mapped.
        pthread_attr_setstacksize(&impossible, size_t(1) << 50);
        // The system may refuse the new default. The guard then has no effect, and the test has to
        // ask before relying on it.
        m_active = pthread_setattr_default_np(&impossible) == 0;
        pthread_attr_destroy(&impossible);
    }
    ~ThreadsCannotStart()
    {
        // The default applies to the whole process; left in place, it would keep later tests from
        // starting their threads.
        pthread_setattr_default_np(&m_saved);
        pthread_attr_destroy(&m_saved);
    }
    bool Active() const { return m_active; }

private:
    pthread_attr_t m_saved;
    bool m_active = false;
};

TEST(ViewEngine, AnEngineThreadThatCannotStartFailsTheAttach)
{
    std::shared_ptr<ViewEngine> engine;
    bool threw = false;
    {
        // Covers both ways of making an engine and ends before the checks, so the normal thread
        // default is back by then.
        ThreadsCannotStart guard;
        if (!guard.Active())
            GTEST_SKIP() << "the default thread attributes cannot be changed here";
        // Would wait forever for its start-up if the failure went unnoticed.
        try {
            // The constructor passes the thread's start failure on as an exception, whereas Create
            // below catches it and returns null.
            ViewEngine direct(CNativeWindowDesc(), 4, CPtr<CProgressReporter>(), CPtr<CProgressReporter>());
        } catch (const std::system_error&) {
            threw = true;
        }
        engine =
            ViewEngine::Create(CNativeWindowDesc(), 4, CPtr<CProgressReporter>(), CPtr<CProgressReporter>());
    }
    EXPECT_TRUE(threw);
    EXPECT_EQ(nullptr, engine);
}

}  // namespace
