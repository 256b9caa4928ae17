/*
 * Sets up one texture unit for a draw: activate the unit, bind the texture, load its matrix and
 * enable the target. Activation has to come first, since bindings, enables and texture matrices
 * are kept per unit; when it fails, both binding functions return false and leave the rest undone.
 */
#include "shaders/common/TextureBinding.h"

#include <GL/glext.h>

#include "render/gl/CGLResourceManager.h"
#include "render/gl/CRenderSupport.h"
#include "render/gl/CTextureBase.h"

namespace OrvalisSDK {

namespace {

void LoadTextureMatrix(const float* matrix)
{
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    if (matrix != nullptr)
        glMultMatrixf(matrix);
    glMatrixMode(GL_MODELVIEW);
}

}  // namespace

bool BindEnvironmentCube(CGLResourceManager& manager, int unit, CTextureBase* cube, const float* modelToWorld)
{
    CRenderSupport* support = manager.Support();
    // The null tests come before the activation, so a missing cube does not change the active
    // unit.
    if (cube == nullptr || support == nullptr || !manager.ActivateTextureUnit(unit))
        return false;
    cube->Bind();
    glEnable(GL_TEXTURE_CUBE_MAP);
    LoadTextureMatrix(modelToWorld);
    const GLint clamp = GLint(support->EdgeWrapMode());
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, clamp);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, clamp);
    // A minifying filter that reads no mipmaps keeps a cube with only its base level usable.
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (support->ANISOTROPY)
        glTexParameterf(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);
    return true;
}

bool Bind2DTexture(CGLResourceManager& manager, int unit, CTextureBase* texture, const float* matrix)
{
    if (texture == nullptr || !manager.ActivateTextureUnit(unit))
        return false;
    texture->Bind();
    LoadTextureMatrix(matrix);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    return true;
}

}  // namespace OrvalisSDK
