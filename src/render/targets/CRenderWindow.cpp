/*
 * Draws into the host's window through one of two GL contexts: one created here by Attach, or an
 * external one carried in the window description. The external one takes precedence, and while it
 * is present no context is created here. Activate makes the context current on the calling thread;
 * Flush, Present and ReadPixels do this themselves before issuing GL calls. The implementation
 * object owns the context made here and deletes it on destruction, while it merely lets go of the
 * external one.
 */
#include "render/targets/CRenderWindow.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "core/reporting/CLogging.h"
#include "platform/GLContextHelper.h"
#include "render/gl/CRenderSupport.h"

namespace OrvalisSDK {

// Holds the state behind both modes. With an external context m_context stays null, because Attach
// then never reaches CreateWindowContext.
class CRenderWindow::CImpl {
public:
    CImpl(CRenderWindow* owner, const CNativeWindowDesc& desc, int32_t samples)
        : m_owner(owner),
          m_requestedSamples(samples),
          m_desc(desc),
          m_window(desc.m_window),
          m_extContext(desc.m_extContext)
    {}
    ~CImpl() { Destroy(); }

    // The mode depends on presence alone. An external context that has become invalid still counts
    // as external, so calls fail with RENDER_NO_CONTEXT and do not fall back to a context of our
    // own.
    bool External() const { return m_extContext.Get() != nullptr; }
    bool ExternalValid() const { return External() && m_extContext->IsValid(); }

    int32_t CreateWindowContext()
    {
        Platform::PlatformGLConfig* config = Platform::ChooseWindowPixelFormat(
            m_desc.m_displayName.c_str(), m_window, m_requestedSamples, m_achievedSamples);
        if (config == nullptr)
            return RENDER_NO_PIXEL_FORMAT;
        Platform::PlatformGLContext* context = Platform::CreatePlatformGLContext(config, nullptr);
        if (!QUEN_ASSERT(context != nullptr))
            return RENDER_NO_PIXEL_FORMAT;
        // Left free of any thread: the thread that draws makes it current.
        Platform::ReleaseCurrentContext(context);
        // Stored only once creation has succeeded, so after a failure m_context is still null and
        // a later Attach tries again.
        m_context = context;
        return RENDER_OK;
    }

    int32_t ActivateOwn()
    {
        if (m_context == nullptr)
            return RENDER_NO_CONTEXT;
        // A context already current on this thread needs nothing more, which lets Flush, Present
        // and ReadPixels activate without checking first.
        if (Platform::IsContextCurrent(m_context))
            return RENDER_OK;
        Platform::UpdateContext(m_context);
        return Platform::MakeContextCurrent(m_context) ? RENDER_OK : RENDER_CURRENT_FAILED;
    }

    void Destroy()
    {
        m_extContext.ResetNull();  // the embedding code owns that context
        if (m_context != nullptr) {
            Platform::DeletePlatformGLContext(m_context);  // released from this thread first
            m_context = nullptr;
        }
    }

    CRenderWindow* m_owner;
    int32_t m_requestedSamples;
    // Stays 0 until Attach chooses a pixel format for a context of our own, so NumSamples reports
    // 0 before that and with an external context.
    int32_t m_achievedSamples = 0;
    // Kept whole because the display name is needed when Attach runs, which is later than
    // construction.
    CNativeWindowDesc m_desc;
    uint64_t m_window;
    Platform::PlatformGLContext* m_context = nullptr;
    CPtr<CExternalContext> m_extContext;
};

CRenderWindow::CRenderWindow(const CNativeWindowDesc& desc, int32_t requestedSamples)
    : m_impl(std::make_unique<CImpl>(this, desc, requestedSamples))
{}

// Defined here because the unique_ptr needs the complete CImpl to delete it, and the header merely
// declares that class.
CRenderWindow::~CRenderWindow() = default;

bool CRenderWindow::IsValid()
{
    if (m_impl->External())
        return m_impl->m_extContext->IsValid();
    return m_impl->m_context != nullptr;
}

int32_t CRenderWindow::Attach()
{
    if (m_impl->External())
        return m_impl->m_extContext->Attach();
    if (m_impl->m_context != nullptr)
        return RENDER_OK;
    return m_impl->CreateWindowContext();
}

int32_t CRenderWindow::Activate()
{
    if (m_impl->External())
        return m_impl->ExternalValid() ? m_impl->m_extContext->MakeCurrent() : RENDER_NO_CONTEXT;
    return m_impl->ActivateOwn();
}

int32_t CRenderWindow::Deactivate()
{
    if (m_impl->External())
        return m_impl->ExternalValid() ? m_impl->m_extContext->ReleaseCurrent() : RENDER_NO_CONTEXT;
    if (m_impl->m_context == nullptr)
        return RENDER_NO_CONTEXT;
    return Platform::ReleaseCurrentContext(m_impl->m_context) ? RENDER_OK : RENDER_CURRENT_FAILED;
}

void CRenderWindow::Update()
{
    if (m_impl->External()) {
        if (m_impl->ExternalValid())
            m_impl->m_extContext->Update();
        return;
    }
    Platform::UpdateContext(m_impl->m_context);
}

void CRenderWindow::BindFramebuffer(CRenderSupport& support)
{
    // Name 0 is the context's default framebuffer, here the window itself. Where the extension
    // entry point is null, the call is skipped.
    if (support.glBindFramebufferEXT != nullptr)
        support.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

uint32_t CRenderWindow::Width()
{
    uint32_t width = 0, height = 0;
    // The size is asked of the platform at every call and not cached, so callers that need width
    // and height to agree should expect a resize between the two calls.
    Platform::ContextDrawableSize(m_impl->m_context, width, height);
    return width;
}

uint32_t CRenderWindow::Height()
{
    uint32_t width = 0, height = 0;
    Platform::ContextDrawableSize(m_impl->m_context, width, height);
    return height;
}

int32_t CRenderWindow::NumSamples()
{
    return m_impl->m_achievedSamples;
}

int32_t CRenderWindow::Flush(bool finish)
{
    // Checked before activating so that a missing or invalid context gives RENDER_NO_CONTEXT (3).
    // A context that exists but cannot be made current makes Activate return 2, which the caller
    // sees as RENDER_CANNOT_ACTIVATE (1).
    if (m_impl->External() ? !m_impl->ExternalValid() : m_impl->m_context == nullptr)
        return RENDER_NO_CONTEXT;
    if (Activate() != RENDER_OK)
        return RENDER_CANNOT_ACTIVATE;
    if (finish)
        glFinish();
    else
        glFlush();
    return RENDER_OK;
}

int32_t CRenderWindow::Present(bool finish)
{
    if (m_impl->External() ? !m_impl->ExternalValid() : m_impl->m_context == nullptr)
        return RENDER_NO_CONTEXT;
    if (Activate() != RENDER_OK)
        return RENDER_CANNOT_ACTIVATE;
    if (m_impl->External())
        m_impl->m_extContext->SwapBuffers();
    else
        Platform::FlushContextBuffer(m_impl->m_context);
    // Comes after the buffers are handed over, so the wait covers the whole frame. Without finish,
    // the call may return while the GPU is still drawing.
    if (finish)
        glFinish();
    return RENDER_OK;
}

CCanvasU8* CRenderWindow::ReadPixels(int32_t x, int32_t y, int32_t w, int32_t h)
{
    CheckReadRegion(x, y, w, h, Width(), Height());
    // Without a context of ours the read would see whatever context happens
    // to be current on this thread.
    if (m_impl->External() ? !m_impl->ExternalValid() : m_impl->m_context == nullptr)
        return nullptr;
    if (Activate() != RENDER_OK)
        return nullptr;
    glFlush();
    // Reads three channels from the back buffer, so the frame must be drawn but not yet presented:
    // GL leaves the back buffer's contents undefined after a swap.
    return ReadBoundPixels(x, y, w, h, 3, GL_BACK);
}

void CRenderWindow::WatchExposures(std::function<void()> exposed)
{
    if (!m_impl->External())
        Platform::WatchContextExposures(m_impl->m_context, std::move(exposed));
}

uintptr_t CRenderWindow::NativeHandle()
{
    if (m_impl->External())
        AssertionFailed("!m_extContext", SourcePathForReport(__FILE__), __LINE__);
    // The value is the address of the platform context object, not a window id, and is 0 until
    // Attach has succeeded.
    return reinterpret_cast<uintptr_t>(m_impl->m_context);
}

}  // namespace OrvalisSDK
