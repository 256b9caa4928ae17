// Depth peeling: the frame-size resources, the peel loop and the composite
// of the peel frame into the target.

#include <GL/gl.h>
#include <GL/glext.h>

#include <string>
#include <vector>

#include "render/buckets/CRenderBucket.h"
#include "render/frame/CRenderer.h"
#include "render/gl/CGPUProgram.h"
#include "render/gl/CRenderSupport.h"
#include "render/targets/CRenderTarget.h"
#include "scene/shading/CShader.h"

namespace OrvalisSDK {

namespace {

// The unit the pass programs read their texture from.
const int kPassUnit = 0;

// The fragment's window depth, as is, into a float colour target.
const char kDepthEncodeProgram[] = "!!ARBfp1.0\n"
                                   "MOV result.color, fragment.position.zzzz;\n"
                                   "END\n";

// Keeps only fragments strictly nearer than the previous layer's depth less
// the fudge (local 0), and writes their depth. Strict, so that a surface
// never peels itself again.
const char kDepthPeelProgram[] = "!!ARBfp1.0\n"
                                 "PARAM fudge = program.local[0];\n"
                                 "TEMP prev, keep;\n"
                                 "TEX prev, fragment.position, texture[0], RECT;\n"
                                 "SUB prev.x, prev.x, fudge.x;\n"
                                 "SLT keep.x, fragment.position.z, prev.x;\n"
                                 "SUB keep, keep.x, 0.5;\n"
                                 "KIL keep;\n"
                                 "MOV result.color, fragment.position.zzzz;\n"
                                 "END\n";

// The texel at the fragment's own position.
const char kCopyProgram[] = "!!ARBfp1.0\n"
                            "TEX result.color, fragment.position, texture[0], RECT;\n"
                            "END\n";

// A tile rendered at twice the resolution, averaged 2 x 2 into its quarter:
// local 0 holds the quarter's origin in window pixels.
const char kTileBlitProgram[] = "!!ARBfp1.0\n"
                                "PARAM origin = program.local[0];\n"
                                "TEMP centre, at, sum, texel;\n"
                                "SUB centre, fragment.position, origin;\n"
                                "MUL centre, centre, 2.0;\n"
                                "ADD at, centre, {-0.5, -0.5, 0.0, 0.0};\n"
                                "TEX sum, at, texture[0], RECT;\n"
                                "ADD at, centre, {0.5, -0.5, 0.0, 0.0};\n"
                                "TEX texel, at, texture[0], RECT;\n"
                                "ADD sum, sum, texel;\n"
                                "ADD at, centre, {-0.5, 0.5, 0.0, 0.0};\n"
                                "TEX texel, at, texture[0], RECT;\n"
                                "ADD sum, sum, texel;\n"
                                "ADD at, centre, {0.5, 0.5, 0.0, 0.0};\n"
                                "TEX texel, at, texture[0], RECT;\n"
                                "ADD sum, sum, texel;\n"
                                "MUL result.color, sum, 0.25;\n"
                                "END\n";

}  // namespace

std::unique_ptr<CGPUFragmentProgram> CRenderer::MakePassProgram(CGLResourceManager* manager, const char* text)
{
    const std::string narrow(text);
    return std::unique_ptr<CGPUFragmentProgram>(
        new CGPUFragmentProgram(manager, nullptr, 0, nullptr, std::wstring(narrow.begin(), narrow.end())));
}

unsigned CRenderer::MakeRectTexture(GLint internalFormat, GLenum format, GLenum type, int32_t w, int32_t h)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, name);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, internalFormat, w, h, 0, format, type, nullptr);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
    return name;
}

namespace {

void DeleteTexture(unsigned& name)
{
    if (name != 0)
        glDeleteTextures(1, &name);
    name = 0;
}

}  // namespace

bool CRenderer::MakePassPrograms()
{
    if (!m_renderSupport || !m_renderSupport->PROGRAMS || !m_resourceManager)
        return false;
    if (!m_copyProgram)
        m_copyProgram = MakePassProgram(m_resourceManager.Get(), kCopyProgram);
    if (!m_depthEncodeProgram)
        m_depthEncodeProgram = MakePassProgram(m_resourceManager.Get(), kDepthEncodeProgram);
    if (!m_depthPeelProgram)
        m_depthPeelProgram = MakePassProgram(m_resourceManager.Get(), kDepthPeelProgram);
    if (!m_blitProgram)
        m_blitProgram = MakePassProgram(m_resourceManager.Get(), kTileBlitProgram);
    // A program that does not compile is dropped, so that it is tried again.
    for (auto* program : {&m_copyProgram, &m_depthEncodeProgram, &m_depthPeelProgram, &m_blitProgram})
        if (*program && !(*program)->IsValid())
            program->reset();
    return m_copyProgram && m_depthEncodeProgram && m_depthPeelProgram && m_blitProgram;
}

unsigned CRenderer::MakeFramebuffer(CRenderSupport& support, unsigned colourTexture, unsigned depthStencil)
{
    GLuint fbo = 0;
    support.glGenFramebuffersEXT(1, &fbo);
    support.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo);
    support.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_RECTANGLE_ARB,
                                      colourTexture, 0);
    if (depthStencil != 0) {
        support.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                             depthStencil);
        support.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT,
                                             GL_RENDERBUFFER_EXT, depthStencil);
    }
    const GLenum status = support.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    if (status != GL_FRAMEBUFFER_COMPLETE_EXT) {
        support.glDeleteFramebuffersEXT(1, &fbo);
        fbo = 0;
    }
    return fbo;
}

void CRenderer::CreatePeelResources(int32_t w, int32_t h)
{
    if (w == m_peelWidth && h == m_peelHeight && m_peelFrameFBO != 0 && m_peelDepthFBOs[0] != 0 &&
        m_peelDepthFBOs[1] != 0)
        return;
    DeletePeelResources();
    CRenderSupport& support = *m_renderSupport;
    m_peelFrameTexture = MakeRectTexture(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, w, h);
    for (unsigned& texture : m_peelDepthTextures) {
        texture = MakeRectTexture(GL_R32F, GL_RED, GL_FLOAT, w, h);
        // Shown by the show-layer option, a depth reads as grey.
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture);
        glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_SWIZZLE_G, GL_RED);
        glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_SWIZZLE_B, GL_RED);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
    }
    m_mirrorCaptureTexture = MakeRectTexture(GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, w, h);
    support.glGenRenderbuffersEXT(1, &m_depthRenderbuffer);
    support.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, m_depthRenderbuffer);
    // Depth and stencil: the mirror pass marks its area in peel frames too.
    support.glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH24_STENCIL8_EXT, w, h);
    support.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    m_peelFrameFBO = MakeFramebuffer(support, m_peelFrameTexture, m_depthRenderbuffer);
    for (int i = 0; i < 2; ++i)
        m_peelDepthFBOs[i] = MakeFramebuffer(support, m_peelDepthTextures[i], m_depthRenderbuffer);
    m_mirrorCaptureFBO = MakeFramebuffer(support, m_mirrorCaptureTexture, 0);
    m_peelWidth = w;
    m_peelHeight = h;
    if (m_target != nullptr)
        m_target->BindFramebuffer(support);
}

void CRenderer::DeletePeelResources()
{
    if (m_renderSupport && m_renderSupport->FRAMEBUFFER_OBJECT) {
        CRenderSupport& support = *m_renderSupport;
        for (unsigned* fbo :
             {&m_peelFrameFBO, &m_peelDepthFBOs[0], &m_peelDepthFBOs[1], &m_mirrorCaptureFBO}) {
            if (*fbo != 0)
                support.glDeleteFramebuffersEXT(1, fbo);
            *fbo = 0;
        }
        if (m_depthRenderbuffer != 0)
            support.glDeleteRenderbuffersEXT(1, &m_depthRenderbuffer);
        m_depthRenderbuffer = 0;
    }
    for (unsigned* texture :
         {&m_peelFrameTexture, &m_peelDepthTextures[0], &m_peelDepthTextures[1], &m_mirrorCaptureTexture})
        DeleteTexture(*texture);
    m_peelWidth = m_peelHeight = 0;
}

bool CRenderer::PeelingInUse() const
{
    return m_transparentFrame && m_canPeel && m_options.depthPeeling != 0 && m_peelFrameFBO != 0;
}

void CRenderer::BindRenderFramebuffer(unsigned framebuffer)
{
    m_renderSupport->glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
}

void CRenderer::DrawWithProgram(CRenderBucket* bucket)
{
    PushBucketMatrix(bucket->Matrix());
    DrawBucket(bucket, nullptr);
    PopBucketMatrix();
}

void CRenderer::InitPeelDepth()
{
    BindRenderFramebuffer(m_peelDepthFBOs[m_peelWriteIndex]);
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);  // the shared depth keeps the opaque scene
    glDepthFunc(GL_EQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
    m_depthEncodeProgram->Bind();
    for (auto* list : {&m_opaqueBuckets, &m_groupBuckets})
        for (auto& bucket : *list)
            DrawWithProgram(bucket.get());
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
}

void CRenderer::DepthPeel()
{
    CRenderSupport& support = *m_renderSupport;
    const size_t n = m_transparentBuckets.size();
    std::vector<GLuint> queries(n);
    std::vector<unsigned> counts(n, 0);
    if (n > 0)
        support.glGenQueriesARB(static_cast<GLsizei>(n), queries.data());
    // The pass programs run with the fixed vertex pipeline and see both faces.
    glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT);
    glDisable(GL_VERTEX_PROGRAM_ARB);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    InitPeelDepth();
    const int32_t limit = m_options.maxPeelLayers > 0 ? m_options.maxPeelLayers : 200;
    m_lastPeelLayers = 0;
    for (int32_t layer = 1; n > 0 && layer <= limit; ++layer) {
        m_peelWriteIndex = 1 - m_peelWriteIndex;
        m_peelReadIndex = 1 - m_peelReadIndex;
        BindRenderFramebuffer(m_peelDepthFBOs[m_peelWriteIndex]);
        support.glActiveTexture(GL_TEXTURE0 + kPassUnit);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, m_peelDepthTextures[m_peelReadIndex]);
        glClearDepth(0.0);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDepthMask(GL_TRUE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthFunc(GL_GEQUAL);
        glEnable(GL_FRAGMENT_PROGRAM_ARB);
        m_depthPeelProgram->SetLocalParameter(0, m_testResults.m_precisionFudge, 0.0f, 0.0f, 0.0f);
        m_depthPeelProgram->Bind();
        bool any = false;
        for (size_t i = 0; i < n; ++i) {
            support.glBeginQueryARB(GL_SAMPLES_PASSED_ARB, queries[i]);
            DrawWithProgram(m_transparentBuckets[i].get());
            support.glEndQueryARB(GL_SAMPLES_PASSED_ARB);
            // Read once: GL_QUERY_RESULT waits for the GPU itself, so a
            // driver that never flags the result available cannot spin us.
            GLuint count = 0;
            support.glGetQueryObjectuivARB(queries[i], GL_QUERY_RESULT_ARB, &count);
            counts[i] = count;
            any = any || count != 0;
        }
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
        glFlush();
        if (!any)
            break;
        m_lastPeelLayers = layer;
        BindRenderFramebuffer(m_peelFrameFBO);
        if (m_options.peelStopLayer > 0 && m_options.peelStopLayer == layer) {
            // The layer's depth, shown as grey over the frame.
            glDisable(GL_DEPTH_TEST);
            glDepthMask(GL_FALSE);
            support.glActiveTexture(GL_TEXTURE0 + kPassUnit);
            glBindTexture(GL_TEXTURE_RECTANGLE_ARB, m_peelDepthTextures[m_peelWriteIndex]);
            glEnable(GL_FRAGMENT_PROGRAM_ARB);
            m_copyProgram->Bind();
            DrawScreenQuad();
            glDisable(GL_FRAGMENT_PROGRAM_ARB);
            glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
            glDepthMask(GL_TRUE);
            glEnable(GL_DEPTH_TEST);
            break;
        }
        glPopAttrib();
        DrawPeelLayer(counts);
        glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT);
        glDisable(GL_VERTEX_PROGRAM_ARB);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glDisable(GL_ALPHA_TEST);
    }
    glPopAttrib();
    glClearDepth(1.0);
    glDepthFunc(GL_LEQUAL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (n > 0)
        support.glDeleteQueriesARB(static_cast<GLsizei>(n), queries.data());
}

void CRenderer::DrawPeelLayer(const std::vector<unsigned>& counts)
{
    if (m_transparentBuckets.empty())
        return;
    glDepthMask(GL_FALSE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_EQUAL);
    for (size_t i = 0; i < m_transparentBuckets.size(); ++i) {
        if (counts[i] == 0)
            continue;
        CRenderBucket* bucket = m_transparentBuckets[i].get();
        PushBucketMatrix(bucket->Matrix());
        if (CShader* shader = bucket->Shader().Get())
            DrawAllPasses(shader, bucket);
        PopBucketMatrix();
    }
    glDepthMask(GL_TRUE);
}

void CRenderer::DrawScreenQuad()
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glBegin(GL_QUADS);
    glVertex2f(-1.0f, -1.0f);
    glVertex2f(1.0f, -1.0f);
    glVertex2f(1.0f, 1.0f);
    glVertex2f(-1.0f, 1.0f);
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

void CRenderer::CompositeFrame()
{
    CRenderSupport& support = *m_renderSupport;
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_VERTEX_PROGRAM_ARB);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_STENCIL_TEST);
    glBlendFunc(GL_ONE, GL_ONE);
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    support.glActiveTexture(GL_TEXTURE0 + kPassUnit);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, m_peelFrameTexture);
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
    if (m_pass >= 1 && m_pass <= 4) {
        // Each tile writes only its own quarter; the others stay for their
        // own passes (bottom-left origin: passes 1, 2 on top, 3, 4 below).
        const int32_t halfW = m_viewportWidth / 2, halfH = m_viewportHeight / 2;
        const int32_t qx = m_viewportX + ((m_pass == 2 || m_pass == 4) ? halfW : 0);
        const int32_t qy = m_viewportY + ((m_pass == 1 || m_pass == 2) ? halfH : 0);
        glViewport(qx, qy, halfW, halfH);
        m_blitProgram->SetLocalParameter(0, static_cast<float>(qx), static_cast<float>(qy), 0.0f, 0.0f);
        m_blitProgram->Bind();
    } else {
        m_copyProgram->Bind();
    }
    DrawScreenQuad();
    glViewport(m_viewportX, m_viewportY, m_viewportWidth, m_viewportHeight);
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
    glPopAttrib();
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
}

}  // namespace OrvalisSDK
