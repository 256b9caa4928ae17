/*
 * Puts the fixed-function state a draw depends on into a known start, whatever the previous draw
 * left behind, and offers a check that a draw can be served.
 */
#include "shaders/common/MaterialDrawState.h"

#include <GL/gl.h>

#include "render/frame/CRenderer.h"
#include "render/gl/CGLResourceManager.h"
#include "render/gl/CRenderSupport.h"

namespace OrvalisSDK {

bool CanDraw(const CRenderer* renderer, const CRenderBucket* bucket)
{
    return renderer != nullptr && bucket != nullptr && renderer->Support() && renderer->ResourceManager();
}

void BeginMaterialDraw()
{
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_NORMALIZE);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    // Leaves the modelview matrix selected, so later matrix calls do not alter the texture matrix.
    glMatrixMode(GL_MODELVIEW);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

}  // namespace OrvalisSDK
