/*
 * Builds one GL framebuffer object over attachments made elsewhere and serves it as a render
 * target. The constructors store the attachments, take the size and channel count, then run
 * Generate, which makes the name and calls Attach; the outcome is kept in m_attachResult. IsValid
 * is the central step: it binds the framebuffer and checks it, and Activate, BindFramebuffer and
 * ReadPixels use it for that binding. The context that holds the name has to be current
 * throughout, as nothing here switches contexts.
 */
#include "render/targets/CRenderFBO.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <climits>
#include <string>

#include "core/reporting/CLogging.h"
#include "render/gl/CRenderSupport.h"
#include "render/gl/CTextureBase.h"

namespace OrvalisSDK {

CRenderFBO::CRenderFBO(CRenderSupport* support, int32_t width, int32_t height, int32_t channels,
                       unsigned colourRenderbuffer, unsigned depthRenderbuffer)
    : m_support(support),
      m_width(width),
      m_height(height),
      m_channels(channels),
      m_colourRenderbuffer(colourRenderbuffer),
      m_depthRenderbuffer(depthRenderbuffer)
{
    Generate();
}

CRenderFBO::CRenderFBO(CRenderSupport* support, CTextureBase* colour, unsigned depthRenderbuffer)
    : m_support(support), m_colourTexture(colour), m_depthRenderbuffer(depthRenderbuffer)
{
    TakeSizeFrom(colour);
    Generate();
}

CRenderFBO::CRenderFBO(CRenderSupport* support, CTextureBase* texture, bool colour) : m_support(support)
{
    (colour ? m_colourTexture : m_depthTexture) = texture;
    TakeSizeFrom(texture);
    Generate();
}

void CRenderFBO::TakeSizeFrom(const CTextureBase* texture)
{
    // A null texture leaves the size and channels at 0, so Width and Height report 0.
    if (texture == nullptr)
        return;
    // The unsigned sizes are capped to fit the signed fields: 3000000000 becomes 2147483647
    // instead of a negative number.
    auto toInt = [](unsigned v) { return static_cast<int32_t>(std::min<unsigned>(v, INT32_MAX)); };
    m_width = toInt(texture->Width());
    m_height = toInt(texture->Height());
    m_channels = toInt(texture->Channels());
}

CRenderFBO::~CRenderFBO()
{
    // After Abandon the name is 0, so no GL call is made for a context that may be gone.
    if (m_support != nullptr && m_support->FRAMEBUFFER_OBJECT && m_framebuffer != 0)
        m_support->glDeleteFramebuffersEXT(1, &m_framebuffer);
}

void CRenderFBO::Generate()
{
    if (m_support != nullptr && m_support->FRAMEBUFFER_OBJECT) {
        GLuint name = 0;
        m_support->glGenFramebuffersEXT(1, &name);
        m_framebuffer = name;
    }
    m_attachResult = Attach();
}

int32_t CRenderFBO::Attach()
{
    if (m_support == nullptr || !m_support->FRAMEBUFFER_OBJECT)
        return RENDER_FRAMEBUFFER_FAILED;
    CRenderSupport& s = *m_support;
    const bool any = m_colourTexture != nullptr || m_depthTexture != nullptr || m_colourRenderbuffer != 0 ||
                     m_depthRenderbuffer != 0;
    // With nothing to attach this succeeds without a completeness check, since a framebuffer with
    // no attachments would fail it.
    if (!any)
        return RENDER_OK;
    s.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_framebuffer);
    // Binding uploads a texture that has no storage yet; one whose name could
    // not be made has id 0 and leaves the framebuffer incomplete.
    auto attachTexture = [&s](CTextureBase* texture, GLenum attachment) {
        texture->Bind();
        s.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, attachment, texture->Target(), texture->Id(), 0);
    };
    if (m_colourTexture != nullptr)
        attachTexture(m_colourTexture, GL_COLOR_ATTACHMENT0_EXT);
    if (m_depthTexture != nullptr)
        attachTexture(m_depthTexture, GL_DEPTH_ATTACHMENT_EXT);
    if (m_depthRenderbuffer != 0) {
        s.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                       m_depthRenderbuffer);
        // The format can be queried only from a bound renderbuffer. A combined depth-stencil one
        // is attached a second time, as the framebuffer would otherwise have no stencil buffer.
        GLint format = 0;
        s.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, m_depthRenderbuffer);
        s.glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_INTERNAL_FORMAT_EXT, &format);
        s.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
        if (format == GL_DEPTH24_STENCIL8_EXT || format == GL_DEPTH_STENCIL_EXT)
            s.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                           m_depthRenderbuffer);
    }
    if (m_colourRenderbuffer != 0)
        s.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT,
                                       m_colourRenderbuffer);
    // IsValid leaves the framebuffer bound, so 0 is bound afterwards to keep later drawing from
    // landing here by accident.
    const bool complete = IsValid();
    s.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    return complete ? RENDER_OK : RENDER_FRAMEBUFFER_FAILED;
}

bool CRenderFBO::IsValid()
{
    if (m_support == nullptr || !m_support->FRAMEBUFFER_OBJECT)
        return false;
    m_support->glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_framebuffer);
    const GLenum status = m_support->glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    if (status != GL_FRAMEBUFFER_COMPLETE_EXT) {
        LogMessage("Framebuffer complete check failed : status = " + std::to_string(status));
        return false;
    }
    return true;
}

int32_t CRenderFBO::Activate()
{
    return IsValid() ? RENDER_OK : RENDER_FRAMEBUFFER_FAILED;
}

void CRenderFBO::BindFramebuffer(CRenderSupport&)
{
    IsValid();
}

uint32_t CRenderFBO::Width()
{
    // A negative size would turn into a huge unsigned one, so it reads as 0.
    return m_width > 0 ? uint32_t(m_width) : 0;
}

uint32_t CRenderFBO::Height()
{
    return m_height > 0 ? uint32_t(m_height) : 0;
}

int32_t CRenderFBO::Flush(bool finish)
{
    // glFinish waits until GL has carried out the commands; glFlush only sends them on.
    if (finish)
        glFinish();
    else
        glFlush();
    return RENDER_OK;
}

int32_t CRenderFBO::Present(bool finish)
{
    return Flush(finish);
}

CCanvasU8* CRenderFBO::ReadPixels(int32_t x, int32_t y, int32_t w, int32_t h)
{
    CheckReadRegion(x, y, w, h, Width(), Height());
    if (m_colourTexture == nullptr && m_colourRenderbuffer == 0)
        return nullptr;
    // IsValid also binds the framebuffer, which ReadBoundPixels relies on: it reads whatever is
    // bound.
    if (!IsValid())
        return nullptr;  // an incomplete framebuffer has nothing to read
    glFinish();
    return ReadBoundPixels(x, y, w, h, m_channels, GL_COLOR_ATTACHMENT0_EXT);
}

}  // namespace OrvalisSDK
