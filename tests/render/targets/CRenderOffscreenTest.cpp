/*
 * Checks the offscreen target, which draws into a framebuffer of its own and offers the result as
 * a rectangle texture, in a context it creates or adopts. A frame goes through Activate,
 * BindFramebuffer, the GL drawing and Present; with multisampling, only Present brings the samples
 * into the texture that ReadPixels and sampling see. The blue image with red bottom rows gives
 * away a flipped or shifted result. Further tests cover resizing, out-of-range reads and the
 * release of resources when the context changes or the target ends.
 */
#include "render/targets/CRenderOffscreen.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <gtest/gtest.h>

#include <memory>

#include "GLResourceTestSupport.h"
#include "RenderTestSupport.h"
#include "imaging/canvas/CCanvasU8.h"
#include "platform/GLContextHelper.h"
#include "render/gl/CGLResourceManager.h"
#include "render/gl/CRenderSupport.h"
#include "render/gl/CTexture.h"
#include "render/targets/CRenderFBO.h"

namespace OrvalisSDK {
namespace {

using RenderTest::LogRecorder;
using RenderTest::PixelAt;
using RenderTest::Rgb;

// Each channel is the clear value times 255, for example 0.4 x 255 = 102. All three come out
// whole, so the tests can compare without a tolerance.
const Rgb kBlue{51, 102, 153};  // clear colour (0.2, 0.4, 0.6)
const Rgb kRed{255, 0, 0};

// Clears the whole target blue and its bottom two rows red.
void ClearBlueWithRedBottom(CRenderOffscreen& target)
{
    // A failed ASSERT only leaves this helper; the calling test carries on and fails at its own
    // checks.
    ASSERT_EQ(RENDER_OK, target.Activate());
    target.BindFramebuffer(*target.Support());
    glViewport(0, 0, GLsizei(target.Width()), GLsizei(target.Height()));
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // glClear ignores the viewport but obeys the scissor box, so this is what limits the red to
    // two rows. It must be off again afterwards, or later clears would be cut as well.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, GLsizei(target.Width()), 2);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

// The parameter says whether the target is multisampled.
class RenderOffscreenClear : public ::testing::TestWithParam<bool> {};

TEST_P(RenderOffscreenClear, ClearedColourReadsBackTopRowFirst)
{
    const bool multisample = GetParam();
    CRenderOffscreen target(4, 16, 8, multisample);
    ASSERT_TRUE(target.IsValid());
    EXPECT_EQ(RENDER_OK, target.Attach());  // already attached: nothing more to do
    // This is 4 in both runs; what the framebuffer really has is asked through GL_SAMPLES below.
    EXPECT_EQ(4, target.NumSamples());
    EXPECT_EQ(16u, target.Width());
    EXPECT_EQ(8u, target.Height());
    ASSERT_TRUE(target.Support());
    ASSERT_TRUE(target.ResourceManager());
    const CTextureBase* colour = target.ColourTexture();
    ASSERT_NE(nullptr, colour);
    EXPECT_EQ(GLenum(GL_TEXTURE_RECTANGLE_ARB), colour->Target());
    EXPECT_NE(0u, colour->Id());
    EXPECT_EQ(3u, colour->Channels());
    EXPECT_EQ(16u, colour->Width());
    // The colour texture is the target's own, listed with its manager.
    EXPECT_EQ(target.ResourceManager().Get(), colour->Manager());
    // The colour texture is the single naked one, so a count above 1 would mean that an extra
    // texture was left behind.
    EXPECT_EQ(1u, target.ResourceManager()->NakedTextureCount());

    ClearBlueWithRedBottom(target);
    // Depth and stencil share one buffer: the mirror pass needs the stencil.
    GLint depthBits = 0, stencilBits = 0, samples = 0;
    // These queries describe the framebuffer bound now, which the clear helper left as the render
    // framebuffer.
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    glGetIntegerv(GL_SAMPLES, &samples);
    EXPECT_GE(depthBits, 24);
    EXPECT_GE(stencilBits, 8);
    EXPECT_EQ(multisample ? 4 : 0, samples);

    if (multisample) {
        // Nothing reaches the colour texture before the resolve.
        std::unique_ptr<CCanvasU8> unresolved(target.ReadPixels(0, 0, 16, 8));
        ASSERT_TRUE(unresolved);
        // The blue sits in the multisample buffer until Present, so finding it here would mean the
        // read had bypassed the resolve.
        EXPECT_NE(kBlue, PixelAt(*unresolved, 8, 0));
    }
    EXPECT_EQ(RENDER_OK, target.Present(true));

    std::unique_ptr<CCanvasU8> canvas(target.ReadPixels(0, 0, 16, 8));
    ASSERT_TRUE(canvas);
    EXPECT_EQ(16u, canvas->Width());
    EXPECT_EQ(8u, canvas->Height());
    EXPECT_EQ(3u, canvas->Channels());
    // The first and last columns catch a sideways error. GL row y becomes canvas row 7 - y, so the
    // red rows 0 and 1 land on 7 and 6, and row 5 is the last blue one.
    for (uint32_t x : {0u, 15u}) {
        EXPECT_EQ(kBlue, PixelAt(*canvas, x, 0)) << x;
        EXPECT_EQ(kBlue, PixelAt(*canvas, x, 5)) << x;
        EXPECT_EQ(kRed, PixelAt(*canvas, x, 6)) << x;  // GL's bottom rows are the canvas's last
        EXPECT_EQ(kRed, PixelAt(*canvas, x, 7)) << x;
    }
}

// Draws source over the whole of destination with fixed-function texturing,
// one texel per pixel.
void DrawTexture(CTextureBase& source, CRenderFBO& destination)
{
    ASSERT_EQ(RENDER_OK, destination.Activate());
    // The destination's size also serves as the source's texel range below, so both must be
    // equally large.
    const float w = float(destination.Width()), h = float(destination.Height());
    glViewport(0, 0, GLsizei(w), GLsizei(h));
    glMatrixMode(GL_PROJECTION);
    // With both matrices at identity, vertices from -1 to 1 cover the whole viewport.
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    const GLenum target = source.Target();
    glEnable(target);
    source.Bind();
    // Nearest filtering keeps neighbouring texels from mixing, so colours can be compared exactly.
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Replacing makes the output the texel itself, whatever the current GL colour is.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBegin(GL_QUADS);  // rectangle textures take texel coordinates
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    // Here w is 16, not 1: the pixel centre at 0.5 then falls on texel 0 and the one at 15.5 on
    // texel 15.
    glTexCoord2f(w, 0);
    glVertex2f(1, -1);
    glTexCoord2f(w, h);
    glVertex2f(1, 1);
    glTexCoord2f(0, h);
    glVertex2f(-1, 1);
    glEnd();
    // Unbinding and disabling keep this texture out of whatever is drawn next in the context.
    glBindTexture(target, 0);
    glDisable(target);
}

TEST_P(RenderOffscreenClear, ColourTextureSamplesWhatWasDrawn)
{
    const Rgb kGreen{0, 255, 0};
    CRenderOffscreen target(4, 16, 8, GetParam());
    ASSERT_NE(nullptr, target.ColourTexture());
    ClearBlueWithRedBottom(target);
    glEnable(GL_SCISSOR_TEST);  // and the left column green, to see both axes
    // One column wide and the full 8 rows high, so it also covers the red at the bottom: (0, 7)
    // ends up green.
    glScissor(0, 0, 1, 8);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    ASSERT_EQ(RENDER_OK, target.Present(true));

    // Sampled into a framebuffer of a texture made the way a renderer on
    // this target makes its own.
    CTexture copy(target.ResourceManager().Get(), 16, 8, 4, nullptr, 0, CDirtyStamp(), TEXTURE_RECTANGLE);
    // Locals are destroyed in reverse order: the framebuffer goes before its texture, and both go
    // before the target whose context and manager they use.
    CRenderFBO destination(target.Support().Get(), &copy, true);
    ASSERT_EQ(RENDER_OK, destination.AttachResult());
    DrawTexture(*target.ColourTexture(), destination);
    std::unique_ptr<CCanvasU8> canvas(destination.ReadPixels(0, 0, 16, 8));
    ASSERT_TRUE(canvas);
    EXPECT_EQ(4u, canvas->Channels());
    EXPECT_EQ(kGreen, PixelAt(*canvas, 0, 0));
    EXPECT_EQ(kGreen, PixelAt(*canvas, 0, 7));
    EXPECT_EQ(kBlue, PixelAt(*canvas, 15, 0));
    // Column 1 is the first one beside the green, and rows 5 and 6 lie on either side of the blue
    // and red border, so a shift by one texel in either direction fails.
    EXPECT_EQ(kBlue, PixelAt(*canvas, 1, 5));
    EXPECT_EQ(kRed, PixelAt(*canvas, 1, 6));
    EXPECT_EQ(kRed, PixelAt(*canvas, 15, 7));
}

// Bool() supplies false and true, so each TEST_P above runs once without and once with
// multisampling.
INSTANTIATE_TEST_SUITE_P(SingleAndMultisampled, RenderOffscreenClear, ::testing::Bool());

TEST(RenderOffscreen, ResizeRebuildsOnlyOnChangeAndRefusesZero)
{
    CRenderOffscreen target(0, 16, 8, false);
    ASSERT_TRUE(target.IsValid());
    CRenderSupport& support = *target.Support();
    const CTextureBase* texture = target.ColourTexture();
    const unsigned textureId = texture->Id();

    // Same size: nothing re-created, the render framebuffer bound again.
    support.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    target.Resize(16, 8);
    EXPECT_EQ(texture, target.ColourTexture());
    EXPECT_EQ(textureId, target.ColourTexture()->Id());
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    EXPECT_NE(0, bound);

    {
        LogRecorder log;
        target.Resize(0, 8);
        target.Resize(16, 0);
        // A negative width passes the test against zero and is caught by the separate "width > 0"
        // check. After all three refusals the old size and texture remain.
        target.Resize(-3, 8);
        EXPECT_TRUE(log.Asserted("width != 0"));
        EXPECT_TRUE(log.Asserted("height != 0"));
        EXPECT_TRUE(log.Asserted("width > 0"));
    }
    EXPECT_EQ(16u, target.Width());
    EXPECT_EQ(8u, target.Height());
    EXPECT_EQ(16u, target.ColourTexture()->Width());

    // 32 x 4 has as many pixels as 16 x 8, so a comparison by area alone would miss this change.
    // From here on the texture pointer taken above is stale and must not be followed.
    target.Resize(32, 4);
    EXPECT_EQ(32u, target.Width());
    EXPECT_EQ(32u, target.ColourTexture()->Width());
    EXPECT_EQ(4u, target.ColourTexture()->Height());
    // The old texture went; only the new one is listed.
    EXPECT_EQ(1u, target.ResourceManager()->NakedTextureCount());
    ClearBlueWithRedBottom(target);
    EXPECT_EQ(RENDER_OK, target.Present(false));
    std::unique_ptr<CCanvasU8> canvas(target.ReadPixels(0, 0, 32, 4));
    ASSERT_TRUE(canvas);
    EXPECT_EQ(kBlue, PixelAt(*canvas, 31, 0));
    // With 4 rows the red takes canvas rows 2 and 3.
    EXPECT_EQ(kRed, PixelAt(*canvas, 31, 3));
}

TEST(RenderOffscreen, ReadOutsideTheTargetIsReported)
{
    CRenderOffscreen target(0, 8, 8, false);
    LogRecorder log;
    // Columns 4 to 11 run past a target 8 wide, while rows 0 to 7 fit, so only the width check is
    // recorded.
    std::unique_ptr<CCanvasU8> canvas(target.ReadPixels(4, 0, 8, 8));
    EXPECT_TRUE(log.Asserted("width - x <= w"));
    EXPECT_FALSE(log.Asserted("height - y <= h"));
    ASSERT_TRUE(canvas);  // the read still goes ahead
    EXPECT_EQ(8u, canvas->Width());
    // A read of zero width yields no canvas at all.
    EXPECT_EQ(nullptr, target.ReadPixels(0, 0, 0, 8));
}

TEST(RenderOffscreen, AdoptedContextIsNeverDeleted)
{
    Platform::PlatformGLContext* external =
        Platform::CreatePlatformGLContext(Platform::ChooseDefaultPixelFormat(), nullptr);
    ASSERT_NE(nullptr, external);
    {
        CRenderOffscreen target(0, 8, 8, false, external);
        // The target was asked for 0 samples and still reports 4.
        EXPECT_EQ(4, target.NumSamples());
        EXPECT_EQ(reinterpret_cast<uintptr_t>(external), target.NativeHandle());
        EXPECT_EQ(RENDER_OK, target.SetContext(external));  // the same handle again changes nothing
        ClearBlueWithRedBottom(target);
        EXPECT_EQ(RENDER_OK, target.Present(true));
        std::unique_ptr<CCanvasU8> canvas(target.ReadPixels(0, 0, 8, 8));
        ASSERT_TRUE(canvas);
        EXPECT_EQ(kBlue, PixelAt(*canvas, 0, 0));
    }
    // The target is gone by now. That the context can still be made current and answers a query
    // shows it was left alive, so the test has to delete it itself.
    ASSERT_TRUE(Platform::MakeContextCurrent(external));
    EXPECT_NE(nullptr, glGetString(GL_VERSION));
    Platform::DeletePlatformGLContext(external);
}

// GL names of a texture and a vertex buffer filed with the target's manager.
struct FiledNames {
    GLuint texture = 0;
    GLuint buffer = 0;
};

FiledNames FileResources(CRenderOffscreen& target)
{
    FiledNames names;
    // The names must be created in the target's own context. EXPECT is used because a fatal ASSERT
    // cannot be used in a function that returns a value.
    EXPECT_EQ(RENDER_OK, target.Activate());
    CRenderSupport& support = *target.Support();
    CGLResourceManager& manager = *target.ResourceManager();
    CCanvasU8 canvas(2, 2, 3, 0);
    CTexture* texture = new CTexture(&manager, GLResourceTest::Owner(1), 1, CDirtyStamp(), &canvas,
                                     CNV_INTERP_NEAREST, 64, 0);  // the manager deletes it
    // GL counts a name as a texture only once it has been bound, so without this LiveNames would
    // not see it.
    texture->Bind();
    names.texture = texture->Id();
    bool filled = true;
    CPtr<CVertexBufferObject> buffer = manager.CachedBuffer(CVertexBufferKey{{7}, false}, filled);
    EXPECT_TRUE(buffer);
    // EXPECT does not stop the function, so this keeps a null buffer from being used. The name
    // stays 0, which never counts as a live buffer.
    if (!buffer)
        return names;
    buffer->Generate(support);
    const float vertices[4] = {0, 0, 0, 0};
    // As with the texture, glIsBufferARB reports the name only after a first bind.
    support.glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffer->m_VBOID);
    support.glBufferDataARB(GL_ARRAY_BUFFER_ARB, sizeof vertices, vertices, GL_STATIC_DRAW_ARB);
    support.glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    names.buffer = buffer->m_VBOID;
    // The local reference ends here; the manager's cache keeps the buffer alive.
    return names;
}

// How many of the names still exist in context.
int LiveNames(Platform::PlatformGLContext* context, const CRenderSupport& support, const FiledNames& names)
{
    // Names are looked up in the current context, so it has to be switched first. It stays
    // switched afterwards, which is why FileResources activates the target again.
    EXPECT_TRUE(Platform::MakeContextCurrent(context));
    return int(glIsTexture(names.texture) == GL_TRUE) + int(support.glIsBufferARB(names.buffer) == GL_TRUE);
}

TEST(RenderOffscreen, FiledResourcesAreReleasedInTheirContext)
{
    Platform::PlatformGLContext* first =
        Platform::CreatePlatformGLContext(Platform::ChooseDefaultPixelFormat(), nullptr);
    Platform::PlatformGLContext* second =
        Platform::CreatePlatformGLContext(Platform::ChooseDefaultPixelFormat(), nullptr);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    LogRecorder log;
    CPtr<CRenderSupport> support;
    CPtr<CGLResourceManager> manager;  // outlives the target, as a renderer's would
    FiledNames inSecond;
    {
        CRenderOffscreen target(0, 8, 8, false, first);
        support = target.Support();
        manager = target.ResourceManager();
        ASSERT_TRUE(manager);
        const FiledNames inFirst = FileResources(target);
        // Confirms that both names exist beforehand; otherwise the zero found later would prove
        // nothing.
        EXPECT_EQ(2, LiveNames(first, *support, inFirst));

        // Adopting another context releases what was filed in the first, there.
        ASSERT_EQ(RENDER_OK, target.SetContext(second));
        // The manager object itself is kept across the change; only its contents are released.
        EXPECT_EQ(manager.Get(), target.ResourceManager().Get());
        EXPECT_EQ(0u, manager->TextureOwnerCount());
        EXPECT_EQ(0u, manager->CachedBufferCount() + manager->FreeBufferCount());
        // Had the deletion run with the second context current, the names would still be alive
        // here.
        EXPECT_EQ(0, LiveNames(first, *support, inFirst));
        ASSERT_NE(nullptr, target.ColourTexture());  // rebuilt in the new context
        EXPECT_EQ(1u, manager->NakedTextureCount());

        inSecond = FileResources(target);
        EXPECT_EQ(2, LiveNames(second, *support, inSecond));
    }
    EXPECT_EQ(0u, manager->TextureOwnerCount());
    // The colour texture leaves the manager's list together with the target.
    EXPECT_EQ(0u, manager->NakedTextureCount());
    EXPECT_EQ(0u, manager->CachedBufferCount() + manager->FreeBufferCount());
    // The target only adopted this context, so it can still be made current to look for leftovers.
    EXPECT_EQ(0, LiveNames(second, *support, inSecond));
    // The text after << is evaluated only on failure, so front() is not called on an empty list.
    EXPECT_TRUE(log.assertions.empty()) << log.assertions.front();
    // Lets go of the manager while both contexts still exist.
    manager.Reset(nullptr);
    Platform::DeletePlatformGLContext(first);
    Platform::DeletePlatformGLContext(second);
}

TEST(RenderOffscreen, DeactivateReleasesTheContext)
{
    CRenderOffscreen target(0, 8, 8, false);
    EXPECT_EQ(RENDER_OK, target.Activate());
    EXPECT_NE(nullptr, glGetString(GL_VERSION));
    EXPECT_EQ(RENDER_OK, target.Deactivate());
    // glGetString returns null when no context is current, which this test uses as its probe.
    EXPECT_EQ(nullptr, glGetString(GL_VERSION));
    // Only false has an effect, by releasing the context; getting it back takes a call such as
    // Activate or Flush.
    EXPECT_EQ(RENDER_OK, target.SetCurrent(true));  // on does nothing
    EXPECT_EQ(nullptr, glGetString(GL_VERSION));
    EXPECT_EQ(RENDER_OK, target.Flush(true));  // makes it current again
    EXPECT_NE(nullptr, glGetString(GL_VERSION));
    EXPECT_EQ(RENDER_OK, target.SetCurrent(false));
    EXPECT_EQ(nullptr, glGetString(GL_VERSION));
}

}  // namespace
}  // namespace OrvalisSDK
