/*
 * Execute bodies that take more than one forwarded call or need a full type: drawing commands set
 * the projection before they draw, the bucket command hands its bucket over, and lighting commands
 * fill the renderer's lighting environment and report RENDER_OK.
 */
#include "render/frame/RenderCommands.h"

#include "render/buckets/CRenderBucket.h"
#include "render/frame/CLightingEnv.h"
#include "render/targets/CRenderTarget.h"

namespace OrvalisSDK {

int32_t CRenderTargetAttachCmd::Execute(CRenderer&)
{
    // The target attaches itself, so the renderer is unused; a null target gives RENDER_NO_TARGET.
    return m_target != nullptr ? m_target->Attach() : RENDER_NO_TARGET;
}

int32_t CRenderRepaintCmd::Execute(CRenderer& renderer)
{
    if (!m_keepProjection)
        renderer.SetProjection();
    return renderer.Repaint(m_clearColour, m_clearDepth);
}

int32_t CRenderMirrorCmd::Execute(CRenderer& renderer)
{
    renderer.SetProjection();
    return renderer.Mirror(m_clearColour, m_clearDepth);
}

CRenderAddBucketCmd::~CRenderAddBucketCmd()
{
    // Null once Execute has run, so this deletes just a bucket that was never handed over.
    delete m_bucket;
}

int32_t CRenderAddBucketCmd::Execute(CRenderer& renderer)
{
    CRenderBucket* bucket = m_bucket;
    // Cleared before the call, so the destructor cannot delete a bucket the renderer has taken.
    m_bucket = nullptr;
    return renderer.AddBucket(bucket);
}

CSetIrradianceImagesCmd::CSetIrradianceImagesCmd(const CPtr<CCanvasU8> faces[6])
{
    for (int f = 0; f < 6; ++f)
        m_faces[f] = faces[f];
}

int32_t CSetIrradianceImagesCmd::Execute(CRenderer& renderer)
{
    renderer.LightingEnv()->SetIrradianceImages(m_faces);
    return RENDER_OK;
}

CSetReflectionImagesCmd::CSetReflectionImagesCmd(int32_t level, const CPtr<CCanvasU8> faces[6])
    : m_level(level)
{
    for (int f = 0; f < 6; ++f)
        m_faces[f] = faces[f];
}

int32_t CSetReflectionImagesCmd::Execute(CRenderer& renderer)
{
    renderer.LightingEnv()->SetReflectionImages(m_level, m_faces);
    return RENDER_OK;
}

int32_t CSetSpectrumImageCmd::Execute(CRenderer& renderer)
{
    renderer.LightingEnv()->SetSpectrumImage(m_index, m_image);
    return RENDER_OK;
}

int32_t CSetPointSourceLightsCmd::Execute(CRenderer& renderer)
{
    renderer.LightingEnv()->SetPointLights(m_lights);
    return RENDER_OK;
}

}  // namespace OrvalisSDK
