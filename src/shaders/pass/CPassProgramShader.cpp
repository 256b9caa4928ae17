/*
 * Provides the shared drawing sequence for pass shaders that run a fragment program. The program
 * text lives in the "debug_frag_prog" parameter with a stamp; UpkeepProgram passes both to the
 * resource layer and gets back the program to bind. DrawTextured builds on this: it sets the GL
 * state, binds the texture, brackets the draw with BeginPrograms and EndPrograms, and draws the
 * bucket directly or inside an overlay. Subclasses store their text first and then call it with
 * flags.
 */
#include "shaders/pass/CPassProgramShader.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "render/frame/CRenderer.h"
#include "render/gl/CGLResourceManager.h"
#include "render/gl/CGPUProgram.h"
#include "render/gl/CRenderSupport.h"
#include "render/gl/CTextureBase.h"
#include "render/gl/ShaderGPUResources.h"
#include "render/overlays/CRenderOverlay.h"

namespace OrvalisSDK {

// Only the pointer is kept, so the name must outlive the shader; a string literal does.
CPassProgramShader::CPassProgramShader(const char* className) : m_className(className) {}
CPassProgramShader::~CPassProgramShader() = default;

ShaderParamNames CPassProgramShader::ListParameterNames(int kind)
{
    return kind == PARAM_STRING ? ShaderParamNames{"name", "debug_frag_prog"} : ShaderParamNames{};
}

unsigned CPassProgramShader::NumRenderPasses(CRenderer*)
{
    return 1;
}

bool CPassProgramShader::IsTransparent()
{
    return false;
}

bool CPassProgramShader::UsesVertexAttributes()
{
    return true;
}

void CPassProgramShader::Update(int& result, CRenderSupport*)
{
    result = 0;
}

// The stamp goes to ShaderFragmentProgram along with the text. Pass true when replacing a text
// that may already have been used, and false only for the first one.
void CPassProgramShader::StoreProgramDirect(const std::string& text, bool advance)
{
    CShaderParam<std::string>& entry = m_stringParams["debug_frag_prog"];
    entry.Data() = text;
    if (advance)
        entry.m_stamp.Touch();
}

std::string CPassProgramShader::TargetNameOf(const CTextureBase* texture)
{
    if (texture == nullptr)
        return "RECT";
    // Narrowed character by character, which is right for plain ASCII names such as "2D". The
    // result goes into the program text as the texture target, hence the RECT fallback instead of
    // an empty string.
    const std::wstring name = texture->TargetName();
    return name.empty() ? std::string("RECT") : std::string(name.begin(), name.end());
}

CGPUProgram* CPassProgramShader::UpkeepProgram(CRenderer& renderer)
{
    CGLResourceManager* manager = renderer.ResourceManager().Get();
    if (manager == nullptr)
        return nullptr;
    const CShaderParam<std::string>& entry = m_stringParams["debug_frag_prog"];
    const CProgramErrorReport report{m_className, "shaders/pass/CPassProgramShader.cpp", __LINE__};
    return ShaderFragmentProgram(*manager, this, 1, entry.Data(), entry.m_stamp, report);
}

// Pair each call with EndPrograms: while the two modes are enabled, programs replace
// fixed-function processing, and later fixed-function draws would be affected.
void CPassProgramShader::BeginPrograms(CRenderer& renderer, CGPUProgram* program)
{
    glEnable(GL_VERTEX_PROGRAM_ARB);
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
    if (CGPUVertexProgram* vertex = renderer.VertexProgram(1, 0, -1, nullptr))
        vertex->Bind();
    if (program != nullptr)
        program->Bind();
}

void CPassProgramShader::EndPrograms()
{
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    glDisable(GL_VERTEX_PROGRAM_ARB);
}

void CPassProgramShader::DrawInOverlay(CRenderer& renderer, CRenderBucket* bucket, float overlaySize)
{
    renderer.BeginOverlay(
        CreateColourOverlay(Colour(1.0f, 0.0f, 0.0f, 1.0f, 0), 0.0f, 0.0f, overlaySize, overlaySize, 1.0f));
    renderer.DrawBucket(bucket, this);
    renderer.EndOverlay();
}

void CPassProgramShader::DrawTextured(CRenderer& renderer, CRenderBucket* bucket, CTextureBase* texture,
                                      int unit, unsigned flags, float overlaySize)
{
    CGPUProgram* program = UpkeepProgram(renderer);
    CRenderSupport* support = renderer.Support().Get();
    CGLResourceManager* manager = renderer.ResourceManager().Get();
    // Leaves before glPushAttrib, so the attribute stack stays balanced.
    if (support == nullptr || manager == nullptr)
        return;
    // Saves the matrix mode, the normalize flag and the viewport, among others. The blend, alpha
    // test, lighting and culling settings made below are not in these groups and remain after
    // glPopAttrib.
    glPushAttrib(GL_TRANSFORM_BIT | GL_VIEWPORT_BIT);
    for (GLenum cap : {GL_ALPHA_TEST, GL_NORMALIZE, GL_LIGHTING})
        glDisable(cap);
    // Without the flag, blending is left as the caller set it, which compositing passes rely on.
    if (flags & FRAME_NO_BLEND)
        glDisable(GL_BLEND);
    if (flags & FRAME_CULL) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
    } else {
        glDisable(GL_CULL_FACE);
    }
    // Held in a variable so that the disabling at the end matches the enabling here exactly.
    const bool enableTarget = !support->NoTextureEnable() && texture != nullptr;
    // The pass unit is the driver's last, beyond the units the manager's tables keep.
    support->SelectTextureUnit(unit);
    if (enableTarget)
        glEnable(texture->Target());
    // Tracking opens before the bind and closes after the draw, with the prioritising step between
    // them once the texture is bound.
    manager->BeginTextureTracking();
    if (texture != nullptr) {
        texture->Bind();
        const GLenum target = texture->Target();
        // These settings belong to the texture object and stay with it after the draw. Nearest
        // filtering returns stored texels without mixing neighbours, which matters for depth
        // values, and needs no mipmaps.
        glTexParameteri(target, GL_TEXTURE_WRAP_S, static_cast<GLint>(support->EdgeWrapMode()));
        glTexParameteri(target, GL_TEXTURE_WRAP_T, static_cast<GLint>(support->EdgeWrapMode()));
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        if (!support->NoTextureEnable()) {
            // Clears the texture matrix of the selected unit, so it must follow SelectTextureUnit.
            // The mode returns to modelview before the bucket is drawn.
            glMatrixMode(GL_TEXTURE);
            glLoadIdentity();
            glMatrixMode(GL_MODELVIEW);
        }
    }
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    if (program != nullptr && (flags & FRAME_SIZE_PARAM) && texture != nullptr) {
        const float w = static_cast<float>(texture->Width()), h = static_cast<float>(texture->Height());
        // Local parameter 0 holds the last texel index and the size: a 512 x 256 texture gives
        // (511, 255, 512, 256).
        program->SetLocalParameter(0, w - 1.0f, h - 1.0f, w, h);
    }
    BeginPrograms(renderer, program);
    manager->PrioritizeTrackedTextures();
    if (flags & FRAME_OVERLAY)
        DrawInOverlay(renderer, bucket, overlaySize);
    else
        renderer.DrawBucket(bucket, this);
    EndPrograms();
    manager->EndTextureTracking();
    if (enableTarget) {
        glDisable(texture->Target());
        support->DisableTextureUnit(unit);
    }
    glPopAttrib();
}

}  // namespace OrvalisSDK
