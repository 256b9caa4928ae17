// The mirror pass.

#include <GL/gl.h>

#include "render/frame/CRenderer.h"
#include "render/targets/CRenderTarget.h"

namespace OrvalisSDK {

int32_t CRenderer::Mirror(bool clearColour, bool clearDepth)
{
    if (!Activated())
        return RENDER_NO_TARGET;
    glGetError();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    GLbitfield mask = 0;
    if (clearColour)
        mask |= GL_COLOR_BUFFER_BIT;
    if (clearDepth)
        mask |= GL_DEPTH_BUFFER_BIT;
    if (mask != 0)
        glClear(mask);
    RenderMirrors();
    return RENDER_OK;
}

void CRenderer::RenderMirrors() {}

}  // namespace OrvalisSDK
