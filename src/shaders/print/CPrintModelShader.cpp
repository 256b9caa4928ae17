/*
 * Holds the inputs of a printed surface and condenses them into prepared maps. The setters store a
 * parameter and, under the exclusive lock, refresh what depends on it: the transparency verdict,
 * the display profile of a map set directly, or the program stamp. Update then builds each map
 * whose inputs are all present, drops those inputs and enlarges maps that are too small. The
 * verdict must be known before Update, since it decides whether coverage enters the colour map and
 * the coverage is dropped there. Prepared maps are stored with a new stamp, the sign that their
 * textures are out of date.
 */
#include "shaders/print/CPrintModelShader.h"

#include "core/reporting/CLogging.h"
#include "imaging/canvas/CCanvasF32.h"
#include "imaging/canvas/CCanvasU8.h"
#include "render/gl/CRenderSupport.h"
#include "render/gl/TextureHelpers.h"
#include "shaders/common/ShaderInputs.h"

#include <algorithm>

namespace OrvalisSDK {

namespace {

// Above this, border_alpha counts as opaque.
constexpr float kOpaqueBorderAlpha = 0.999f;
// A fluorescent canvas whose peak does not exceed this is treated as having no fluorescence, and
// the scale stays at 1.
constexpr float kFluorescenceThreshold = 0.05f;
constexpr float kFluorescenceScale = 1.3f;
// The larger minimum holds for the colour map in every case, and for the specular and normal maps
// only while the border is translucent.
constexpr uint32_t kMinimumRgbaSize = 512;
constexpr uint32_t kMinimumMapSize = 256;
constexpr int kColourIntent = 2;
constexpr const char kSource[] = "OrvalisCore/RenderEngine/Private/Source/Shaders/PrintModelShader";

const char* const kProgramTextNames[] = {"debug_irrad_prog", "debug_filter_prog", "debug_refl_prog_lo",
                                         "debug_refl_prog_hi", "debug_diff_grating_prog"};

bool IsProgramTextName(const std::string& name)
{
    return std::find(std::begin(kProgramTextNames), std::end(kProgramTextNames), name) !=
           std::end(kProgramTextNames);
}

// Gives null when the canvas is not an 8-bit one, so results of this and of ResizedU8 are tested
// before use.
CPtr<CCanvasU8> AsU8(const CPtr<CCanvas>& canvas)
{
    return CPtr<CCanvasU8>::DynamicCast(canvas);
}

// A copy converted from its tag to the display's profile; the canvas itself
// when no conversion applies (tag 0 or already the display's).
CPtr<CCanvas> InDisplayProfile(const CPtr<CCanvas>& canvas)
{
    // Float canvases and those with one or two channels pass through as they are, and so does
    // null. The result may therefore be the caller's own canvas and must not be written to.
    if (!canvas || canvas->ElemSize() != 1 || canvas->ColourProfile() == 0 ||
        canvas->ColourProfile() == CLR_PROFILE_MONITOR ||
        (canvas->Channels() != 3 && canvas->Channels() != 4))
        return canvas;
    CPtr<CCanvasU8> copy(new CCanvasU8(*canvas));
    copy->ConvertRGBColourProfile(CLR_PROFILE_MONITOR, kColourIntent, nullptr);
    return copy;
}

// An sRGB colour copy in the display's profile, three channels.
CPtr<CCanvasU8> ColourForDisplay(const CCanvas* canvas)
{
    CPtr<CCanvasU8> colour = ColourChannelsU8(canvas);
    if (colour) {
        // The conversion starts from the tag, so the tag has to be set first. Whatever profile the
        // input carried, its values are read as sRGB here.
        colour->SetColourProfile(CLR_PROFILE_SRGB);
        colour->ConvertRGBColourProfile(CLR_PROFILE_MONITOR, kColourIntent, nullptr);
    }
    return colour;
}

CPtr<CCanvasU8> ResizedU8(const CCanvas* canvas, uint32_t width, uint32_t height)
{
    return AsU8(ResizedCopy(canvas, width, height, CNV_INTERP_LINEAR));
}

}  // namespace

CPrintModelShader::CPrintModelShader()
{
    std::fill(std::begin(m_textureTransform), std::end(m_textureTransform), 0.0f);
    // Elements 0, 5, 10 and 15 are the diagonal, which makes this the identity.
    for (int i = 0; i < 4; ++i)
        m_textureTransform[i * 5] = 1.0f;
    SetFloat("version", 1.0f);
    SetString("border_style", "CLAMP_TO_EDGE");
    SetColour("border_colour", Colour(1.0f, 1.0f, 1.0f, 1.0f, 0));
    SetFloat("border_gloss", 0.0f);
    SetFloat("border_haze", 1.0f);
    SetFloat("border_metal", 0.0f);
    SetFloat("border_alpha", 1.0f);
    SetFloat("border_fluor", 0.0f);
    SetString("double_grating", "FALSE");
    SetFloat("grating_spacing_scale", 1.6f);
    SetFloat("default_diff_spacing", 0.4f);
    SetFloat("default_diff_haze", 0.8f);
    SetFloat("calcFluorScale", 1.0f);
}

CPrintModelShader::~CPrintModelShader() = default;

ShaderParamNames CPrintModelShader::ListParameterNames(int kind)
{
    switch (kind) {
    case PARAM_CANVAS:
        return {"alpha",           "colour",
                "gloss",           "haze",
                "metal",           "fluorescent",
                "relief",          "int_spec_colour",
                "int_spec_haze",   "spectrum",
                "diff_grating",    "diff_grat_filter",
                "calcRgba",        "calcSpecRgbH",
                "calcDiffGrating", "calcDiffGratingFilter",
                "calcNormal",      "calcSpecInternalRgbH"};
    case PARAM_COLOUR: return {"border_colour"};
    case PARAM_FLOAT:
        return {"version",      "grating_spacing_scale", "default_diff_spacing", "default_diff_haze",
                "border_gloss", "border_haze",           "border_metal",         "border_alpha",
                "border_fluor", "calcFluorScale"};
    case PARAM_STRING:
        // These entries repeat kProgramTextNames one by one, so a name added to that array has to
        // be added here as well.
        return {"name",
                "double_grating",
                "border_style",
                kProgramTextNames[0],
                kProgramTextNames[1],
                kProgramTextNames[2],
                kProgramTextNames[3],
                kProgramTextNames[4]};
    default: return {};
    }
}

// ---------------------------------------------------------------- setters

void CPrintModelShader::SetCanvas(const std::string& name, const CPtr<CCanvas>& canvas)
{
    // The base class stores the value first, because the transparency checks below read it back
    // from the stored parameters.
    CShader::SetCanvas(name, canvas);
    CExclusiveLockHolder hold(ParameterLock());
    if (name == "alpha")
        TransparencyFromCoverage();
    else if (name == "calcRgba")
        TransparencyFromMap();
    if (name == "calcRgba" || name == "calcSpecInternalRgbH") {
        // A map set directly is the shader's own from now on: it is held in
        // the display's profile, converted on a copy so the caller's canvas
        // stays as it was.
        auto it = m_canvasParams.find(name);
        if (it != m_canvasParams.end() && it->second.Data())
            it->second.Data() = InDisplayProfile(it->second.Data());
    }
}

void CPrintModelShader::SetFloat(const std::string& name, float value)
{
    CShader::SetFloat(name, value);
    CExclusiveLockHolder hold(ParameterLock());
    // The border's alpha is the only float that enters the transparency verdict. The constructor
    // comes through here too, with no coverage set yet, and the verdict stays false.
    if (name == "border_alpha")
        TransparencyFromCoverage();
}

void CPrintModelShader::SetString(const std::string& name, const std::string& value)
{
    CShader::SetString(name, value);
    // Only the program texts make the programs: another string (a name, the
    // border style) must not have them compiled again.
    if (!IsProgramTextName(name))
        return;
    CExclusiveLockHolder hold(ParameterLock());
    // The counter only goes up, so whoever remembers the last value it built from can tell that a
    // text was set since, even to the same words.
    ++m_programStamp;
}

void CPrintModelShader::SetTextureTransform(const float matrix[16])
{
    CExclusiveLockHolder hold(ParameterLock());
    std::copy(matrix, matrix + 16, m_textureTransform);
}

// ---------------------------------------------------------------- transparency

float CPrintModelShader::FloatParam(const char* name, float fallback) const
{
    // The fallback is put in first, so it is what comes back when GetFloat writes nothing.
    float value = fallback;
    GetFloat(name, value);
    return value;
}

CPtr<CCanvas> CPrintModelShader::CanvasParam(const char* name) const
{
    const auto* entry = FindCanvasParam(name);
    // An entry never set and an entry whose canvas was dropped both come back as null, and the
    // callers treat them alike.
    return entry != nullptr ? entry->Data() : CPtr<CCanvas>();
}

void CPrintModelShader::TransparencyFromCoverage()
{
    // A translucent border settles the matter without a look at the coverage: 0.99 counts as
    // translucent, 0.9995 as opaque.
    if (FloatParam("border_alpha", 1.0f) < kOpaqueBorderAlpha) {
        m_transparent = true;
        return;
    }
    const CPtr<CCanvas> coverage = CanvasParam("alpha");
    if (!coverage || !coverage->HasPixels())
        return;  // an earlier verdict outlives the coverage it came from
    CCanvasColour min, max;
    coverage->MinMax(min, max);  // only the first channel counts
    uint8_t byte = 0;
    min.ToU8Pixel(&byte, 1);
    // One pixel below full coverage is enough to make the whole surface transparent. The minimum
    // is compared as a byte, the precision the map will have.
    m_transparent = byte < 255;
}

void CPrintModelShader::TransparencyFromMap()
{
    const CPtr<CCanvas> map = CanvasParam("calcRgba");
    if (!map)
        return;
    // The border outside the map is drawn with border_alpha as well.
    m_transparent = FloatParam("border_alpha", 1.0f) < kOpaqueBorderAlpha;
    // Unlike the coverage check, this one starts afresh from the border, so an opaque map can turn
    // a transparent surface opaque again. A map without a fourth channel adds nothing to the
    // verdict.
    if (map->Channels() == 4 && map->HasPixels()) {
        CCanvasColour min, max;
        map->MinMax(min, max);
        uint8_t bytes[4] = {};
        min.ToU8Pixel(bytes, 4);
        if (bytes[3] != 255)
            m_transparent = true;
    }
}

// ---------------------------------------------------------------- prepared maps

void CPrintModelShader::StoreMap(const char* name, const CPtr<CCanvas>& canvas)
{
    // Writes the entry directly and creates it if needed. SetCanvas would ask for the exclusive
    // lock while Update runs under a shared hold, and would run the profile conversion on a
    // finished map.
    CShaderParam<CPtr<CCanvas>>& entry = m_canvasParams[name];
    entry.Data() = canvas;
    entry.m_stamp.Touch();
}

void CPrintModelShader::Drop(const char* name)
{
    auto it = m_canvasParams.find(name);
    // Only the canvas goes. The entry stays in the table, so a later setter finds it with its
    // stamp.
    if (it != m_canvasParams.end())
        it->second.Data().ResetNull();
}

bool CPrintModelShader::EnsureMinimumSize(const char* name, uint32_t n)
{
    const CPtr<CCanvas> map = CanvasParam(name);
    if (!map)
        return false;
    // Each axis is raised separately: 100 x 800 with n = 512 becomes 512 x 800, so proportions may
    // change but no axis shrinks.
    const uint32_t width = std::max(map->Width(), n);
    const uint32_t height = std::max(map->Height(), n);
    if (width == map->Width() && height == map->Height())
        return false;
    // A copy, never the stored canvas: a map set directly is shared with its setter.
    const CPtr<CCanvas> resized = ResizedCopy(map.Get(), width, height, CNV_INTERP_LINEAR);
    if (!resized)
        return false;
    StoreMap(name, resized);
    return true;
}

void CPrintModelShader::CalcRgba(const CPtr<CCanvasU8>& colour)
{
    // Without a new colour the fluorescent and coverage inputs are left in place and wait for one;
    // a map already prepared is only checked further down.
    if (colour) {
        // The map is a copy because CalcDiffGrating still needs the colour without fluorescence
        // and alpha.
        CPtr<CCanvasU8> map(new CCanvasU8(*colour));
        float fluorScale = 1.0f;
        const CPtr<CCanvasU8> fluorescent = FirstChannelU8(CanvasParam("fluorescent").Get());
        if (fluorescent) {
            float peak = 0.0f;
            fluorescent->Max(peak, 1);
            if (peak > kFluorescenceThreshold) {
                fluorScale = kFluorescenceScale;
                // Makes room for fluorescent ink to be brighter than the rest. k is about 0.77, so
                // a fluorescence of 0 becomes the factor 0.77 and 1 stays 1. Multiplied by
                // calcFluorScale, 1.3, these are 1 and 1.3: plain ink is back at its own
                // brightness and fluorescent ink lies above it.
                const float k = 1.0f / kFluorescenceScale;
                fluorescent->Scale(1.0f - k);
                fluorescent->AddColour(CCanvasColour(k, k, k, 1.0f));
                const CPtr<CCanvasU8> factor = ResizedU8(fluorescent.Get(), map->Width(), map->Height());
                if (factor) {
                    // The factor is one channel and the colour three, so it is repeated before the
                    // two are multiplied.
                    factor->RepChannel(3, 7);
                    map->MultiplyCanvas(*factor);
                }
            }
        }
        if (CanvasParam("fluorescent"))
            Drop("fluorescent");
        // Written for every new colour, also as 1, so the scale of an earlier fluorescent print
        // does not carry over. It goes into the table directly because SetFloat would take the
        // exclusive lock.
        m_floatParams["calcFluorScale"] = CShaderParam<CPtr<float>>(CPtr<float>(new float(fluorScale)));

        if (m_transparent) {
            // Only the coverage's first channel counts; a coverage of another
            // size than the colour is left out.
            const CPtr<CCanvasU8> coverage = FirstChannelU8(CanvasParam("alpha").Get());
            if (coverage)
                map->InsertAlpha(*coverage);
        }
        StoreMap("calcRgba", map);
        // The coverage goes even when it was not inserted. From here on m_transparent is the only
        // record of it, unless the map's alpha holds it.
        Drop("alpha");
    }

    const CPtr<CCanvas> map = CanvasParam("calcRgba");
    // Reached when the border is translucent but no coverage was inserted, or when a three-channel
    // map was set directly. It also catches a border made translucent after the map was built.
    if (map && map->Channels() < 4 && FloatParam("border_alpha", 1.0f) < kOpaqueBorderAlpha) {
        // A translucent border needs alpha in the texture; inside, the map is opaque.
        CPtr<CCanvasU8> withAlpha = ColourChannelsU8(map.Get());
        if (withAlpha) {
            CCanvasU8 opaque(withAlpha->Width(), withAlpha->Height(), 1, 0);
            opaque.SetWholeColour(CCanvasColour(1.0f, 1.0f, 1.0f, 1.0f));
            withAlpha->InsertAlpha(opaque);
            StoreMap("calcRgba", withAlpha);
            EnsureMinimumSize("calcRgba", kMinimumRgbaSize);
        }
    }
    EnsureMinimumSize("calcRgba", kMinimumRgbaSize);
}

void CPrintModelShader::CalcSpecRgbH()
{
    const CPtr<CCanvas> gloss = CanvasParam("gloss");
    const CPtr<CCanvas> haze = CanvasParam("haze");
    // Both are needed for one map. A gloss or haze set alone stays where it is until an update
    // finds its partner.
    if (gloss && haze) {
        // Takes the larger extent on each axis, so neither input loses detail: 512 x 256 and 256 x
        // 1024 give 512 x 1024. The sizes must agree before haze can become the alpha channel.
        const uint32_t width = std::max(gloss->Width(), haze->Width());
        const uint32_t height = std::max(gloss->Height(), haze->Height());
        // Gloss and haze are one value each: only their first channels count.
        const CPtr<CCanvasU8> glossMap = ResizedU8(FirstChannelU8(gloss.Get()).Get(), width, height);
        const CPtr<CCanvasU8> hazeMap = ResizedU8(FirstChannelU8(haze.Get()).Get(), width, height);
        if (glossMap && hazeMap) {
            glossMap->RepChannel(3, 7);
            glossMap->InsertAlpha(*hazeMap);
            StoreMap("calcSpecRgbH", glossMap);
        }
        // Dropped even if no map could be made, in which case the map of an earlier update stays
        // in use.
        Drop("gloss");
        Drop("haze");
    }
    // Stands outside the block above so that a border made translucent later still enlarges a map
    // that already exists. Once this has run, the smaller minimum below changes nothing.
    if (FloatParam("border_alpha", 1.0f) < kOpaqueBorderAlpha)
        EnsureMinimumSize("calcSpecRgbH", kMinimumRgbaSize);
    EnsureMinimumSize("calcSpecRgbH", kMinimumMapSize);
}

void CPrintModelShader::CalcSpecInternalRgbH()
{
    const CPtr<CCanvas> colour = CanvasParam("int_spec_colour");
    const CPtr<CCanvas> haze = CanvasParam("int_spec_haze");
    if (colour && haze) {
        const uint32_t width = std::max(colour->Width(), haze->Width());
        const uint32_t height = std::max(colour->Height(), haze->Height());
        // The colour is converted here because StoreMap does no conversion; a calcSpecInternalRgbH
        // set directly gets its own in SetCanvas. Haze is a plain value and is left unconverted.
        const CPtr<CCanvasU8> colourMap = ColourForDisplay(ResizedCopy(colour.Get(), width, height, 2).Get());
        const CPtr<CCanvasU8> hazeMap = ResizedU8(FirstChannelU8(haze.Get()).Get(), width, height);
        if (colourMap && hazeMap) {
            colourMap->InsertAlpha(*hazeMap);
            StoreMap("calcSpecInternalRgbH", colourMap);
        }
        Drop("int_spec_colour");
        Drop("int_spec_haze");
    }
    if (FloatParam("border_alpha", 1.0f) < kOpaqueBorderAlpha)
        EnsureMinimumSize("calcSpecInternalRgbH", kMinimumRgbaSize);
    EnsureMinimumSize("calcSpecInternalRgbH", kMinimumMapSize);
}

void CPrintModelShader::CalcNormal(CRenderSupport* support)
{
    const CPtr<CCanvas> relief = CanvasParam("relief");
    if (relief) {
        CheckAssertion(relief->Channels() == 1, "m_canvasParams[\"relief\"].Data()->Channels() == 1", kSource,
                       __LINE__);
        CheckAssertion(relief->ElemSize() == 4, "m_canvasParams[\"relief\"].Data()->ElemSize() == 4", kSource,
                       __LINE__);
        // Worked on a one-channel float copy, whatever the relief came as.
        const CPtr<CCanvasF32> heights = FirstChannelF32(relief.Get());
        if (heights) {
            // Without a support object the limit is 1024, and a limit of zero or less counts as 1,
            // so the resize is never asked for an empty map.
            const uint32_t limit =
                uint32_t(std::max<int32_t>(1, support != nullptr ? support->MaxDerivedTextureSize() : 1024));
            // The size is cut to the limit before it is rounded: a relief 3000 wide with a limit
            // of 1024 goes in as 1024. Each axis is treated by itself.
            const uint32_t width = NearestPowerOfTwo(std::min(limit, heights->Width()));
            const uint32_t height = NearestPowerOfTwo(std::min(limit, heights->Height()));
            heights->Resize(width, height, CNV_INTERP_LINEAR, CNV_ASPECT_NONE);
            const bool programmable = support != nullptr && support->AdvancedShading();
            // The heights were resized first, so the slopes are taken at the size the normals will
            // have.
            CCanvasF32* normals = heights->HeightToNormalMap(programmable ? 0 : 1);
            if (normals != nullptr)
                StoreMap("calcNormal", CPtr<CCanvas>(normals));
        }
        Drop("relief");
    }
    if (FloatParam("border_alpha", 1.0f) < kOpaqueBorderAlpha)
        EnsureMinimumSize("calcNormal", kMinimumRgbaSize);
    // A small normal map is stretched after it was computed; the relief itself is not enlarged for
    // this.
    EnsureMinimumSize("calcNormal", kMinimumMapSize);
}

void CPrintModelShader::CalcDiffGrating(const CPtr<CCanvasU8>& colour)
{
    const CPtr<CCanvas> grating = CanvasParam("diff_grating");
    const CPtr<CCanvas> filter = CanvasParam("diff_grat_filter");
    // All three must meet in one update. The colour is dropped at the end of each, so a grating
    // and filter set later wait until the colour is set again.
    if (grating && filter && colour) {
        const uint32_t width = std::max(colour->Width(), filter->Width());
        const uint32_t height = std::max(colour->Height(), filter->Height());
        CPtr<CCanvasU8> mask = ResizedU8(CPtr<CCanvas>(new CCanvasU8(*filter)).Get(), width, height);
        // A one-channel filter is a plain mask and takes its tint from the print's colour. A
        // filter with more channels brings its own colours and is stored without the tint.
        if (mask && mask->Channels() == 1) {
            const CPtr<CCanvasU8> tint = ResizedU8(colour.Get(), width, height);
            mask->RepChannel(3, 7);
            const bool maskOk =
                CheckAssertion(mask->Channels() == 3, "dgFilterTexture->Channels() == 3", kSource, __LINE__);
            const bool colourOk =
                CheckAssertion(tint && tint->Channels() == 3,
                               "m_canvasParams[\"colour\"].Data()->Channels() == 3", kSource, __LINE__);
            if (maskOk && colourOk)
                mask->MultiplyCanvas(*tint);
        }
        if (mask) {
            // The grating keeps its own size; only the mask was brought to a common size with the
            // colour.
            StoreMap("calcDiffGrating", CPtr<CCanvas>(new CCanvasU8(*grating)));
            StoreMap("calcDiffGratingFilter", mask);
        }
        Drop("diff_grating");
        Drop("diff_grat_filter");
    }
    // These two have no larger minimum for a translucent border, unlike the specular and normal
    // maps.
    EnsureMinimumSize("calcDiffGrating", kMinimumMapSize);
    EnsureMinimumSize("calcDiffGratingFilter", kMinimumMapSize);
}

void CPrintModelShader::Update(int& result, CRenderSupport* support)
{
    // The colour is read through a converted copy, used by calcRgba and the
    // grating mask, and dropped at the end of every update.
    const CPtr<CCanvas> colourInput = CanvasParam("colour");
    const CPtr<CCanvasU8> colour = colourInput ? ColourForDisplay(colourInput.Get()) : CPtr<CCanvasU8>();
    // The steps run even when no input is new, because a changed border may call for alpha or a
    // larger size. If nothing changed, no map is stored and no stamp moves, so a repeated update
    // is cheap.
    CalcRgba(colour);
    CalcSpecRgbH();
    CalcSpecInternalRgbH();
    CalcNormal(support);
    CalcDiffGrating(colour);
    if (CanvasParam("colour"))
        Drop("colour");
    result = 0;
}

// ---------------------------------------------------------------- draw-side values

bool CPrintModelShader::MultiPassReflection(const CRenderSupport& support)
{
    // Either limit is enough: 16 units with the option set to 4 still means several passes.
    return support.NUM_TEXTURE_UNITS < 8 || support.InitOptions().textureUnits < 8;
}

bool CPrintModelShader::IsTransparent()
{
    // Returns the verdict the setters left behind, so asking does not scan a canvas.
    return m_transparent;
}

bool CPrintModelShader::UsesVertexAttributes()
{
    return true;
}

}  // namespace OrvalisSDK
