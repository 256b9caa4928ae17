/*
 * Draws a bucket with a program that outputs depth as colour, in float or packed form. Render
 * picks the form from the render support and two override parameters, rewrites the program text if
 * the form changed, and then runs its own short draw sequence, since no texture is read.
 */
#include "shaders/pass/CShaderDepthOnlyShader.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "render/frame/CRenderer.h"
#include "render/gl/CGPUProgram.h"
#include "render/gl/CRenderSupport.h"
#include "shaders/pass/PassPrograms.h"

namespace OrvalisSDK {

CShaderDepthOnlyShader::CShaderDepthOnlyShader() : CPassProgramShader("CShaderDepthOnlyShader")
{
    // Matches the initial m_floatOutput of false, so the first Render writes new text only if
    // float output is wanted.
    StoreProgramDirect(ShaderDepthOnlyProgram(m_floatOutput), false);
    SetFloat("force_float", 0.0f);
    SetFloat("force_rgba", 0.0f);
}

CShaderDepthOnlyShader::~CShaderDepthOnlyShader() = default;

ShaderParamNames CShaderDepthOnlyShader::ListParameterNames(int kind)
{
    if (kind == PARAM_FLOAT)
        return {"force_float", "force_rgba"};
    return CPassProgramShader::ListParameterNames(kind);
}

void CShaderDepthOnlyShader::Render(int& result, int, CRenderBucket* bucket, CRenderer* renderer)
{
    result = 0;
    if (renderer == nullptr)
        return;
    float forceFloat = 0.0f, forceRgba = 0.0f;
    GetFloat("force_float", forceFloat);
    GetFloat("force_rgba", forceRgba);
    CRenderSupport* support = renderer->Support().Get();
    bool floatOutput = support != nullptr && support->USE_FLOAT_COLOUR_TARGETS_IN_FBOS;
    // An override counts only when it is set alone. force_rgba 1 with force_float 0 gives packed
    // output even on float targets; with both at 1, or both at 0, the support's flag decides.
    if (forceRgba > 0.0f && forceFloat <= 0.0f)
        floatOutput = false;
    else if (forceFloat > 0.0f && forceRgba <= 0.0f)
        floatOutput = true;
    // Must come before UpkeepProgram, which reads the stored text. While the form stays the same,
    // the text is left alone.
    if (floatOutput != m_floatOutput) {
        m_floatOutput = floatOutput;
        SetString("debug_frag_prog", ShaderDepthOnlyProgram(m_floatOutput));
    }
    CGPUProgram* program = UpkeepProgram(*renderer);
    glPushAttrib(GL_TRANSFORM_BIT | GL_VIEWPORT_BIT);
    // Blending has to be off because the colour channels carry depth: mixing packed values with
    // the target's contents would yield a meaningless depth.
    for (GLenum cap : {GL_ALPHA_TEST, GL_NORMALIZE, GL_LIGHTING, GL_BLEND})
        glDisable(cap);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    BeginPrograms(*renderer, program);
    renderer->DrawBucket(bucket, this);
    EndPrograms();
    glPopAttrib();
}

}  // namespace OrvalisSDK
