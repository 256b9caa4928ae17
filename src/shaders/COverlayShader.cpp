/*
 * Keeps a picture, a tint and an opacity as shader parameters and draws them as one blended quad
 * with fixed-function OpenGL. SetCanvas notes under the parameter lock whether the picture has one
 * channel, and Render uses that note to choose the tint or plain white as the colour that
 * multiplies the texture. Render gets or drops the cached texture first, because the target,
 * filters and matrix scale set afterwards depend on it, then draws the bucket and puts back part
 * of the GL state.
 */
#include "shaders/COverlayShader.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>

#include "imaging/canvas/CCanvasU8.h"
#include "render/frame/CRenderer.h"
#include "render/gl/CGLResourceManager.h"
#include "render/gl/CRenderSupport.h"
#include "render/gl/CTextureBase.h"
#include "render/gl/ShaderGPUResources.h"
#include "render/gl/TextureHelpers.h"

namespace OrvalisSDK {

namespace {

constexpr unsigned kTextureIndex = 1;

float ClampOpacity(float opacity)
{
    // Negating the test catches not-a-number too, since every ordered comparison with it is false:
    // -0.2 and NaN give 0, 0.25 passes through and 1.5 gives 1.
    if (!(opacity > 0.0f))
        return 0.0f;
    return opacity >= 1.0f ? 1.0f : opacity;
}

}  // namespace

COverlayShader::COverlayShader(const CPtr<CCanvas>& canvas, const Colour& oneChannelColour, float x, float y,
                               float width, float height, float opacity)
    : COverlayShaderBase(x, y, width, height)
{
    // In a constructor body this call resolves to this class's own SetCanvas, so m_oneChannel
    // matches the picture from the start; with a null canvas it keeps its initial true.
    SetCanvas("overlay", canvas);
    SetFloat("opacity", ClampOpacity(opacity));
    SetColour("one_channel_colour", oneChannelColour);
}

COverlayShader::~COverlayShader() = default;

ShaderParamNames COverlayShader::ListParameterNames(int kind)
{
    switch (kind) {
    case PARAM_CANVAS: return {"overlay"};
    case PARAM_COLOUR: return {"one_channel_colour"};
    case PARAM_FLOAT: return {"opacity"};
    case PARAM_STRING: return {"name"};
    default: return {};
    }
}

void COverlayShader::SetCanvas(const std::string& name, const CPtr<CCanvas>& canvas)
{
    CShader::SetCanvas(name, canvas);
    if (name == "overlay" && canvas) {
        CExclusiveLockHolder lock(m_paramLock);
        m_oneChannel = canvas->Channels() == 1;
    }
}

unsigned COverlayShader::NumRenderPasses(CRenderer*)
{
    return 1;
}

bool COverlayShader::IsTransparent()
{
    return false;
}

bool COverlayShader::UsesVertexAttributes()
{
    return false;
}

void COverlayShader::Update(int& result, CRenderSupport*)
{
    result = 0;
}

void COverlayShader::Render(int& result, int, CRenderBucket* bucket, CRenderer* renderer)
{
    result = 0;
    if (renderer == nullptr || !renderer->Support() || !renderer->ResourceManager())
        return;
    CRenderSupport& support = *renderer->Support();
    CGLResourceManager& resources = *renderer->ResourceManager();

    // The texture follows the stamp of the "overlay" entry; float pictures
    // are not drawn as textures. A one-channel picture is coverage: it
    // uploads as alpha, so that it draws in "one_channel_colour".
    CTextureBase* texture = nullptr;
    const CShaderParam<CPtr<CCanvas>>* picture = FindCanvasParam("overlay");
    // The cast yields null for a null canvas as well as for a float one, so both take the branch
    // that erases a texture left from an earlier picture.
    const bool bytes = picture != nullptr && dynamic_cast<CCanvasU8*>(picture->Data().Get()) != nullptr;
    if (bytes) {
        const unsigned flags =
            support.TEXTURE_RECT ? TEXTURE_RECTANGLE | TEXTURE_TO_MONITOR : TEXTURE_TO_MONITOR;
        texture =
            ShaderPictureTexture(resources, this, kTextureIndex, picture->Data(), picture->m_stamp,
                                 CNV_INTERP_LINEAR, static_cast<unsigned>(support.MaxTextureSize()), flags);
    } else if (resources.FindTexture(this, kTextureIndex) != nullptr) {
        resources.EraseTexture(this, kTextureIndex);
    }

    glPushAttrib(GL_TRANSFORM_BIT | GL_VIEWPORT_BIT);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_NORMALIZE);
    glDisable(GL_LIGHTING);
    // Read before the disable below: the attribute push saves transform and viewport state only,
    // so depth testing has to be put back by hand after the draw.
    const bool depthTest = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    resources.ActivateTextureUnit(0);
    // Tracking opens before Bind so that the picture is among the textures prioritised ahead of
    // the draw.
    resources.BeginTextureTracking();
    if (texture != nullptr) {
        texture->Bind();
        texture->SetLinearFiltering();
        // The quad faces the viewer square on, so anisotropic filtering gains
        // nothing; on software rasterisers its footprint search over a
        // rectangle texture grows with the square of the texel count and
        // costs seconds a frame.
        if (support.ANISOTROPY)
            glTexParameterf(texture->Target(), GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);
        glEnable(texture->Target());
        glTexParameteri(texture->Target(), GL_TEXTURE_WRAP_S, static_cast<GLint>(support.EdgeWrapMode()));
        glTexParameteri(texture->Target(), GL_TEXTURE_WRAP_T, static_cast<GLint>(support.EdgeWrapMode()));
    }
    // Modulate multiplies the texture by the current colour. For a one-channel picture, coverage
    // 0.5 at opacity 0.8 gives alpha 0.4, so the blend takes 0.4 of the tint and 0.6 of what is
    // already there.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    float opacity = 1.0f;
    GetFloat("opacity", opacity);
    Colour tint;
    if (m_oneChannel && GetColourRGB("one_channel_colour", tint))
        glColor4f(tint.Red(), tint.Green(), tint.Blue(), opacity);
    else
        glColor4f(1.0f, 1.0f, 1.0f, opacity);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    // Rectangle textures are addressed in texels, so the quad's 0..1 coordinates are scaled up: in
    // a 640 x 480 picture (1, 0.5) becomes (640, 240).
    if (texture != nullptr && support.TEXTURE_RECT)
        glScalef(static_cast<float>(texture->Width()), static_cast<float>(texture->Height()), 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    resources.PrioritizeTrackedTextures();
    renderer->DrawBucket(bucket, this);
    resources.EndTextureTracking();
    support.DisableTextureUnit(0);
    glPopAttrib();
    if (depthTest)
        glEnable(GL_DEPTH_TEST);
}

}  // namespace OrvalisSDK
