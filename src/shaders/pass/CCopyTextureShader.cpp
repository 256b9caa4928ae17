/*
 * Draws a texture over the target with blending off, using a program generated for its texture
 * target and unit. SetSource writes the program text and Render only draws.
 */
#include "shaders/pass/CCopyTextureShader.h"

#include "shaders/pass/PassPrograms.h"

namespace OrvalisSDK {

CCopyTextureShader::CCopyTextureShader() : CPassProgramShader("CCopyTextureShader") {}
CCopyTextureShader::~CCopyTextureShader() = default;

void CCopyTextureShader::SetSource(CTextureBase* texture, int unit)
{
    // An unchanged source keeps the stored text, including one that was put into the parameter
    // from outside.
    if (texture == m_source && unit == m_unit)
        return;
    m_source = texture;
    m_unit = unit;
    SetString("debug_frag_prog", CopyTextureProgram(TargetNameOf(m_source), m_unit));
}

void CCopyTextureShader::Render(int& result, int, CRenderBucket* bucket, CRenderer* renderer)
{
    result = 0;
    if (renderer != nullptr)
        DrawTextured(*renderer, bucket, m_source, m_source != nullptr ? m_unit : 0,
                     FRAME_NO_BLEND | FRAME_OVERLAY, 1.0f);
}

}  // namespace OrvalisSDK
