/*
 * Fills a bucket with a single colour through the fixed-function pipeline. The constructor stores
 * the colour as a parameter and Render reads it back on each draw, so changing the parameter is
 * enough to change the next draw.
 */
#include "shaders/pass/CPlainColourShader.h"

#include <GL/gl.h>

#include "render/frame/CRenderer.h"

namespace OrvalisSDK {

CPlainColourShader::CPlainColourShader(const Colour& colour)
{
    SetColour("colour", colour);
}

CPlainColourShader::~CPlainColourShader() = default;

ShaderParamNames CPlainColourShader::ListParameterNames(int kind)
{
    switch (kind) {
    case PARAM_COLOUR: return {"colour"};
    case PARAM_STRING: return {"name"};
    default: return {};
    }
}

unsigned CPlainColourShader::NumRenderPasses(CRenderer*)
{
    return 1;
}

bool CPlainColourShader::IsTransparent()
{
    return false;
}

bool CPlainColourShader::UsesVertexAttributes()
{
    return false;
}

void CPlainColourShader::Update(int& result, CRenderSupport*)
{
    result = 0;
}

void CPlainColourShader::Render(int& result, int, CRenderBucket* bucket, CRenderer* renderer)
{
    result = 0;
    if (renderer == nullptr)
        return;
    // With lighting and texturing off, the current GL colour reaches the fragments unmodified;
    // blending is off so that the fill covers what lies behind it.
    for (GLenum cap : {GL_ALPHA_TEST, GL_NORMALIZE, GL_LIGHTING, GL_TEXTURE_2D, GL_BLEND})
        glDisable(cap);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    Colour rgb;
    GetColourRGB("colour", rgb);
    // glColor3f sets alpha to 1, so an alpha in the parameter has no effect. The colour stays
    // current in GL after the draw.
    glColor3f(rgb.Red(), rgb.Green(), rgb.Blue());
    renderer->DrawBucket(bucket, this);
}

}  // namespace OrvalisSDK
