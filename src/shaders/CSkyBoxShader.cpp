/*
 * Turns the "cubeface" canvas into a mipmapped 2D texture and draws it unlit and unblended with
 * fixed-function OpenGL. FaceSizeLimit combines the resolution setting and the driver's maximum
 * into the size cap that Render hands to the texture lookup. Render switches depth writes off
 * around the draw and puts the earlier mask back, so geometry drawn later is not hidden by the
 * box.
 */
#include "shaders/CSkyBoxShader.h"

#include <GL/gl.h>

#include "imaging/canvas/CCanvas.h"
#include "render/frame/CRenderer.h"
#include "render/gl/CGLResourceManager.h"
#include "render/gl/CRenderSupport.h"
#include "render/gl/CTextureBase.h"
#include "render/gl/ShaderGPUResources.h"
#include "render/gl/TextureHelpers.h"

#include <cstdint>

namespace OrvalisSDK {

CSkyBoxShader::CSkyBoxShader()
{
    SetFloat("max_skybox_resolution", 1024.0F);
}

CSkyBoxShader::~CSkyBoxShader() = default;

ShaderParamNames CSkyBoxShader::ListParameterNames(int kind)
{
    switch (kind) {
    case PARAM_CANVAS: return {"cubeface"};
    case PARAM_FLOAT: return {"max_skybox_resolution"};
    case PARAM_STRING: return {"name"};
    default: return {};
    }
}

unsigned CSkyBoxShader::NumRenderPasses(CRenderer*)
{
    return 1;
}

bool CSkyBoxShader::IsTransparent()
{
    return false;
}

bool CSkyBoxShader::UsesVertexAttributes()
{
    return false;
}

unsigned CSkyBoxShader::FaceSizeLimit(float maxResolution, int maxTextureSize)
{
    // Truncated to an int and compared unsigned: a negative setting counts as very large. A
    // setting no int holds (not a number, infinite, beyond the int range) is the truncation's
    // "indefinite" value 0x80000000, very large too, rather than a cast without a defined result.
    const bool fits = maxResolution >= -2147483648.0F && maxResolution < 2147483648.0F;
    // Not a number fails both bounds. A setting of -1 becomes 0xFFFFFFFF, while -0.5 truncates to
    // 0 and so ends up at the 512 floor.
    unsigned limit = fits ? static_cast<unsigned>(static_cast<std::int32_t>(maxResolution)) : 0x80000000U;
    if (limit < 512)
        limit = 512;
    // Applied after the floor, so the driver has the last word: 100 is raised to 512, then cut to
    // 256 where the maximum is 256. A maximum of 0 or less sets no cap.
    if (maxTextureSize > 0 && limit > static_cast<unsigned>(maxTextureSize))
        limit = static_cast<unsigned>(maxTextureSize);
    return limit;
}

void CSkyBoxShader::Render(int& result, int, CRenderBucket* bucket, CRenderer* renderer)
{
    result = 0;
    if (renderer == nullptr || !renderer->Support() || !renderer->ResourceManager())
        return;
    CRenderSupport& support = *renderer->Support();
    CGLResourceManager& resources = *renderer->ResourceManager();

    CTextureBase* texture = nullptr;
    if (const CShaderParam<CPtr<CCanvas>>* face = FindCanvasParam("cubeface")) {
        float maxResolution = 1024.0F;
        GetFloat("max_skybox_resolution", maxResolution);
        texture = ShaderCanvasTexture(resources, this, 1, face->Data(), face->m_stamp, CNV_INTERP_LINEAR,
                                      FaceSizeLimit(maxResolution, support.MaxTextureSize()),
                                      TEXTURE_MIPMAP | TEXTURE_TO_MONITOR);
    }

    for (GLenum cap : {GL_ALPHA_TEST, GL_NORMALIZE, GL_LIGHTING, GL_BLEND})
        glDisable(cap);
    const bool depthTest = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    GLboolean depthMask = GL_TRUE;
    // The caller's mask is read, not assumed: it may already be off, and putting back a fixed
    // GL_TRUE would then switch depth writes on.
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    glDepthMask(GL_FALSE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);

    resources.ActivateTextureUnit(0);
    resources.BeginTextureTracking();
    if (texture != nullptr) {
        texture->Bind();
        texture->SetLinearFiltering();
    }
    glEnable(GL_TEXTURE_2D);
    // Clamping keeps linear filtering at a face's border from mixing in texels of the opposite
    // edge, which would show as seams between faces. Wrap modes belong to the bound texture, so
    // they are set after Bind.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(support.EdgeWrapMode()));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(support.EdgeWrapMode()));
    // Replace ignores the current colour, so no tint left by an earlier draw reaches the sky.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    resources.PrioritizeTrackedTextures();
    renderer->DrawBucket(bucket, this);
    resources.EndTextureTracking();
    support.DisableTextureUnit(0);

    glDepthMask(depthMask);
    if (depthTest)
        glEnable(GL_DEPTH_TEST);
}

void CSkyBoxShader::Update(int& result, CRenderSupport*)
{
    result = 0;
}

}  // namespace OrvalisSDK
