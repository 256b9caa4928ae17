/*
 * Sets parameters on a simple material shader and checks what it derives from them: transparency,
 * wrap modes, program options and text, and the colours and canvases used for drawing. Nothing is
 * drawn; the probe's Refresh generates the program texts in place of a draw, so it has to run
 * before a test reads debug_frag_prog. Stamps tell whether a stored text or canvas was renewed,
 * and tests compare them with an earlier reading, not with fixed numbers.
 */
#include "shaders/material/CSimpleMaterialShader.h"

#include <gtest/gtest.h>

#include "ShaderTestSupport.h"

namespace OrvalisSDK {
namespace {

using ShaderTest::FilledU8;

// Opens the base class lookups to the tests and adds shortcuts for stamps and text generation.
// CanvasStamp dereferences its lookup unchecked, so it may only be given a name that has an entry.
struct SimpleProbe : CSimpleMaterialShader {
    using CShader::FindCanvasParam;
    using CShader::FindStringParam;

    std::uint64_t CanvasStamp(const char* name) const { return FindCanvasParam(name)->m_stamp.m_stamp; }
    // Program texts as a draw generates them.
    void Refresh()
    {
        // The texts are regenerated between lock and unlock, and each call releases what it took,
        // so a test can refresh repeatedly.
        LockParameters();
        RefreshProgramTexts();
        UnlockParameters();
    }
    // Returns 0 when no entry exists, which lets a caller tell a text that was never generated
    // from one that was.
    std::uint64_t TextStamp(const char* name) const
    {
        const auto* entry = FindStringParam(name);
        return entry ? entry->m_stamp.m_stamp : 0;
    }
};

TEST(CSimpleMaterialShader, ParameterListsAndDefaults)
{
    SimpleProbe shader;
    EXPECT_EQ(ShaderParamNames({"diffuse", "specular"}), shader.ParameterNames(PARAM_CANVAS));
    EXPECT_EQ(ShaderParamNames({"metal", "shininess", "transparency", "index_of_refraction"}),
              shader.ParameterNames(PARAM_FLOAT));
    // Only the number of string parameters is pinned, so adding or removing one means changing
    // this count.
    EXPECT_EQ(9u, shader.ParameterNames(PARAM_STRING).size());
    EXPECT_TRUE(shader.ParameterNames(PARAM_VECTOR).empty());
    const struct {
        const char* name;
        Colour colour;
    } colours[] = {{"emission", Colour(0.0f, 0.0f, 0.0f, 1.0f, 1)},
                   {"diffuse", Colour(1.0f, 0.0f, 0.0f, 1.0f, 1)},
                   {"specular", Colour(1.0f, 1.0f, 1.0f, 1.0f, 1)},
                   {"border_emission", Colour(0.0f, 0.0f, 0.0f, 1.0f, 1)},
                   {"border_diffuse", Colour(1.0f, 0.0f, 0.0f, 1.0f, 1)},
                   {"border_specular", Colour(1.0f, 1.0f, 1.0f, 1.0f, 1)}};
    for (const auto& c : colours) {
        Colour stored;
        EXPECT_TRUE(shader.GetColour(c.name, stored)) << c.name;
        EXPECT_TRUE(ShaderTest::SameValues(c.colour, stored)) << c.name;
    }
    // Starts at a value that no check below expects, so a getter that left it alone would be
    // noticed.
    float value = -1.0f;
    EXPECT_TRUE(shader.GetFloat("shininess", value));
    EXPECT_FLOAT_EQ(0.5f, value);
    EXPECT_TRUE(shader.GetFloat("index_of_refraction", value));
    EXPECT_FLOAT_EQ(1.0f, value);
    std::string text;
    EXPECT_TRUE(shader.GetString("wrap_s", text));
    EXPECT_EQ("CLAMP", text);
    EXPECT_FALSE(shader.GetString("debug_frag_prog", text));  // generated at the first draw
    EXPECT_FALSE(shader.IsTransparent());
    EXPECT_TRUE(shader.UsesVertexAttributes());
}

TEST(CSimpleMaterialShader, TransparencyFollowsItsThreeSources)
{
    SimpleProbe shader;
    CPtr<CCanvas> opaque = FilledU8(8, 8, 4, 255);
    shader.SetCanvas("diffuse", opaque);
    EXPECT_FALSE(shader.IsTransparent());
    CPtr<CCanvas> oneTexel = FilledU8(8, 8, 4, 255);
    // One texel of 64 with alpha 254 must be enough: the answer depends on every texel, and
    // anything below 255 counts as transparent.
    oneTexel->SetPixel(5, 6, CCanvasColour::FromBytes(255, 255, 255, 254));
    shader.SetCanvas("diffuse", oneTexel);
    EXPECT_TRUE(shader.IsTransparent());
    // An empty pointer withdraws the canvas, and with it the only source of transparency set so
    // far.
    shader.SetCanvas("diffuse", CPtr<CCanvas>());
    EXPECT_FALSE(shader.IsTransparent());
    shader.SetColour("border_diffuse", Colour(1.0f, 0.0f, 0.0f, 0.5f, 0));
    EXPECT_TRUE(shader.IsTransparent());
    // Puts the border alpha back to 1 so that the transparency factor alone can account for the
    // next result.
    shader.SetColour("border_diffuse", Colour(1.0f, 0.0f, 0.0f, 1.0f, 0));
    shader.SetFloat("transparency", 0.25f);
    EXPECT_TRUE(shader.IsTransparent());
}

TEST(CSimpleMaterialShader, WrapModesByName)
{
    SimpleProbe shader;
    // Names match by exact case: "WRAP" gives 1, while "wrap" matches nothing and falls back to 2,
    // the same mode as "REPEAT".
    const struct {
        const char* name;
        int mode;
    } rows[] = {{"MIRROR", 3}, {"BORDER", 0}, {"WRAP", 1}, {"REPEAT", 2}, {"wrap", 2}, {"", 2}};
    for (const auto& row : rows) {
        shader.SetString("wrap_s", row.name);
        shader.SetString("wrap_t", row.name);
        EXPECT_EQ(row.mode, shader.WrapModeS()) << row.name;
        EXPECT_EQ(row.mode, shader.WrapModeT()) << row.name;
    }
}

// Shininess picks the reflection level 4 x (1 - shininess); values outside
// 0..1 are held to it, so no level beyond the last is ever sampled.
TEST(CSimpleMaterialShader, ShininessChoosesLevelAndFraction)
{
    // Worked through: 0.6 gives level 4 x 0.4 = 1.6, so levels 1 and 2 are blended with fraction
    // 0.6. 0.5 gives exactly 2 and 0 gives exactly 4, so neither blends. 1.5 is held to 1, level
    // 0, and -0.5 to 0, level 4.
    const struct {
        float shininess;
        float fraction;
        bool blends;
    } rows[] = {{0.5f, 0.0f, false},
                {0.6f, 0.6f, true},
                {0.0f, 0.0f, false},
                {1.5f, 0.0f, false},
                {-0.5f, 0.0f, false}};
    for (const auto& row : rows) {
        // A new shader for each row, so no program text carries over from the previous shininess.
        SimpleProbe shader;
        shader.SetFloat("shininess", row.shininess);
        const CSimpleMaterialProgramOptions options = shader.ProgramOptions();
        EXPECT_NEAR(row.fraction, options.fraction, 1e-5f) << row.shininess;
        shader.Refresh();
        std::string text;
        ASSERT_TRUE(shader.GetString("debug_frag_prog", text));
        // The second cube lookup, on unit 3, belongs in the text only when two levels are blended;
        // a whole level needs one lookup.
        EXPECT_EQ(row.blends, text.find("texture[3], CUBE") != std::string::npos) << row.shininess;
        if (row.blends) {
            // The first two components are the fraction and its complement, 0.6 and 1 - 0.6.
            EXPECT_NE(std::string::npos, text.find("PARAM frac = {0.6, 0.4, 1.0, 1.0};")) << text;
        }
    }
}

TEST(CSimpleMaterialShader, BlackSpecularDropsTheReflection)
{
    SimpleProbe shader;
    // Alpha stays 1, so it is the zero colour channels that switch the specular term off.
    shader.SetColour("specular", Colour(0.0f, 0.0f, 0.0f, 1.0f, 0));
    EXPECT_FALSE(shader.ProgramOptions().specularActive);
    shader.Refresh();
    std::string text;
    ASSERT_TRUE(shader.GetString("debug_frag_prog", text));
    EXPECT_EQ(std::string::npos, text.find("CUBE;\nMUL")) << text;
    EXPECT_EQ(std::string::npos, text.find("texture[2]")) << text;
    EXPECT_EQ(std::string::npos, text.find("fragment.texcoord[0]")) << text;  // no texture, no TX
}

TEST(CSimpleMaterialShader, ProgramTextsAreRewrittenOnlyWhenTheyChange)
{
    SimpleProbe shader;
    shader.Refresh();
    const std::uint64_t first = shader.TextStamp("debug_frag_prog");
    EXPECT_GT(first, 0u);
    shader.Refresh();
    // This sets the default value again, so the regenerated text is identical and the stamp must
    // hold.
    shader.SetFloat("shininess", 0.5f);  // stale, but the same text
    shader.Refresh();
    EXPECT_EQ(first, shader.TextStamp("debug_frag_prog"));
    // A diffuse canvas changes the generated program, which accounts for exactly one step of the
    // stamp.
    shader.SetCanvas("diffuse", FilledU8(4, 4, 3, 100));
    shader.Refresh();
    EXPECT_EQ(first + 1, shader.TextStamp("debug_frag_prog"));
}

TEST(CSimpleMaterialShader, MetalRuleOnColours)
{
    SimpleProbe shader;
    shader.SetColour("diffuse", Colour(0.8f, 0.4f, 0.2f, 1.0f, 0));
    shader.SetColour("specular", Colour(1.0f, 1.0f, 1.0f, 1.0f, 0));
    shader.SetFloat("metal", 0.5f);
    const CSimpleMaterialShader::CDrawColours colours = shader.DrawColours();
    // Diffuse is scaled by 1 - metal: 0.8 x 0.5 = 0.4 and 0.4 x 0.5 = 0.2.
    EXPECT_NEAR(0.4f, colours.diffuse.Channel(0), 1e-3f);
    EXPECT_NEAR(0.2f, colours.diffuse.Channel(1), 1e-3f);
    // s x ((1 - m) + m x diffuse)
    EXPECT_NEAR(0.9f, colours.specular.Channel(0), 1e-3f);
    // The formula takes the diffuse as set, not the scaled one: 0.5 + 0.5 x 0.4 = 0.7, where the
    // scaled 0.2 would give 0.6.
    EXPECT_NEAR(0.7f, colours.specular.Channel(1), 1e-3f);
    EXPECT_NEAR(0.6f, colours.specular.Channel(2), 1e-3f);
}

TEST(CSimpleMaterialShader, ColoursOfOtherSpacesAreConvertedForDrawing)
{
    SimpleProbe shader;
    Colour lab(CLR_LAB, 3);
    // L = 100 with a = b = 0 is white, so all three RGB channels must come out near 1.
    const float white[3] = {100.0f, 0.0f, 0.0f};
    lab.Set(white, CLR_LAB, 3, 1.0f, 0);
    shader.SetColour("emission", lab);
    const Colour emission = shader.DrawColours().emission;
    EXPECT_EQ(CLR_RGB, emission.ColourSpace());
    for (unsigned c = 0; c < 3; ++c)
        EXPECT_NEAR(1.0f, emission.Channel(c), 0.02f) << c;
}

// Both textures are made from metal-adjusted canvases: a new metal factor
// restamps them, an unchanged one does not; the canvases stay untouched.
TEST(CSimpleMaterialShader, MetalRestampsOnlyWhatItChanges)
{
    SimpleProbe shader;
    CPtr<CCanvas> diffuse = FilledU8(64, 32, 3, 200);
    CPtr<CCanvas> specular = FilledU8(16, 16, 3, 100);
    shader.SetCanvas("diffuse", diffuse);
    shader.SetCanvas("specular", specular);
    // Read after both canvases are set, so that only the metal changes below can move the stamps.
    const std::uint64_t d = shader.CanvasStamp("diffuse");
    const std::uint64_t s = shader.CanvasStamp("specular");
    shader.SetFloat("metal", 0.0f);
    EXPECT_EQ(d, shader.CanvasStamp("diffuse"));
    EXPECT_EQ(s, shader.CanvasStamp("specular"));
    shader.SetFloat("metal", 0.5f);
    // Both canvases step, because metal darkens the diffuse and tints the specular with it.
    EXPECT_EQ(d + 1, shader.CanvasStamp("diffuse"));
    EXPECT_EQ(s + 1, shader.CanvasStamp("specular"));
    shader.SetFloat("metal", 0.5f);
    EXPECT_EQ(d + 1, shader.CanvasStamp("diffuse"));

    // Specular x diffuse of another size: the diffuse is resized on a copy.
    shader.LockParameters();
    // The adjusted canvases are fetched under the lock but kept in local pointers, so they can be
    // read after it is released.
    const CPtr<CCanvas> adjusted = shader.DrawSpecularCanvas();
    const CPtr<CCanvas> scaled = shader.DrawDiffuseCanvas();
    shader.UnlockParameters();
    ASSERT_TRUE(adjusted);
    // The result keeps the specular's own size; the 64 x 32 diffuse is fitted to it, not the other
    // way round.
    EXPECT_EQ(16u, adjusted->Width());
    // 100 x 0.5 + 100 x 200/255 x 0.5 = 50 + 39
    EXPECT_NEAR(89, int(ShaderTest::ByteAt(*adjusted, 3, 3, 0)), 1);
    // The stored canvas must still hold 100, or a later metal factor would be applied on top of
    // this one.
    EXPECT_EQ(100, ShaderTest::ByteAt(*specular, 3, 3, 0));
    ASSERT_TRUE(scaled);
    // 200 x (1 - 0.5) = 100, while the source checked next keeps its 200.
    EXPECT_EQ(100, ShaderTest::ByteAt(*scaled, 3, 3, 0));
    EXPECT_EQ(200, ShaderTest::ByteAt(*diffuse, 3, 3, 0));
}

}  // namespace
}  // namespace OrvalisSDK
