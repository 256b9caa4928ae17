/*
 * Checks the offscreen render target over its whole life: creation, drawing, resolve, read-back,
 * resize and release of its context. A shared helper paints a blue target with two red rows at the
 * bottom, which makes both the colours and the row order visible in the canvas. Drawing needs the
 * context active and the framebuffer bound, and Present comes before the read. Some tests look at
 * GL state directly, so they depend on which context and framebuffer are current.
 */
#include "render/CRenderOffscreen.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <gtest/gtest.h>

#include <memory>

#include "RenderTestSupport.h"
#include "platform/GLContextHelper.h"
#include "render/CRenderSupport.h"

namespace OrvalisSDK {
namespace {

using RenderTest::LogRecorder;
using RenderTest::PixelAt;
using RenderTest::Rgb;

// The channels are exact 8-bit values, such as 0.2 * 255 = 51 and 0.4 * 255 = 102, so the tests
// compare them without a tolerance.
const Rgb kBlue{51, 102, 153};  // clear colour (0.2, 0.4, 0.6)
const Rgb kRed{255, 0, 0};

// Clears the whole target blue and its bottom two rows red.
void ClearBlueWithRedBottom(CRenderOffscreen& target)
{
    ASSERT_EQ(RENDER_OK, target.Activate());
    // Activate makes the context current; this call directs the clears to the target's own
    // framebuffer.
    target.BindFramebuffer(*target.Support());
    glViewport(0, 0, GLsizei(target.Width()), GLsizei(target.Height()));
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // glClear ignores the viewport but obeys the scissor box, so this is what limits the red to GL
    // rows 0 and 1. It is switched off again so that later clears reach the whole target.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, GLsizei(target.Width()), 2);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

// The parameter turns multisampling on or off.
class RenderOffscreenClear : public ::testing::TestWithParam<bool> {};

TEST_P(RenderOffscreenClear, ClearedColourReadsBackTopRowFirst)
{
    const bool multisample = GetParam();
    CRenderOffscreen target(4, 16, 8, multisample);
    ASSERT_TRUE(target.IsValid());
    EXPECT_EQ(RENDER_OK, target.Attach());  // already attached: nothing more to do
    EXPECT_EQ(4, target.NumSamples());
    EXPECT_EQ(16u, target.Width());
    EXPECT_EQ(8u, target.Height());
    ASSERT_TRUE(target.Support());
    const CFramebufferTexture colour = target.ColourTexture();
    EXPECT_EQ(GLenum(GL_TEXTURE_RECTANGLE_ARB), colour.target);
    EXPECT_NE(0u, colour.id);
    EXPECT_EQ(3, colour.channels);

    ClearBlueWithRedBottom(target);
    // Depth and stencil share one buffer: the mirror pass needs the stencil.
    GLint depthBits = 0, stencilBits = 0, samples = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    glGetIntegerv(GL_SAMPLES, &samples);
    EXPECT_GE(depthBits, 24);
    EXPECT_GE(stencilBits, 8);
    // NumSamples reports 4 in both runs, but the bound framebuffer has samples only in the
    // multisampled one.
    EXPECT_EQ(multisample ? 4 : 0, samples);

    if (multisample) {
        // Nothing reaches the colour texture before the resolve.
        std::unique_ptr<CCanvasU8> unresolved(target.ReadPixels(0, 0, 16, 8));
        ASSERT_TRUE(unresolved);
        EXPECT_NE(kBlue, PixelAt(*unresolved, 8, 0));
    }
    EXPECT_EQ(RENDER_OK, target.Present(true));

    std::unique_ptr<CCanvasU8> canvas(target.ReadPixels(0, 0, 16, 8));
    ASSERT_TRUE(canvas);
    EXPECT_EQ(16u, canvas->Width());
    EXPECT_EQ(8u, canvas->Height());
    EXPECT_EQ(3u, canvas->Channels());
    // Tests both side edges, and rows 5 and 6 on either side of the colour boundary. With a height
    // of 8, GL rows 0 and 1 become canvas rows 7 and 6.
    for (uint32_t x : {0u, 15u}) {
        EXPECT_EQ(kBlue, PixelAt(*canvas, x, 0)) << x;
        EXPECT_EQ(kBlue, PixelAt(*canvas, x, 5)) << x;
        EXPECT_EQ(kRed, PixelAt(*canvas, x, 6)) << x;  // GL's bottom rows are the canvas's last
        EXPECT_EQ(kRed, PixelAt(*canvas, x, 7)) << x;
    }
}

INSTANTIATE_TEST_SUITE_P(SingleAndMultisampled, RenderOffscreenClear, ::testing::Bool());

TEST(RenderOffscreen, ResizeRebuildsOnlyOnChangeAndRefusesZero)
{
    CRenderOffscreen target(0, 16, 8, false);
    ASSERT_TRUE(target.IsValid());
    CRenderSupport& support = *target.Support();
    const unsigned texture = target.ColourTexture().id;

    // Same size: nothing re-created, the render framebuffer bound again.
    support.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    target.Resize(16, 8);
    EXPECT_EQ(texture, target.ColourTexture().id);
    GLint bound = 0;
    // Framebuffer 0 was bound just before the resize, so a non-zero binding must come from Resize
    // itself.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    EXPECT_NE(0, bound);

    {
        // A refused size is logged as an assertion and leaves the old size and texture width in
        // place. The negative width triggers a check of its own, apart from the one for zero.
        LogRecorder log;
        target.Resize(0, 8);
        target.Resize(16, 0);
        target.Resize(-3, 8);
        EXPECT_TRUE(log.Asserted("width != 0"));
        EXPECT_TRUE(log.Asserted("height != 0"));
        EXPECT_TRUE(log.Asserted("width > 0"));
    }
    EXPECT_EQ(16u, target.Width());
    EXPECT_EQ(8u, target.Height());
    EXPECT_EQ(16, target.ColourTexture().width);

    target.Resize(32, 4);
    EXPECT_EQ(32u, target.Width());
    EXPECT_EQ(32, target.ColourTexture().width);
    EXPECT_EQ(4, target.ColourTexture().height);
    // Drawing again shows that the rebuilt target is usable. With a height of 4 the red rows are
    // canvas rows 2 and 3.
    ClearBlueWithRedBottom(target);
    EXPECT_EQ(RENDER_OK, target.Present(false));
    std::unique_ptr<CCanvasU8> canvas(target.ReadPixels(0, 0, 32, 4));
    ASSERT_TRUE(canvas);
    EXPECT_EQ(kBlue, PixelAt(*canvas, 31, 0));
    EXPECT_EQ(kRed, PixelAt(*canvas, 31, 3));
}

TEST(RenderOffscreen, ReadOutsideTheTargetIsReported)
{
    CRenderOffscreen target(0, 8, 8, false);
    LogRecorder log;
    // Asks for columns 4 to 11 of a target 8 wide, so the width check reports it, while rows 0 to
    // 7 fit exactly.
    std::unique_ptr<CCanvasU8> canvas(target.ReadPixels(4, 0, 8, 8));
    EXPECT_TRUE(log.Asserted("width - x <= w"));
    EXPECT_FALSE(log.Asserted("height - y <= h"));
    ASSERT_TRUE(canvas);  // the read still goes ahead
    EXPECT_EQ(8u, canvas->Width());
    // An empty area gives no canvas at all, unlike the oversized one above.
    EXPECT_EQ(nullptr, target.ReadPixels(0, 0, 0, 8));
}

TEST(RenderOffscreen, AdoptedContextIsNeverDeleted)
{
    Platform::PlatformGLContext* external =
        Platform::CreatePlatformGLContext(Platform::ChooseDefaultPixelFormat(), nullptr);
    ASSERT_NE(nullptr, external);
    {
        // The inner scope destroys the target while the caller's context lives on. The requested
        // sample count is 0, yet 4 is reported.
        CRenderOffscreen target(0, 8, 8, false, external);
        EXPECT_EQ(4, target.NumSamples());
        EXPECT_EQ(reinterpret_cast<uintptr_t>(external), target.NativeHandle());
        EXPECT_EQ(RENDER_OK, target.SetContext(external));  // the same handle again changes nothing
        ClearBlueWithRedBottom(target);
        EXPECT_EQ(RENDER_OK, target.Present(true));
        std::unique_ptr<CCanvasU8> canvas(target.ReadPixels(0, 0, 8, 8));
        ASSERT_TRUE(canvas);
        EXPECT_EQ(kBlue, PixelAt(*canvas, 0, 0));
    }
    // Works only if the target's destructor left the context alone; the caller deletes it at the
    // end.
    ASSERT_TRUE(Platform::MakeContextCurrent(external));
    EXPECT_NE(nullptr, glGetString(GL_VERSION));
    Platform::DeletePlatformGLContext(external);
}

TEST(RenderOffscreen, DeactivateReleasesTheContext)
{
    CRenderOffscreen target(0, 8, 8, false);
    EXPECT_EQ(RENDER_OK, target.Activate());
    // The version string serves as a probe: the test takes null to mean that no context is
    // current.
    EXPECT_NE(nullptr, glGetString(GL_VERSION));
    EXPECT_EQ(RENDER_OK, target.Deactivate());
    EXPECT_EQ(nullptr, glGetString(GL_VERSION));
    EXPECT_EQ(RENDER_OK, target.SetCurrent(true));  // on does nothing
    EXPECT_EQ(nullptr, glGetString(GL_VERSION));
    EXPECT_EQ(RENDER_OK, target.Flush(true));  // makes it current again
    EXPECT_NE(nullptr, glGetString(GL_VERSION));
    // Off releases the context just as Deactivate does, while on, as seen above, does not bring it
    // back.
    EXPECT_EQ(RENDER_OK, target.SetCurrent(false));
    EXPECT_EQ(nullptr, glGetString(GL_VERSION));
}

}  // namespace
}  // namespace OrvalisSDK
