// Pixel tests of the material shaders on a small offscreen target, with
// constant irradiance and reflection cube maps.

#include <gtest/gtest.h>

#include <set>

#include "MaterialDrawTestSupport.h"
#include "ShaderTestSupport.h"
#include "render/gl/CGLResourceManager.h"
#include "render/gl/CGPUProgram.h"
#include "render/gl/CTextureBase.h"
#include "shaders/edge/CBoardEdgeShader.h"
#include "shaders/material/CSimpleMaterialShader.h"
#include "shaders/material/CWireframeShader.h"
#include "shaders/print/CPrintModelShader.h"

namespace OrvalisSDK {
namespace {

using MaterialDrawTest::DrawFixture;
using MaterialDrawTest::ExpectNear;
using MaterialDrawTest::kSize;
using RenderTest::PixelAt;
using RenderTest::Rgb;
using ShaderTest::FilledF32;
using ShaderTest::FilledU8;

// No reflection at any level, so a test that passes this sees only irradiance and what was already
// in the frame.
const uint8_t kBlack[CLightingEnv::kLevels] = {0, 0, 0, 0, 0};
// One grey per blur level, at least 30 apart, so with a tolerance of 3 the pixel's value tells
// which level was sampled.
const uint8_t kLevelGreys[CLightingEnv::kLevels] = {20, 50, 100, 150, 200};

class MaterialDraw : public DrawFixture {};

TEST_F(MaterialDraw, SimpleMaterialDefaultsAreRedLitByIrradiance)
{
    // Irradiance 128 is about half of full light: the default red's 255 becomes 255 * 128 / 255 =
    // 128, and black reflections add nothing to green or blue.
    SetEnvironment(128, kBlack);
    CPtr<CShader> shader(new CSimpleMaterialShader);
    const std::unique_ptr<CCanvasU8> frame = Draw(shader);
    ASSERT_TRUE(frame);
    ExpectNear(Rgb{128, 0, 0}, PixelAt(*frame, kSize / 2, kSize / 2), 2, "defaults");
}

// The transparent path: irradiance blended by the texel's alpha, the frame
// filtered by the texel colour, where program 3 discards texels below 1/256.
TEST_F(MaterialDraw, SimpleMaterialDiscardThreshold)
{
    SetEnvironment(128, kBlack);
    // Alpha 0 discards the texel, so the clear grey 200 stays in all channels. Alpha 255 covers
    // the frame completely, leaving red lit by half irradiance: 128, 0, 0.
    const struct {
        uint8_t alpha;
        Rgb expected;
    } rows[] = {{0, {200, 200, 200}}, {255, {128, 0, 0}}};
    for (int pass : {0, -1})
        for (const auto& row : rows) {
            // The raw pointer is only for the material's own setters; the CPtr owns the object,
            // and Draw keeps a further reference until TearDown.
            CSimpleMaterialShader* material = new CSimpleMaterialShader;
            CPtr<CShader> shader(material);
            CPtr<CCanvas> diffuse(new CCanvasU8(4, 4, 4, 0));
            diffuse->SetWholeColour(CCanvasColour::FromBytes(255, 0, 0, row.alpha));
            // With alpha 255 everywhere the canvas would count as opaque and the row would miss
            // the blended path. The odd texel sits in a corner, away from the centre pixel that is
            // compared.
            diffuse->SetPixel(0, 0,
                              CCanvasColour::FromBytes(255, 0, 0, 254));  // keeps the shader transparent
            material->SetCanvas("diffuse", diffuse);
            material->SetColour("specular", Colour(0.0f, 0.0f, 0.0f, 1.0f, 0));
            // Checked before drawing because an opaque material could give the same 128, 0, 0 in
            // the second row without blending at all.
            ASSERT_TRUE(material->IsTransparent());
            // Pass -1 draws the three blended steps triangle by triangle.
            const std::unique_ptr<CCanvasU8> frame = Draw(shader, pass, 200);
            ASSERT_TRUE(frame);
            ExpectNear(row.expected, PixelAt(*frame, kSize / 2, kSize / 2), 3,
                       "pass " + std::to_string(pass) + " alpha " + std::to_string(row.alpha));
        }
}

// A second draw without new parameters rebuilds nothing; a new metal factor
// rebuilds the two textures made from metal-adjusted canvases.
TEST_F(MaterialDraw, SimpleMaterialRebuildsOnlyWhatChanged)
{
    SetEnvironment(128, kBlack);
    CSimpleMaterialShader* material = new CSimpleMaterialShader;
    CPtr<CShader> shader(material);
    material->SetCanvas("diffuse", FilledU8(8, 8, 3, 200));
    material->SetCanvas("specular", FilledU8(4, 4, 3, 100));
    // The first draw makes the textures and the program, so the lookups by shader address and
    // index have to come after it.
    Draw(shader);
    CGLResourceManager& manager = *m_target->ResourceManager();
    CTextureBase* diffuse = manager.FindTexture(material, CSimpleMaterialShader::TEXTURE_DIFFUSE);
    CTextureBase* specular = manager.FindTexture(material, CSimpleMaterialShader::TEXTURE_SPECULAR);
    CGPUProgram* program = manager.FindProgram(material, 1);
    ASSERT_NE(nullptr, diffuse);
    ASSERT_NE(nullptr, specular);
    ASSERT_NE(nullptr, program);
    EXPECT_TRUE(program->IsValid());
    // Nothing was set since the last draw, so the manager must still hold the very same objects.
    // Comparing pointers is enough here, as nothing should have been freed.
    Draw(shader);
    EXPECT_EQ(diffuse, manager.FindTexture(material, CSimpleMaterialShader::TEXTURE_DIFFUSE));
    EXPECT_EQ(specular, manager.FindTexture(material, CSimpleMaterialShader::TEXTURE_SPECULAR));
    EXPECT_EQ(program, manager.FindProgram(material, 1));

    // Compared by stamp: a rebuilt texture may reuse the old one's address.
    const std::uint64_t diffuseStamp = diffuse->Stamp().m_stamp;
    // Both stamps are copied before the next draw, because a rebuild may free the textures these
    // pointers refer to.
    const std::uint64_t specularStamp = specular->Stamp().m_stamp;
    material->SetFloat("metal", 0.5f);
    const std::unique_ptr<CCanvasU8> frame = Draw(shader);
    // Looked up again after the rebuild; the earlier pointers must not be used from here on.
    diffuse = manager.FindTexture(material, CSimpleMaterialShader::TEXTURE_DIFFUSE);
    specular = manager.FindTexture(material, CSimpleMaterialShader::TEXTURE_SPECULAR);
    ASSERT_NE(nullptr, diffuse);
    ASSERT_NE(nullptr, specular);
    // Exactly one step: a stamp left as it was would mean the new metal factor was ignored, and a
    // step of two that the texture was built twice in one draw.
    EXPECT_EQ(diffuseStamp + 1, diffuse->Stamp().m_stamp);
    EXPECT_EQ(specularStamp + 1, specular->Stamp().m_stamp);
    // The metal factor goes into the canvases, not into the shader source, so the program stays.
    EXPECT_EQ(program, manager.FindProgram(material, 1));
    // Half the diffuse texture lit by half irradiance.
    ASSERT_TRUE(frame);
    // Metal 0.5 turns the diffuse 200 into 100, and irradiance 128 / 255 turns that into about 50.
    // The specular map adds nothing under black reflections.
    ExpectNear(Rgb{50, 50, 50}, PixelAt(*frame, kSize / 2, kSize / 2), 3, "metal 0.5");
}

// Materials that differ only in colour draw with the same few programs, however many there are;
// materials drawn from one image share one texture.
TEST_F(MaterialDraw, ManySimpleMaterialsShareProgramsAndTheirImage)
{
    SetEnvironment(128, kBlack);
    CGLResourceManager& manager = *m_target->ResourceManager();
    // A single canvas object handed to every textured material below, which is what lets the
    // manager share one texture among them.
    const CPtr<CCanvas> image = FilledU8(8, 8, 3, 200);
    // The GL programs the materials drew with.
    auto drawMaterials = [&](int count, bool textured) {
        // A set, so a GL program used by several materials counts once however many shaders it is
        // filed under.
        std::set<GLuint> names;
        for (int i = 0; i < count; ++i) {
            CSimpleMaterialShader* material = new CSimpleMaterialShader;
            CPtr<CShader> shader(material);
            // The pair of remainders repeats only after 7 * 5 = 35 materials, so the run of 40
            // draws 35 different colours. A program built per colour would show up as a much
            // larger set.
            material->SetColour("diffuse", Colour((i % 7) / 7.0f, (i % 5) / 5.0f, 0.5f, 1.0f, 0));
            if (textured)
                material->SetCanvas("diffuse", image);
            Draw(shader);
            // Programs exist only once the material has been drawn, and an index this material did
            // not need gives null and is skipped. Draw keeps each shader alive, so a lookup can't
            // hit the entry of an earlier material at the same address.
            for (unsigned index = 1; index <= 4; ++index)
                if (const CGPUProgram* program = manager.FindProgram(material, index))
                    names.insert(program->Name());
        }
        return names;
    };
    // Two materials set the baseline. The count for 40 must equal it, which shows that the number
    // of programs does not grow with the number of materials.
    const size_t few = drawMaterials(2, false).size();
    EXPECT_LE(few, 4u);
    EXPECT_EQ(few, drawMaterials(40, false).size());

    // Read before the textured run, so that only its own uploads are counted: 20 materials with
    // one image may add just one.
    const uint64_t uploads = manager.TextureUploadCount();
    EXPECT_EQ(few, drawMaterials(20, true).size());
    EXPECT_EQ(1u, manager.SharedTextureCount());
    EXPECT_EQ(uploads + 1, manager.TextureUploadCount());
}

TEST_F(MaterialDraw, BoardEdgeMaskLightsTheImage)
{
    SetEnvironment(128, kBlack);
    // The mask decides how far lighting applies. At 0 the image keeps 200, 100, 50; at 255 it is
    // scaled by 128 / 255 to about 100, 50, 25. With neither canvas the board is white, so the lit
    // result is the irradiance itself, 128.
    const struct {
        const char* label;
        bool canvases;
        uint8_t mask;
        Rgb expected;
    } rows[] = {{"mask 0 shows the image unlit", true, 0, {200, 100, 50}},
                {"mask 1 lights the image", true, 255, {100, 50, 25}},
                {"no image or mask: white board lit", false, 0, {128, 128, 128}}};
    for (const auto& row : rows) {
        CBoardEdgeShader* edge = new CBoardEdgeShader;
        CPtr<CShader> shader(edge);
        // The last row sets neither canvas, to draw with what the shader falls back on.
        if (row.canvases) {
            CPtr<CCanvas> image(new CCanvasU8(4, 4, 3, 0));
            image->SetWholeColour(CCanvasColour::FromBytes(200, 100, 50, 255));
            edge->SetCanvas("image", image);
            edge->SetCanvas("mask", FilledU8(4, 4, 3, row.mask));
        }
        const std::unique_ptr<CCanvasU8> frame = Draw(shader);
        ASSERT_TRUE(frame);
        ExpectNear(row.expected, PixelAt(*frame, kSize / 2, kSize / 2), 3, row.label);
    }
}

TEST_F(MaterialDraw, WireframeDrawsLinesAndRestoresTheWidth)
{
    // No environment is set up for this test; the line colour comes from the parameter alone, over
    // the black clear.
    CWireframeShader* wire = new CWireframeShader;
    CPtr<CShader> shader(wire);
    wire->SetColour("colour", Colour(0.0f, 1.0f, 0.0f, 1.0f, 0));
    wire->SetFloat("linewidth", 3.0f);
    const std::unique_ptr<CCanvasU8> frame = Draw(shader);
    ASSERT_TRUE(frame);
    // Only the quad's diagonal lies on screen: a line three pixels wide.
    int lit = 0;
    // Counts the lit pixels where the diagonal crosses the middle row. The range of 3 to 5 leaves
    // room for differences in how drivers rasterise wide lines.
    for (uint32_t x = 0; x < uint32_t(kSize); ++x)
        if (PixelAt(*frame, x, kSize / 2).g > 128)
            ++lit;
    EXPECT_GE(lit, 3);
    EXPECT_LE(lit, 5);
    // A pixel well off the diagonal stays black, which shows the quad was drawn as lines and not
    // filled.
    EXPECT_EQ((Rgb{0, 0, 0}), PixelAt(*frame, 1, kSize / 2));
    // Line width is global GL state that outlives the draw. It is asked of the driver, and 1 is
    // GL's initial value; a leftover 3 would thicken the lines of whatever is drawn next.
    GLfloat width = 0.0f;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_FLOAT_EQ(1.0f, width);
}

// The reflection passes weight the blur levels by the specular alpha (haze):
// 255 gives level 4, 0 level 0, 128 mostly level 2, in both reflection modes.
class PrintReflectionDraw : public DrawFixture, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        // The base set-up comes first because it creates the target whose support object
        // UseFewTextureUnits changes.
        DrawFixture::SetUp();
        if (GetParam() < 8)
            UseFewTextureUnits();
    }
};

TEST_P(PrintReflectionDraw, SpecularAlphaChoosesTheLevel)
{
    // Zero irradiance leaves the reflection as the only light, so the pixel can be compared
    // directly with the level greys.
    SetEnvironment(0, kLevelGreys);
    const struct {
        uint8_t haze;
        int grey;
    } rows[] = {{255, 200}, {128, 100}, {0, 20}};
    for (const auto& row : rows) {
        CPrintModelShader* print = new CPrintModelShader;
        CPtr<CShader> shader(print);
        print->SetCanvas("colour", FilledU8(8, 8, 3, 255, 1));
        // A flat relief still has to be set: without one a print only filters the frame by its ink
        // and reflects nothing.
        print->SetCanvas("relief", FilledF32(8, 8, 0.0f));
        print->SetCanvas("gloss", FilledU8(8, 8, 1, 255));
        print->SetCanvas("haze", FilledU8(8, 8, 1, row.haze));
        // The loop below calls Render without Update, so this draw must come first. It also leaves
        // the viewport, identity matrices and disabled depth test that the loop relies on.
        const std::unique_ptr<CCanvasU8> warmUp = Draw(shader, 0);  // updates and uploads the maps
        // With enough units, 4 passes leave a single reflection pass, number 3. With few units, 8
        // passes leave five, numbers 3 to 7, whose sum must give the same grey.
        const unsigned passes = shader->NumRenderPasses(m_renderer.get());
        EXPECT_EQ(GetParam() < 8 ? 8u : 4u, passes);
        // Only the reflection passes, over black.
        m_target->Activate();
        // Wipes what the warm-up pass drew, so the reflection passes add up from zero.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        std::unique_ptr<CRenderBucket> quad(CRenderer::MakeQuadBucket(shader));
        shader->LockParameters();
        int result = -1;
        for (unsigned pass = 3; pass < passes; ++pass)
            shader->Render(result, int(pass), quad.get(), m_renderer.get());
        shader->UnlockParameters();
        const std::unique_ptr<CCanvasU8> frame(m_target->ReadPixels(0, 0, kSize, kSize));
        ASSERT_TRUE(frame);
        const Rgb pixel = PixelAt(*frame, kSize / 2, kSize / 2);
        ExpectNear(Rgb{row.grey, row.grey, row.grey}, pixel, 3, "haze " + std::to_string(row.haze));
    }
}

// Every pass with every map present, triangle by triangle too: the driver
// takes every binding and program of the mode (Draw checks for GL errors).
TEST_P(PrintReflectionDraw, EveryPassWithEveryMap)
{
    SetEnvironment(128, kLevelGreys);
    // The grating pass needs a spectrum and at least one point light to have something to draw, so
    // both are set before the print is made.
    CPtr<CCanvasU8> spectrum(new CCanvasU8(16, 1, 3, 0));
    spectrum->SetWholeColour(CCanvasColour::FromBytes(0, 200, 0, 255));
    m_renderer->LightingEnv()->SetSpectrumImage(0, spectrum);
    CSphericalLightSource light;
    light.m_position = CVector3(0.0f, 0.0f, -10.0f);
    m_renderer->LightingEnv()->SetPointLights(CSphericalLightSourceList{light});
    CPrintModelShader* print = new CPrintModelShader;
    CPtr<CShader> shader(print);
    print->SetString("double_grating", "TRUE");
    print->SetFloat("border_alpha", 0.5f);
    print->SetCanvas("colour", FilledU8(8, 8, 3, 255, 1));
    print->SetCanvas("fluorescent", FilledU8(8, 8, 1, 255));
    print->SetCanvas("relief", FilledF32(8, 8, 0.0f));
    print->SetCanvas("gloss", FilledU8(8, 8, 1, 255));
    print->SetCanvas("haze", FilledU8(8, 8, 1, 128));
    print->SetCanvas("int_spec_colour", FilledU8(8, 8, 3, 60, 1));
    print->SetCanvas("int_spec_haze", FilledU8(8, 8, 1, 60));
    print->SetCanvas("diff_grating", FilledU8(8, 8, 4, 128));
    print->SetCanvas("diff_grat_filter", FilledU8(8, 8, 1, 255));
    ASSERT_TRUE(print->IsTransparent());
    // First each numbered pass in turn, then the single call for pass -1, which takes another
    // route through the same maps and programs.
    ASSERT_TRUE(Draw(shader));
    ASSERT_TRUE(Draw(shader, -1));
    CGLResourceManager& manager = *m_target->ResourceManager();
    for (unsigned index = 1; index <= 4; ++index) {
        // Looked up after both draws, which create the programs; the error string tells which one
        // the driver refused and why.
        const CGPUProgram* program = manager.FindProgram(print, index);
        ASSERT_NE(nullptr, program) << index;
        EXPECT_TRUE(program->IsValid()) << index << " " << program->ErrorString();
    }
    for (unsigned index : {1u, 2u, 3u, 4u, 5u, 7u})
        EXPECT_NE(nullptr, manager.FindTexture(print, index)) << index;
}

// Runs each test above twice: 8 keeps the driver's own unit count, 4 switches to multi-pass
// reflection.
INSTANTIATE_TEST_SUITE_P(ReflectionModes, PrintReflectionDraw, ::testing::Values(8, 4));

// A translucent print drawn without peeling: every pass of a triangle before
// the next. Over a white frame the ink filter shows through the coverage.
TEST_F(MaterialDraw, PrintAllPassesTriangleByTriangle)
{
    SetEnvironment(255, kBlack);
    CPrintModelShader* print = new CPrintModelShader;
    CPtr<CShader> shader(print);
    print->SetCanvas("colour", FilledU8(8, 8, 3, 128, 1));
    print->SetCanvas("relief", FilledF32(8, 8, 0.0f));
    // One step below opaque: enough to make the print transparent, yet too little to move the
    // pixel noticeably.
    print->SetCanvas("alpha", FilledU8(8, 8, 1, 254));
    ASSERT_TRUE(print->IsTransparent());
    // The frame starts white, so the ink filter alone gives 255 * 128 / 255 = 128.
    const std::unique_ptr<CCanvasU8> frame = Draw(shader, -1, 255);
    ASSERT_TRUE(frame);
    ExpectNear(Rgb{128, 128, 128}, PixelAt(*frame, kSize / 2, kSize / 2), 3, "pass -1");
}

// The grating pass draws once per point light, twice for a double grating,
// with the driver accepting every program and binding.
TEST_F(MaterialDraw, PrintGratingPassPerLight)
{
    SetEnvironment(128, kBlack);
    CLightingEnv* env = m_renderer->LightingEnv();
    CPtr<CCanvasU8> spectrum(new CCanvasU8(16, 1, 3, 0));
    // Pure green, so that red or blue in the result can't have come from the grating.
    spectrum->SetWholeColour(CCanvasColour::FromBytes(0, 200, 0, 255));
    env->SetSpectrumImage(0, spectrum);
    CSphericalLightSource light;
    light.m_position = CVector3(0.0f, 0.0f, -10.0f);
    light.m_param1 = 1.0f;
    light.m_param2 = 0.5f;
    light.m_param3 = 0.5f;
    // Two lights make the pass draw twice for a single grating and four times for a double one.
    env->SetPointLights(CSphericalLightSourceList{light, light});
    for (const char* doubleGrating : {"FALSE", "TRUE"}) {
        CPrintModelShader* print = new CPrintModelShader;
        CPtr<CShader> shader(print);
        print->SetString("double_grating", doubleGrating);
        print->SetCanvas("colour", FilledU8(8, 8, 3, 255, 1));
        print->SetCanvas("relief", FilledF32(8, 8, 0.0f));
        print->SetCanvas("diff_grating", FilledU8(8, 8, 4, 128));
        print->SetCanvas("diff_grat_filter", FilledU8(8, 8, 1, 255));
        // Pass 0 runs first to get the maps ready; the next Draw clears the frame again, so only
        // the grating pass shows in the pixel that is read.
        Draw(shader, 0);  // maps made and uploaded
        const std::unique_ptr<CCanvasU8> frame = Draw(shader, 2);
        ASSERT_TRUE(frame) << doubleGrating;
        const Rgb pixel = PixelAt(*frame, kSize / 2, kSize / 2);
        EXPECT_EQ(0, pixel.r) << doubleGrating << " " << pixel;
        EXPECT_EQ(0, pixel.b) << doubleGrating << " " << pixel;
    }
}

TEST_F(MaterialDraw, PrintWithoutReliefOnlyFiltersByTheInk)
{
    // Irradiance and reflections are both non-zero on purpose: if the print were lit despite
    // having no relief, the pixel would come out brighter than the filtered frame.
    SetEnvironment(128, kLevelGreys);
    CPrintModelShader* print = new CPrintModelShader;
    CPtr<CShader> shader(print);
    CPtr<CCanvas> colour(new CCanvasU8(8, 8, 3, 1));
    colour->SetWholeColour(CCanvasColour::FromBytes(255, 128, 0, 255));
    print->SetCanvas("colour", colour);
    const std::unique_ptr<CCanvasU8> frame = Draw(shader, -2, 200);
    ASSERT_TRUE(frame);
    // The clear grey 200 times the ink: 200 * 255 / 255 = 200, 200 * 128 / 255 = about 100, and 0.
    ExpectNear(Rgb{200, 100, 0}, PixelAt(*frame, kSize / 2, kSize / 2), 3, "ink filter");
}

}  // namespace
}  // namespace OrvalisSDK
