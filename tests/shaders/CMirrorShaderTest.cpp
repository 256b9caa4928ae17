/*
 * Checks a freshly built CMirrorShader on the CPU alone: the parameter names it lists for each
 * kind, then the values it holds before a caller sets them. The second test goes on to change one
 * program text and the reflection offset, so its steps are ordered: the starting stamps have to be
 * read before SetString raises one.
 */
#include "shaders/CMirrorShader.h"

#include <gtest/gtest.h>

namespace OrvalisSDK {
namespace {

// Exposes the string entries so the program stamps can be read.
struct MirrorProbe : CMirrorShader {
    using CShader::FindStringParam;
};

TEST(CMirrorShader, ParameterListsByKind)
{
    CMirrorShader shader;
    const struct {
        int kind;
        ShaderParamNames names;
    } cases[] = {
        {0, {}},
        {PARAM_CANVAS, {}},
        {PARAM_COLOUR, {"colour"}},
        {PARAM_FLOAT,
         {"colourStrength", "reflectionOpacity", "fadeEnabled", "fadeSize", "fadePosition", "renderCoords"}},
        {PARAM_STRING, {"name", "fadeProg", "fadelessProg"}},
        {PARAM_VECTOR, {"normal", "position"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shader.ParameterNames(c.kind), c.names) << "kind " << c.kind;
}

TEST(CMirrorShader, StartsWithOnlyItsProgramTexts)
{
    MirrorProbe shader;
    const auto* fade = shader.FindStringParam("fadeProg");
    const auto* fadeless = shader.FindStringParam("fadelessProg");
    // Stops the test here on a missing entry, since the checks below dereference both pointers.
    ASSERT_NE(fade, nullptr);
    ASSERT_NE(fadeless, nullptr);
    EXPECT_EQ(fade->Data(), CMirrorShader::FadeProgramText());
    EXPECT_EQ(fadeless->Data(), CMirrorShader::FadelessProgramText());
    EXPECT_EQ(fade->m_stamp.m_stamp, 1U);
    EXPECT_EQ(fadeless->m_stamp.m_stamp, 1U);
    EXPECT_EQ(shader.CurrentProgram(), CMirrorShader::PROGRAM_FADE);

    // The owner and the renderer must set everything else.
    float f = 0.0F;
    CVector4 v;
    Colour c;
    std::string name;
    for (const char* key : {"colourStrength", "reflectionOpacity", "fadeEnabled", "fadeSize", "fadePosition"})
        EXPECT_FALSE(shader.GetFloat(key, f)) << key;
    EXPECT_FALSE(shader.GetVector("normal", v));
    EXPECT_FALSE(shader.GetColour("colour", c));
    EXPECT_FALSE(shader.GetString("name", name));

    // A new text stamps past what a program built from the old one keeps.
    shader.SetString("fadeProg", "!!ARBfp1.0\nEND\n");
    // Looked up again, so the check doesn't rely on SetString keeping the entry that fade points
    // to.
    EXPECT_EQ(shader.FindStringParam("fadeProg")->m_stamp.m_stamp, 2U);

    double x = 0.0, y = 0.0;
    shader.ReflectionScale(x, y);
    EXPECT_EQ(x, 1.0);
    shader.SetReflectionOffset(0.25, 0.5);
    // The offsets differ, so a swap of the two would put 0.25 in y and fail.
    shader.ReflectionOffset(x, y);
    EXPECT_EQ(y, 0.5);
}

}  // namespace
}  // namespace OrvalisSDK
