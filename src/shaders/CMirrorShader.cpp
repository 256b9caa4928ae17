/*
 * Draws a reflecting floor with fixed-function OpenGL and ARB fragment programs. CaptureReflection
 * copies a framebuffer rectangle into a texture and notes how much of the storage it fills. Render
 * with pass 0 lays down the flat colour; with any other pass it chooses a program, has
 * RebuildPrograms build it, and draws the bucket inside the overlay with that texture. Scale,
 * offset and filled part meet in the program's local parameters, so a capture has to precede the
 * blended pass for a picture to appear.
 */
#include "shaders/CMirrorShader.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>

#include "render/frame/CRenderer.h"
#include "render/gl/CGLResourceManager.h"
#include "render/gl/CGPUProgram.h"
#include "render/gl/CRenderSupport.h"
#include "render/gl/CTexture.h"
#include "render/gl/ShaderGPUResources.h"

namespace OrvalisSDK {

namespace {

// Pass 1 with fade. Local parameter 0 holds (opacity, fade size, fade
// position, 0), 1 the lookup scale and 2 the lookup offset; unit 0 holds the
// captured picture. The lookup is flipped vertically and wrapped into 0..1;
// the alpha fades from 1 - opacity to 1 around the fade position.
const char kFadeProgram[] = "!!ARBfp1.0\n"
                            "ATTRIB TX = fragment.texcoord[0];\n"
                            "PARAM colour = {1.0, 0.0, 0.0, 0.5};\n"
                            "PARAM reflectParams = program.local[0];\n"
                            "PARAM scale = program.local[1];\n"
                            "PARAM offset = program.local[2];\n"
                            "OUTPUT oCol = result.color;\n"
                            "TEMP tex, flip, alpha, fadeScale, current;\n"
                            "MOV flip, TX;\n"
                            "SUB flip.y, 1.0, flip.y;\n"
                            "MUL flip, scale, flip;\n"
                            "SUB flip, flip, offset;\n"
                            "FRC flip, flip;\n"
                            "TEX tex, flip, texture[0], 2D;\n"
                            "MOV oCol, tex;\n"
                            "SUB alpha.x, reflectParams.z, TX.y;\n"
                            "RCP current.x, reflectParams.y;\n"
                            "MUL current.x, alpha.x, current.x;\n"
                            "SUB fadeScale.x, 1.0, reflectParams.y;\n"
                            "RCP fadeScale.x, fadeScale.x;\n"
                            "MUL fadeScale.x, fadeScale.x, 4.0;\n"
                            "MUL current.x, current.x, fadeScale.x;\n"
                            "ADD alpha.x, current.x, 0.5;\n"
                            "MAX alpha.x, alpha.x, 0.0;\n"
                            "MIN alpha.x, alpha.x, 1.0;\n"
                            "SUB alpha.x, 1.0, alpha.x;\n"
                            "MUL alpha.x, alpha.x, reflectParams.x;\n"
                            "SUB oCol.a, 1.0, alpha.x;\n"
                            "END\n";

// Pass 1 without fade: the same lookup without wrapping, alpha 1 - opacity.
const char kFadelessProgram[] = "!!ARBfp1.0\n"
                                "ATTRIB TX = fragment.texcoord[0];\n"
                                "PARAM colour = {1.0, 0.0, 0.0, 0.5};\n"
                                "PARAM reflectParams = program.local[0];\n"
                                "PARAM scale = program.local[1];\n"
                                "PARAM offset = program.local[2];\n"
                                "OUTPUT oCol = result.color;\n"
                                "TEMP tex, flip;\n"
                                "MOV flip, TX;\n"
                                "SUB flip.y, 1.0, flip.y;\n"
                                "MUL flip, scale, flip;\n"
                                "SUB flip, flip, offset;\n"
                                "TEX tex, flip, texture[0], 2D;\n"
                                "MOV oCol, tex;\n"
                                "SUB oCol.a, 1.0, reflectParams.x;\n"
                                "END\n";

}  // namespace

CMirrorShader::CMirrorShader()
{
    // Stamp 1, as a new entry: a program built later compares against it.
    m_stringParams["fadeProg"] = CShaderParam<std::string>(kFadeProgram);
    m_stringParams["fadelessProg"] = CShaderParam<std::string>(kFadelessProgram);
    // Gives the blended pass a valid overlay until SetOverlay replaces it.
    m_overlay = CreateColourOverlay(Colour(1.0f, 0.0f, 0.0f, 1.0f, 0), 0.0f, 0.0f, 1000.0f, 1000.0f, 0.5f);
}

CMirrorShader::~CMirrorShader() = default;

const char* CMirrorShader::FadeProgramText()
{
    return kFadeProgram;
}

const char* CMirrorShader::FadelessProgramText()
{
    return kFadelessProgram;
}

ShaderParamNames CMirrorShader::ListParameterNames(int kind)
{
    switch (kind) {
    case PARAM_COLOUR: return {"colour"};
    case PARAM_FLOAT:
        return {"colourStrength", "reflectionOpacity", "fadeEnabled",
                "fadeSize",       "fadePosition",      "renderCoords"};
    case PARAM_STRING: return {"name", "fadeProg", "fadelessProg"};
    case PARAM_VECTOR: return {"normal", "position"};
    default: return {};
    }
}

// Counts the flat colour pass alone. The blended pass runs only when a caller asks Render for a
// non-zero pass, so a loop over this count never reaches it.
unsigned CMirrorShader::NumRenderPasses(CRenderer*)
{
    return 1;
}

bool CMirrorShader::IsTransparent()
{
    return false;
}

bool CMirrorShader::UsesVertexAttributes()
{
    return false;
}

// The result is 0 on every path, including the early returns that draw nothing, so a caller cannot
// tell from it whether the floor was drawn.
void CMirrorShader::Render(int& result, int pass, CRenderBucket* bucket, CRenderer* renderer)
{
    result = 0;
    if (renderer == nullptr)
        return;
    if (pass == 0) {
        // Texturing and lighting are switched off so that the colour set below reaches the pixels
        // unmodified, with the strength as its alpha.
        for (GLenum cap : {GL_ALPHA_TEST, GL_NORMALIZE, GL_LIGHTING, GL_TEXTURE_2D, GL_CULL_FACE})
            glDisable(cap);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        Colour rgb;
        GetColourRGB("colour", rgb);
        float strength = 1.0f;
        GetFloat("colourStrength", strength);
        glColor4f(rgb.Red(), rgb.Green(), rgb.Blue(), strength);
        renderer->DrawBucket(bucket, this);
        return;
    }
    float opacity = 0.0f, fadeEnabled = 0.0f, fadeSize = 1.001f, fadePosition = 0.0f;
    GetFloat("reflectionOpacity", opacity);
    GetFloat("fadeEnabled", fadeEnabled);
    GetFloat("fadeSize", fadeSize);
    GetFloat("fadePosition", fadePosition);
    // The choice must be stored before RebuildPrograms, which reads it to pick the text; the same
    // number later finds the program in the resource manager.
    m_currentProgram = fadeEnabled == 0.0f ? PROGRAM_FADELESS : PROGRAM_FADE;
    RebuildPrograms(renderer);
    CRenderSupport* support = renderer->Support().Get();
    CGLResourceManager* manager = renderer->ResourceManager().Get();
    if (support == nullptr || manager == nullptr)
        return;
    for (GLenum cap : {GL_ALPHA_TEST, GL_NORMALIZE, GL_LIGHTING, GL_CULL_FACE})
        glDisable(cap);
    glEnable(GL_BLEND);
    // Remembered because the depth test is turned back on at the end only if it was on before.
    // This method does not restore the other capabilities it changes.
    const bool depthTest = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    glDisable(GL_DEPTH_TEST);
    // Tracking starts after the last early return, so each start is matched by the end below.
    manager->BeginTextureTracking();
    // Before the first capture there is no texture to bind; the pass still draws, and the cleanup
    // of unit 0 is skipped.
    CTextureBase* texture = m_captured ? manager->FindTexture(this, CAPTURE_TEXTURE) : nullptr;
    if (texture != nullptr) {
        manager->ActivateTextureUnit(0);
        glEnable(GL_TEXTURE_2D);
        texture->Bind();
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // A texture matrix left by an earlier draw would shift the coordinates the program looks up
    // with. The mode goes back to modelview so that later matrix calls do not change the texture
    // matrix.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
    if (CGPUProgram* program = manager->FindProgram(this, static_cast<unsigned>(m_currentProgram))) {
        // The fade program divides by 1 minus the fade size: a size of 1 would divide by zero and
        // a smaller one would reverse the fade, hence the floor of 1.001. With size 2, position
        // 0.5 and opacity 0.4, the alpha is 0.6 at texture height 0.25, 0.8 at 0.5 and 1 at 0.75.
        // Sizes near 1 give an almost hard edge.
        if (fadeEnabled != 0.0f)
            program->SetLocalParameter(0, opacity, std::max(fadeSize, 1.001f), fadePosition, 0.0f);
        else
            program->SetLocalParameter(0, opacity, 0.0f, 0.0f, 0.0f);
        // The capture fills only part of its power-of-two storage.
        const double sx = m_reflectionScale[0] * m_captureFill[0],
                     sy = m_reflectionScale[1] * m_captureFill[1];
        program->SetLocalParameter(1, static_cast<float>(sx), static_cast<float>(sy), 0.0f, 0.0f);
        // The program subtracts the offset after scaling, so the offset needs the same fill
        // factor. With 800 of 1024 columns filled, scale 1 and offset 0.1, coordinate 1 reads at
        // 0.78125 - 0.078125 = 0.703125, nine tenths across the picture.
        program->SetLocalParameter(2, static_cast<float>(m_reflectionOffset[0] * m_captureFill[0]),
                                   static_cast<float>(m_reflectionOffset[1] * m_captureFill[1]), 0.0f, 0.0f);
        program->Bind();
    }
    manager->PrioritizeTrackedTextures();
    renderer->BeginOverlay(m_overlay);
    renderer->DrawBucket(bucket, this);
    renderer->EndOverlay();
    manager->EndTextureTracking();
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    if (depthTest)
        glEnable(GL_DEPTH_TEST);
    if (texture != nullptr)
        support->DisableTextureUnit(0);
}

// Handles only the program m_currentProgram names; the other waits until the fade setting selects
// it. The text's stamp goes along with it, so a new text needs a new stamp to be noticed.
void CMirrorShader::RebuildPrograms(CRenderer* renderer)
{
    CGLResourceManager* manager = renderer != nullptr ? renderer->ResourceManager().Get() : nullptr;
    if (manager == nullptr)
        return;
    const char* key = m_currentProgram == PROGRAM_FADE ? "fadeProg" : "fadelessProg";
    // A lookup with find leaves the parameter table unchanged when the text is missing, where
    // indexing would add an empty entry.
    const auto entry = m_stringParams.find(key);
    if (entry == m_stringParams.end())
        return;
    const CProgramErrorReport report{"CMirrorShader",
                                     "OrvalisCore/RenderEngine/Private/Source/Shaders/MirrorShader", 250};
    ShaderFragmentProgram(*manager, this, static_cast<unsigned>(m_currentProgram), entry->second.Data(),
                          entry->second.m_stamp, report);
}

// Copies from the current read buffer, so it must run while the wanted picture is still there.
// Without a manager or with an empty rectangle it returns early, and the previous capture and its
// fill stay in use.
void CMirrorShader::CaptureReflection(CRenderer& renderer, int32_t x, int32_t y, int32_t width,
                                      int32_t height)
{
    CGLResourceManager* manager = renderer.ResourceManager().Get();
    if (manager == nullptr || width <= 0 || height <= 0)
        return;
    // Rounds up to a power of two: 800 gives 1024, and 1024 stays 1024. The unsigned type lets it
    // reach 2^31, so the loop ends for every positive width.
    auto powerOfTwo = [](int32_t v) {
        unsigned p = 1;
        while (p < static_cast<unsigned>(v))
            p <<= 1;
        return p;
    };
    const unsigned w = powerOfTwo(width), h = powerOfTwo(height);
    CTextureBase* texture = manager->FindTexture(this, CAPTURE_TEXTURE);
    // Storage is replaced only when the rounded size changes: going from 800x600 to 900x700 keeps
    // the 1024x1024 texture. The old texture is erased first because the new one takes the same
    // key.
    if (texture == nullptr || texture->Width() != w || texture->Height() != h) {
        if (texture != nullptr)
            manager->EraseTexture(this, CAPTURE_TEXTURE);
        texture = new CTexture(manager, w, h, 3, this, CAPTURE_TEXTURE, CDirtyStamp(), 0);
    }
    glEnable(GL_TEXTURE_2D);
    texture->Bind();
    // Only level 0 is filled, so OpenGL's default mipmapped minifying filter would leave the
    // texture incomplete. Nearest sampling also keeps unfilled texels from mixing in at the
    // picture's edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Parts of the rectangle outside the framebuffer are left undefined.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
    glDisable(GL_TEXTURE_2D);
    // The cast comes before the division: in integers, 800 / 1024 would be 0 and the lookup would
    // collapse to one point.
    m_captureFill[0] = static_cast<double>(width) / w;
    m_captureFill[1] = static_cast<double>(height) / h;
    m_captured = true;
}

// Needs no work: Render rebuilds the programs and CaptureReflection renews the texture.
void CMirrorShader::Update(int& result, CRenderSupport*)
{
    result = 0;
}

void CMirrorShader::SetReflectionScale(double x, double y)
{
    m_reflectionScale[0] = x;
    m_reflectionScale[1] = y;
}

// Measured in fractions of the captured picture, not of its storage; Render converts it when it
// next draws the blended pass.
void CMirrorShader::SetReflectionOffset(double x, double y)
{
    m_reflectionOffset[0] = x;
    m_reflectionOffset[1] = y;
}

void CMirrorShader::ReflectionScale(double& x, double& y) const
{
    x = m_reflectionScale[0];
    y = m_reflectionScale[1];
}

void CMirrorShader::ReflectionOffset(double& x, double& y) const
{
    x = m_reflectionOffset[0];
    y = m_reflectionOffset[1];
}

}  // namespace OrvalisSDK
