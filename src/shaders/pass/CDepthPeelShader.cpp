/*
 * Draws a bucket with a program that compares each fragment against a stored depth texture. The
 * texture arrives either through SetDepthTexture or through the canvas parameter, which Render
 * resolves to a texture on each draw. Target, unit, fudge and the two support flags are all
 * written into the program text, so a change in one of them leads to new text before DrawTextured
 * runs.
 */
#include "shaders/pass/CDepthPeelShader.h"

#include "render/frame/CRenderer.h"
#include "render/gl/CGLResourceManager.h"
#include "render/gl/CRenderSupport.h"
#include "render/gl/CTextureBase.h"
#include "render/gl/ShaderGPUResources.h"
#include "shaders/pass/PassPrograms.h"

namespace OrvalisSDK {

CDepthPeelShader::CDepthPeelShader() : CPassProgramShader("CDepthPeelShader")
{
    // No texture is set yet, so this text is built for the RECT target and unit 0. It is the first
    // text and leaves the stamp where it is.
    StoreProgramDirect(ProgramText(), false);
    SetFloat("debug_depth_tex_unit", 4.0f);
}

CDepthPeelShader::~CDepthPeelShader() = default;

ShaderParamNames CDepthPeelShader::ListParameterNames(int kind)
{
    switch (kind) {
    case PARAM_CANVAS: return {"debug_depth_texture"};
    case PARAM_FLOAT: return {"debug_depth_tex_unit"};
    default: return CPassProgramShader::ListParameterNames(kind);
    }
}

std::string CDepthPeelShader::ProgramText() const
{
    CPeelProgramOptions options;
    options.target = TargetNameOf(m_depthTexture);
    options.unit = m_unit;
    options.fudge = m_fudge;
    options.flip = m_flip;
    options.directDepth = m_directDepth;
    return DepthPeelProgram(options);
}

void CDepthPeelShader::SetDepthTexture(CTextureBase* texture, int unit)
{
    if (texture == nullptr)
        return;
    // The old values are kept because the text depends on target and unit alone: another texture
    // with the same two reuses the stored program.
    const unsigned oldTarget = m_target;
    const int oldUnit = m_unit;
    m_depthTexture = texture;
    m_target = texture->Target();
    m_width = texture->Width();
    m_height = texture->Height();
    m_unit = unit;
    // The unit is written into the text as well, so a new unit needs it too.
    if (m_target != oldTarget || m_unit != oldUnit)
        StoreProgramDirect(ProgramText(), true);
}

void CDepthPeelShader::Render(int& result, int, CRenderBucket* bucket, CRenderer* renderer)
{
    result = 0;
    if (renderer == nullptr)
        return;
    if (CRenderSupport* support = renderer->Support().Get()) {
        // The comparison has to come before the members are overwritten below, or a change would
        // go unnoticed.
        const bool changed = m_flip != support->NEEDS_FBO_TEXTURE_FLIP ||
                             m_directDepth != support->USE_FLOAT_COLOUR_TARGETS_IN_FBOS ||
                             m_fudge != support->DEPTH_PEEL_FUDGE;
        // Copied before the texture is resolved, since SetDepthTexture may rebuild the text from
        // these members.
        m_flip = support->NEEDS_FBO_TEXTURE_FLIP;
        m_directDepth = support->USE_FLOAT_COLOUR_TARGETS_IN_FBOS;
        m_fudge = support->DEPTH_PEEL_FUDGE;
        const CShaderParam<CPtr<CCanvas>>* canvas = FindCanvasParam("debug_depth_texture");
        CGLResourceManager* manager = renderer->ResourceManager().Get();
        if (canvas != nullptr && canvas->Data() && manager != nullptr) {
            // A canvas that yields no texture leaves the previous one in place. The unit parameter
            // is read only together with a new texture, and 4 is used if it holds no value.
            CTextureBase* texture =
                ShaderCanvasTexture(*manager, this, 1, canvas->Data(), canvas->m_stamp, 2, 2048, 0);
            const CShaderParam<CPtr<float>>* unit = FindFloatParam("debug_depth_tex_unit");
            if (texture != nullptr && texture != m_depthTexture)
                SetDepthTexture(texture,
                                unit != nullptr && unit->Data() ? static_cast<int>(*unit->Data()) : 4);
        }
        if (changed)
            StoreProgramDirect(ProgramText(), true);
    }
    // The size parameter gives the program the texture's dimensions at draw time, so a resize
    // needs no new text.
    DrawTextured(*renderer, bucket, m_depthTexture, m_unit, FRAME_CULL | FRAME_NO_BLEND | FRAME_SIZE_PARAM,
                 1.0f);
}

}  // namespace OrvalisSDK
