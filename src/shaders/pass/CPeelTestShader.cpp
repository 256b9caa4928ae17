/*
 * Draws a bucket with a program that tests fragment depth against a stored depth texture within a
 * given fudge. Setup takes the complete configuration at once and Render draws with it; unlike the
 * peeling shader, nothing is read from the render support here, so the caller decides flip and
 * depth format.
 */
#include "shaders/pass/CPeelTestShader.h"

#include "render/gl/CTextureBase.h"
#include "shaders/pass/PassPrograms.h"

namespace OrvalisSDK {

CPeelTestShader::CPeelTestShader() : CPassProgramShader("CPeelTestShader")
{
    // Gives the parameter a valid text from the member defaults before Setup is called.
    SetString("debug_frag_prog", ProgramText());
}

CPeelTestShader::~CPeelTestShader() = default;

std::string CPeelTestShader::ProgramText() const
{
    CPeelProgramOptions options;
    options.target = TargetNameOf(m_depthTexture);
    options.unit = m_unit;
    options.fudge = m_fudge;
    options.flip = m_flip;
    options.directDepth = m_directDepth;
    options.keepEqual = m_keepEqual;
    return PeelTestProgram(options);
}

void CPeelTestShader::Setup(CTextureBase* texture, int unit, float fudge, bool flip, bool directDepth,
                            bool keepEqual)
{
    m_depthTexture = texture;
    // With null, m_depthTexture is still cleared: the text falls back to the RECT target and the
    // draw binds no texture.
    if (texture != nullptr) {
        m_target = texture->Target();
        m_width = texture->Width();
        m_height = texture->Height();
    }
    m_unit = unit;
    m_fudge = fudge;
    m_flip = flip;
    m_directDepth = directDepth;
    m_keepEqual = keepEqual;
    SetString("debug_frag_prog", ProgramText());
}

void CPeelTestShader::Render(int& result, int, CRenderBucket* bucket, CRenderer* renderer)
{
    result = 0;
    if (renderer == nullptr)
        return;
    // Written again on each draw, so a text put into the parameter from outside does not last
    // beyond this point.
    SetString("debug_frag_prog", ProgramText());
    DrawTextured(*renderer, bucket, m_depthTexture, m_unit, FRAME_CULL | FRAME_NO_BLEND | FRAME_SIZE_PARAM,
                 1.0f);
}

}  // namespace OrvalisSDK
