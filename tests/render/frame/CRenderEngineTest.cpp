/*
 * Drives whole engines against tiny offscreen targets and checks what they report: shader
 * deletions waiting, the start-up probe with its log lines, the peeling verdict and the error
 * codes. A LogRecorder is built before Init where the probe's own messages matter, and after it
 * where just the later assertions do. DeadTarget replaces the offscreen target to reach the
 * failure path of Init.
 */
#include "render/frame/CRenderEngine.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "BucketTestSupport.h"
#include "RenderTestSupport.h"
#include "render/frame/CRenderThread.h"
#include "render/targets/CRenderOffscreen.h"
#include "scene/graph/CSceneNode.h"

namespace OrvalisSDK {
namespace {

TEST(CRenderEngine, ShaderDestroyedReachesEveryLiveEngine)
{
    CRenderEngine first, second;
    {
        // The temporary scope drops the shader while both engines are alive. Neither engine has
        // been initialised, so construction alone must be enough to be told.
        CPtr<CShader> shader = BucketTest::Stub();
    }
    EXPECT_EQ(1u, first.PendingShaderCount());
    EXPECT_EQ(1u, second.PendingShaderCount());
}

TEST(CRenderEngine, StartupTestVerdictIsLoggedOncePerProcess)
{
    RenderTest::LogRecorder recorder;
    CRenderOffscreen target(1, 8, 8, false);
    ASSERT_TRUE(target.IsValid());
    CRenderEngine engine;
    ASSERT_EQ(0, engine.Init(&target, CRenderInitOptions(), CGfxOverrides()));
    // Compares whole messages, so a line with extra text does not count. The two totals matched
    // below are 1 and 1 if this engine was the first to probe, 0 and 0 if another was.
    auto count = [&](const std::string& text) {
        return std::count(recorder.messages.begin(), recorder.messages.end(), text);
    };
    // Another engine of this process may have probed first; then nothing is
    // logged again. The render layer alone has no pass shaders to test or
    // peel with, and says so.
    EXPECT_EQ(count("Render test results:"), count("Cannot peel"));
    EXPECT_EQ(0, count("Can peel"));
    // Kept as a position, not an iterator, because the list may grow during the second Init and
    // invalidate iterators.
    const auto before = recorder.messages.size();
    CRenderOffscreen secondTarget(1, 8, 8, false);
    CRenderEngine second;
    ASSERT_EQ(0, second.Init(&secondTarget, CRenderInitOptions(), CGfxOverrides()));
    EXPECT_EQ(0, std::count(recorder.messages.begin() + static_cast<long>(before), recorder.messages.end(),
                            std::string("Render test results:")));
    // The verdict is still available to an engine that logged no results of its own.
    EXPECT_FALSE(second.CanPeel());
}

TEST(CRenderEngine, SkippingTheProbeLeavesTheRecordUnrunAndPeelsNothing)
{
    RenderTest::LogRecorder recorder;
    CRenderOffscreen target(1, 8, 8, false);
    ASSERT_TRUE(target.IsValid());
    CRenderEngine engine;
    CRenderInitOptions options;
    options.skipProbe = 1;
    ASSERT_EQ(0, engine.Init(&target, options, CGfxOverrides()));
    EXPECT_FALSE(engine.TestResults().m_testsRun);
    EXPECT_FALSE(engine.CanPeel());
    // A skipped probe is silent: neither verdict appears, unlike after a probe that ran and
    // failed.
    EXPECT_EQ(0, std::count(recorder.messages.begin(), recorder.messages.end(), std::string("Cannot peel")));
    EXPECT_EQ(0, std::count(recorder.messages.begin(), recorder.messages.end(), std::string("Can peel")));
}

TEST(CRenderEngine, NullSceneIsRefusedAndRenderingWorksWithoutScene)
{
    CRenderOffscreen target(1, 8, 8, false);
    ASSERT_TRUE(target.IsValid());
    CRenderEngine engine;
    ASSERT_EQ(0, engine.Init(&target, CRenderInitOptions(), CGfxOverrides()));
    RenderTest::LogRecorder recorder;
    EXPECT_EQ(RENDER_NO_SCENE, engine.SetScene(CPtr<CSceneNode>()));
    EXPECT_FALSE(recorder.assertions.empty());
    EXPECT_EQ(0, engine.Render(true));
    // A later success does not clear LastError, so zero also covers the commands before the last
    // one.
    EXPECT_EQ(0, engine.Thread()->LastError());
    // The start-up self-test ran at Init; without the pass shaders it found
    // no working framebuffer, so nothing is peeled.
    EXPECT_TRUE(engine.TestResults().m_testsRun);
    EXPECT_FALSE(engine.TestResults().m_basicFboOk);
    EXPECT_FALSE(engine.CanPeel());
}

// A target that cannot be attached: Init reports the first failure.
class DeadTarget : public CRenderTarget {
public:
    bool IsValid() override { return false; }
    // Attach and Activate fail with different codes, which lets the test tell which failure Init
    // passed on.
    int32_t Attach() override { return RENDER_NO_PIXEL_FORMAT; }
    int32_t Activate() override { return RENDER_NO_CONTEXT; }
    int32_t Deactivate() override { return 0; }
    void BindFramebuffer(CRenderSupport&) override {}
    uint32_t Width() override { return 0; }
    uint32_t Height() override { return 0; }
    int32_t NumSamples() override { return 1; }
    int32_t Flush(bool) override { return 0; }
    int32_t Present(bool) override { return RENDER_NO_CONTEXT; }
    CCanvasU8* ReadPixels(int32_t, int32_t, int32_t, int32_t) override { return nullptr; }
    uintptr_t NativeHandle() override { return 0; }
};

TEST(CRenderEngine, InitAnswersTheFirstFailure)
{
    DeadTarget target;
    CRenderEngine engine;
    EXPECT_EQ(RENDER_NO_PIXEL_FORMAT, engine.Init(&target, CRenderInitOptions(), CGfxOverrides()));
    EXPECT_EQ(0, engine.Render(true));  // nothing drawn, nothing crashes
}

}  // namespace
}  // namespace OrvalisSDK
