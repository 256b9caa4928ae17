/*
 * Renders into framebuffer objects inside a GL context that the target creates or adopts. The
 * outer class forwards to CImpl, which holds the context, the capability record, the resource
 * manager and the GL objects. SetContext or Attach obtains the context, and CreateFramebuffers
 * then builds the colour texture, renderbuffers and framebuffers, again after a size change. A
 * frame runs through BindFramebuffer, drawing and Present, which with multisampling resolves into
 * the texture before ReadPixels can fetch it. Teardown runs the other way: GL objects first, while
 * the context is current, then the context if owned.
 */
#include "render/targets/CRenderOffscreen.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>

#include "core/reporting/CLogging.h"
#include "platform/GLContextHelper.h"
#include "render/gl/CGLResourceManager.h"
#include "render/gl/CRenderInitOptions.h"
#include "render/gl/CRenderSupport.h"
#include "render/gl/CRenderTestResults.h"
#include "render/gl/CTexture.h"
#include "render/targets/CRenderFBO.h"
#include "scene/shading/CGfxOverrides.h"

namespace OrvalisSDK {

// Holds the context and everything made in it. m_width and m_height are the wanted size, which
// stays set even when no framebuffer could be built from it.
class CRenderOffscreen::CImpl {
public:
    CImpl(CRenderOffscreen* owner, int32_t samples, int32_t width, int32_t height, bool multisample)
        : m_owner(owner),
          m_requestedSamples(samples),
          m_width(width),
          m_height(height),
          m_overrides(CGfxOverrides::Create()),
          m_multisample(multisample)
    {}

    // GL names can be deleted only while their context lives, so the resources go before the
    // context. An adopted context is left to its owner.
    ~CImpl()
    {
        ReleaseContextResources();
        if (m_context != nullptr && m_ownsContext) {
            Platform::DeletePlatformGLContext(m_context);  // released from this thread first
        }
        m_context = nullptr;
    }

    bool MakeCurrent()
    {
        return m_context != nullptr &&
               (Platform::IsContextCurrent(m_context) || Platform::MakeContextCurrent(m_context));
    }

    int32_t Attach()
    {
        // A repeated call keeps the existing context and builds framebuffers only when there are
        // none.
        if (m_context != nullptr)
            return m_renderFbo != nullptr || CreateFramebuffers() ? RENDER_OK : RENDER_FRAMEBUFFER_FAILED;
        Platform::PlatformGLConfig* config =
            Platform::ChooseMultisamplePixelFormat(m_requestedSamples, m_achievedSamples);
        if (config == nullptr)
            return RENDER_NO_PIXEL_FORMAT;
        Platform::PlatformGLContext* context = Platform::CreatePlatformGLContext(config, nullptr);
        if (!QUEN_ASSERT(context != nullptr))
            return RENDER_NO_PIXEL_FORMAT;
        // From here on the context is kept even if the framebuffers fail, so
        // RENDER_FRAMEBUFFER_FAILED leaves a target whose IsValid is true.
        m_context = context;
        m_ownsContext = true;
        return CreateFramebuffers() ? RENDER_OK : RENDER_FRAMEBUFFER_FAILED;
    }

    // Null without a context attaches a new one, the handle already in use changes nothing, and
    // another handle replaces the context. Null with a context present skips the replacement and
    // just rebuilds the framebuffers.
    int32_t SetContext(Platform::PlatformGLContext* handle)
    {
        if (handle == nullptr && m_context == nullptr)
            return Attach();
        if (handle == m_context)
            return RENDER_OK;
        if (handle != nullptr) {
            // The filed textures, programs and buffers name objects of the old
            // context: deleted there, so the new one does not bind stale names.
            ReleaseContextResources();
            if (m_ownsContext && m_context != nullptr)
                Platform::DeletePlatformGLContext(m_context);
            m_context = handle;
            // The sample count of an adopted context is taken as 4 whatever was requested, and
            // MakeRenderbuffer still caps it.
            m_achievedSamples = 4;
            m_ownsContext = false;
        }
        return CreateFramebuffers() ? RENDER_OK : RENDER_FRAMEBUFFER_FAILED;
    }

    // The name is taken by reference and zeroed even when nothing is deleted, so a second call
    // does nothing.
    void DeleteRenderbuffer(unsigned& name, bool current)
    {
        if (name != 0 && current && m_support && m_support->FRAMEBUFFER_OBJECT)
            m_support->glDeleteRenderbuffersEXT(1, &name);
        name = 0;
    }

    // Replaces a renderbuffer by one of the given format, multisampled with
    // the achieved count when this target is multisampled.
    unsigned MakeRenderbuffer(GLenum format)
    {
        CRenderSupport& s = *m_support;
        GLuint name = 0;
        s.glGenRenderbuffersEXT(1, &name);
        s.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, name);
        if (m_multisample && s.FRAMEBUFFER_MULTISAMPLE) {
            // A configuration may offer more samples than framebuffers take.
            GLint maxSamples = 0;
            glGetIntegerv(GL_MAX_SAMPLES_EXT, &maxSamples);
            // With 8 achieved and a maximum of 4 this asks for 4; a failed query leaves maxSamples
            // at 0 and asks for 0.
            const GLsizei samples = std::max(0, std::min<GLint>(m_achievedSamples, maxSamples));
            s.glRenderbufferStorageMultisampleEXT(GL_RENDERBUFFER_EXT, samples, format, m_width, m_height);
        } else {
            s.glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, format, m_width, m_height);
        }
        s.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
        return name;
    }

    // Rebuilds everything that depends on the size and deletes the old objects, so pointers from
    // ColourTexture end here. When a framebuffer is incomplete it returns false but keeps the new
    // objects until the next rebuild or teardown.
    bool CreateFramebuffers()
    {
        if (!MakeCurrent())
            return false;
        if (!m_support)
            m_support.Reset(new CRenderSupport(m_initOptions, m_overrides, m_testResults));
        if (!m_manager)
            m_manager.Reset(new CGLResourceManager(m_support.Get()));
        // Returns before the old objects are deleted. A target constructed with width 0 therefore
        // has a context but no framebuffers until Resize brings a usable size.
        if (!m_support->FRAMEBUFFER_OBJECT || m_width <= 0 || m_height <= 0)
            return false;
        CRenderSupport& s = *m_support;

        // The resolve framebuffer names the colour texture: it goes first.
        DeleteFramebufferObjects(true);
        m_colourTexture = new CTexture(m_manager.Get(), unsigned(m_width), unsigned(m_height), 3, nullptr, 0,
                                       CDirtyStamp(), TEXTURE_RECTANGLE);

        m_depthRenderbuffer = MakeRenderbuffer(GL_DEPTH24_STENCIL8_EXT);
        bool complete = false;
        if (!m_multisample) {
            m_renderFbo = new CRenderFBO(&s, m_colourTexture, m_depthRenderbuffer);
            complete = m_renderFbo->AttachResult() == RENDER_OK;
        } else {
            // Multisampled drawing goes to a renderbuffer, and a second framebuffer over the
            // texture receives the resolved frame; both must be complete.
            m_colourRenderbuffer = MakeRenderbuffer(GL_RGBA8);
            m_renderFbo = new CRenderFBO(&s, m_width, m_height, 4, m_colourRenderbuffer, m_depthRenderbuffer);
            m_resolveFbo = new CRenderFBO(&s, m_colourTexture, true);
            complete = m_renderFbo->AttachResult() == RENDER_OK && m_resolveFbo->AttachResult() == RENDER_OK;
        }
        // Attaching bound the texture; frames must not find it bound while
        // they draw into it.
        glBindTexture(m_colourTexture->Target(), 0);
        return complete;
    }

    // Deletes the framebuffers, the colour texture and the renderbuffers.
    // Without the context current their GL names are only forgotten: they
    // go with their context.
    void DeleteFramebufferObjects(bool current)
    {
        // Abandon zeroes the framebuffer names, so the destructors below make no GL call in
        // whichever context is current.
        if (!current) {
            for (CRenderFBO* fbo : {m_renderFbo, m_resolveFbo})
                if (fbo != nullptr)
                    fbo->Abandon();
        }
        delete m_renderFbo;
        delete m_resolveFbo;
        m_renderFbo = nullptr;
        m_resolveFbo = nullptr;
        if (m_colourTexture != nullptr && !current)
            m_colourTexture->Abandon();
        delete m_colourTexture;  // unlists itself from the manager
        m_colourTexture = nullptr;
        DeleteRenderbuffer(m_depthRenderbuffer, current);
        DeleteRenderbuffer(m_colourRenderbuffer, current);
    }

    // Everything this target made or had filed in its current context goes,
    // inside that context, which is then released from this thread. The
    // framebuffer objects first: the colour texture is listed with the
    // manager and must be gone before ReleaseAll checks for such textures.
    void ReleaseContextResources()
    {
        const bool current = MakeCurrent();
        if (current && m_support && m_support->FRAMEBUFFER_OBJECT)
            m_support->glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        DeleteFramebufferObjects(current);
        // Without the context nothing can be deleted here; the manager's
        // destructor forgets what is left without a GL call.
        if (current && m_manager)
            m_manager->ReleaseAll();
        if (m_context != nullptr)
            Platform::ReleaseCurrentContext(m_context);
    }

    CRenderOffscreen* m_owner;
    int32_t m_requestedSamples;
    int32_t m_achievedSamples = 0;
    int32_t m_width;
    int32_t m_height;
    CRenderFBO* m_renderFbo = nullptr;
    CTexture* m_colourTexture = nullptr;
    unsigned m_depthRenderbuffer = 0;
    unsigned m_colourRenderbuffer = 0;
    // Set only with multisampling: the framebuffer over the colour texture, which Present fills
    // and ReadPixels reads.
    CRenderFBO* m_resolveFbo = nullptr;
    CPtr<CRenderSupport> m_support;
    // After the support: released first, as it points at the support.
    CPtr<CGLResourceManager> m_manager;
    CRenderInitOptions m_initOptions;
    CGfxOverrides m_overrides;
    CRenderTestResults m_testResults;
    Platform::PlatformGLContext* m_context = nullptr;
    bool m_ownsContext = false;
    bool m_multisample;
};

CRenderOffscreen::CRenderOffscreen(int32_t requestedSamples, int32_t width, int32_t height, bool multisample,
                                   Platform::PlatformGLContext* external)
    : m_impl(std::make_unique<CImpl>(this, requestedSamples, width, height, multisample))
{
    // The result is dropped, so a constructed target may lack a context or framebuffers; IsValid
    // tells only about the context.
    m_impl->SetContext(external);
}

// Defined here because the unique_ptr needs the complete CImpl to delete it.
CRenderOffscreen::~CRenderOffscreen() = default;

int32_t CRenderOffscreen::SetContext(Platform::PlatformGLContext* handle)
{
    return m_impl->SetContext(handle);
}

bool CRenderOffscreen::IsValid()
{
    return m_impl->m_context != nullptr;
}

int32_t CRenderOffscreen::Attach()
{
    return m_impl->Attach();
}

int32_t CRenderOffscreen::Activate()
{
    if (m_impl->m_context == nullptr)
        return RENDER_NO_CONTEXT;
    return m_impl->MakeCurrent() ? RENDER_OK : RENDER_CURRENT_FAILED;
}

int32_t CRenderOffscreen::Deactivate()
{
    if (m_impl->m_context == nullptr)
        return RENDER_NO_CONTEXT;
    return Platform::ReleaseCurrentContext(m_impl->m_context) ? RENDER_OK : RENDER_CURRENT_FAILED;
}

int32_t CRenderOffscreen::SetCurrent(bool on)
{
    if (!on && m_impl->m_context != nullptr)
        Platform::ReleaseCurrentContext(m_impl->m_context);
    return RENDER_OK;
}

void CRenderOffscreen::BindFramebuffer(CRenderSupport&)
{
    // Framebuffer names belong to a context, so it must be current before Activate binds the
    // render framebuffer.
    m_impl->MakeCurrent();
    if (m_impl->m_renderFbo != nullptr)
        m_impl->m_renderFbo->Activate();
}

uint32_t CRenderOffscreen::Width()
{
    return m_impl->m_width > 0 ? uint32_t(m_impl->m_width) : 0;
}

uint32_t CRenderOffscreen::Height()
{
    return m_impl->m_height > 0 ? uint32_t(m_impl->m_height) : 0;
}

int32_t CRenderOffscreen::NumSamples()
{
    // May be higher than what the renderbuffers got, since MakeRenderbuffer caps its request.
    return m_impl->m_achievedSamples;
}

uintptr_t CRenderOffscreen::NativeHandle()
{
    return reinterpret_cast<uintptr_t>(m_impl->m_context);
}

int32_t CRenderOffscreen::Flush(bool finish)
{
    if (m_impl->m_context == nullptr)
        return RENDER_NO_CONTEXT;
    if (!m_impl->MakeCurrent())
        return RENDER_CANNOT_ACTIVATE;
    if (finish)
        glFinish();
    else
        glFlush();
    return RENDER_OK;
}

// A multisampled frame is copied into the colour texture first; without multisampling it is
// already there and this is a plain Flush.
int32_t CRenderOffscreen::Present(bool finish)
{
    CImpl& d = *m_impl;
    if (d.m_multisample && d.m_renderFbo != nullptr && d.m_resolveFbo != nullptr) {
        if (d.m_context == nullptr)
            return RENDER_NO_CONTEXT;
        if (!d.MakeCurrent())
            return RENDER_CANNOT_ACTIVATE;
        CRenderSupport& s = *d.m_support;
        if (s.FRAMEBUFFER_BLIT) {
            s.glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, GLuint(d.m_renderFbo->NativeHandle()));
            s.glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, GLuint(d.m_resolveFbo->NativeHandle()));
            // Source and destination rectangles have the same size, which GL requires when
            // resolving multisampled pixels.
            s.glBlitFramebufferEXT(0, 0, d.m_width, d.m_height, 0, 0, d.m_width, d.m_height,
                                   GL_COLOR_BUFFER_BIT, GL_NEAREST);
        } else {
            // Without blits the frame is copied from the bound framebuffer into the texture, which
            // is unbound again so that the next frame does not draw into a texture still bound.
            s.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, GLuint(d.m_renderFbo->NativeHandle()));
            const GLenum target = d.m_colourTexture->Target();
            glEnable(target);
            d.m_colourTexture->Bind();
            glFlush();
            glCopyTexSubImage2D(target, 0, 0, 0, 0, 0, d.m_width, d.m_height);
            glBindTexture(target, 0);
            glDisable(target);
        }
        // After a resolve no framebuffer of this target is bound; BindFramebuffer has to run
        // before the next frame.
        s.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    }
    return Flush(finish);
}

void CRenderOffscreen::Resize(int32_t width, int32_t height)
{
    // A zero-sized framebuffer cannot be complete; the old size stays.
    const bool heightOk = QUEN_ASSERT(height != 0) && QUEN_ASSERT(height > 0);
    // Height and width are both checked before returning, so each bad value is reported: Resize(0,
    // -5) gives two reports.
    const bool widthOk = QUEN_ASSERT(width != 0) && QUEN_ASSERT(width > 0);
    if (!heightOk || !widthOk)
        return;
    CImpl& d = *m_impl;
    if (width != d.m_width || height != d.m_height) {
        // Stored first because CreateFramebuffers sizes everything from these fields.
        d.m_width = width;
        d.m_height = height;
        d.CreateFramebuffers();
    }
    if (d.m_renderFbo != nullptr)
        d.m_renderFbo->Activate();
}

CCanvasU8* CRenderOffscreen::ReadPixels(int32_t x, int32_t y, int32_t w, int32_t h)
{
    CheckReadRegion(x, y, w, h, Width(), Height());
    // With multisampling this reads the resolved copy, so the pixels are those of the last
    // Present; otherwise the render framebuffer is read directly.
    CRenderFBO* source = m_impl->m_multisample ? m_impl->m_resolveFbo : m_impl->m_renderFbo;
    if (source == nullptr || Activate() != RENDER_OK)
        return nullptr;
    return source->ReadPixels(x, y, w, h);
}

CTextureBase* CRenderOffscreen::ColourTexture()
{
    return m_impl->m_colourTexture;
}

CPtr<CRenderSupport> CRenderOffscreen::Support()
{
    return m_impl->m_support;
}

CPtr<CGLResourceManager> CRenderOffscreen::ResourceManager()
{
    return m_impl->m_manager;
}

}  // namespace OrvalisSDK
