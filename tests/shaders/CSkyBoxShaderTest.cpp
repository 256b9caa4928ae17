/*
 * Tests CSkyBoxShader in three steps: its parameter lists and defaults, the arithmetic that limits
 * a face's size, and a real draw into an 8 x 8 offscreen target. The first two make no GL calls of
 * their own. The third sets the depth state directly in GL, draws a quad bucket through the
 * shader, and reads the state back.
 */
#include "shaders/CSkyBoxShader.h"

#include <GL/gl.h>

#include "imaging/canvas/CCanvasU8.h"
#include "render/buckets/CRenderBucket.h"
#include "render/frame/CRenderer.h"
#include "render/gl/CRenderInitOptions.h"
#include "render/gl/CRenderTestResults.h"
#include "render/targets/CRenderOffscreen.h"
#include "scene/shading/CGfxOverrides.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace OrvalisSDK {
namespace {

TEST(CSkyBoxShader, ParameterListsAndDefaults)
{
    CSkyBoxShader shader;
    const struct {
        int kind;
        ShaderParamNames names;
    } cases[] = {
        {0, {}},
        {PARAM_CANVAS, {"cubeface"}},
        {PARAM_COLOUR, {}},
        {PARAM_FLOAT, {"max_skybox_resolution"}},
        {PARAM_STRING, {"name"}},
        {PARAM_VECTOR, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shader.ParameterNames(c.kind), c.names) << "kind " << c.kind;

    float resolution = 0.0F;
    ASSERT_TRUE(shader.GetFloat("max_skybox_resolution", resolution));
    EXPECT_EQ(resolution, 1024.0F);
    CPtr<CCanvas> face;
    // No face picture exists until SetCanvas gives one, so the lookup reports failure first and
    // success after.
    EXPECT_FALSE(shader.GetCanvas("cubeface", face));
    const CPtr<CCanvas> image(new CCanvasU8(4, 4, 3, 0));
    shader.SetCanvas("cubeface", image);
    ASSERT_TRUE(shader.GetCanvas("cubeface", face));
    EXPECT_EQ(face, image);
    EXPECT_FALSE(shader.IsTransparent());
    // Asked with a null renderer, so the count of 1 must come out without using one.
    EXPECT_EQ(shader.NumRenderPasses(nullptr), 1U);
}

TEST(CSkyBoxShader, FaceSizeLimitTable)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // The setting loses its fraction (1000.9 gives 1000), is raised to at least 512 (256 gives
    // 512) and is capped by the texture size (4096 with 2048 gives 2048).
    const struct {
        float setting;
        // 0 means no cap: 4096 then stays 4096.
        int maxTextureSize;
        // Unsigned, so a setting of -1 becomes the largest value, 0xFFFFFFFF, and only the cap
        // brings it down to 2048. NaN and 3.0e9 give 0x80000000 when uncapped.
        unsigned limit;
    } cases[] = {
        {1024.0F, 2048, 1024},   {1000.9F, 2048, 1000},    {256.0F, 2048, 512},    {511.9F, 0, 512},
        {0.0F, 2048, 512},       {4096.0F, 2048, 2048},    {4096.0F, 0, 4096},     {-1.0F, 2048, 2048},
        {-1.0F, 0, 0xFFFFFFFFU}, {nan, 2048, 2048},        {infinity, 2048, 2048}, {-infinity, 2048, 2048},
        {3.0e9F, 2048, 2048},    {3.0e9F, 0, 0x80000000U}, {nan, 0, 0x80000000U},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CSkyBoxShader::FaceSizeLimit(c.setting, c.maxTextureSize), c.limit)
            << c.setting << " " << c.maxTextureSize;
}

// Drawing the sky box leaves the depth write mask and the depth test as it found them.
TEST(CSkyBoxShader, DepthStateIsRestored)
{
    // Declared before the renderer, which is given its support and resource manager, so that it is
    // destroyed after it.
    CRenderOffscreen target(1, 8, 8, false);
    ASSERT_TRUE(target.IsValid());
    CRenderer renderer(CRenderInitOptions(), CGfxOverrides(), CRenderTestResults(), target.Support(),
                       target.ResourceManager());
    renderer.SetRenderTarget(&target);
    ASSERT_EQ(RENDER_OK, renderer.Init());
    CPtr<CSkyBoxShader> shader(new CSkyBoxShader);
    shader->SetCanvas("cubeface", CPtr<CCanvas>(new CCanvasU8(4, 4, 3, 0)));
    std::unique_ptr<CRenderBucket> quad(CRenderer::MakeQuadBucket(CPtr<CShader>(shader)));
    // Offscreen targets share one context: what this test sets is put back for the next.
    GLboolean maskBefore = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &maskBefore);
    const bool depthTestBefore = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    // All four combinations are tried, because a draw that simply left both switched on would pass
    // the first one.
    for (const bool mask : {true, false})
        for (const bool depthTest : {true, false}) {
            glDepthMask(mask ? GL_TRUE : GL_FALSE);
            if (depthTest)
                glEnable(GL_DEPTH_TEST);
            else
                glDisable(GL_DEPTH_TEST);
            // Starts at -1 so that the check for 0 fails if Render never writes a result.
            int result = -1;
            shader->Render(result, 0, quad.get(), &renderer);
            // EXPECT rather than ASSERT in this loop: an early return would skip putting the depth
            // state back.
            EXPECT_EQ(0, result);
            GLboolean after = GL_FALSE;
            glGetBooleanv(GL_DEPTH_WRITEMASK, &after);
            EXPECT_EQ(mask, after == GL_TRUE) << mask << depthTest;
            EXPECT_EQ(depthTest, glIsEnabled(GL_DEPTH_TEST) == GL_TRUE) << mask << depthTest;
        }
    glDepthMask(maskBefore);
    if (depthTestBefore)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    // The bucket made with the shader goes first, then DeleteShader, then DeleteResources, all
    // while the target is still alive.
    quad.reset();
    renderer.DeleteShader(shader.Get());
    renderer.DeleteResources();
}

}  // namespace
}  // namespace OrvalisSDK
