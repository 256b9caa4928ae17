/*
 * Draws a bucket through the fixed-function pipeline with texturing, lighting, alpha test and
 * blending off, so that only its geometry matters. It sets no masks or depth function and
 * therefore works with whatever the renderer has set before calling Render.
 */
#include "shaders/pass/CDepthOnlyShader.h"

#include <GL/gl.h>

#include "render/frame/CRenderer.h"

namespace OrvalisSDK {

CDepthOnlyShader::CDepthOnlyShader() = default;
CDepthOnlyShader::~CDepthOnlyShader() = default;

ShaderParamNames CDepthOnlyShader::ListParameterNames(int kind)
{
    return kind == PARAM_STRING ? ShaderParamNames{"name"} : ShaderParamNames{};
}

unsigned CDepthOnlyShader::NumRenderPasses(CRenderer*)
{
    return 1;
}

bool CDepthOnlyShader::IsTransparent()
{
    return false;
}

bool CDepthOnlyShader::UsesVertexAttributes()
{
    return false;
}

void CDepthOnlyShader::Update(int& result, CRenderSupport*)
{
    result = 0;
}

void CDepthOnlyShader::Render(int& result, int, CRenderBucket* bucket, CRenderer* renderer)
{
    result = 0;
    if (renderer == nullptr)
        return;
    // The alpha test matters most here: left on, it could reject fragments whose depth has to be
    // laid.
    for (GLenum cap : {GL_TEXTURE_2D, GL_ALPHA_TEST, GL_NORMALIZE, GL_LIGHTING, GL_BLEND})
        glDisable(cap);
    // Culling back faces means that depth is laid by front faces only.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    renderer->DrawBucket(bucket, this);
}

}  // namespace OrvalisSDK
