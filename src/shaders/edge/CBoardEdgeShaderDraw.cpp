// The board edge shader's draw: the image and mask textures, the program,
// and one draw of the bucket.

#include "shaders/edge/CBoardEdgeShader.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "render/buckets/CRenderBucket.h"
#include "render/frame/CLightingEnv.h"
#include "render/frame/CRenderer.h"
#include "render/gl/CGLResourceManager.h"
#include "render/gl/CGPUProgram.h"
#include "render/gl/CRenderSupport.h"
#include "render/gl/CTextureBase.h"
#include "render/gl/ShaderGPUResources.h"
#include "render/gl/TextureHelpers.h"
#include "shaders/common/MaterialDrawState.h"
#include "shaders/common/ShaderInputs.h"
#include "shaders/common/TextureBinding.h"
#include "shaders/common/WrapModes.h"

namespace OrvalisSDK {

namespace {

constexpr unsigned kEdgeTextureSize = 512;
constexpr unsigned kTextureFlags = TEXTURE_MIPMAP | TEXTURE_TO_MONITOR;
constexpr const char kSource[] = "OrvalisCore/RenderEngine/Private/Source/Shaders/BoardEdgeShader";
constexpr int kSourceLine = 281;

}  // namespace

// Brings the GPU objects up to date before a draw. Each texture is remade only when its stamp
// differs from the canvas parameter's stamp, or when the texture or the parameter is missing, so
// an unchanged shader costs two lookups and comparisons.
void CBoardEdgeShader::RebuildProgram(CRenderer& renderer)
{
    CGLResourceManager& manager = *renderer.ResourceManager();
    if (renderer.LightingEnv() != nullptr)
        renderer.LightingEnv()->Update(renderer.ResourceManager());
    const struct {
        unsigned index;
        const char* name;
    } textures[] = {{TEXTURE_IMAGE, "image"}, {TEXTURE_MASK, "mask"}};
    for (const auto& t : textures) {
        CTextureBase* texture = manager.FindTexture(this, t.index);
        const auto* entry = FindCanvasParam(t.name);
        if (texture != nullptr && entry != nullptr && texture->Stamp() == entry->m_stamp)
            continue;
        // The old texture goes first because the new one is created under the same shader and
        // index.
        if (texture != nullptr)
            manager.EraseTexture(this, t.index);
        PutDefaultCanvas(t.name);
        // Looked up again because the earlier pointer may be null here. The next line dereferences
        // it unchecked, so PutDefaultCanvas has to leave a parameter of this name behind.
        entry = FindCanvasParam(t.name);
        // The parameter's stamp travels with the texture; the comparison above relies on it at the
        // next draw.
        CreateCanvasTexture(&manager, this, t.index, entry->m_stamp, entry->Data().Get(), CNV_INTERP_LINEAR,
                            kEdgeTextureSize, kTextureFlags);
    }
    // Without this parameter no program is built here, and Render binds a fragment program only if
    // the manager already holds one.
    if (const auto* program = FindStringParam("debug_frag_prog"))
        ShaderFragmentProgram(manager, this, PROGRAM_EDGE, program->Data(), program->m_stamp,
                              CProgramErrorReport{"CBoardEdgeShader", kSource, kSourceLine});
}

// Sets state on whichever 2D texture is bound to the active unit, so it must run after a
// successful Bind2DTexture. The mode is read from the parameter on every call, while the border
// colour keeps its last value when the parameter gives none.
void CBoardEdgeShader::ApplyWrapMode(CRenderSupport& support)
{
    std::string name;
    GetString("wrap_st", name);
    m_wrapMode = WrapModeFromName(name);
    Colour border;
    if (GetColourRGB("border_colour", border))
        m_borderColour = DrawingRGB(border);
    if (m_wrapMode == SHADER_WRAP_BORDER) {
        const GLfloat colour[4] = {m_borderColour.Channel(0), m_borderColour.Channel(1),
                                   m_borderColour.Channel(2), 1.0f};
        glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, colour);
    }
    const GLint mode = GLint(GLWrapMode(support, m_wrapMode));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mode);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mode);
}

void CBoardEdgeShader::Render(int& result, int, CRenderBucket* bucket, CRenderer* renderer)
{
    result = 0;
    if (!CanDraw(renderer, bucket))
        return;
    // Runs before any lookup below, so that FindTexture and FindProgram see current objects.
    RebuildProgram(*renderer);
    CRenderSupport& support = *renderer->Support();
    CGLResourceManager& manager = *renderer->ResourceManager();

    BeginMaterialDraw();
    // Opened before the first bind; PrioritizeTrackedTextures acts on this tracking later, before
    // the draw.
    manager.BeginTextureTracking();

    CLightingEnv* env = renderer->LightingEnv();
    BindEnvironmentCube(manager, 0, env != nullptr ? env->IrradianceTexture() : nullptr,
                        bucket->Matrix().Data());
    // The resource index doubles as the texture unit. Unit 0 is taken by the irradiance cube, and
    // the closing loop releases units 2 to 0, so a further texture needs that loop extended.
    for (unsigned index : {unsigned(TEXTURE_IMAGE), unsigned(TEXTURE_MASK)}) {
        CTextureBase* texture = manager.FindTexture(this, index);
        if (!Bind2DTexture(manager, int(index), texture, nullptr))
            continue;
        ApplyWrapMode(support);
        texture->SetLinearFiltering();
    }

    glEnable(GL_VERTEX_PROGRAM_ARB);
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
    if (CGPUVertexProgram* vertex = renderer->VertexProgram(1, 0, -1, nullptr))
        vertex->Bind();
    if (CGPUProgram* fragment = manager.FindProgram(this, PROGRAM_EDGE))
        fragment->Bind();
    manager.PrioritizeTrackedTextures();
    renderer->DrawBucket(bucket, this);
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    glDisable(GL_VERTEX_PROGRAM_ARB);
    manager.EndTextureTracking();
    for (int unit = 2; unit >= 0; --unit)
        support.DisableTextureUnit(unit);
}

}  // namespace OrvalisSDK
