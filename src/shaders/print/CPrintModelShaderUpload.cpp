// The print model shader's GPU side that needs no renderer: texture borders,
// map textures and program upkeep.

#include "shaders/print/CPrintModelShader.h"

#include "render/gl/CFloatTexture.h"
#include "render/gl/CGLResourceManager.h"
#include "render/gl/CGPUProgram.h"
#include "render/gl/CRenderSupport.h"
#include "render/gl/CTexture.h"
#include "render/gl/ShaderGPUResources.h"
#include "render/gl/TextureHelpers.h"
#include "shaders/common/ShaderInputs.h"
#include "shaders/print/PrintModelPrograms.h"

#include <algorithm>

namespace OrvalisSDK {

namespace {

// A border alpha equal to this value still counts as visible; anything smaller makes the border
// white.
constexpr float kInvisibleBorderAlpha = 0.003921569f;  // 1/255

std::string AsciiUpper(std::string text)
{
    // Style names are ASCII; a locale's own case rules must not change them.
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return text;
}

// Ties a canvas parameter to its texture slot and to the interpolation handed to the texture's
// constructor, so a new 8-bit map needs just a row in the table below.
struct CMapUpload {
    const char* name;
    unsigned index;
    int interpolation;
};

// The 8-bit maps in upload order.
const CMapUpload kByteMaps[] = {
    {"calcRgba", CPrintModelShader::TEXTURE_RGBA, CNV_INTERP_LINEAR},
    {"calcSpecInternalRgbH", CPrintModelShader::TEXTURE_SPEC_INTERNAL, CNV_INTERP_LINEAR},
    {"calcSpecRgbH", CPrintModelShader::TEXTURE_SPEC, CNV_INTERP_LINEAR},
    {"calcDiffGrating", CPrintModelShader::TEXTURE_GRATING, CNV_INTERP_NEAREST},
    {"calcDiffGratingFilter", CPrintModelShader::TEXTURE_GRATING_MASK, CNV_INTERP_LINEAR},
};

}  // namespace

// Acts on the texture currently bound to the target, so the caller must bind first. Without a
// support object the texture keeps its settings.
void CPrintModelShader::ApplyTextureBorder(CRenderSupport* support, GLenum target, int textureIndex)
{
    if (support == nullptr)
        return;
    const float borderAlpha = FloatParam("border_alpha", 1.0f);
    // An invisible border is drawn white; the user's border_colour stays as set.
    Colour border(1.0f, 1.0f, 1.0f, 1.0f, 0);
    Colour stored;
    if (borderAlpha >= kInvisibleBorderAlpha && GetColourRGB("border_colour", stored))
        border = DrawingRGB(stored);

    std::string style;
    GetString("border_style", style);
    style = AsciiUpper(style);
    // Edge wrapping is the fallback for a missing, empty or unknown style.
    GLenum mode = support->EdgeWrapMode();
    if (style == "CLAMP") {
        mode = support->BorderWrapMode();
        const float scale = FloatParam("calcFluorScale", 1.0f);
        const float inverse = scale != 0.0f ? 1.0f / scale : 1.0f;
        // Blends between 1/scale and 1 to cancel the scale that FluorescencePass multiplies in.
        // With a scale of 2, border_fluor 0 gives 0.5, which the pass brings back to the plain
        // colour, and border_fluor 1 gives 1, which lets the border fluoresce fully. A zero scale
        // is treated as 1 to avoid the division.
        const float f = FloatParam("border_fluor", 0.0f) * (1.0f - inverse) + inverse;
        const float rgb[3] = {border.Channel(0) * f, border.Channel(1) * f, border.Channel(2) * f};
        GLfloat colour[4] = {rgb[0], rgb[1], rgb[2], 0.0f};
        bool set = true;
        // The fourth channel means something different per map: coverage in the colour map, level
        // position in the specular maps. A normal border of 0.5 decodes as 2 x 0.5 - 1 = 0, a flat
        // relief. Other maps keep their border colour.
        switch (textureIndex) {
        case TEXTURE_RGBA: colour[3] = borderAlpha; break;
        case TEXTURE_SPEC_INTERNAL:
        case TEXTURE_SPEC: colour[3] = FloatParam("border_haze", 1.0f); break;
        case TEXTURE_NORMAL: std::fill(std::begin(colour), std::end(colour), 0.5f); break;
        default: set = false; break;
        }
        if (set)
            glTexParameterfv(target, GL_TEXTURE_BORDER_COLOR, colour);
    } else if (style == "REPEAT") {
        mode = GL_REPEAT;
    } else if (style == "MIRRORED_REPEAT") {
        mode = support->MirrorWrapMode();
    }
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GLint(mode));
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GLint(mode));
}

// Called by Render on every draw, so unchanged stamps must make it cheap: a map is rebuilt when
// its parameter's stamp differs from the one its texture was built with.
void CPrintModelShader::UploadTextures(CRenderSupport& support, CGLResourceManager& manager)
{
    std::string doubleGrating;
    // The comparison is exact, so any spelling other than upper-case TRUE leaves a single grating.
    m_doubleGrating = GetString("double_grating", doubleGrating) && doubleGrating == "TRUE";
    m_maxTextureSize = support.InitOptions().textureUnits < 8 ? 1024 : support.MaxTextureSize();
    // Raised to at least 1 before the conversion, since a negative limit would turn into a huge
    // unsigned number.
    const unsigned floatLimit = unsigned(std::max<int32_t>(1, support.MaxDerivedTextureSize()));

    for (const CMapUpload& map : kByteMaps) {
        const auto* entry = FindCanvasParam(map.name);
        CTextureBase* texture = manager.FindTexture(this, map.index);
        // A map whose canvas has been removed loses its texture too, which makes the passes that
        // require it skip themselves.
        if (entry == nullptr || !entry->Data()) {
            if (texture != nullptr)
                manager.EraseTexture(this, map.index);
            continue;
        }
        if (texture != nullptr && texture->Stamp() == entry->m_stamp)
            continue;
        // The old texture gives up its slot first, because the new one is created for the same
        // shader and index.
        if (texture != nullptr)
            manager.EraseTexture(this, map.index);
        // The pointer is not kept here; the passes find the texture again through the manager by
        // shader and index.
        new CTexture(&manager, this, map.index, entry->m_stamp, entry->Data().Get(), map.interpolation,
                     unsigned(std::max(1, m_maxTextureSize)), TEXTURE_MIPMAP);
    }

    const auto* normal = FindCanvasParam("calcNormal");
    CTextureBase* normalTexture = manager.FindTexture(this, TEXTURE_NORMAL);
    // The normal map goes through a float texture with its own size limit, so it is handled apart
    // from the table, with the same stamp comparison.
    if (normalTexture != nullptr && (normal == nullptr || normalTexture->Stamp() != normal->m_stamp)) {
        manager.EraseTexture(this, TEXTURE_NORMAL);
        normalTexture = nullptr;
    }
    if (normalTexture == nullptr && normal != nullptr && normal->Data())
        new CFloatTexture(&manager, this, TEXTURE_NORMAL, normal->m_stamp, normal->Data().Get(), floatLimit,
                          TEXTURE_MIPMAP);

    BuildPrograms(support, manager);
}

void CPrintModelShader::BuildPrograms(CRenderSupport& support, CGLResourceManager& manager)
{
    // The same test sets the pass count and the uniforms in the passes, so the chosen reflection
    // program fits the way it will be drawn.
    const bool multiPass = MultiPassReflection(support);
    const CPrintProgramOptions options = CPrintProgramOptions::For(support, m_reflectionLevels);
    struct CProgramSource {
        unsigned index;
        const char* name;
        std::string (*generate)(const CPrintProgramOptions&);
    };
    // Both reflection programs share one slot, but their text lives under separate parameter
    // names, so the text of one is never taken for the other.
    const CProgramSource sources[] = {
        {PROGRAM_BASE, "debug_irrad_prog", &PrintBaseProgram},
        {PROGRAM_FILTER, "debug_filter_prog", &PrintFilterProgram},
        {PROGRAM_REFLECTION, multiPass ? "debug_refl_prog_lo" : "debug_refl_prog_hi",
         multiPass ? &PrintReflectionProgramMultiPass : &PrintReflectionProgramSinglePass},
        {PROGRAM_GRATING, "debug_diff_grating_prog", &PrintGratingProgram},
    };
    CDirtyStamp stamp;
    stamp.m_stamp = m_programStamp;
    const CProgramErrorReport report{"CPrintModelShader", __FILE__, __LINE__};
    for (const CProgramSource& source : sources) {
        CGPUProgram* program = manager.FindProgram(this, source.index);
        // A program built under the current stamp is kept; changing m_programStamp is what makes
        // all four be rebuilt.
        if (program != nullptr && *program->SourceStamp() == stamp)
            continue;
        std::string text;
        // Text already in the parameter wins over the generator, so a program can be replaced by
        // setting its parameter and changing the stamp.
        if (!GetString(source.name, text) || text.empty()) {
            // Generated once and kept in its parameter: later rebuilds read it
            // from there, and storing "" asks for it to be generated again.
            text = source.generate(options);
            CShaderParam<std::string>& entry = m_stringParams[source.name];
            entry.Data() = text;
            entry.m_stamp.Touch();
        }
        ShaderFragmentProgram(manager, this, source.index, text, stamp, report);
    }
}

}  // namespace OrvalisSDK
