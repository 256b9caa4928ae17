// The start-up self-test run by a renderer on a small offscreen target with
// the pass shaders installed, and the peeling verdict drawn from its record.

#include <gtest/gtest.h>

#include <algorithm>

#include "render/RenderTestSupport.h"
#include "render/frame/CRenderer.h"
#include "render/gl/CGLResourceManager.h"
#include "render/gl/CRenderSupport.h"
#include "render/gl/CRenderTestResults.h"
#include "render/targets/CRenderOffscreen.h"
#include "shaders/RegisterSceneShaderCreators.h"

namespace OrvalisSDK {
namespace {

bool Logged(const RenderTest::LogRecorder& log, const std::string& text)
{
    return std::find(log.messages.begin(), log.messages.end(), text) != log.messages.end();
}

// A renderer with the pass shaders installed, on a small offscreen target of its own.
class CRendererStartupTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterSceneShaderCreators();
        ASSERT_TRUE(target.IsValid());
        renderer.SetRenderTarget(&target);
        ASSERT_EQ(RENDER_OK, renderer.Init());
    }
    void TearDown() override
    {
        if (const CPtr<CRenderSupport> support = target.Support())
            support->FORCE_PEELING = false;
        renderer.DeleteResources();
    }
    CRenderOffscreen target{1, 32, 32, false};
    CRenderer renderer{CRenderInitOptions(), CGfxOverrides(), CRenderTestResults(), target.Support(),
                       target.ResourceManager()};
};

TEST_F(CRendererStartupTests, LlvmpipeCanPeelWithAnExactFloatDepth)
{
    RenderTest::LogRecorder log;
    CRenderTestResults results;
    EXPECT_EQ(RENDER_OK, renderer.RunStartupTests(results, 250, 250));
    results.m_testsRun = true;

    EXPECT_TRUE(results.m_hasBasicExtensions);
    EXPECT_TRUE(results.m_basicFboOk);
    EXPECT_TRUE(results.m_floatFboOk);
    EXPECT_FALSE(results.m_fboTextureFlip);
    EXPECT_FALSE(results.m_occlusionQueryBroken);
    EXPECT_FALSE(results.m_shaderKilProblem);
    EXPECT_LT(results.m_precisionFudge, 1e-4f);
    EXPECT_TRUE(results.CanPeel());
    // The last capture is the ramp copied through a texture, read back top row first.
    ASSERT_TRUE(results.m_capture);
    ASSERT_EQ(250u, results.m_capture->Width());
    ASSERT_EQ(250u, results.m_capture->Height());
    for (const auto& at : {std::make_pair(0u, 0u), std::make_pair(3u, 0u), std::make_pair(7u, 249u)})
        EXPECT_EQ(((249u - at.second) * 250u + at.first) % 256u,
                  *results.m_capture->PixelU8(at.first, at.second, 0))
            << at.first << "," << at.second;
    EXPECT_FALSE(results.m_secondCapture);
    // Pixel (0, 0) reads 0.5 / 255 + 0.001 rounded, (1, 1) one more.
    EXPECT_EQ(1, results.m_fragPosX);
    EXPECT_EQ(1, results.m_fragPosY);

    EXPECT_EQ("Render test results:", log.messages.front());
    EXPECT_TRUE(Logged(log, "Has basic extensions"));
    EXPECT_TRUE(Logged(log, "Basic FBO status ok"));
    EXPECT_TRUE(Logged(log, "Float FBO status ok"));
    EXPECT_FALSE(Logged(log, "FBO texture flip needed"));
    EXPECT_TRUE(Logged(log, "Precision fudge = 0"));
    EXPECT_TRUE(Logged(log, "fragment.position[0][0] = 1, 1"));
    EXPECT_TRUE(Logged(log, "fragment.position[1][1] = 2, 2"));

    // Adopting the record keeps peeling on; a record without a working
    // framebuffer turns it off.
    EXPECT_EQ(RENDER_OK, renderer.SetTestResults(results));
    EXPECT_TRUE(renderer.CanPeel());
    CRenderTestResults broken = results;
    broken.m_basicFboOk = false;
    renderer.SetTestResults(broken);
    EXPECT_FALSE(renderer.CanPeel());
}

TEST_F(CRendererStartupTests, ForcedPeelingSkipsTheFramebufferTestsAndClaimsNoFloatTargets)
{
    ASSERT_TRUE(target.Support()->TEXTURE_FLOAT);
    target.Support()->FORCE_PEELING = true;
    RenderTest::LogRecorder log;
    CRenderTestResults results;
    EXPECT_EQ(RENDER_OK, renderer.RunStartupTests(results, 64, 64));
    EXPECT_TRUE(Logged(log, "Basic FBO tests skipped as peeling is forced"));
    EXPECT_TRUE(results.m_peelingForced);
    EXPECT_TRUE(results.m_basicFboOk);
    // The float test did not run, so nothing vouches for float targets.
    EXPECT_FALSE(results.m_floatFboOk);
    EXPECT_FALSE(results.m_capture);
}

TEST_F(CRendererStartupTests, SelfTestLeavesNoFramebuffersQueriesOrProgramsBehind)
{
    CRenderSupport& support = *target.Support();
    // Every name handed out while the test ran must be free again.
    auto nextNames = [&](GLuint out[3]) {
        support.glGenRenderbuffersEXT(1, &out[0]);
        support.glGenFramebuffersEXT(1, &out[1]);
        support.glGenQueriesARB(1, &out[2]);
        support.glDeleteRenderbuffersEXT(1, &out[0]);
        support.glDeleteFramebuffersEXT(1, &out[1]);
        support.glDeleteQueriesARB(1, &out[2]);
    };
    GLuint before[3], after[3];
    nextNames(before);
    const size_t programOwners = target.ResourceManager()->ProgramOwnerCount();
    CRenderTestResults results;
    renderer.RunStartupTests(results, 64, 64);
    nextNames(after);
    // The test shaders' programs went with them.
    EXPECT_EQ(programOwners, target.ResourceManager()->ProgramOwnerCount());
    ASSERT_LT(before[1] + 1, after[1]);  // the test did make framebuffers
    for (GLuint name = before[0] + 1; name < after[0]; ++name)
        EXPECT_FALSE(support.glIsRenderbufferEXT(name)) << name;
    for (GLuint name = before[1] + 1; name < after[1]; ++name)
        EXPECT_FALSE(support.glIsFramebufferEXT(name)) << name;
    for (GLuint name = before[2] + 1; name < after[2]; ++name)
        EXPECT_FALSE(support.glIsQueryARB(name)) << name;
}

}  // namespace
}  // namespace OrvalisSDK
