/*
 * Shows a depth texture in an overlay of size 800 through a generated program. SetSource selects
 * the texture and unit, and Render follows the support's flip flag and fragment offset. Both paths
 * rebuild the text from the members, and DrawTextured does the drawing.
 */
#include "shaders/pass/CShowDepthTextureShader.h"

#include "render/frame/CRenderer.h"
#include "render/gl/CRenderSupport.h"
#include "shaders/pass/PassPrograms.h"

namespace OrvalisSDK {

CShowDepthTextureShader::CShowDepthTextureShader() : CPassProgramShader("CShowDepthTextureShader") {}
CShowDepthTextureShader::~CShowDepthTextureShader() = default;

std::string CShowDepthTextureShader::ProgramText() const
{
    return ShowDepthTextureProgram(TargetNameOf(m_source), m_unit, m_flip, m_offsetX, m_offsetY);
}

void CShowDepthTextureShader::SetSource(CTextureBase* texture, int unit)
{
    // Setting the same source again keeps the stored text and its stamp, so callers may do so
    // before each draw.
    if (texture == m_source && unit == m_unit)
        return;
    m_source = texture;
    m_unit = unit;
    SetString("debug_frag_prog", ProgramText());
}

void CShowDepthTextureShader::Render(int& result, int, CRenderBucket* bucket, CRenderer* renderer)
{
    result = 0;
    // Without a source there is nothing to show.
    if (renderer == nullptr || m_source == nullptr)
        return;
    if (CRenderSupport* support = renderer->Support().Get()) {
        const bool changed = m_flip != support->NEEDS_FBO_TEXTURE_FLIP || m_offsetX != support->m_fragPosX ||
                             m_offsetY != support->m_fragPosY;
        // The members are updated before ProgramText is called, because it writes their values
        // into the text.
        m_flip = support->NEEDS_FBO_TEXTURE_FLIP;
        m_offsetX = support->m_fragPosX;
        m_offsetY = support->m_fragPosY;
        if (changed)
            SetString("debug_frag_prog", ProgramText());
    }
    // The size parameter passes on the texture's own dimensions, which are independent of the
    // overlay's size.
    DrawTextured(*renderer, bucket, m_source, m_unit, FRAME_NO_BLEND | FRAME_OVERLAY | FRAME_SIZE_PARAM,
                 800.0f);
}

}  // namespace OrvalisSDK
