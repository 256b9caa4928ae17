/*
 * Draws a source texture into a scissored region of the target through a generated fragment
 * program. SetSource records the texture, tile mode and geometry and writes the program text;
 * Render rewrites that text if the fragment position offset has moved, then hands the draw to
 * DrawTextured.
 */
#include "shaders/pass/CBlitTextureShader.h"

#include <GL/gl.h>

#include "render/frame/CRenderer.h"
#include "render/gl/CRenderSupport.h"
#include "shaders/pass/PassPrograms.h"

namespace OrvalisSDK {

CBlitTextureShader::CBlitTextureShader() : CPassProgramShader("CBlitTextureShader") {}
CBlitTextureShader::~CBlitTextureShader() = default;

std::string CBlitTextureShader::ProgramText() const
{
    CBlitProgramOptions options;
    options.target = TargetNameOf(m_source);
    options.unit = m_unit;
    options.mode = m_mode;
    options.originX = m_originX;
    options.originY = m_originY;
    options.width = m_width;
    options.height = m_height;
    options.offsetX = m_offsetX;
    options.offsetY = m_offsetY;
    return BlitTextureProgram(options);
}

void CBlitTextureShader::SetSource(CTextureBase* texture, int unit, int mode, int originX, int originY,
                                   int width, int height)
{
    // The members come first because ProgramText reads them, not the arguments.
    m_source = texture;
    m_unit = unit;
    m_mode = mode;
    m_originX = originX;
    m_originY = originY;
    m_width = width;
    m_height = height;
    SetString("debug_frag_prog", ProgramText());
}

void CBlitTextureShader::Render(int& result, int, CRenderBucket* bucket, CRenderer* renderer)
{
    result = 0;
    if (renderer == nullptr)
        return;
    if (CRenderSupport* support = renderer->Support().Get()) {
        // The offsets are written into the program text as numbers, so a change means new text;
        // comparing first avoids replacing the program on each draw.
        if (m_offsetX != support->m_fragPosX || m_offsetY != support->m_fragPosY) {
            m_offsetX = support->m_fragPosX;
            m_offsetY = support->m_fragPosY;
            SetString("debug_frag_prog", ProgramText());
        }
    }
    const CBlitScissor box = BlitTileScissor(m_mode, m_originX, m_originY, m_width, m_height);
    glEnable(GL_SCISSOR_TEST);
    glScissor(box.x, box.y, box.width, box.height);
    // Without a source, unit 0 stands in for m_unit, which starts at 999. FRAME_NO_BLEND is left
    // out, so the caller's blend state governs how the frame is composited.
    DrawTextured(*renderer, bucket, m_source, m_source != nullptr ? m_unit : 0, FRAME_OVERLAY, 1.0f);
    glDisable(GL_SCISSOR_TEST);
    // The scissor box is not covered by the attributes DrawTextured saves, so it is set back by
    // hand to the full source size.
    glScissor(0, 0, m_width, m_height);
}

}  // namespace OrvalisSDK
