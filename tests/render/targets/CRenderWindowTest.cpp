#include "render/targets/CRenderWindow.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <memory>

#include "RenderTestSupport.h"
#include "platform/GLContextHelper.h"
#include "render/frame/CRenderer.h"
#include "render/gl/CGLResourceManager.h"
#include "render/gl/CRenderInitOptions.h"
#include "render/gl/CRenderSupport.h"
#include "render/gl/CRenderTestResults.h"
#include "render/gl/CTexture.h"
#include "scene/shading/CGfxOverrides.h"
#include "support/XvfbServer.h"

namespace OrvalisSDK {
namespace {

using RenderTest::LogRecorder;
using RenderTest::PixelAt;
using RenderTest::Rgb;
using TestSupport::XvfbServer;

class RenderWindowOnXvfb : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!XvfbServer::Installed())
            GTEST_SKIP() << "Xvfb is not installed: the window target needs an X server to draw into";
        ASSERT_TRUE(m_server.Start()) << m_server.Error();
        // As in the engine, whose capability probe runs offscreen first: the
        // offscreen display keeps the GL driver loaded for the process. Without
        // it the window context's driver is unloaded when its display closes,
        // and the leak checker can no longer tell the driver's own leaks apart.
        ASSERT_FALSE(Platform::QueryGLDescription().empty());
    }

    XvfbServer m_server;
};

TEST_F(RenderWindowOnXvfb, ClearPresentAndReadBack)
{
    const uint64_t window = m_server.CreateWindow(64, 48);
    ASSERT_NE(0u, window);
    CRenderWindow target(CNativeWindowDesc(window, m_server.DisplayName()), 6);
    EXPECT_FALSE(target.IsValid());
    ASSERT_EQ(RENDER_OK, target.Attach());
    const uintptr_t context = target.NativeHandle();
    EXPECT_NE(0u, context);
    EXPECT_EQ(RENDER_OK, target.Attach());  // a second attach keeps the one context
    EXPECT_EQ(context, target.NativeHandle());
    EXPECT_EQ(4, target.NumSamples());  // 6 falls back to the 4 the server offers
    EXPECT_EQ(64u, target.Width());
    EXPECT_EQ(48u, target.Height());

    ASSERT_EQ(RENDER_OK, target.Activate());
    GLint stencilBits = 0, samples = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    glGetIntegerv(GL_SAMPLES, &samples);
    EXPECT_GE(stencilBits, 8);
    EXPECT_EQ(4, samples);
    glViewport(0, 0, 64, 48);
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 64, 8);  // GL's bottom rows
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    std::unique_ptr<CCanvasU8> canvas(target.ReadPixels(0, 0, 64, 48));
    ASSERT_TRUE(canvas);
    EXPECT_EQ(3u, canvas->Channels());
    EXPECT_EQ((Rgb{51, 102, 153}), PixelAt(*canvas, 10, 0));
    EXPECT_EQ((Rgb{255, 0, 0}), PixelAt(*canvas, 10, 47));

    EXPECT_EQ(RENDER_OK, target.Present(true));
    // What the server shows in the host window after the swap.
    int r = 0, g = 0, b = 0;
    ASSERT_TRUE(m_server.WindowPixel(window, 10, 5, r, g, b));
    EXPECT_EQ((Rgb{51, 102, 153}), (Rgb{r, g, b}));
    ASSERT_TRUE(m_server.WindowPixel(window, 10, 45, r, g, b));
    EXPECT_EQ((Rgb{255, 0, 0}), (Rgb{r, g, b}));

    // The drawable follows the host window.
    m_server.ResizeWindow(window, 80, 40);
    target.Update();
    EXPECT_EQ(80u, target.Width());
    EXPECT_EQ(40u, target.Height());

    EXPECT_EQ(RENDER_OK, target.Deactivate());
    EXPECT_EQ(nullptr, glGetString(GL_VERSION));
}

TEST_F(RenderWindowOnXvfb, NoContextResults)
{
    CRenderWindow unattached(CNativeWindowDesc(m_server.CreateWindow(8, 8), m_server.DisplayName()), 0);
    EXPECT_EQ(RENDER_NO_CONTEXT, unattached.Activate());
    EXPECT_EQ(RENDER_NO_CONTEXT, unattached.Deactivate());
    EXPECT_EQ(RENDER_NO_CONTEXT, unattached.Flush(false));
    EXPECT_EQ(RENDER_NO_CONTEXT, unattached.Present(false));
    EXPECT_EQ(nullptr, unattached.ReadPixels(0, 0, 1, 1));
    EXPECT_EQ(0u, unattached.NativeHandle());
    EXPECT_EQ(0u, unattached.Width());

    // A window id the server does not know: no pixel format, no crash.
    CRenderWindow gone(CNativeWindowDesc(0x7ffffff, m_server.DisplayName()), 4);
    EXPECT_EQ(RENDER_NO_PIXEL_FORMAT, gone.Attach());
    EXPECT_FALSE(gone.IsValid());
    EXPECT_EQ(0, gone.NumSamples());
}

// On a window target the renderer files into a manager of its own; its teardown deletes what
// the shaders filed there while the window's context is current, and the manager ends empty.
TEST_F(RenderWindowOnXvfb, RendererTeardownReleasesItsOwnManager)
{
    CRenderWindow target(CNativeWindowDesc(m_server.CreateWindow(32, 32), m_server.DisplayName()), 0);
    ASSERT_EQ(RENDER_OK, target.Attach());
    LogRecorder log;
    {
        CRenderer renderer{CRenderInitOptions(), CGfxOverrides(), CRenderTestResults(),
                           CPtr<CRenderSupport>(), CPtr<CGLResourceManager>()};
        renderer.SetRenderTarget(&target);
        ASSERT_EQ(RENDER_OK, renderer.Init());
        CGLResourceManager& manager = *renderer.ResourceManager();
        static const char owner = 0;
        const CShader* shader = reinterpret_cast<const CShader*>(&owner);
        CTexture* texture = new CTexture(&manager, 2, 2, 4, shader, 1, CDirtyStamp(), 0);
        texture->Bind();
        const GLuint name = texture->Id();
        ASSERT_TRUE(glIsTexture(name));
        CPtr<CVertexBufferObject> buffer = manager.AcquireBuffer();
        manager.ReleaseBuffer(buffer);
        buffer = CPtr<CVertexBufferObject>();
        ASSERT_EQ(1u, manager.TextureOwnerCount());

        EXPECT_EQ(RENDER_OK, renderer.DeleteResources());
        EXPECT_EQ(0u, manager.TextureOwnerCount());
        EXPECT_EQ(0u, manager.FreeBufferCount());
        ASSERT_EQ(RENDER_OK, target.Activate());
        EXPECT_FALSE(glIsTexture(name));
    }
    EXPECT_TRUE(log.assertions.empty()) << log.assertions.front();
}

// Delegation to a context the embedding code owns.
class FakeExternal : public CExternalContext {
public:
    bool IsValid() override { return valid; }
    int32_t Attach() override { return 5; }
    int32_t MakeCurrent() override
    {
        ++makeCurrent;
        return 0;
    }
    int32_t ReleaseCurrent() override { return 0; }
    void Update() override {}
    void SwapBuffers() override { ++swaps; }
    bool valid = false;
    int makeCurrent = 0;
    int swaps = 0;
};

TEST(RenderWindow, ExternalContextIsDelegatedTo)
{
    auto* external = new FakeExternal;
    CNativeWindowDesc desc;
    desc.m_extContext.Reset(external);
    CRenderWindow target(desc, 0);
    EXPECT_EQ(5, target.Attach());
    EXPECT_EQ(RENDER_NO_CONTEXT, target.Activate());
    EXPECT_EQ(RENDER_NO_CONTEXT, target.Present(false));
    external->valid = true;
    EXPECT_TRUE(target.IsValid());
    EXPECT_EQ(RENDER_OK, target.Activate());
    EXPECT_EQ(RENDER_OK, target.Present(false));
    EXPECT_EQ(1, external->swaps);
    EXPECT_EQ(2, external->makeCurrent);
    LogRecorder log;
    EXPECT_EQ(0u, target.NativeHandle());
    EXPECT_TRUE(log.Asserted("!m_extContext"));
}

}  // namespace
}  // namespace OrvalisSDK
