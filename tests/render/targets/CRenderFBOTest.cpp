/*
 * Drives a framebuffer target through its three kinds of attachment, a colour texture, a lone
 * depth texture and ready-made renderbuffers, and through two failures. Attaching happens in the
 * constructor, which gives an empty texture its storage and keeps the outcome for AttachResult.
 * After a failure Activate returns the same error and ReadPixels returns null, so callers can go
 * on without a crash. The fixture supplies the support object and the resource manager, and it
 * owns the textures made by MakeTexture.
 */
#include "render/targets/CRenderFBO.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <gtest/gtest.h>

#include <memory>

#include "GLResourceTestSupport.h"
#include "RenderTestSupport.h"
#include "render/gl/CRenderSupport.h"
#include "render/gl/CTexture.h"
#include "scene/shading/CGfxOverrides.h"

namespace OrvalisSDK {
namespace {

using RenderTest::LogRecorder;

// A depth texture: no class of the engine makes one, but a framebuffer may
// take any texture as its depth attachment.
class DepthTexture : public CTextureBase {
public:
    explicit DepthTexture(CGLResourceManager* manager) : CTextureBase(manager, nullptr, 0, CDirtyStamp(), 0)
    {
        Register();
    }
    void SetLinearFiltering() override {}
    unsigned Width() const override { return 4; }
    unsigned Height() const override { return 4; }
    unsigned Channels() const override { return 1; }

protected:
    unsigned UploadLevels() override
    {
        // Null data reserves the storage without filling it, which is all an attachment needs.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, 4, 4, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                     nullptr);
        // The size in bytes, counting 4 per texel: 4 x 4 x 4 = 64.
        return 4 * 4 * 4;
    }
    void FreeLevels() override {}
};

class RenderFBO : public GLResourceTest::GLFixture {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        // Without this feature each framebuffer would fail to attach, and the tests would fail for
        // the wrong reason.
        ASSERT_TRUE(m_support->FRAMEBUFFER_OBJECT);
    }
    void TearDown() override
    {
        m_textures.clear();  // before the manager's release: they are naked
        GLFixture::TearDown();
    }

    // A texture without data; it gets its storage when a framebuffer binds it.
    CTexture* MakeTexture(unsigned width, unsigned height, unsigned channels, unsigned flags = 0)
    {
        m_textures.emplace_back(
            new CTexture(m_manager.get(), width, height, channels, nullptr, 0, CDirtyStamp(), flags));
        // The pointer is borrowed: m_textures keeps ownership until TearDown. The cast holds
        // because the last element is the CTexture just added.
        return static_cast<CTexture*>(m_textures.back().get());
    }

    std::vector<std::unique_ptr<CTextureBase>> m_textures;
};

TEST_F(RenderFBO, OneChannelTextureReadsAsLuminance)
{
    CTexture* texture = MakeTexture(4, 4, 1, TEXTURE_LUMINANCE);
    ASSERT_FALSE(texture->IsUploaded());
    CRenderFBO fbo(m_support.get(), texture, true);
    EXPECT_EQ(RENDER_OK, fbo.AttachResult());
    EXPECT_TRUE(texture->IsUploaded());  // attaching gave it its storage
    EXPECT_EQ(4u, fbo.Width());
    EXPECT_EQ(4u, fbo.Height());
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
    // 0.2 is stored as 51 of 255; the tolerance is half of one 8-bit step.
    EXPECT_NEAR(0.2f, canvas->GetPixel(3, 3).m_red, 0.5f / 255.0f);
}

TEST_F(RenderFBO, DepthOnlyFramebufferHasNothingToRead)
{
    DepthTexture depth(m_manager.get());
    // The colour textures in these tests are passed with true, this depth texture with false. The
    // size is still taken from it, but there is no colour to read back.
    CRenderFBO fbo(m_support.get(), &depth, false);
    EXPECT_TRUE(depth.IsUploaded());
    EXPECT_EQ(4u, fbo.Width());
    EXPECT_EQ(nullptr, fbo.ReadPixels(0, 0, 4, 4));
}

TEST_F(RenderFBO, IncompleteFramebufferIsReportedAndLogged)
{
    // A colour texture of no size cannot be attached completely.
    LogRecorder log;
    CRenderFBO fbo(m_support.get(), MakeTexture(0, 0, 4), true);
    EXPECT_EQ(RENDER_FRAMEBUFFER_FAILED, fbo.AttachResult());
    EXPECT_EQ(RENDER_FRAMEBUFFER_FAILED, fbo.Activate());
    EXPECT_EQ(nullptr, fbo.ReadPixels(0, 0, 4, 4));
    ASSERT_FALSE(log.messages.empty());
    // A find result of 0 means the message starts with this text; the status value after it is
    // left open.
    EXPECT_EQ(0u, log.messages.back().find("Framebuffer complete check failed : status = "));
}

TEST_F(RenderFBO, RenderbuffersWithCombinedDepthStencil)
{
    // The test owns these renderbuffers. The inner scope ends the framebuffer object before they
    // are deleted.
    CRenderSupport& s = *m_support;
    GLuint buffers[2] = {0, 0};
    s.glGenRenderbuffersEXT(2, buffers);
    s.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, buffers[0]);
    s.glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA8, 4, 4);
    s.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, buffers[1]);
    s.glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH24_STENCIL8_EXT, 4, 4);
    {
        // Bare renderbuffer names carry no measurements, so width, height and channel count are
        // passed along.
        CRenderFBO fbo(&s, 4, 4, 4, buffers[0], buffers[1]);
        ASSERT_EQ(RENDER_OK, fbo.Activate());
        GLint stencilBits = 0;
        // GL answers this for the framebuffer bound at the moment, so Activate has to come first.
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
    // The override switches the feature off even where the driver has it, as SetUp has just
    // confirmed it does.
    overrides.SetValue("FRAMEBUFFER_OBJECT", 0.0);
    CRenderSupport noFbo(CRenderInitOptions(), overrides, CRenderTestResults());
    // Declared after noFbo, so it is destroyed before the support object it points to.
    CRenderFBO fbo(&noFbo, MakeTexture(4, 4, 4), true);
    EXPECT_EQ(RENDER_FRAMEBUFFER_FAILED, fbo.AttachResult());
    EXPECT_EQ(RENDER_FRAMEBUFFER_FAILED, fbo.Activate());
    EXPECT_FALSE(fbo.IsValid());
    EXPECT_EQ(0u, fbo.NativeHandle());
    EXPECT_EQ(nullptr, fbo.ReadPixels(0, 0, 4, 4));
}

}  // namespace
}  // namespace OrvalisSDK
