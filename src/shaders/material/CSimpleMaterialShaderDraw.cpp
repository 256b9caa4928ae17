// The simple material shader's draw: its textures and programs brought up
// to date, then one opaque draw or three blended ones.

#include "shaders/material/CSimpleMaterialShader.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>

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
#include "shaders/common/TextureBinding.h"
#include "shaders/common/WrapModes.h"

namespace OrvalisSDK {

namespace {

constexpr unsigned kTextureFlags = TEXTURE_MIPMAP | TEXTURE_TO_MONITOR;

// Uses the same 0.001 limit as IsBlack in the program options, and the two should stay equal. This
// one is applied to the specular colour after the metal rule and decides whether reflection cubes
// are bound.
bool Reflects(const Colour& rgb)
{
    for (unsigned c = 0; c < 3; ++c)
        if (std::fabs(rgb.Channel(c)) >= 0.001f)
            return true;
    return false;
}

}  // namespace

// Ends in one of three ways: the texture is removed because it is not wanted or has no canvas,
// kept because its stamp matches, or rebuilt from what the given member function returns.
void CSimpleMaterialShader::UpdateTexture(CGLResourceManager& manager, unsigned index, const char* name,
                                          bool wanted, CPtr<CCanvas> (CSimpleMaterialShader::*canvas)() const,
                                          unsigned maxSize)
{
    CTextureBase* texture = manager.FindTexture(this, index);
    const auto* entry = FindCanvasParam(name);
    if (!wanted || entry == nullptr || !entry->Data()) {
        if (texture != nullptr)
            manager.EraseTexture(this, index);
        return;
    }
    // Stamps are compared instead of pixels. TouchCanvasStamp relies on this to force a rebuild
    // when only the metal factor or the other map has changed.
    if (texture != nullptr && texture->Stamp() == entry->m_stamp)
        return;
    // The metal-adjusted canvas is made only when the texture is rebuilt.
    const CPtr<CCanvas> source = (this->*canvas)();
    // The parameter's own canvas is often one image many materials name:
    // one texture serves them all. An adjusted copy is this shader's alone.
    if (source.Get() == entry->Data().Get()) {
        ShaderSharedCanvasTexture(manager, this, index, source, entry->m_stamp, CNV_INTERP_LINEAR, maxSize,
                                  kTextureFlags);
        return;
    }
    // A texture left under this index has to go before the adjusted one takes its place.
    if (texture != nullptr)
        manager.EraseTexture(this, index);
    CreateCanvasTexture(&manager, this, index, entry->m_stamp, source.Get(), CNV_INTERP_LINEAR, maxSize,
                        kTextureFlags);
}

void CSimpleMaterialShader::BuildPrograms(CRenderer& renderer)
{
    CRenderSupport& support = *renderer.Support();
    CGLResourceManager& manager = *renderer.ResourceManager();
    if (renderer.LightingEnv() != nullptr)
        renderer.LightingEnv()->Update(renderer.ResourceManager());
    // The limit is raised to at least 1 while still signed; a reported -1 converted directly would
    // become a huge unsigned size.
    const unsigned maxSize = unsigned(std::max<int32_t>(1, support.MaxTextureSize()));
    UpdateTexture(manager, TEXTURE_DIFFUSE, "diffuse", m_hasDiffuseTexture,
                  &CSimpleMaterialShader::DrawDiffuseCanvas, maxSize);
    UpdateTexture(manager, TEXTURE_SPECULAR, "specular", m_hasSpecularTexture,
                  &CSimpleMaterialShader::DrawSpecularCanvas, maxSize);
    // Has to precede the loop, which hands the stored texts and their stamps to the program
    // resources; in the other order a changed parameter would show one draw late.
    RefreshProgramTexts();
    for (unsigned i = 0; i < 4; ++i) {
        const auto* entry = FindStringParam(kProgramNames[i]);
        if (entry == nullptr)
            continue;
        const CProgramErrorReport report{std::string("CSimpleMaterialShader (") + kProgramNames[i] + ")",
                                         __FILE__, __LINE__};
        // Programs are filed under i + 1, so the opaque one is 1 and the three blended ones are 2,
        // 3 and 4, the numbers Render asks for.
        ShaderFragmentProgram(manager, this, i + 1, entry->Data(), entry->m_stamp, report);
    }
}

void CSimpleMaterialShader::Render(int& result, int pass, CRenderBucket* bucket, CRenderer* renderer)
{
    result = 0;
    if (!CanDraw(renderer, bucket))
        return;
    // Done before the lookups below, so they find textures and programs that match the current
    // parameters.
    BuildPrograms(*renderer);
    CRenderSupport& support = *renderer->Support();
    CGLResourceManager& manager = *renderer->ResourceManager();
    CLightingEnv* env = renderer->LightingEnv();

    BeginMaterialDraw();

    const CDrawColours colours = DrawColours();
    float transparency = 0.0f;
    GetFloat("transparency", transparency);
    // A specular texture always counts as reflecting, whatever the specular colour is.
    const bool reflects = m_hasSpecularTexture || Reflects(colours.specular);
    int level = 0;
    float fraction = 0.0f;
    // Full shininess asks for blur 0, and shininess 0.25 asks for 0.75. The result is a level plus
    // a fraction towards the next one.
    CLightingEnv::BlurToLevel(1.0f - Shininess(), level, fraction);
    const float* model = bucket->Matrix().Data();

    // Wrap modes and border colour are stored in the texture object, and one texture may serve
    // several materials. They are therefore set again at every bind, and only after the bind
    // succeeded, since the calls act on the bound texture.
    auto bindMap = [&](int unit, unsigned index, const Colour& border) {
        CTextureBase* texture = manager.FindTexture(this, index);
        if (!Bind2DTexture(manager, unit, texture, nullptr))
            return;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(GLWrapMode(support, m_wrapS)));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLint(GLWrapMode(support, m_wrapT)));
        const GLfloat colour[4] = {border.Channel(0), border.Channel(1), border.Channel(2), 1.0f};
        glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, colour);
        texture->SetLinearFiltering();
    };
    auto bindReflections = [&] {
        if (!reflects || env == nullptr)
            return;
        BindEnvironmentCube(manager, 2, env->ReflectionTexture(level), model);
        // The second cube is needed only when two levels are mixed, so at fraction 0 unit 3 gets
        // no cube.
        if (fraction > 0.0f)
            BindEnvironmentCube(manager, 3, env->ReflectionTexture(level + 1), model);
    };
    auto program = [&](unsigned index) {
        CGPUProgram* p = manager.FindProgram(this, index);
        if (p == nullptr)
            return;
        // The fourth value is the opacity: transparency 0.3 gives 0.7, which the first blended
        // step can use as its source alpha.
        p->SetLocalParameter(0, colours.diffuse.Channel(0), colours.diffuse.Channel(1),
                             colours.diffuse.Channel(2), 1.0f - transparency);
        p->SetLocalParameter(1, colours.specular.Channel(0), colours.specular.Channel(1),
                             colours.specular.Channel(2), 1.0f);
        p->SetLocalParameter(2, colours.emission.Channel(0), colours.emission.Channel(1),
                             colours.emission.Channel(2), 1.0f);
        p->Bind();
    };
    auto enablePrograms = [&] {
        glEnable(GL_VERTEX_PROGRAM_ARB);
        glEnable(GL_FRAGMENT_PROGRAM_ARB);
        if (CGPUVertexProgram* vertex = renderer->VertexProgram(1, 0, -1, nullptr))
            vertex->Bind();
    };

    manager.BeginTextureTracking();
    if (!m_transparent) {
        // Units are fixed across both branches: 0 irradiance, 1 diffuse, 2 and 3 reflections, 4
        // specular.
        if (env != nullptr)
            BindEnvironmentCube(manager, 0, env->IrradianceTexture(), model);
        if (m_hasDiffuseTexture)
            bindMap(1, TEXTURE_DIFFUSE, colours.borderDiffuse);
        bindReflections();
        if (m_hasSpecularTexture)
            bindMap(4, TEXTURE_SPECULAR, colours.borderSpecular);
        enablePrograms();
        program(1);
        manager.PrioritizeTrackedTextures();
        renderer->DrawBucket(bucket, this);
    } else {
        // Triangle by triangle for pass -1, so the triangles of one bucket
        // blend in order; whole-bucket draws otherwise.
        const bool byTriangle = pass == -1;
        // DrawTriangle is called many times, so the bucket is bound once around the loop; the
        // matching unbind stands after it.
        if (byTriangle)
            renderer->BindBucket(bucket, this);
        enablePrograms();
        if (env != nullptr)
            BindEnvironmentCube(manager, 0, env->IrradianceTexture(), model);
        if (m_hasDiffuseTexture)
            bindMap(1, TEXTURE_DIFFUSE, colours.borderDiffuse);
        if (m_hasSpecularTexture)
            bindMap(4, TEXTURE_SPECULAR, colours.borderSpecular);
        bindReflections();
        glEnable(GL_BLEND);
        // Irradiance over the frame by the diffuse alpha, then the frame
        // filtered by the diffuse colour, then the reflection added.
        const struct {
            unsigned program;
            GLenum source, destination;
        } steps[] = {
            {2, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}, {3, GL_DST_COLOR, GL_ZERO}, {4, GL_ONE, GL_ONE}};
        // Traced for one channel with the frame at 0.4: irradiance output 0.6 at alpha 0.7 gives
        // 0.42 + 0.12 = 0.54, a filter output of 0.5 halves that to 0.27, and a reflection of 0.1
        // brings it to 0.37. Each step reads the frame left by the one before, so the order cannot
        // be changed.
        auto prepare = [&](int s) {
            glBlendFunc(steps[s].source, steps[s].destination);
            program(steps[s].program);
            manager.PrioritizeTrackedTextures();
        };
        if (byTriangle) {
            // Three vertices make a triangle and a remainder is dropped, so 10 vertices give 3
            // triangles.
            const uint32_t triangles = bucket->NumVertices() / 3;
            // The steps form the inner loop: a triangle gets all three before the next one starts,
            // so a later triangle blends over the finished colour of an earlier one.
            for (uint32_t i = 0; i < triangles; ++i)
                for (int s = 0; s < 3; ++s) {
                    prepare(s);
                    renderer->DrawTriangle(i);
                }
            renderer->UnbindBucket(bucket, this);
        } else {
            for (int s = 0; s < 3; ++s) {
                prepare(s);
                renderer->DrawBucket(bucket, this);
            }
        }
    }
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    glDisable(GL_VERTEX_PROGRAM_ARB);
    manager.EndTextureTracking();
    // Covers all five units, whether or not this draw used each of them.
    for (int unit = 4; unit >= 0; --unit)
        support.DisableTextureUnit(unit);
    // Runs for the opaque branch too, so blending is off afterwards in either case.
    glDisable(GL_BLEND);
}

}  // namespace OrvalisSDK
