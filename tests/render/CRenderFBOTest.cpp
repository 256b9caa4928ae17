/*
 * Checks the framebuffer wrapper by drawing into small 4 x 4 targets and reading them back. The
 * fixture supplies a current context, a capability record and textures, and each test wraps one
 * attachment set in a CRenderFBO. A working wrapper is activated before the clear, because plain
 * GL calls go to the bound framebuffer. The failure tests expect the same error from attaching and
 * activating, and null from a read.
 */
#include "render/CRenderFBO.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <gtest/gtest.h>

#include <memory>

#include "RenderTestSupport.h"
#include "render/CDummyGLContext.h"
#include "render/CRenderSupport.h"
#include "scene/CGfxOverrides.h"

namespace OrvalisSDK {
namespace {

using RenderTest::LogRecorder;

class RenderFBO : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_context.IsValid());
        m_support.reset(new CRenderSupport(CRenderInitOptions(), CGfxOverrides(), CRenderTestResults()));
        ASSERT_TRUE(m_support->FRAMEBUFFER_OBJECT);
    }

    // Allocates level 0 only, with undefined content until something is drawn. The default
    // minifying filter expects mipmaps and would leave such a texture incomplete, hence
    // GL_NEAREST.
    CFramebufferTexture MakeTexture(GLenum internalFormat, GLenum format, GLenum type, int32_t channels)
    {
        GLuint id = 0;
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(internalFormat), 4, 4, 0, format, type, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        m_textures.push_back(id);
        return CFramebufferTexture{GL_TEXTURE_2D, id, 4, 4, channels};
    }

    // Runs after the test body's local framebuffers are gone but before the members are destroyed,
    // so the context still exists for the delete call.
    void TearDown() override
    {
        if (!m_textures.empty())
            glDeleteTextures(GLsizei(m_textures.size()), m_textures.data());
    }

    // Declared before the support record, so it is constructed first and destroyed last; the
    // record is built while this context is there.
    CDummyGLContext m_context;
    std::unique_ptr<CRenderSupport> m_support;
    std::vector<GLuint> m_textures;
};

TEST_F(RenderFBO, OneChannelTextureReadsAsLuminance)
{
    CRenderFBO fbo(m_support.get(), MakeTexture(GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1), true);
    EXPECT_EQ(RENDER_OK, fbo.AttachResult());
    ASSERT_EQ(RENDER_OK, fbo.Activate());
    EXPECT_NE(0u, fbo.NativeHandle());
    EXPECT_EQ(1, fbo.NumSamples());
    glViewport(0, 0, 4, 4);
    glClearColor(0.2f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(RENDER_OK, fbo.Present(true));

    std::unique_ptr<CCanvasU8> canvas(fbo.ReadPixels(0, 0, 4, 4));
    ASSERT_TRUE(canvas);
    EXPECT_EQ(1u, canvas->Channels());
    EXPECT_EQ(4u, canvas->Width());
    // 0.2 is 51/255, and the tolerance is half of one 8-bit step, so just the stored value 51
    // passes.
    EXPECT_NEAR(0.2f, canvas->GetPixel(3, 3).m_red, 0.5f / 255.0f);
}

TEST_F(RenderFBO, DepthOnlyFramebufferHasNothingToRead)
{
    // The last argument is false for this depth texture and true for the colour textures in the
    // other tests.
    CRenderFBO fbo(m_support.get(),
                   MakeTexture(GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, 1), false);
    EXPECT_EQ(nullptr, fbo.ReadPixels(0, 0, 4, 4));
}

TEST_F(RenderFBO, IncompleteFramebufferIsReportedAndLogged)
{
    // A colour texture without storage cannot be attached completely.
    GLuint empty = 0;
    glGenTextures(1, &empty);
    m_textures.push_back(empty);
    // Must exist before the framebuffer is constructed to catch messages logged during
    // construction.
    LogRecorder log;
    CRenderFBO fbo(m_support.get(), CFramebufferTexture{GL_TEXTURE_2D, empty, 4, 4, 4}, true);
    EXPECT_EQ(RENDER_FRAMEBUFFER_FAILED, fbo.AttachResult());
    EXPECT_EQ(RENDER_FRAMEBUFFER_FAILED, fbo.Activate());
    EXPECT_EQ(nullptr, fbo.ReadPixels(0, 0, 4, 4));
    ASSERT_FALSE(log.messages.empty());
    // A position of 0 means that the last message begins with this text; the status after it is
    // left open.
    EXPECT_EQ(0u, log.messages.back().find("Framebuffer complete check failed : status = "));
}

TEST_F(RenderFBO, RenderbuffersWithCombinedDepthStencil)
{
    CRenderSupport& s = *m_support;
    GLuint buffers[2] = {0, 0};
    s.glGenRenderbuffersEXT(2, buffers);
    s.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, buffers[0]);
    s.glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA8, 4, 4);
    s.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, buffers[1]);
    s.glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH24_STENCIL8_EXT, 4, 4);
    {
        // The inner scope destroys the wrapper before the renderbuffers it was given are deleted
        // by the test.
        CRenderFBO fbo(&s, 4, 4, 4, buffers[0], buffers[1]);
        ASSERT_EQ(RENDER_OK, fbo.Activate());
        GLint stencilBits = 0;
        // Reports the bits of the bound framebuffer, so it has to follow Activate.
        glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
        EXPECT_GE(stencilBits, 8);
        glClearColor(0.0f, 1.0f, 0.0f, 0.5f);
        glClear(GL_COLOR_BUFFER_BIT);
        std::unique_ptr<CCanvasU8> canvas(fbo.ReadPixels(0, 0, 4, 4));
        ASSERT_TRUE(canvas);
        EXPECT_EQ(4u, canvas->Channels());
        EXPECT_FLOAT_EQ(1.0f, canvas->GetPixel(0, 0).m_green);
    }
    s.glDeleteRenderbuffersEXT(2, buffers);
}

TEST_F(RenderFBO, WithoutFramebufferObjectsNothingWorks)
{
    CGfxOverrides overrides;
    // Switches the capability off in a second record over the same context. The texture is an
    // ordinary RGBA one, so the failures below come from the record alone.
    overrides.SetValue("FRAMEBUFFER_OBJECT", 0.0);
    CRenderSupport noFbo(CRenderInitOptions(), overrides, CRenderTestResults());
    CRenderFBO fbo(&noFbo, MakeTexture(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4), true);
    EXPECT_EQ(RENDER_FRAMEBUFFER_FAILED, fbo.AttachResult());
    EXPECT_EQ(RENDER_FRAMEBUFFER_FAILED, fbo.Activate());
    EXPECT_FALSE(fbo.IsValid());
    EXPECT_EQ(0u, fbo.NativeHandle());
    EXPECT_EQ(nullptr, fbo.ReadPixels(0, 0, 4, 4));
}

}  // namespace
}  // namespace OrvalisSDK
