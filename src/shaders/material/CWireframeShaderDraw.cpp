// The wireframe shader's draw.

#include "shaders/material/CWireframeShader.h"

#include <GL/gl.h>

#include "render/frame/CRenderer.h"
#include "shaders/common/ShaderInputs.h"

namespace OrvalisSDK {

void CWireframeShader::Render(int& result, int, CRenderBucket* bucket, CRenderer* renderer)
{
    result = 0;
    Colour colour;
    // The owner sets the colour; a shader drawn before that shows nothing
    // rather than a colour nobody chose.
    if (renderer == nullptr || bucket == nullptr || !GetColourRGB("colour", colour))
        return;
    const Colour rgb = DrawingRGB(colour);
    float width = 1.0f;
    GetFloat("linewidth", width);
    if (!(width > 0.0f))  // GL refuses widths of 0 and below
        width = 1.0f;

    glDisable(GL_ALPHA_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_NORMALIZE);
    glEnable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glLineWidth(width);
    glColor3f(rgb.Channel(0), rgb.Channel(1), rgb.Channel(2));
    renderer->DrawBucket(bucket, this);
    glLineWidth(1.0f);
    // Shaders drawn after this one may rely on filled polygons.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

}  // namespace OrvalisSDK
