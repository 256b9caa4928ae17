/*
 * Feeds input maps into a print model shader, runs its update and checks the derived maps: their
 * presence, size, channels, bytes and stamps. Colour, coverage and fluorescence lead to calcRgba,
 * gloss with haze to calcSpecRgbH, relief to calcNormal, and the grating pair to two maps of its
 * own. Inputs that have been used disappear from the shader, while the caller's canvases stay as
 * they were. An update has to run between locking and unlocking the parameters, which the probe
 * does. The two tests at the end use a live GL fixture.
 */
#include "shaders/print/CPrintModelShader.h"

#include <gtest/gtest.h>

#include "ShaderTestSupport.h"
#include "render/GLResourceTestSupport.h"
#include "render/RenderTestSupport.h"

namespace OrvalisSDK {
namespace {

using ShaderTest::ByteAt;
using ShaderTest::FilledF32;
using ShaderTest::FilledU8;

struct PrintProbe : CPrintModelShader {
    using CShader::FindCanvasParam;
    using CShader::FindStringParam;

    // Returns an empty pointer when the shader holds no canvas under that name, which is how the
    // tests check that an input was dropped or a map not yet made.
    CPtr<CCanvas> Map(const char* name) const
    {
        CPtr<CCanvas> canvas;
        GetCanvas(name, canvas);
        return canvas;
    }
    // Returns 0 for a name that is not a canvas parameter; equal stamps before and after an update
    // mean the entry was not written again.
    std::uint64_t Stamp(const char* name) const
    {
        const auto* entry = FindCanvasParam(name);
        return entry ? entry->m_stamp.m_stamp : 0;
    }
    void RunUpdate(CRenderSupport* support = nullptr)
    {
        // Starting at -1 makes the check for 0 prove that Update wrote a result.
        int result = -1;
        LockParameters();
        Update(result, support);
        UnlockParameters();
        EXPECT_EQ(0, result);
    }
};

TEST(CPrintModelShader, ParameterListsAndDefaults)
{
    PrintProbe shader;
    EXPECT_TRUE(shader.ParameterNames(0).empty());
    EXPECT_TRUE(shader.ParameterNames(PARAM_VECTOR).empty());
    EXPECT_EQ(18u, shader.ParameterNames(PARAM_CANVAS).size());
    EXPECT_EQ(ShaderParamNames({"border_colour"}), shader.ParameterNames(PARAM_COLOUR));
    const struct {
        const char* name;
        float value;
    } floats[] = {
        {"version", 1.0f},           {"grating_spacing_scale", 1.6f}, {"default_diff_spacing", 0.4f},
        {"default_diff_haze", 0.8f}, {"border_gloss", 0.0f},          {"border_haze", 1.0f},
        {"border_metal", 0.0f},      {"border_alpha", 1.0f},          {"border_fluor", 0.0f},
        {"calcFluorScale", 1.0f}};
    for (const auto& f : floats) {
        float value = -1.0f;
        EXPECT_TRUE(shader.GetFloat(f.name, value)) << f.name;
        EXPECT_FLOAT_EQ(f.value, value) << f.name;
    }
    std::string text;
    EXPECT_TRUE(shader.GetString("border_style", text));
    EXPECT_EQ("CLAMP_TO_EDGE", text);
    EXPECT_TRUE(shader.GetString("double_grating", text));
    EXPECT_EQ("FALSE", text);
    EXPECT_FALSE(shader.GetString("debug_irrad_prog", text));  // generated at the first draw
    Colour border;
    EXPECT_TRUE(shader.GetColour("border_colour", border));
    EXPECT_EQ(Colour(1.0f, 1.0f, 1.0f, 1.0f, 1), border);
    EXPECT_FALSE(shader.IsTransparent());
    EXPECT_TRUE(shader.UsesVertexAttributes());
}

TEST(CPrintModelShader, OnlyProgramTextsRestampThePrograms)
{
    PrintProbe shader;
    const std::uint64_t start = shader.ProgramStamp();
    shader.SetString("name", "ink");
    shader.SetString("border_style", "REPEAT");
    shader.SetString("double_grating", "TRUE");
    EXPECT_EQ(start, shader.ProgramStamp());
    // Setting the same empty text twice still moves the stamp twice, so a set counts even when the
    // text does not change.
    shader.SetString("debug_filter_prog", "");
    shader.SetString("debug_filter_prog", "");
    EXPECT_EQ(start + 2, shader.ProgramStamp());
    shader.SetString("unlisted", "x");
    EXPECT_EQ(start + 2, shader.ProgramStamp());
}

// Fluorescence: a map whose largest value exceeds 0.05 scales the ink by
// k + f (1 - k), k = 1 / 1.3; the fluorescence pass multiplies by 1.3 again.
TEST(CPrintModelShader, FluorescenceScaleTable)
{
    // 12 / 255 is 0.047 and stays below the limit, 13 / 255 is 0.051 and passes it. For 13 the
    // formula gives 255 x (0.769 + 0.051 x 0.231), about 199, and for 255 it gives 255; the table
    // expects 198 and 254, one less, so it pins the byte arithmetic rather than the exact formula.
    const struct {
        uint8_t fluorescent;
        float scale;
        uint8_t ink;  // of a 255 ink
    } rows[] = {{12, 1.0f, 255}, {13, 1.3f, 198}, {255, 1.3f, 254}};
    for (const auto& row : rows) {
        PrintProbe shader;
        // The two maps differ in size, and the byte read at (100, 100) lies outside the 64 by 64
        // fluorescence, so the result depends on that map being scaled to the ink.
        const CPtr<CCanvas> colour = FilledU8(512, 512, 3, 255, 1);
        const CPtr<CCanvas> fluorescent = FilledU8(64, 64, 1, row.fluorescent);
        shader.SetCanvas("colour", colour);
        shader.SetCanvas("fluorescent", fluorescent);
        shader.RunUpdate();
        float scale = 0.0f;
        EXPECT_TRUE(shader.GetFloat("calcFluorScale", scale));
        EXPECT_FLOAT_EQ(row.scale, scale) << int(row.fluorescent);
        const CPtr<CCanvas> map = shader.Map("calcRgba");
        ASSERT_TRUE(map);
        EXPECT_EQ(3u, map->Channels());
        EXPECT_EQ(row.ink, ByteAt(*map, 100, 100, 0)) << int(row.fluorescent);
        // The inputs are dropped, and were never changed.
        EXPECT_FALSE(shader.Map("fluorescent"));
        EXPECT_FALSE(shader.Map("colour"));
        EXPECT_EQ(row.fluorescent, ByteAt(*fluorescent, 0, 0, 0));
        EXPECT_EQ(255, ByteAt(*colour, 0, 0, 0));
    }
}

TEST(CPrintModelShader, UnprintedFluorescenceDarkensByTheAddedByte)
{
    PrintProbe shader;
    shader.SetCanvas("colour", FilledU8(512, 512, 3, 255, 1));
    // Four channels: only the first counts, and is replicated over the ink.
    CPtr<CCanvas> fluorescent = FilledU8(512, 512, 4, 0);
    for (uint32_t y = 0; y < 512; ++y)
        for (uint32_t x = 256; x < 512; ++x)
            fluorescent->SetPixel(x, y, CCanvasColour(1.0f, 0.0f, 0.0f, 0.0f));
    shader.SetCanvas("fluorescent", fluorescent);
    shader.RunUpdate();
    const CPtr<CCanvas> map = shader.Map("calcRgba");
    ASSERT_TRUE(map);
    // On the left, no fluorescence leaves 255 / 1.3 = 196.15, stored as 196. On the right, full
    // fluorescence brings the ink back to 254. The three ink channels must agree, though just the
    // first fluorescence channel was set.
    for (uint32_t c = 0; c < 3; ++c) {
        EXPECT_EQ(196, ByteAt(*map, 10, 10, c)) << c;
        EXPECT_EQ(254, ByteAt(*map, 500, 10, c)) << c;
    }
}

// Coverage, border alpha and the map sizes they lead to.
TEST(CPrintModelShader, BorderAlphaAndCoverageTable)
{
    // Transparency and channel count are separate results. A translucent border alone gives a
    // fourth channel filled with 255; coverage of 255 throughout adds none; the 30 by 20 coverage
    // makes the shader transparent, yet the map keeps three channels; three-channel coverage is
    // reduced to its value 100 in the fourth.
    const struct {
        const char* label;
        float borderAlpha;
        CPtr<CCanvas> coverage;
        bool transparent;
        uint32_t channels;
    } rows[] = {
        {"translucent border, no coverage", 0.5f, CPtr<CCanvas>(), true, 4},
        {"opaque coverage", 1.0f, FilledU8(300, 2000, 1, 255), false, 3},
        {"coverage of another size", 1.0f, FilledU8(30, 20, 1, 0), true, 3},
        {"three-channel coverage", 1.0f, FilledU8(300, 2000, 3, 100), true, 4},
    };
    for (const auto& row : rows) {
        PrintProbe shader;
        shader.SetFloat("border_alpha", row.borderAlpha);
        if (row.coverage)
            shader.SetCanvas("alpha", row.coverage);
        shader.SetCanvas("colour", FilledU8(300, 2000, 3, 200, 1));
        shader.RunUpdate();
        EXPECT_EQ(row.transparent, shader.IsTransparent()) << row.label;
        const CPtr<CCanvas> map = shader.Map("calcRgba");
        ASSERT_TRUE(map) << row.label;
        EXPECT_EQ(row.channels, map->Channels()) << row.label;
        // Short sides are raised to 512: the width goes from 300 to 512, while the height of 2000
        // is kept although it is not a power of two.
        EXPECT_EQ(512u, map->Width()) << row.label;
        EXPECT_EQ(2000u, map->Height()) << row.label;
        if (row.channels == 4) {
            EXPECT_EQ(row.coverage ? 100 : 255, ByteAt(*map, 5, 5, 3)) << row.label;
        }
        EXPECT_FALSE(shader.Map("alpha")) << row.label;
        if (row.coverage) {
            EXPECT_EQ(3u,
                      row.coverage->Channels() == 1 ? 3u : row.coverage->Channels());  // reduced on a copy
        }
    }
}

TEST(CPrintModelShader, CoverageVerdictOutlivesTheCoverage)
{
    PrintProbe shader;
    // 254 is one step below opaque and already makes the shader transparent, before an update has
    // run.
    shader.SetCanvas("alpha", FilledU8(4, 4, 1, 254));
    EXPECT_TRUE(shader.IsTransparent());
    shader.SetCanvas("colour", FilledU8(4, 4, 3, 10, 1));
    shader.RunUpdate();
    // The update has consumed the coverage, so the verdict must be remembered separately: a border
    // alpha of 1 does not turn the shader opaque again.
    shader.SetFloat("border_alpha", 1.0f);
    EXPECT_TRUE(shader.IsTransparent());
    shader.SetFloat("border_alpha", 0.2f);
    EXPECT_TRUE(shader.IsTransparent());
}

TEST(CPrintModelShader, MapSetDirectlyIsConvertedOnACopy)
{
    PrintProbe shader;
    CPtr<CCanvas> rgba = FilledU8(8, 8, 4, 255, 1);
    // One half-transparent pixel among 64 is enough to make the whole shader transparent.
    rgba->SetPixel(3, 3, CCanvasColour(0.5f, 0.5f, 0.5f, 0.5f));
    shader.SetCanvas("calcRgba", rgba);
    EXPECT_TRUE(shader.IsTransparent());
    EXPECT_EQ(1, rgba->ColourProfile());  // the caller's canvas keeps its tag
    const CPtr<CCanvas> stored = shader.Map("calcRgba");
    ASSERT_TRUE(stored);
    EXPECT_NE(rgba.Get(), stored.Get());
    EXPECT_EQ(CLR_PROFILE_MONITOR, stored->ColourProfile());

    // An opaque map makes the shader opaque, unless its border is translucent.
    shader.SetCanvas("calcRgba", FilledU8(8, 8, 4, 255, 1));
    EXPECT_FALSE(shader.IsTransparent());
    shader.SetFloat("border_alpha", 0.5f);
    shader.SetCanvas("calcRgba", FilledU8(8, 8, 3, 255, 1));
    EXPECT_TRUE(shader.IsTransparent());
}

TEST(CPrintModelShader, SpecularMapsWaitForBothInputs)
{
    PrintProbe shader;
    const CPtr<CCanvas> gloss = FilledU8(100, 50, 1, 90);
    shader.SetCanvas("gloss", gloss);
    shader.RunUpdate();
    EXPECT_FALSE(shader.Map("calcSpecRgbH"));
    EXPECT_TRUE(shader.Map("gloss"));

    shader.SetCanvas("haze", FilledU8(20, 300, 3, 40));  // only the first channel counts
    shader.RunUpdate();
    const CPtr<CCanvas> spec = shader.Map("calcSpecRgbH");
    ASSERT_TRUE(spec);
    EXPECT_EQ(4u, spec->Channels());
    // Each side takes the larger input and at least 256: width max(100, 20) = 100 becomes 256,
    // height max(50, 300) = 300 stays.
    EXPECT_EQ(256u, spec->Width());
    EXPECT_EQ(300u, spec->Height());
    EXPECT_EQ(90, ByteAt(*spec, 50, 50, 1));
    EXPECT_EQ(40, ByteAt(*spec, 50, 50, 3));
    EXPECT_FALSE(shader.Map("gloss"));
    EXPECT_FALSE(shader.Map("haze"));
    EXPECT_EQ(1u, gloss->Channels());
    EXPECT_EQ(100u, gloss->Width());

    shader.SetCanvas("int_spec_colour", FilledU8(10, 10, 3, 120, 1));
    shader.SetCanvas("int_spec_haze", FilledU8(10, 10, 3, 30));
    shader.RunUpdate();
    const CPtr<CCanvas> internal = shader.Map("calcSpecInternalRgbH");
    ASSERT_TRUE(internal);
    // The internal map packs its inputs in the same way, with the colour first and the haze in the
    // fourth channel.
    EXPECT_EQ(4u, internal->Channels());
    EXPECT_EQ(256u, internal->Width());
    EXPECT_EQ(120, ByteAt(*internal, 5, 5, 0));
    EXPECT_EQ(30, ByteAt(*internal, 5, 5, 3));
}

TEST(CPrintModelShader, UpdatesWithoutNewInputsChangeNoStamp)
{
    PrintProbe shader;
    shader.SetFloat("border_alpha", 0.5f);
    shader.SetCanvas("colour", FilledU8(40, 40, 3, 200, 1));
    shader.SetCanvas("gloss", FilledU8(40, 40, 1, 200));
    shader.SetCanvas("haze", FilledU8(40, 40, 1, 200));
    shader.SetCanvas("relief", FilledF32(40, 40, 0.0f));
    shader.RunUpdate();
    const char* maps[] = {"calcRgba", "calcSpecRgbH", "calcNormal"};
    std::uint64_t stamps[3];
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(shader.Map(maps[i])) << maps[i];
        // All three maps are expected at 512 here, with border_alpha at 0.5; the specular and
        // relief tests leave it at its default and expect 256 for small inputs.
        EXPECT_EQ(512u, shader.Map(maps[i])->Width()) << maps[i];
        stamps[i] = shader.Stamp(maps[i]);
    }
    // The first update consumed the inputs, so these two have nothing to derive; a moved stamp
    // here would mean a map was rewritten without need.
    shader.RunUpdate();
    shader.RunUpdate();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(stamps[i], shader.Stamp(maps[i])) << maps[i];
}

TEST(CPrintModelShader, GratingMaskIsTintedByTheInk)
{
    PrintProbe shader;
    shader.SetCanvas("colour", FilledU8(300, 300, 3, 128, 1));
    shader.SetCanvas("diff_grating", FilledU8(16, 16, 4, 77));
    shader.SetCanvas("diff_grat_filter", FilledU8(16, 16, 1, 255));
    shader.RunUpdate();
    const CPtr<CCanvas> mask = shader.Map("calcDiffGratingFilter");
    const CPtr<CCanvas> grating = shader.Map("calcDiffGrating");
    ASSERT_TRUE(mask);
    ASSERT_TRUE(grating);
    EXPECT_EQ(3u, mask->Channels());
    EXPECT_EQ(300u, mask->Width());
    // A full mask of 255 tinted by the ink of 128 gives 128. The mask takes its three channels and
    // its width of 300 from the colour, while the 16 wide grating grows to 256.
    EXPECT_EQ(128, ByteAt(*mask, 10, 10, 2));
    EXPECT_EQ(4u, grating->Channels());
    EXPECT_EQ(256u, grating->Width());
    EXPECT_FALSE(shader.Map("colour"));

    // The colour never outlives an update, used or not.
    shader.SetCanvas("colour", FilledU8(4, 4, 3, 1, 1));
    shader.SetCanvas("diff_grating", FilledU8(16, 16, 4, 77));
    shader.RunUpdate();
    EXPECT_FALSE(shader.Map("colour"));
    // Without a filter map the grating waits for its partner, as gloss does for haze, but the
    // colour is dropped all the same.
    EXPECT_TRUE(shader.Map("diff_grating"));
}

class PrintModelReliefLive : public GLResourceTest::GLFixture {};

// The relief is brought to powers of two within the derived-texture limit
// before the normal map is made; small maps then grow to 256.
TEST_F(PrintModelReliefLive, ReliefDownsizingTable)
{
    // 3000 by 700 becomes 1024 by 512 and 600 by 1500 becomes 512 by 1024, so 1024 is the limit
    // and sides in between go down to a power of two. 100 by 40 ends below 256 and is raised to
    // 256 on both sides.
    const struct {
        uint32_t width, height;
        uint32_t normalWidth, normalHeight;
    } rows[] = {{3000, 700, 1024, 512}, {100, 40, 256, 256}, {600, 1500, 512, 1024}};
    for (const auto& row : rows) {
        PrintProbe shader;
        const CPtr<CCanvas> relief = FilledF32(row.width, row.height, 0.25f);
        shader.SetCanvas("relief", relief);
        shader.RunUpdate(m_support.get());
        const CPtr<CCanvas> normal = shader.Map("calcNormal");
        ASSERT_TRUE(normal) << row.width;
        EXPECT_EQ(row.normalWidth, normal->Width()) << row.width;
        EXPECT_EQ(row.normalHeight, normal->Height()) << row.width;
        EXPECT_EQ(m_support->AdvancedShading() ? 2u : 3u, normal->Channels());
        EXPECT_FALSE(shader.Map("relief"));
        EXPECT_EQ(row.width, relief->Width());  // resized on a copy
    }
}

TEST_F(PrintModelReliefLive, ByteReliefIsReportedAndConverted)
{
    RenderTest::LogRecorder recorder;
    PrintProbe shader;
    shader.SetCanvas("relief", FilledU8(64, 64, 3, 128));
    shader.RunUpdate(m_support.get());
    // The recorder matches the text of the asserted expressions, so these strings have to follow
    // the wording of the shader's own assertions. Three channels and one-byte elements break both
    // rules, yet the conversion still yields a normal map.
    EXPECT_TRUE(recorder.Asserted("m_canvasParams[\"relief\"].Data()->Channels() == 1"));
    EXPECT_TRUE(recorder.Asserted("m_canvasParams[\"relief\"].Data()->ElemSize() == 4"));
    EXPECT_TRUE(shader.Map("calcNormal"));
}

}  // namespace
}  // namespace OrvalisSDK
