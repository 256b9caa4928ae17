// The print model shader's passes: base, fluorescence, grating and
// reflection, drawn through the renderer.

#include "shaders/print/CPrintModelShader.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <functional>

#include "render/buckets/CRenderBucket.h"
#include "render/frame/CLightingEnv.h"
#include "render/frame/CRenderer.h"
#include "render/gl/CGLResourceManager.h"
#include "render/gl/CGPUProgram.h"
#include "render/gl/CRenderSupport.h"
#include "render/gl/CTexture.h"
#include "render/gl/CTextureBase.h"
#include "shaders/common/MaterialDrawState.h"
#include "shaders/common/TextureBinding.h"

namespace OrvalisSDK {

namespace {

using DrawFunction = std::function<void()>;

}  // namespace

// With a multi-pass driver and five reflection levels this gives 8: pass 0 base, 1 fluorescence, 2
// grating, 3 to 7 one reflection level each. Otherwise the levels share pass 3, and a null
// renderer also gives 4. The numbering must stay in step with the switch in Render.
unsigned CPrintModelShader::NumRenderPasses(CRenderer* renderer)
{
    const bool multi =
        renderer != nullptr && renderer->Support() && MultiPassReflection(*renderer->Support());
    return multi ? unsigned(3 + m_reflectionLevels) : 4u;
}

// Uses the same test as NumRenderPasses, so the per-triangle loop in Render runs as many
// reflection draws as the numbered passes would.
unsigned CPrintModelShader::NumReflectionPasses(CRenderer* renderer)
{
    const bool multi =
        renderer != nullptr && renderer->Support() && MultiPassReflection(*renderer->Support());
    return multi ? unsigned(m_reflectionLevels) : 1u;
}

// A map texture at a unit with its matrix, border and filtering.
bool CPrintModelShader::BindMap(CRenderer& renderer, int unit, unsigned index, const float* matrix,
                                bool nearest)
{
    CGLResourceManager& manager = *renderer.ResourceManager();
    CTextureBase* texture = manager.FindTexture(this, index);
    // The texture is used below without a check of its own, so a failed bind has to leave here.
    // ReflectionPass relies on the false result to skip a specular layer that is absent.
    if (!Bind2DTexture(manager, unit, texture, matrix))
        return false;
    // Wrap mode and border colour are state of the bound texture, so they are set after the bind;
    // the index picks which border colour applies.
    ApplyTextureBorder(renderer.Support().Get(), GL_TEXTURE_2D, int(index));
    CTexture* byteTexture = dynamic_cast<CTexture*>(texture);
    // Nearest filtering is given to 8-bit textures alone; a texture of another type falls back to
    // linear even when nearest was asked for.
    if (nearest && byteTexture != nullptr)
        byteTexture->SetNearestFiltering();
    else
        texture->SetLinearFiltering();
    return true;
}

void CPrintModelShader::EnablePrograms(CGPUVertexProgram* vertex, CGPUProgram* fragment)
{
    glEnable(GL_VERTEX_PROGRAM_ARB);
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
    if (vertex != nullptr)
        vertex->Bind();
    if (fragment != nullptr)
        fragment->Bind();
}

// Counterpart of BeginTextureTracking and EnablePrograms. Each pass names the units it bound, so
// that none stays enabled for the next pass, which may use a different set.
void CPrintModelShader::EndPass(CRenderer& renderer, std::initializer_list<int> units)
{
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    glDisable(GL_VERTEX_PROGRAM_ARB);
    renderer.ResourceManager()->EndTextureTracking();
    for (int unit : units)
        renderer.Support()->DisableTextureUnit(unit);
}

void CPrintModelShader::BasePass(CRenderer& renderer, CRenderBucket& bucket, const DrawFunction& draw)
{
    CGLResourceManager& manager = *renderer.ResourceManager();
    CLightingEnv* env = renderer.LightingEnv();
    // All inputs are checked before GL state changes or tracking begins, so a skipped pass has
    // nothing to undo. The other passes keep the same order.
    if (env == nullptr || env->IrradianceTexture() == nullptr ||
        manager.FindTexture(this, TEXTURE_NORMAL) == nullptr ||
        manager.FindTexture(this, TEXTURE_RGBA) == nullptr)
        return;
    if (m_transparent) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_BLEND);
    } else {
        // Blending is switched off explicitly because FluorescencePass leaves it on, and in
        // per-triangle drawing the base of the next triangle may follow it directly.
        glDisable(GL_BLEND);
    }
    manager.BeginTextureTracking();
    BindMap(renderer, 1, TEXTURE_NORMAL, nullptr, false);
    // The base program samples this cube at unit 3 with the relief normal; the units here must
    // match the texture numbers written in the program text.
    BindEnvironmentCube(manager, 3, env->IrradianceTexture(), bucket.Matrix().Data());
    BindMap(renderer, 0, TEXTURE_RGBA, m_textureTransform, false);
    EnablePrograms(renderer.VertexProgram(0, 3, 0, m_textureTransform),
                   manager.FindProgram(this, PROGRAM_BASE));
    // Comes after the last bind, so that the tracked set holds every texture of this draw.
    manager.PrioritizeTrackedTextures();
    draw();
    EndPass(renderer, {0, 1, 3});
}

void CPrintModelShader::FluorescencePass(CRenderer& renderer, const DrawFunction& draw)
{
    CGLResourceManager& manager = *renderer.ResourceManager();
    if (manager.FindTexture(this, TEXTURE_RGBA) == nullptr)
        return;
    // The framebuffer is multiplied by the ink colour; blending stays on.
    glBlendFunc(GL_DST_COLOR, GL_ZERO);
    // With these factors the result is source times destination: a base of 0.5 under ink of 0.4
    // and scale 1 becomes 0.2. BasePass must therefore have drawn its irradiance first.
    glEnable(GL_BLEND);
    manager.BeginTextureTracking();
    BindMap(renderer, 0, TEXTURE_RGBA, m_textureTransform, false);
    CGPUProgram* fragment = manager.FindProgram(this, PROGRAM_FILTER);
    if (fragment != nullptr) {
        // The scale fills all four components because the filter program multiplies by the whole
        // vector. ApplyTextureBorder reads the same parameter to compensate the border for it.
        const float s = FloatParam("calcFluorScale", 1.0f);
        fragment->SetLocalParameter(0, s, s, s, s);
    }
    EnablePrograms(renderer.VertexProgram(1, 3, 0, m_textureTransform), fragment);
    manager.PrioritizeTrackedTextures();
    draw();
    EndPass(renderer, {0});
}

void CPrintModelShader::GratingPass(CRenderer& renderer, CRenderBucket& bucket, const DrawFunction& draw)
{
    CGLResourceManager& manager = *renderer.ResourceManager();
    CLightingEnv* env = renderer.LightingEnv();
    if (env == nullptr || env->SpectrumTexture() == nullptr ||
        manager.FindTexture(this, TEXTURE_GRATING) == nullptr ||
        manager.FindTexture(this, TEXTURE_GRATING_MASK) == nullptr ||
        manager.FindTexture(this, TEXTURE_NORMAL) == nullptr)
        return;
    // Screen blending: source x (1 - destination) + destination. A destination of 0.6 with a
    // source of 0.5 gives 0.8, so repeated lights approach 1 without passing it.
    glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ONE);
    glEnable(GL_BLEND);
    manager.BeginTextureTracking();
    // The grating map holds angles, spacing and haze rather than colours, so it is read with
    // nearest filtering; a blend of two neighbours would be a direction found in neither.
    BindMap(renderer, 0, TEXTURE_GRATING, m_textureTransform, true);
    BindMap(renderer, 4, TEXTURE_GRATING_MASK, m_textureTransform, false);
    BindMap(renderer, 1, TEXTURE_NORMAL, nullptr, false);
    CTexture* spectrum = env->SpectrumTexture();
    if (Bind2DTexture(manager, 3, spectrum, bucket.Matrix().Data())) {
        ApplyTextureBorder(renderer.Support().Get(), GL_TEXTURE_2D, TEXTURE_SPECTRUM);
        spectrum->SetNearestFiltering();
    }
    CGPUProgram* fragment = manager.FindProgram(this, PROGRAM_GRATING);
    CGPUVertexProgram* vertex = renderer.LitVertexProgram(0, 3, 0, m_textureTransform);
    if (fragment != nullptr && vertex != nullptr) {
        const float g = FloatParam("grating_spacing_scale", 1.6f);
        fragment->SetLocalParameter(0, g, g, g, g);
        const float spacing = FloatParam("default_diff_spacing", 0.4f);
        const float haze = FloatParam("default_diff_haze", 0.8f);
        // One draw per grating and light: a double grating under three lights is drawn six times,
        // each result screened over the last.
        for (int i = 0; i < (m_doubleGrating ? 2 : 1); ++i) {
            // The program tests the signs. A negative x takes spacing and haze from the map,
            // otherwise the defaults in z and w apply; a negative y takes the first direction
            // pair, otherwise the second. The second round of a double grating thus sends 1, 1,
            // 0.4, 0.8 with default parameters.
            fragment->SetLocalParameter(2, m_doubleGrating ? 1.0f : -1.0f, i == 1 ? 1.0f : -1.0f, spacing,
                                        haze);
            for (const CSphericalLightSource& light : env->PointLights()) {
                vertex->SetLocalParameter(5, light.m_position[0], light.m_position[1], light.m_position[2],
                                          0.0f);
                // In the program these are the intensity factor, the base radius of the highlight
                // and the upper limit of its hardness.
                fragment->SetLocalParameter(1, light.m_param1, light.m_param2, light.m_param3, 0.0f);
                EnablePrograms(vertex, fragment);
                manager.PrioritizeTrackedTextures();
                draw();
            }
        }
    }
    EndPass(renderer, {0, 4, 3, 1});
    glDisable(GL_BLEND);
}

void CPrintModelShader::ReflectionPass(CRenderer& renderer, CRenderBucket& bucket, int level,
                                       const DrawFunction& draw)
{
    CGLResourceManager& manager = *renderer.ResourceManager();
    CLightingEnv* env = renderer.LightingEnv();
    CTextureBase* internal = manager.FindTexture(this, TEXTURE_SPEC_INTERNAL);
    CTextureBase* surface = manager.FindTexture(this, TEXTURE_SPEC);
    // One specular layer is enough to draw; the pass is dropped when both are missing.
    if (env == nullptr || env->ReflectionTexture(0) == nullptr ||
        manager.FindTexture(this, TEXTURE_NORMAL) == nullptr || (internal == nullptr && surface == nullptr))
        return;
    const bool multi = MultiPassReflection(*renderer.Support());
    // Levels and layers add up, which lets the multi-pass weights of two neighbouring levels sum
    // to a full reflection.
    glBlendFunc(GL_ONE, GL_ONE);
    glEnable(GL_BLEND);
    manager.BeginTextureTracking();
    BindMap(renderer, 1, TEXTURE_NORMAL, nullptr, false);
    const float* model = bucket.Matrix().Data();
    if (multi) {
        BindEnvironmentCube(manager, 3, env->ReflectionTexture(level), model);
    } else {
        // The single-pass program reads its levels from consecutive units, so five levels occupy
        // units 3 to 7.
        for (int l = 0; l < m_reflectionLevels; ++l)
            BindEnvironmentCube(manager, 3 + l, env->ReflectionTexture(l), model);
    }
    BindMap(renderer, 0, TEXTURE_RGBA, m_textureTransform, false);
    CGPUProgram* fragment = manager.FindProgram(this, PROGRAM_REFLECTION);
    if (fragment != nullptr) {
        const float c = float(level);
        // The multi-pass program keeps fragments whose level position h lies from c - 1 to just
        // under c + 1 and weights them by 1 - |c - h|. For h = 2.4, level 2 contributes 0.6 and
        // level 3 contributes 0.4, while the others discard it.
        fragment->SetLocalParameter(0, c - 1.0f, c, c + 0.999999f, c);
    }
    EnablePrograms(renderer.VertexProgram(0, 3, 0, m_textureTransform), fragment);
    // The internal specular layer, then the surface's own.
    for (unsigned index : {unsigned(TEXTURE_SPEC_INTERNAL), unsigned(TEXTURE_SPEC)}) {
        if (!BindMap(renderer, 2, index, m_textureTransform, false))
            continue;
        manager.PrioritizeTrackedTextures();
        draw();
    }
    EndPass(renderer, {0, 1, 3, 2});
    // EndPass has already released unit 3; this releases the further level units, 4 to 7 for five
    // levels.
    if (!multi)
        for (int unit = 4; unit < 3 + m_reflectionLevels; ++unit)
            renderer.Support()->DisableTextureUnit(unit);
    glDisable(GL_BLEND);
}

void CPrintModelShader::Render(int& result, int pass, CRenderBucket* bucket, CRenderer* renderer)
{
    result = 0;
    // The code below dereferences both pointers, so a null must be stopped here.
    if (!CanDraw(renderer, bucket))
        return;
    if (renderer->LightingEnv() != nullptr)
        renderer->LightingEnv()->Update(renderer->ResourceManager());
    // Runs before the passes because they look up their textures and programs in the manager and
    // skip drawing when a needed map is not there.
    UploadTextures(*renderer->Support(), *renderer->ResourceManager());

    BeginMaterialDraw();

    if (pass == -1) {
        // Every triangle finished before the next is blended over it.
        renderer->BindBucket(bucket, this);
        // Integer division drops an incomplete last triangle: 8 vertices give 2 triangles.
        const uint32_t triangles = bucket->NumVertices() / 3;
        const unsigned reflections = NumReflectionPasses(renderer);
        for (uint32_t i = 0; i < triangles; ++i) {
            const DrawFunction draw = [renderer, i] { renderer->DrawTriangle(i); };
            BasePass(*renderer, *bucket, draw);
            FluorescencePass(*renderer, draw);
            GratingPass(*renderer, *bucket, draw);
            for (unsigned c = 0; c < reflections; ++c)
                ReflectionPass(*renderer, *bucket, int(c), draw);
        }
        renderer->UnbindBucket(bucket, this);
        return;
    }
    const DrawFunction draw = [this, renderer, bucket] { renderer->DrawBucket(bucket, this); };
    switch (pass) {
    case 0: BasePass(*renderer, *bucket, draw); break;
    case 1: FluorescencePass(*renderer, draw); break;
    case 2: GratingPass(*renderer, *bucket, draw); break;
    default:
        // Pass 3 is reflection level 0, pass 4 level 1 and so on; a number below -1 draws nothing.
        if (pass >= 3)
            ReflectionPass(*renderer, *bucket, pass - 3, draw);
        break;
    }
}

}  // namespace OrvalisSDK
