/*
 * Keeps a material's parameters and derives from them what a draw needs: metal-adjusted colours
 * and canvases, the transparency flag, wrap modes and the texts of four fragment programs. The
 * setters store through CShader first, then take the parameter lock exclusively and refresh only
 * the state that depends on the changed name. Work for the GPU is deferred: a setter marks the
 * programs stale or touches a canvas stamp, and the next draw notices. The metal factor links
 * diffuse and specular, so a change to one can force the other's texture to be remade. The
 * functions that compute draw values leave the stored parameters unchanged.
 */
#include "shaders/material/CSimpleMaterialShader.h"

#include "imaging/canvas/CCanvas.h"
#include "render/frame/CLightingEnv.h"
#include "shaders/common/ShaderInputs.h"
#include "shaders/common/WrapModes.h"

#include <algorithm>
#include <cmath>

namespace OrvalisSDK {

// The order is a contract: RefreshProgramTexts pairs these names by position with the opaque,
// irradiance, filter and specular texts, and the draw finds the resulting programs under position
// + 1, that is 1 to 4.
const char* const CSimpleMaterialShader::kProgramNames[4] = {
    "debug_frag_prog", "debug_irrad_frag_prog", "debug_filter_frag_prog", "debug_specular_frag_prog"};

namespace {

// A channel counts as black below 0.001 in magnitude, so 0.0005 is black and 0.002 is not. One
// channel at or over the limit is enough to keep reflections.
bool IsBlack(const Colour& rgb)
{
    // Channels only: the RGB form's profile code says nothing about whether it reflects.
    for (unsigned c = 0; c < 3; ++c)
        if (std::fabs(rgb.Channel(c)) >= 0.001f)
            return false;
    return true;
}

Colour ScaledRGB(const Colour& rgb, float factor)
{
    Colour scaled = rgb * factor;  // alpha unchanged
    return scaled;
}

// s x ((1 - m) + m x diffuse), channel by channel; alpha that of s.
Colour MetalSpecular(const Colour& specular, const Colour& diffuse, float m)
{
    Colour tinted(specular);
    float channels[3];
    for (unsigned c = 0; c < 3; ++c)
        channels[c] = specular.Channel(c) * diffuse.Channel(c);
    tinted.Set(channels, CLR_RGB, 3, specular.Alpha(), specular.Profile());
    // With specular 1, diffuse 0.5 and m 0.4, tinted is 0.5 and the blend gives 0.6 x 1 + 0.4 x
    // 0.5 = 0.8.
    return Colour::Lerp(specular, tinted, m);
}

}  // namespace

CSimpleMaterialShader::CSimpleMaterialShader()
{
    const Colour black(0.0f, 0.0f, 0.0f, 1.0f, 0);
    const Colour red(1.0f, 0.0f, 0.0f, 1.0f, 0);
    const Colour white(1.0f, 1.0f, 1.0f, 1.0f, 0);
    // The defaults pass through this class's own setters, so the derived members follow them: the
    // wrap modes are parsed, and the transparency flag ends up false.
    SetColour("emission", black);
    SetColour("diffuse", red);
    SetColour("specular", white);
    SetColour("border_emission", black);
    SetColour("border_diffuse", red);
    SetColour("border_specular", white);
    SetFloat("shininess", 0.5f);
    SetFloat("transparency", 0.0f);
    SetFloat("index_of_refraction", 1.0f);
    SetFloat("metal", 0.0f);
    SetString("wrap_s", "CLAMP");
    SetString("wrap_t", "CLAMP");
}

CSimpleMaterialShader::~CSimpleMaterialShader() = default;

ShaderParamNames CSimpleMaterialShader::ListParameterNames(int kind)
{
    switch (kind) {
    case PARAM_CANVAS: return {"diffuse", "specular"};
    case PARAM_COLOUR:
        return {"emission", "diffuse", "specular", "border_emission", "border_diffuse", "border_specular"};
    case PARAM_FLOAT: return {"metal", "shininess", "transparency", "index_of_refraction"};
    case PARAM_STRING:
        return {"name",           kProgramNames[0],          kProgramNames[1],
                kProgramNames[2], kProgramNames[3],          "wrap_s",
                "wrap_t",         "diffuseTexCoordSemantic", "specularTexCoordSemantic"};
    default: return {};
    }
}

// A parameter that exists but holds a null canvas counts as absent, so storing null switches the
// texture off.
bool CSimpleMaterialShader::HasCanvas(const char* name) const
{
    const auto* entry = FindCanvasParam(name);
    return entry != nullptr && entry->Data();
}

// Marks a canvas as changed without altering its pixels, which makes UpdateTexture rebuild the
// texture made from it. Does nothing without a canvas. The setters call it under the exclusive
// lock.
void CSimpleMaterialShader::TouchCanvasStamp(const char* name)
{
    auto it = m_canvasParams.find(name);
    if (it != m_canvasParams.end() && it->second.Data())
        it->second.m_stamp.Touch();
}

void CSimpleMaterialShader::SetCanvas(const std::string& name, const CPtr<CCanvas>& canvas)
{
    CShader::SetCanvas(name, canvas);
    CExclusiveLockHolder hold(ParameterLock());
    if (name != "diffuse" && name != "specular")
        return;
    // The presence of either texture is an input of ProgramOptions, so the generated texts may
    // differ now.
    m_programsStale = true;
    if (name == "diffuse") {
        m_hasDiffuseTexture = HasCanvas("diffuse");
        // The alpha of the diffuse canvas can decide transparency, so a new canvas needs a new
        // scan.
        UpdateTransparency();
        // The metal rule multiplies the specular texture by the diffuse one.
        if (m_metal > 0.0f)
            TouchCanvasStamp("specular");
    } else {
        m_hasSpecularTexture = HasCanvas("specular");
    }
}

void CSimpleMaterialShader::SetColour(const std::string& name, const Colour& colour)
{
    Colour before;
    bool hadBefore = false;
    {
        CSharedLockHolder hold(ParameterLock());
        // The old colour has to be read before the base call overwrites it. The shared hold ends
        // with this block, because the exclusive one is taken further down.
        hadBefore = GetColourRGB(name, before);
    }
    CShader::SetColour(name, colour);
    CExclusiveLockHolder hold(ParameterLock());
    if (name == "specular") {
        // A specular colour turning black, or ceasing to be black, changes specularActive in the
        // program options.
        m_programsStale = true;
    } else if (name == "border_diffuse") {
        UpdateTransparency();
    } else if (name == "diffuse" && m_metal > 0.0f && !m_hasDiffuseTexture) {
        // Without a diffuse texture the metal rule tints the specular texture by this colour.
        Colour after;
        // Compared in the RGB form used for drawing, so setting the same colour again does not
        // rebuild the specular texture.
        if (GetColourRGB(name, after) && (!hadBefore || DrawingRGB(after) != DrawingRGB(before)))
            TouchCanvasStamp("specular");
    }
}

void CSimpleMaterialShader::SetFloat(const std::string& name, float value)
{
    CShader::SetFloat(name, value);
    CExclusiveLockHolder hold(ParameterLock());
    if (name == "shininess") {
        // Shininess selects the blend fraction between two blur levels, which is part of the
        // program options.
        m_programsStale = true;
    } else if (name == "transparency") {
        UpdateTransparency();
    } else if (name == "metal") {
        // Both textures are made from metal-adjusted canvases: a new factor
        // must rebuild them, and an unchanged one must not.
        const float metal = MetalFactor();
        if (metal != m_metal) {
            m_metal = metal;
            TouchCanvasStamp("diffuse");
            TouchCanvasStamp("specular");
        }
    }
}

void CSimpleMaterialShader::SetString(const std::string& name, const std::string& value)
{
    CShader::SetString(name, value);
    CExclusiveLockHolder hold(ParameterLock());
    std::string stored;
    if (!GetString(name, stored))
        return;
    if (name == "wrap_s")
        m_wrapS = WrapModeFromName(stored);
    else if (name == "wrap_t")
        m_wrapT = WrapModeFromName(stored);
}

// Tests the cheap causes first and scans canvas pixels only when neither the transparency value
// nor the border alpha has settled the answer. The result is cached for IsTransparent and Render,
// so each setter that changes one of these inputs must call this.
void CSimpleMaterialShader::UpdateTransparency()
{
    m_transparent = false;
    float transparency = 0.0f;
    Colour border;
    if (GetFloat("transparency", transparency) && transparency > 0.0f) {
        m_transparent = true;
    } else if (GetColour("border_diffuse", border) && border.Alpha() < 1.0f) {
        m_transparent = true;
    } else {
        const auto* entry = FindCanvasParam("diffuse");
        CCanvas* canvas = entry != nullptr ? entry->Data().Get() : nullptr;
        if (canvas != nullptr && canvas->Channels() == 4 && canvas->HasPixels()) {
            CCanvasColour min, max;
            canvas->MinMax(min, max);
            uint8_t bytes[4] = {};
            min.ToU8Pixel(bytes, 4);
            // The lowest alpha decides: one pixel at 254 makes the whole material transparent,
            // while a canvas with 255 throughout stays opaque.
            m_transparent = bytes[3] != 255;
        }
    }
}

float CSimpleMaterialShader::MetalFactor() const
{
    float metal = 0.0f;
    GetFloat("metal", metal);
    // Infinity and not-a-number become 0, which switches the metal rule off. A not-a-number value
    // would also differ from m_metal at every comparison and restamp the textures each time.
    return std::isfinite(metal) ? metal : 0.0f;
}

float CSimpleMaterialShader::Shininess() const
{
    float shininess = 0.5f;
    GetFloat("shininess", shininess);
    if (!(shininess >= 0.0f))  // negative or not a number
        return 0.0f;
    // Infinity ends up as 1 here, so the blur computed as 1 - shininess stays within 0..1.
    return std::min(shininess, 1.0f);
}

CSimpleMaterialShader::CDrawColours CSimpleMaterialShader::DrawColours() const
{
    auto rgb = [this](const char* name, const Colour& fallback) {
        Colour colour;
        return GetColourRGB(name, colour) ? DrawingRGB(colour) : fallback;
    };
    CDrawColours colours;
    const Colour black(0.0f, 0.0f, 0.0f, 1.0f, 0);
    colours.diffuse = rgb("diffuse", Colour(1.0f, 0.0f, 0.0f, 1.0f, 0));
    colours.specular = rgb("specular", Colour(1.0f, 1.0f, 1.0f, 1.0f, 0));
    colours.emission = rgb("emission", black);
    colours.borderDiffuse = rgb("border_diffuse", Colour(1.0f, 0.0f, 0.0f, 1.0f, 0));
    colours.borderSpecular = rgb("border_specular", Colour(1.0f, 1.0f, 1.0f, 1.0f, 0));
    const float m = MetalFactor();
    if (m > 0.0f) {
        // The speculars are tinted before the diffuse colours are scaled, because the tint needs
        // the full diffuse. With specular 1, diffuse 0.8 and m 0.25 this gives specular 0.95 and
        // then diffuse 0.6; in reverse order specular would come out as 0.9.
        colours.specular = MetalSpecular(colours.specular, colours.diffuse, m);
        colours.borderSpecular = MetalSpecular(colours.borderSpecular, colours.borderDiffuse, m);
        colours.diffuse = ScaledRGB(colours.diffuse, 1.0f - m);
        colours.borderDiffuse = ScaledRGB(colours.borderDiffuse, 1.0f - m);
    }
    return colours;
}

CPtr<CCanvas> CSimpleMaterialShader::DrawDiffuseCanvas() const
{
    const auto* entry = FindCanvasParam("diffuse");
    if (entry == nullptr || !entry->Data())
        return CPtr<CCanvas>();
    const float m = MetalFactor();
    // Without metal the parameter's own canvas is returned, not a copy. Callers must not modify
    // it, and UpdateTexture recognises this case by comparing pointers.
    if (m <= 0.0f)
        return entry->Data();
    CPtr<CCanvas> scaled = CloneCanvas(entry->Data());
    scaled->Scale(1.0f - m);
    return scaled;
}

// Computes specular x (1 - m) + specular x diffuse x m, with the two terms built in separate
// copies. With specular 0.8, diffuse 0.5 and m 0.25 they are 0.6 and 0.1, which add up to 0.7.
CPtr<CCanvas> CSimpleMaterialShader::DrawSpecularCanvas() const
{
    const auto* entry = FindCanvasParam("specular");
    if (entry == nullptr || !entry->Data())
        return CPtr<CCanvas>();
    const CPtr<CCanvas>& specular = entry->Data();
    const float m = MetalFactor();
    if (m <= 0.0f)
        return specular;
    CPtr<CCanvas> tinted = CloneCanvas(specular);
    const auto* diffuseEntry = FindCanvasParam("diffuse");
    if (diffuseEntry != nullptr && diffuseEntry->Data()) {
        // The two canvases are multiplied sample by sample: the diffuse one is
        // brought to the specular one's size and channel count first.
        CPtr<CCanvas> diffuse =
            ResizedCopy(diffuseEntry->Data().Get(), specular->Width(), specular->Height(), CNV_INTERP_LINEAR);
        if (diffuse && diffuse->Channels() != tinted->Channels() && diffuse->Channels() < 3)
            diffuse = ColourChannelsU8(diffuse.Get());
        if (diffuse && tinted->Channels() < 3)
            tinted = ColourChannelsU8(tinted.Get());
        // If no resized diffuse canvas could be made, tinted stays a plain copy, and the two
        // weighted terms add up to the unchanged specular.
        if (diffuse)
            tinted->MultiplyCanvas(*diffuse);
    } else {
        Colour diffuse;
        if (!GetColourRGB("diffuse", diffuse))
            diffuse = Colour(1.0f, 0.0f, 0.0f, 1.0f, 0);
        const Colour rgb = DrawingRGB(diffuse);
        // The factor 1 for alpha keeps the tint out of the alpha channel.
        tinted->MultiplyColour(CCanvasColour(rgb.Channel(0), rgb.Channel(1), rgb.Channel(2), 1.0f));
    }
    tinted->Scale(m);
    CPtr<CCanvas> result = CloneCanvas(specular);
    result->Scale(1.0f - m);
    // tinted may have gained channels above while this copy still has the original count; the two
    // must match before they are added.
    if (result->Channels() != tinted->Channels())
        result = ColourChannelsU8(result.Get());
    result->AddCanvas(*tinted);
    return result;
}

CSimpleMaterialProgramOptions CSimpleMaterialShader::ProgramOptions() const
{
    CSimpleMaterialProgramOptions options;
    options.diffuseTexture = m_hasDiffuseTexture;
    options.specularTexture = m_hasSpecularTexture;
    Colour specular;
    // A missing specular colour counts as active, in line with DrawColours, which falls back to
    // white.
    options.specularActive =
        m_hasSpecularTexture || !GetColourRGB("specular", specular) || !IsBlack(DrawingRGB(specular));
    int level = 0;
    float fraction = 0.0f;
    CLightingEnv::BlurToLevel(1.0f - Shininess(), level, fraction);
    // Blending needs the next level as well. At the last level, kLevels - 1, there is none, so the
    // fraction is dropped to 0.
    options.fraction = fraction > 0.0f && level + 1 < CLightingEnv::kLevels ? fraction : 0.0f;
    return options;
}

void CSimpleMaterialShader::RefreshProgramTexts()
{
    if (!m_programsStale)
        return;
    const CSimpleMaterialPrograms programs = BuildSimpleMaterialPrograms(ProgramOptions());
    const std::string* texts[4] = {&programs.opaque, &programs.irradiance, &programs.filter,
                                   &programs.specular};
    for (int i = 0; i < 4; ++i) {
        auto it = m_stringParams.find(kProgramNames[i]);
        if (it == m_stringParams.end()) {
            CShaderParam<std::string>& entry = m_stringParams[kProgramNames[i]];
            entry.Data() = *texts[i];
            entry.m_stamp.Touch();
        } else if (it->second.Data() != *texts[i]) {
            it->second.Data() = *texts[i];
            it->second.m_stamp.Touch();
        }
    }
    // Cleared only after all four texts are stored; until a setter raises it again, later draws
    // return at the top.
    m_programsStale = false;
}

unsigned CSimpleMaterialShader::NumRenderPasses(CRenderer*)
{
    return 1;
}

bool CSimpleMaterialShader::IsTransparent()
{
    // Answers from the cached flag, so asking never scans a canvas.
    return m_transparent;
}

bool CSimpleMaterialShader::UsesVertexAttributes()
{
    return true;
}

void CSimpleMaterialShader::Update(int& result, CRenderSupport*)
{
    // Nothing is prepared here; Render brings textures and programs up to date itself.
    result = 0;
}

}  // namespace OrvalisSDK
