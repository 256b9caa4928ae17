// The start-up self-test of the render layer alone, and the peeling verdict
// of a test record. The layer draws its tests and peels with the pass
// shaders the shaders layer installs; without them it must say that nothing
// was tested and peel nothing (the tests with them are the shaders layer's).

#include <gtest/gtest.h>

#include <algorithm>

#include "RenderTestSupport.h"
#include "render/frame/CRenderShaderCreators.h"
#include "render/frame/CRenderer.h"
#include "render/gl/CRenderTestResults.h"
#include "render/targets/CRenderOffscreen.h"

namespace OrvalisSDK {
namespace {

bool Logged(const RenderTest::LogRecorder& log, const std::string& text)
{
    return std::find(log.messages.begin(), log.messages.end(), text) != log.messages.end();
}

TEST(CRendererStartupTests, WithoutPassShadersNothingIsTestedOrPeeled)
{
    ASSERT_FALSE(CRenderShaderCreators::CreatePassShader(EPassShader::COPY_TEXTURE));
    CRenderOffscreen target(1, 32, 32, false);
    ASSERT_TRUE(target.IsValid());
    CRenderer renderer(CRenderInitOptions(), CGfxOverrides(), CRenderTestResults(), target.Support(),
                       target.ResourceManager());
    renderer.SetRenderTarget(&target);
    ASSERT_EQ(RENDER_OK, renderer.Init());
    EXPECT_FALSE(renderer.CanPeel());
    RenderTest::LogRecorder log;
    CRenderTestResults results;
    EXPECT_EQ(RENDER_OK, renderer.RunStartupTests(results, 64, 64));
    results.m_testsRun = true;
    EXPECT_TRUE(results.m_hasBasicExtensions);
    EXPECT_FALSE(results.m_basicFboOk);
    EXPECT_FALSE(results.CanPeel());
    EXPECT_TRUE(Logged(log, "Pass shaders missing: framebuffer tests skipped"));
    EXPECT_FALSE(Logged(log, "Basic FBO status ok"));

    // Even a record that allows peeling cannot make the renderer peel
    // without the shaders to peel with.
    CRenderTestResults good = results;
    good.m_basicFboOk = true;
    good.m_floatFboOk = true;
    ASSERT_TRUE(good.CanPeel());
    EXPECT_EQ(RENDER_OK, renderer.SetTestResults(good));
    EXPECT_FALSE(renderer.CanPeel());
    renderer.DeleteResources();
}

TEST(CRendererStartupTests, FragmentPositionsAreReadFromWindowRowZeroWhereverItLands)
{
    // A 3 x 4 read-back, rows bottom first; every pixel's red is its column, green its row.
    const int32_t w = 3, h = 4;
    std::vector<unsigned char> rgba(static_cast<size_t>(w * h * 4));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            rgba[static_cast<size_t>((y * w + x) * 4)] = static_cast<unsigned char>(10 + x);
            rgba[static_cast<size_t>((y * w + x) * 4 + 1)] = static_cast<unsigned char>(20 + y);
        }
    const struct {
        bool flipped;
        int ax, ay, bx, by;
    } cases[] = {{false, 10, 20, 11, 21}, {true, 10, 23, 11, 22}};
    for (const auto& c : cases) {
        int ax = -1, ay = -1, bx = -1, by = -1;
        CRenderer::FragmentPositionSamples(rgba, w, h, c.flipped, ax, ay, bx, by);
        EXPECT_EQ(c.ax, ax) << c.flipped;
        EXPECT_EQ(c.ay, ay) << c.flipped;
        EXPECT_EQ(c.bx, bx) << c.flipped;
        EXPECT_EQ(c.by, by) << c.flipped;
    }
    // A read-back too small to hold both pixels gives zeros.
    int ax = -1, ay = -1, bx = -1, by = -1;
    CRenderer::FragmentPositionSamples(std::vector<unsigned char>(4), 1, 1, true, ax, ay, bx, by);
    EXPECT_EQ(0, ax + ay + bx + by);
}

struct CanPeelCase {
    bool run, basic, fbo;
    float fudge;
    bool forced, expected;
};

TEST(CRenderTestResultsCanPeel, NeedsEveryTestAndAFudgeStrictlyBelowTheLimit)
{
    const CanPeelCase cases[] = {
        {true, true, true, 0.0f, false, true},   {true, true, true, 9.9e-5f, false, true},
        {true, true, true, 1e-4f, false, false}, {true, true, true, 2e-4f, false, false},
        {true, true, true, 2e-4f, true, true},   {false, true, true, 0.0f, false, false},
        {true, false, true, 0.0f, false, false}, {true, true, false, 0.0f, false, false},
    };
    for (const CanPeelCase& c : cases) {
        CRenderTestResults results;
        results.m_testsRun = c.run;
        results.m_hasBasicExtensions = c.basic;
        results.m_basicFboOk = c.fbo;
        results.m_precisionFudge = c.fudge;
        results.m_peelingForced = c.forced;
        EXPECT_EQ(c.expected, results.CanPeel())
            << c.run << c.basic << c.fbo << " fudge " << c.fudge << " forced " << c.forced;
    }
}

}  // namespace
}  // namespace OrvalisSDK
