// Depth peeling: the frame-size resources, the peel loop and the composite
// of the peel frame into the target.

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "render/buckets/CRenderBucket.h"
#include "render/frame/CRenderPassShader.h"
#include "render/frame/CRenderer.h"
#include "render/gl/CFloatTexture.h"
#include "render/gl/CGLResourceManager.h"
#include "render/gl/CRenderSupport.h"
#include "render/gl/CTexture.h"
#include "render/gl/CVertexBufferObject.h"
#include "render/gl/TextureHelpers.h"
#include "render/targets/CRenderTarget.h"

namespace OrvalisSDK {

// Draws transparent buckets layer by layer, farthest first, and adds the finished picture to
// whichever framebuffer is then bound. InitPeelDepth stores the opaque depths in one of two depth
// textures; DepthPeel swaps the pair for each layer, finds that layer's fragments with the peel
// shader and has DrawPeelLayer draw them in the buckets' own shaders. The peel frame and both
// depth framebuffers share one depth renderbuffer, so a depth found in one can be matched in
// another. CreatePeelResources must have succeeded first, which PeelingInUse checks, and
// CompositeFrame comes after the peel.
CTextureBase* CRenderer::MakeRectTexture(int32_t w, int32_t h, unsigned channels, bool float32) const
{
    CGLResourceManager* manager = m_resourceManager.Get();
    const unsigned flags = TEXTURE_RECTANGLE | TEXTURE_LUMINANCE;
    const unsigned uw = static_cast<unsigned>(w), uh = static_cast<unsigned>(h);
    // The float form has one channel whatever count was asked for; channels applies to the 8-bit
    // form alone.
    if (float32)
        return new CFloatTexture(manager, uw, uh, 1, nullptr, 0, CDirtyStamp(), flags, 32);
    return new CTexture(manager, uw, uh, channels, nullptr, 0, CDirtyStamp(), flags);
}

void CRenderer::ReleasePassShader(CPtr<CRenderPassShader>& shader)
{
    // The programs go while the pointer still identifies their owner.
    if (shader && m_resourceManager)
        m_resourceManager->DeleteOwnerResources(shader.Get());
    shader.ResetNull();
}

int CRenderer::PassTextureUnit() const
{
    // With 8 units this gives 7; a count of 0 gives unit 0, not -1.
    return m_renderSupport ? std::max(0, m_renderSupport->NUM_TEXTURE_UNITS - 1) : 0;
}

// A complete framebuffer stays bound on return, and deleting an incomplete one puts GL back on
// framebuffer 0, so callers rebind what they draw into next.
unsigned CRenderer::MakeFramebuffer(CRenderSupport& support, CTextureBase* colour, unsigned depthStencil)
{
    // Binding gives the texture its storage.
    colour->Bind();
    glBindTexture(colour->Target(), 0);
    GLuint fbo = 0;
    support.glGenFramebuffersEXT(1, &fbo);
    support.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo);
    support.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, colour->Target(),
                                      colour->Id(), 0);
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

// Returns at once when the size is unchanged and the three peel framebuffers exist. One that came
// out incomplete is 0, so the next call tries again even at the same size. The mirror capture is
// not part of the test, because the mirror pass can read from the target without it.
void CRenderer::CreatePeelResources(int32_t w, int32_t h)
{
    if (w == m_peelWidth && h == m_peelHeight && m_peelFrameFBO != 0 && m_peelDepthFBOs[0] != 0 &&
        m_peelDepthFBOs[1] != 0)
        return;
    DeletePeelResources();
    CRenderSupport& support = *m_renderSupport;
    const bool floatDepth = support.USE_FLOAT_COLOUR_TARGETS_IN_FBOS;
    m_peelFrameTexture.reset(MakeRectTexture(w, h, 3, false));
    for (auto& texture : m_peelDepthTextures)
        texture.reset(MakeRectTexture(w, h, 4, floatDepth));
    m_mirrorCaptureTexture.reset(MakeRectTexture(w, h, 3, false));
    support.glGenRenderbuffersEXT(1, &m_depthRenderbuffer);
    support.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, m_depthRenderbuffer);
    // Depth and stencil: the mirror pass marks its area in peel frames too.
    support.glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH24_STENCIL8_EXT, w, h);
    support.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    m_peelFrameFBO = MakeFramebuffer(support, m_peelFrameTexture.get(), m_depthRenderbuffer);
    for (int i = 0; i < 2; ++i)
        m_peelDepthFBOs[i] = MakeFramebuffer(support, m_peelDepthTextures[i].get(), m_depthRenderbuffer);
    m_mirrorCaptureFBO = MakeFramebuffer(support, m_mirrorCaptureTexture.get(), 0);
    m_peelWidth = w;
    m_peelHeight = h;
    // Making the framebuffers has changed the binding.
    if (m_target != nullptr)
        m_target->BindFramebuffer(support);
}

void CRenderer::DeletePeelResources()
{
    // The framebuffers go before the textures attached to them. Zeroing each name makes a second
    // call harmless and turns PeelingInUse false until the resources exist again.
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
    for (auto* texture :
         {&m_peelFrameTexture, &m_peelDepthTextures[0], &m_peelDepthTextures[1], &m_mirrorCaptureTexture})
        texture->reset();
    m_peelWidth = m_peelHeight = 0;
}

bool CRenderer::PeelingInUse() const
{
    // Every peel framebuffer, not just the frame's: a peel without its depth framebuffers would
    // draw into whatever framebuffer is bound.
    return m_transparentFrame && m_canPeel && m_options.depthPeeling != 0 && m_peelFrameFBO != 0 &&
           m_peelDepthFBOs[0] != 0 && m_peelDepthFBOs[1] != 0;
}

void CRenderer::BindRenderFramebuffer(unsigned framebuffer)
{
    m_renderSupport->glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
}

void CRenderer::DrawWithPeelShader(CRenderBucket* bucket)
{
    PushBucketMatrix(bucket->Matrix());
    DrawAllPasses(m_depthPeelShader.Get(), bucket);
    PopBucketMatrix();
}

// Fills the write texture with the depth of the visible opaque surface. DepthPeel's first swap
// makes it the texture that layer 1 reads.
void CRenderer::InitPeelDepth()
{
    BindRenderFramebuffer(m_peelDepthFBOs[m_peelWriteIndex]);
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);  // the shared depth keeps the opaque scene
    // Only fragments matching the depth already in the shared buffer pass, so hidden opaque
    // surfaces leave nothing. The encode shader must therefore produce the same depths as the
    // opaque drawing did.
    glDepthFunc(GL_EQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (!m_depthEncodeShader)
        return;
    for (auto* list : {&m_opaqueBuckets, &m_groupBuckets})
        for (auto& bucket : *list) {
            PushBucketMatrix(bucket->Matrix());
            DrawAllPasses(m_depthEncodeShader.Get(), bucket.get());
            PopBucketMatrix();
        }
}

// With two panes over one pixel, layer 1 takes the farther, layer 2 the nearer, and layer 3 passes
// no samples and ends the loop with m_lastPeelLayers at 2. Each layer clears the shared depth, so
// from then on the opaque depths exist only in the texture.
void CRenderer::DepthPeel()
{
    CRenderSupport& support = *m_renderSupport;
    const size_t n = m_transparentBuckets.size();
    std::vector<GLuint> queries(n);
    std::vector<unsigned> counts(n, 0);
    if (n > 0)
        support.glGenQueriesARB(static_cast<GLsizei>(n), queries.data());
    const bool peel = n > 0 && m_depthPeelShader;
    const int unit = PassTextureUnit();
    InitPeelDepth();
    // A setting of 0 or less means 200, so the loop ends even if fragments keep passing.
    const int32_t limit = m_options.maxPeelLayers > 0 ? m_options.maxPeelLayers : 200;
    m_lastPeelLayers = 0;
    for (int32_t layer = 1; peel && layer <= limit; ++layer) {
        // The indices must stay opposite, since a texture cannot be read while it is drawn into.
        // From write 1 and read 0, layer 1 writes 0 and reads 1, and layer 2 does the reverse.
        // They carry over to the next frame as they stand.
        m_peelWriteIndex = 1 - m_peelWriteIndex;
        m_peelReadIndex = 1 - m_peelReadIndex;
        BindRenderFramebuffer(m_peelDepthFBOs[m_peelWriteIndex]);
        m_depthPeelShader->SetDepthTexture(m_peelDepthTextures[m_peelReadIndex].get(), unit);
        // Clearing to 0 and passing greater or equal depths keeps the farthest fragment the peel
        // shader lets through.
        glClearDepth(0.0);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDepthMask(GL_TRUE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthFunc(GL_GEQUAL);
        bool any = false;
        for (size_t i = 0; i < n; ++i) {
            support.glBeginQueryARB(GL_SAMPLES_PASSED_ARB, queries[i]);
            DrawWithPeelShader(m_transparentBuckets[i].get());
            support.glEndQueryARB(GL_SAMPLES_PASSED_ARB);
            // Read once: GL_QUERY_RESULT waits for the GPU itself, so a
            // driver that never flags the result available cannot spin us.
            GLuint count = 0;
            support.glGetQueryObjectuivARB(queries[i], GL_QUERY_RESULT_ARB, &count);
            // A count above 0 does not prove the bucket shows in this layer, as a farther bucket
            // drawn later may replace its fragments. The equal test in DrawPeelLayer settles that.
            counts[i] = count;
            any = any || count != 0;
        }
        glFlush();
        // The empty layer is not counted. A depth framebuffer stays bound here, so later drawing
        // needs its own bind.
        if (!any)
            break;
        m_lastPeelLayers = layer;
        BindRenderFramebuffer(m_peelFrameFBO);
        if (m_options.peelStopLayer > 0 && m_options.peelStopLayer == layer) {
            ShowDepthLayer(m_peelDepthTextures[m_peelWriteIndex].get(), unit);
            break;
        }
        DrawPeelLayer(counts);
    }
    // With the loop's reversed clear value and comparison, ordinary nearest-first drawing would
    // fail.
    glClearDepth(1.0);
    glDepthFunc(GL_LEQUAL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (n > 0)
        support.glDeleteQueriesARB(static_cast<GLsizei>(n), queries.data());
}

// Takes one count for each transparent bucket, in list order. The bucket's own shader must give
// exactly the depths the peel shader gave, or the equal test drops its fragments.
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

unsigned CRenderer::DrawTemporaryQuad(const CPtr<CRenderPassShader>& shader, bool countSamples)
{
    CRenderSupport& support = *m_renderSupport;
    std::unique_ptr<CRenderBucket> quad(MakeQuadBucket(shader));
    if (support.VERTEX_BUFFER_OBJECT)
        quad->BuildVBO(support);
    unsigned count = 0;
    if (countSamples)
        count = CountSamples(shader.Get(), quad.get());
    else
        DrawAllPasses(shader.Get(), quad.get());
    // The buffer is taken off the quad and deleted here, while the support is at hand.
    if (CPtr<CVertexBufferObject> vbo = quad->TakeVBO())
        vbo->Delete(support);
    return count;
}

void CRenderer::ShowDepthLayer(CTextureBase* texture, int unit)
{
    // Without the depth view the layer's depth is simply not shown.
    if (!m_showDepthShader)
        return;
    m_showDepthShader->SetSource(texture, unit);
    // The shared buffer still holds the layer's depths, which could cut holes in the quad.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    DrawTemporaryQuad(m_showDepthShader, false);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
}

void CRenderer::CompositeFrame(CTextureBase* texture, int unit)
{
    if (!m_blitShader || !m_quadBucket)
        return;
    CRenderSupport& support = *m_renderSupport;
    m_blitShader->SetSource(texture, unit, m_pass, m_viewportX, m_viewportY, m_viewportWidth,
                            m_viewportHeight);
    glDisable(GL_DEPTH_TEST);
    // The picture is added to what is there: 90 over black stays 90, but over 40 it becomes 130.
    glBlendFunc(GL_ONE, GL_ONE);
    glEnable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_STENCIL_TEST);
    glDepthMask(GL_FALSE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (support.VERTEX_BUFFER_OBJECT)
        m_quadBucket->BuildVBO(support);
    // A tile is also confined by the viewport, not by the blit's scissor
    // alone: on a multisampled target a driver may let the samples of the
    // row or column next to a scissor edge through, which would add a part
    // of the neighbouring quarter twice.
    if (m_pass >= 1 && m_pass <= 4) {
        int qx = 0, qy = 0;
        TileQuadrant(m_pass, m_viewportWidth, m_viewportHeight, qx, qy);
        // The size rounds up where the corner rounds down, so an odd width is covered to its edge:
        // 5 gives a corner at 2 and 3 columns, ending at 5.
        glViewport(m_viewportX + qx, m_viewportY + qy, (m_viewportWidth + 1) / 2, (m_viewportHeight + 1) / 2);
    }
    DrawAllPasses(m_blitShader.Get(), m_quadBucket.get());
    glViewport(m_viewportX, m_viewportY, m_viewportWidth, m_viewportHeight);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
}

}  // namespace OrvalisSDK
