// Transparent frames through the engine: depth-peeled against depth-sorted,
// the layer limit, and the tiled composite of a multisampled target.

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>

#include "EngineTestSupport.h"
#include "render/gl/CRenderSupport.h"
#include "render/targets/CRenderOffscreen.h"

namespace OrvalisSDK {
namespace {

using namespace EngineTest;
using RenderTest::PixelAt;
using RenderTest::Rgb;

// Opaque blue behind; a 50% red square at z 0 and a 50% green one at z 0.5
// overlapping it in the middle. The near one is added first, so that only
// a correct order (sorted or peeled) gives the expected blend.
CPtr<CSceneNode> OverlapScene()
{
    CPtr<CSceneNode> root(new CSceneNode);
    root->AddChild(QuadNode(-2, -2, 2, 2, -1.0f, Flat(0, 0, 1)));
    root->AddChild(QuadNode(-0.2f, -0.2f, 1.0f, 1.0f, 0.5f, Flat(0, 1, 0, 0.5f, true)));
    root->AddChild(QuadNode(-1.0f, -1.0f, 0.2f, 0.2f, 0.0f, Flat(1, 0, 0, 0.5f, true)));
    return root;
}

std::unique_ptr<CCanvasU8> Render(Rig& rig, int depthPeeling, int maxLayers = 0, int stopLayer = 0)
{
    CRenderingOptions options;
    options.depthPeeling = static_cast<uint8_t>(depthPeeling);
    options.maxPeelLayers = maxLayers;
    options.peelStopLayer = stopLayer;
    rig.Engine().SetRenderingOptions(options);
    return rig.Frame(OverlapScene());
}

void ExpectNear(const Rgb& expected, const Rgb& actual, int tolerance)
{
    EXPECT_LE(std::abs(expected.r - actual.r), tolerance) << expected << " vs " << actual;
    EXPECT_LE(std::abs(expected.g - actual.g), tolerance) << expected << " vs " << actual;
    EXPECT_LE(std::abs(expected.b - actual.b), tolerance) << expected << " vs " << actual;
}

TEST(DepthPeelFrames, PeeledEqualsSortedWithinTwo)
{
    Rig rig(48, 48);
    ASSERT_EQ(0, rig.InitResult());
    ASSERT_TRUE(rig.Engine().CanPeel()) << "the self-test must allow peeling on this driver";
    auto sorted = Render(rig, 0);
    auto peeled = Render(rig, 1);
    ASSERT_TRUE(sorted && peeled);
    for (uint32_t y = 0; y < 48; y += 3)
        for (uint32_t x = 0; x < 48; x += 3)
            ExpectNear(PixelAt(*sorted, x, y), PixelAt(*peeled, x, y), 2);
    // The overlap: blue, then red over it, then green over both.
    ExpectNear(Rgb{64, 128, 64}, PixelAt(*peeled, 24, 24), 2);
}

// Without float colour targets the peel keeps its depths packed into four
// bytes; both sides of every comparison go through the same packing, so the
// picture is the same.
TEST(DepthPeelFrames, PackedDepthsPeelLikeFloatOnes)
{
    CGfxOverrides packed;
    packed.SetValue("USE_FLOAT_COLOUR_TARGETS_IN_FBOS", 0.0);
    Rig rig(48, 48, 1, packed);
    ASSERT_EQ(0, rig.InitResult());
    ASSERT_TRUE(rig.Engine().CanPeel());
    ASSERT_FALSE(rig.Engine().Renderer()->Support()->USE_FLOAT_COLOUR_TARGETS_IN_FBOS);
    auto sorted = Render(rig, 0);
    auto peeled = Render(rig, 1);
    ASSERT_TRUE(sorted && peeled);
    EXPECT_EQ(2, rig.Engine().Renderer()->LastPeelLayers());
    for (uint32_t y = 0; y < 48; y += 3)
        for (uint32_t x = 0; x < 48; x += 3)
            ExpectNear(PixelAt(*sorted, x, y), PixelAt(*peeled, x, y), 2);
}

TEST(DepthPeelFrames, LayerLimitOneDrawsOnlyTheFarthestLayer)
{
    Rig rig(48, 48);
    ASSERT_EQ(0, rig.InitResult());
    auto frame = Render(rig, 1, 1);
    ASSERT_TRUE(frame);
    // In the overlap the first layer peeled is the red square (the farthest
    // in front of the opaque scene); the green one over it is never drawn.
    ExpectNear(Rgb{128, 0, 128}, PixelAt(*frame, 24, 24), 2);
    // Where only the green square lies, it is that pixel's first layer.
    ExpectNear(Rgb{0, 128, 128}, PixelAt(*frame, 30, 18), 2);
    // Without transparency over it the background stays opaque blue.
    EXPECT_EQ((Rgb{0, 0, 255}), PixelAt(*frame, 8, 8));
}

TEST(DepthPeelFrames, ShowLayerTwoDrawsLayerOneAndShowsTheSecondDepth)
{
    Rig rig(48, 48);
    ASSERT_EQ(0, rig.InitResult());
    auto frame = Render(rig, 1, 0, 2);
    ASSERT_TRUE(frame);
    // In the overlap, the green square's depth (layer 2) as grey over all.
    const Rgb shown = PixelAt(*frame, 24, 24);
    EXPECT_GT(shown.r, 100) << shown;
    EXPECT_EQ(shown.r, shown.g);
    EXPECT_EQ(shown.r, shown.b);
    // The view replaces the frame: where the second layer has nothing its
    // texture holds the cleared 0.
    EXPECT_EQ((Rgb{0, 0, 0}), PixelAt(*frame, 16, 32));
}

TEST(DepthPeelFrames, MultisampledTilesGiveTheSamePicture)
{
    Rig single(48, 48);
    Rig multi(48, 48, 4);
    ASSERT_EQ(0, single.InitResult());
    ASSERT_EQ(0, multi.InitResult());
    auto plain = Render(single, 1);
    auto tiled = Render(multi, 1);
    ASSERT_TRUE(plain && tiled);
    // Away from the squares' edges the pictures agree; at the edges the
    // tiles' supersampling may smooth.
    const uint32_t points[][2] = {{24, 24}, {30, 18}, {18, 30}, {2, 2}, {45, 45}, {12, 12}, {36, 36}};
    for (const auto& p : points)
        ExpectNear(PixelAt(*plain, p[0], p[1]), PixelAt(*tiled, p[0], p[1]), 3);
}

// The driver's framebuffer check, answering "incomplete" for the peel's depth framebuffers (a
// rectangle texture that is not RGB as colour, a renderbuffer as depth) and the driver's answer
// for every other one.
CRenderSupport* g_support = nullptr;
PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC g_realCheck = nullptr;
int g_refused = 0;
GLenum APIENTRY DepthFramebuffersIncomplete(GLenum target)
{
    GLint colourType = 0, colour = 0, depthType = 0;
    g_support->glGetFramebufferAttachmentParameterivEXT(
        target, GL_COLOR_ATTACHMENT0_EXT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT, &colourType);
    g_support->glGetFramebufferAttachmentParameterivEXT(target, GL_COLOR_ATTACHMENT0_EXT,
                                                        GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &colour);
    g_support->glGetFramebufferAttachmentParameterivEXT(
        target, GL_DEPTH_ATTACHMENT_EXT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT, &depthType);
    if (colourType == GL_TEXTURE && depthType == GL_RENDERBUFFER_EXT) {
        GLint bound = 0, format = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE_ARB, &bound);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, static_cast<GLuint>(colour));
        const bool rectangle = glGetError() == GL_NO_ERROR;
        if (rectangle)
            glGetTexLevelParameteriv(GL_TEXTURE_RECTANGLE_ARB, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, static_cast<GLuint>(bound));
        if (rectangle && format != GL_RGB8 && format != GL_RGB) {
            ++g_refused;
            return GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT;
        }
    }
    return g_realCheck(target);
}

// Peeling needs every one of its framebuffers: without the depth ones the transparent buckets
// are drawn in a plain pass into the target (their order then is the one they were gathered in),
// never into whatever framebuffer happens to be bound.
TEST(DepthPeelFrames, IncompleteDepthFramebuffersDrawWithoutPeeling)
{
    Rig rig(48, 48);
    ASSERT_EQ(0, rig.InitResult());
    auto sorted = Render(rig, 0);
    ASSERT_TRUE(sorted);

    // The peel's resources are made again at the next size change: once at another size, then
    // back at this one with the depth framebuffers refused.
    rig.Target().Resize(64, 64);
    rig.Engine().Resized();
    ASSERT_TRUE(Render(rig, 0));
    rig.Target().Resize(48, 48);
    g_support = rig.Engine().Renderer()->Support().Get();
    g_realCheck = g_support->glCheckFramebufferStatusEXT;
    g_refused = 0;
    g_support->glCheckFramebufferStatusEXT = &DepthFramebuffersIncomplete;
    rig.Engine().Resized();
    auto peeled = Render(rig, 1);
    g_support->glCheckFramebufferStatusEXT = g_realCheck;
    ASSERT_TRUE(peeled);
    EXPECT_EQ(2, g_refused);
    // The opaque background, a square alone, and the overlap in either order of the two.
    EXPECT_EQ(PixelAt(*sorted, 8, 8), PixelAt(*peeled, 8, 8));
    EXPECT_EQ(PixelAt(*sorted, 30, 18), PixelAt(*peeled, 30, 18));
    const Rgb overlap = PixelAt(*peeled, 24, 24);
    const bool eitherOrder = (std::abs(overlap.r - 64) <= 2 && std::abs(overlap.g - 128) <= 2) ||
                             (std::abs(overlap.r - 128) <= 2 && std::abs(overlap.g - 64) <= 2);
    EXPECT_TRUE(eitherOrder) << overlap;
    EXPECT_NEAR(64, overlap.b, 2) << overlap;
}

}  // namespace
}  // namespace OrvalisSDK
