/*
 * Renders into framebuffer objects inside an OpenGL context that is either created here or
 * supplied by the caller. Drawing goes to the render framebuffer. On a multisampled target Present
 * then resolves the colour into a rectangle texture, and ReadPixels reads that texture's
 * framebuffer, so Present has to come before reading; on a plain target the texture is itself the
 * drawing surface. The public methods forward to one implementation object that holds the context,
 * the GL names and the size, and GL work starts by making the context current.
 */
#include "render/CRenderOffscreen.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>

#include "core/CLogging.h"
#include "platform/GLContextHelper.h"
#include "render/CRenderInitOptions.h"
#include "render/CRenderSupport.h"
#include "render/CRenderTestResults.h"
#include "scene/CGfxOverrides.h"

namespace OrvalisSDK {

// Owns the framebuffer objects, the texture and the renderbuffers, but the context only while
// m_ownsContext is set. GL names mean something only in their context, so they must be deleted
// before the context is replaced or deleted.
class CRenderOffscreen::CImpl {
public:
    CImpl(CRenderOffscreen* owner, int32_t samples, int32_t width, int32_t height, bool multisample)
        : m_owner(owner), m_requestedSamples(samples), m_width(width), m_height(height),
          m_overrides(CGfxOverrides::Create()), m_multisample(multisample)
    {
    }

    ~CImpl()
    {
        DestroyFramebuffers();
        // A context supplied from outside is left alive for its owner; only one made by Attach is
        // deleted.
        if (m_context != nullptr && m_ownsContext) {
            Platform::DeletePlatformGLContext(m_context);  // released from this thread first
        }
        m_context = nullptr;
    }

    // Asks first whether the context is already current, which spares a switch when calls follow
    // one another. False when there is no context at all.
    bool MakeCurrent()
    {
        return m_context != nullptr &&
            (Platform::IsContextCurrent(m_context) || Platform::MakeContextCurrent(m_context));
    }

    // Makes an own context on the first call; with a context present it only creates framebuffers
    // that are missing, so repeated calls do not make a second context.
    int32_t Attach()
    {
        if (m_context != nullptr)
            return m_renderFbo != nullptr || CreateFramebuffers() ? RENDER_OK : RENDER_FRAMEBUFFER_FAILED;
        Platform::PlatformGLConfig* config =
            Platform::ChooseMultisamplePixelFormat(m_requestedSamples, m_achievedSamples);
        if (config == nullptr)
            return RENDER_NO_PIXEL_FORMAT;
        Platform::PlatformGLContext* context = Platform::CreatePlatformGLContext(config, nullptr);
        if (!QUEN_ASSERT(context != nullptr))
            return RENDER_NO_PIXEL_FORMAT;
        // Stored before CreateFramebuffers runs, because MakeCurrent works on m_context.
        m_context = context;
        m_ownsContext = true;
        return CreateFramebuffers() ? RENDER_OK : RENDER_FRAMEBUFFER_FAILED;
    }

    // Four cases: null without a context makes an own one, the handle already in use changes
    // nothing, another handle replaces the context, and null with a context present keeps it and
    // rebuilds the framebuffers.
    int32_t SetContext(Platform::PlatformGLContext* handle)
    {
        if (handle == nullptr && m_context == nullptr)
            return Attach();
        if (handle == m_context)
            return RENDER_OK;
        if (handle != nullptr) {
            // Done while m_context is still the old context, since the names to delete belong to
            // it; after the assignment below MakeCurrent would select the new one.
            DestroyFramebuffers();
            if (m_ownsContext && m_context != nullptr)
                Platform::DeletePlatformGLContext(m_context);
            m_context = handle;
            m_achievedSamples = 4;
            m_ownsContext = false;
        }
        return CreateFramebuffers() ? RENDER_OK : RENDER_FRAMEBUFFER_FAILED;
    }

    void DeleteRenderbuffer(unsigned& name)
    {
        if (name != 0 && m_support && m_support->FRAMEBUFFER_OBJECT)
            m_support->glDeleteRenderbuffersEXT(1, &name);
        // Cleared even when nothing was deleted, so a second call does nothing.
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
            // With 8 samples achieved and a limit of 4 this gives 4. The limit starts at 0, so a
            // query that sets nothing asks for no multisampling. Colour and depth both pass
            // through here and get the same count, which a complete framebuffer requires.
            const GLsizei samples = std::max(0, std::min<GLint>(m_achievedSamples, maxSamples));
            s.glRenderbufferStorageMultisampleEXT(GL_RENDERBUFFER_EXT, samples, format, m_width, m_height);
        } else {
            s.glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, format, m_width, m_height);
        }
        s.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
        return name;
    }

    // Builds all attachments for the present size, replacing earlier ones, so what was drawn
    // before is lost. False without a usable context, without framebuffer objects or with a size
    // that is not positive; these are tested before the old attachments are touched.
    bool CreateFramebuffers()
    {
        if (!MakeCurrent())
            return false;
        // Made only once the context is current, and kept for later calls.
        if (!m_support)
            m_support.Reset(new CRenderSupport(m_initOptions, m_overrides, m_testResults));
        if (!m_support->FRAMEBUFFER_OBJECT || m_width <= 0 || m_height <= 0)
            return false;
        CRenderSupport& s = *m_support;

        // The framebuffer goes before the texture and renderbuffers it refers to, and the pointer
        // is cleared so that no later step sees a deleted object.
        delete m_renderFbo;
        m_renderFbo = nullptr;
        DeleteColourTexture();
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture);
        glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // A null pixel pointer reserves the storage without uploading anything. A rectangle
        // texture takes sizes that are not powers of two and has no mipmap levels.
        glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGB8, m_width, m_height, 0, GL_RGB, GL_UNSIGNED_BYTE,
                     nullptr);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
        m_colourTexture = CFramebufferTexture{GL_TEXTURE_RECTANGLE_ARB, texture, m_width, m_height, 3};

        DeleteRenderbuffer(m_depthRenderbuffer);
        m_depthRenderbuffer = MakeRenderbuffer(GL_DEPTH24_STENCIL8_EXT);
        // Without multisampling the texture is the colour attachment itself, so there is nothing
        // to resolve and no colour renderbuffer.
        if (!m_multisample) {
            m_renderFbo = new CRenderFBO(&s, m_colourTexture, m_depthRenderbuffer);
            return m_renderFbo->AttachResult() == RENDER_OK;
        }
        DeleteRenderbuffer(m_colourRenderbuffer);
        m_colourRenderbuffer = MakeRenderbuffer(GL_RGBA8);
        m_renderFbo = new CRenderFBO(&s, m_width, m_height, 4, m_colourRenderbuffer, m_depthRenderbuffer);
        delete m_resolveFbo;
        // Wraps the same texture that ColourTexture hands out, so a resolve into this framebuffer
        // updates what callers sample.
        m_resolveFbo = new CRenderFBO(&s, m_colourTexture, true);
        return m_renderFbo->AttachResult() == RENDER_OK && m_resolveFbo->AttachResult() == RENDER_OK;
    }

    void DeleteColourTexture()
    {
        if (m_colourTexture.id != 0) {
            GLuint id = m_colourTexture.id;
            glDeleteTextures(1, &id);
        }
        m_colourTexture = CFramebufferTexture();
    }

    // Deletes everything that depends on the size and gives the context up on this thread. Whoever
    // needs GL afterwards must call MakeCurrent again, as CreateFramebuffers does.
    void DestroyFramebuffers()
    {
        const bool current = MakeCurrent();
        // Unbound first, so that no framebuffer about to be deleted is still the current target.
        if (current && m_support && m_support->FRAMEBUFFER_OBJECT)
            m_support->glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        if (current) {
            delete m_renderFbo;
            delete m_resolveFbo;
            DeleteColourTexture();
            DeleteRenderbuffer(m_depthRenderbuffer);
            DeleteRenderbuffer(m_colourRenderbuffer);
        } else {
            // No context to delete GL names in: they went with their context.
            delete m_renderFbo;
            delete m_resolveFbo;
            m_colourTexture = CFramebufferTexture();
            m_depthRenderbuffer = m_colourRenderbuffer = 0;
        }
        m_renderFbo = nullptr;
        m_resolveFbo = nullptr;
        if (m_context != nullptr)
            Platform::ReleaseCurrentContext(m_context);
    }

    CRenderOffscreen* m_owner;
    int32_t m_requestedSamples;
    // 0 until a context is set; then the count reported with the chosen pixel format, or 4 for a
    // supplied context.
    int32_t m_achievedSamples = 0;
    int32_t m_width;
    int32_t m_height;
    CRenderFBO* m_renderFbo = nullptr;
    CFramebufferTexture m_colourTexture;
    unsigned m_depthRenderbuffer = 0;
    unsigned m_colourRenderbuffer = 0;
    CRenderFBO* m_resolveFbo = nullptr;
    CPtr<CRenderSupport> m_support;
    CRenderInitOptions m_initOptions;
    CGfxOverrides m_overrides;
    CRenderTestResults m_testResults;
    Platform::PlatformGLContext* m_context = nullptr;
    bool m_ownsContext = false;
    bool m_multisample;
};

CRenderOffscreen::CRenderOffscreen(int32_t requestedSamples, int32_t width, int32_t height, bool multisample,
                                   Platform::PlatformGLContext* external)
    : m_impl(new CImpl(this, requestedSamples, width, height, multisample))
{
    // A null context leads SetContext to Attach, so the object makes its own. The result is
    // dropped here; IsValid tells afterwards whether there is a context.
    m_impl->SetContext(external);
}

CRenderOffscreen::~CRenderOffscreen()
{
    delete m_impl;
}

int32_t CRenderOffscreen::SetContext(Platform::PlatformGLContext* handle)
{
    return m_impl->SetContext(handle);
}

bool CRenderOffscreen::IsValid()
{
    // Speaks of the context only; the framebuffers may still have failed, which Attach or
    // SetContext report in their result.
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
    m_impl->MakeCurrent();
    if (m_impl->m_renderFbo != nullptr)
        m_impl->m_renderFbo->Activate();
}

uint32_t CRenderOffscreen::Width()
{
    // A negative size is reported as 0, since the cast would turn it into a huge unsigned number.
    return m_impl->m_width > 0 ? uint32_t(m_impl->m_width) : 0;
}

uint32_t CRenderOffscreen::Height()
{
    return m_impl->m_height > 0 ? uint32_t(m_impl->m_height) : 0;
}

int32_t CRenderOffscreen::NumSamples()
{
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
    // glFinish waits until the commands have completed, while glFlush only sends them on their
    // way.
    if (finish)
        glFinish();
    else
        glFlush();
    return RENDER_OK;
}

// Resolves the multisampled colour into the texture and then flushes. A plain target has drawn
// straight into the texture and goes directly to Flush, which makes the context checks for it.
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
            // Both rectangles have the same size because a multisampled source cannot be scaled
            // while it is resolved.
            s.glBlitFramebufferEXT(0, 0, d.m_width, d.m_height, 0, 0, d.m_width, d.m_height,
                                   GL_COLOR_BUFFER_BIT, GL_NEAREST);
        } else {
            s.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, GLuint(d.m_renderFbo->NativeHandle()));
            glEnable(GL_TEXTURE_RECTANGLE_ARB);
            glBindTexture(GL_TEXTURE_RECTANGLE_ARB, d.m_colourTexture.id);
            glFlush();
            glCopyTexSubImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, 0, 0, 0, 0, d.m_width, d.m_height);
            glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
            glDisable(GL_TEXTURE_RECTANGLE_ARB);
        }
        // Leaves the context's default framebuffer bound, so BindFramebuffer must be called before
        // drawing into this target again.
        s.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    }
    return Flush(finish);
}

void CRenderOffscreen::Resize(int32_t width, int32_t height)
{
    // A zero-sized framebuffer cannot be complete; the old size stays.
    const bool heightOk = QUEN_ASSERT(height != 0) && QUEN_ASSERT(height > 0);
    const bool widthOk = QUEN_ASSERT(width != 0) && QUEN_ASSERT(width > 0);
    if (!heightOk || !widthOk)
        return;
    CImpl& d = *m_impl;
    // An unchanged size keeps the attachments and their contents and only binds the framebuffer.
    // Without a context the new size is just stored, and a later Attach uses it.
    if (width != d.m_width || height != d.m_height) {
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
    // A multisampled target is read from the resolve framebuffer, which holds the image of the
    // last Present and not what was drawn since.
    CRenderFBO* source = m_impl->m_multisample ? m_impl->m_resolveFbo : m_impl->m_renderFbo;
    if (source == nullptr || Activate() != RENDER_OK)
        return nullptr;
    return source->ReadPixels(x, y, w, h);
}

CFramebufferTexture CRenderOffscreen::ColourTexture()
{
    // The description is a copy, but the texture it names is deleted when the framebuffers are
    // rebuilt, so fetch it again after a change of size or context.
    return m_impl->m_colourTexture;
}

CPtr<CRenderSupport> CRenderOffscreen::Support()
{
    // Null until a context has been made current for the first framebuffers.
    return m_impl->m_support;
}

}  // namespace OrvalisSDK
