// The mirror pass: each mirror's area marked in the stencil, the frame so
// far captured, the lists drawn through the mirror's reflection inside the
// mark, and the capture blended back over them by the mirror's shader.

#include <GL/gl.h>
#include <GL/glext.h>

#include "render/buckets/CRenderBucket.h"
#include "render/frame/CReflectionCapture.h"
#include "render/frame/CRenderer.h"
#include "render/gl/CGLResourceManager.h"
#include "render/gl/CRenderSupport.h"
#include "render/overlays/CRenderOverlay.h"
#include "render/targets/CRenderTarget.h"
#include "scene/shading/CShader.h"

namespace OrvalisSDK {

namespace {

// Component j of the row vector v times m.
CVector4 RowTimes(const CVector4& v, const CMatrix& m)
{
    const float* d = m.Data();
    CVector4 out(0.0f, 0.0f, 0.0f, 0.0f);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            out[j] += v[i] * d[4 * i + j];
    return out;
}

}  // namespace

int32_t CRenderer::Mirror(bool clearColour, bool clearDepth)
{
    if (!Activated())
        return RENDER_NO_TARGET;
    Clear(clearColour, clearDepth);
    RenderMirrors();
    return RENDER_OK;
}

void CRenderer::RenderMirrors()
{
    if (m_mirrorBuckets.empty() || !m_renderSupport)
        return;
    CRenderSupport& support = *m_renderSupport;
    const bool peeling = PeelingInUse();
    const int32_t vw = m_viewportWidth, vh = m_viewportHeight;
    const int32_t rects[5][4] = {{0, 0, vw, vh},
                                 {0, -vh, 2 * vw, 2 * vh},
                                 {-vw, -vh, 2 * vw, 2 * vh},
                                 {0, 0, 2 * vw, 2 * vh},
                                 {-vw, 0, 2 * vw, 2 * vh}};
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_STENCIL_TEST);
    glClearStencil(0);
    for (size_t b = 0; b < m_mirrorBuckets.size(); ++b) {
        CRenderBucket* bucket = m_mirrorBuckets[b].get();
        glClear(GL_STENCIL_BUFFER_BIT);
        CShader* shader = bucket->Shader().Get();
        auto* capture = dynamic_cast<CReflectionCapture*>(shader);
        if (capture == nullptr)
            continue;
        // Mark the mirror's visible pixels with 1.
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glDepthMask(GL_FALSE);
        glStencilFunc(GL_ALWAYS, 1, 0xFFFFFFFFu);
        glStencilOp(GL_REPLACE, GL_KEEP, GL_REPLACE);
        PushBucketMatrix(bucket->Matrix());
        int result = 0;
        shader->Render(result, 0, bucket, this);
        glStencilFunc(GL_EQUAL, 1, 0xFFFFFFFFu);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glPopMatrix();

        CVector4 normal, position;
        shader->GetVector("normal", normal);
        shader->GetVector("position", position);
        const CMatrix reflection =
            CMatrix::Reflection(RowTimes(position, bucket->Matrix()), RowTimes(normal, bucket->Matrix()));
        glFrontFace(GL_CW);  // the reflection reverses the winding
        glPushMatrix();
        glMultMatrixf(reflection.Data());
        capture->SetReflectionOffset(0.0, 0.0);
        capture->SetReflectionScale(1.0, 1.0);

        // On an offscreen target the picture is read from a single-sample
        // copy; without that copy (no peeling resources) from the target.
        const bool copy = m_offscreenTarget && !m_transparentFrame && m_mirrorCaptureFBO != 0 &&
                          support.FRAMEBUFFER_BLIT && m_target != nullptr;
        if (copy) {
            m_target->BindFramebuffer(support);
            support.glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, m_mirrorCaptureFBO);
            support.glBlitFramebufferEXT(0, 0, m_targetWidth, m_targetHeight, 0, 0, m_targetWidth,
                                         m_targetHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            BindRenderFramebuffer(m_mirrorCaptureFBO);
        }
        if (m_offscreenTarget)
            glReadBuffer(GL_COLOR_ATTACHMENT0_EXT);
        if (m_pass >= 0 && m_pass <= 4) {
            const int32_t* r = rects[m_pass];
            capture->CaptureReflection(*this, r[0], r[1], r[2], r[3]);
        }
        if (copy)
            m_target->BindFramebuffer(support);

        // The lists through the reflection, kept for the direct repaint.
        m_clearListsAfterRepaint = false;
        Repaint(false, false);
        m_clearListsAfterRepaint = true;

        // The captured picture blended back over the reflection.
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        CRenderOverlay overlay =
            CreateColourOverlay(Colour(1.0f, 0.0f, 0.0f, 1.0f, 0), 0.0f, 0.0f, 1.0f, 1.0f, 0.5f);
        capture->SetOverlay(overlay);
        if (overlay) {
            CPtr<CVertexBufferObject> buffer;
            if (m_resourceManager)
                buffer = m_resourceManager->AcquireBuffer();
            std::unique_ptr<CRenderBucket> quad(overlay.MakeBucket(buffer));
            if (support.VERTEX_BUFFER_OBJECT)
                quad->BuildVBO(support);
            shader->Render(result, 1, quad.get(), this);
            CPtr<CVertexBufferObject> used = quad->TakeVBO();
            if (m_resourceManager)
                m_resourceManager->ReleaseBuffer(used);
        }
        // Later passes must not blend unless they ask to.
        glDisable(GL_BLEND);
        glPopMatrix();
        glFrontFace(GL_CCW);
        if (peeling)
            BindRenderFramebuffer(m_peelFrameFBO);
    }
    glDisable(GL_STENCIL_TEST);
}

}  // namespace OrvalisSDK
