/*
 * Uploads a print model shader through a live GL manager and checks the programs, textures and
 * border settings that result. An update first turns input maps into derived maps; an upload then
 * makes programs and textures from the stored texts and maps, which the manager finds again by
 * shader and number. What has not changed survives a later upload, and comparing pointers shows
 * this. Both steps run with the parameters locked.
 */
#include "shaders/print/CPrintModelShader.h"

#include <gtest/gtest.h>

#include "ShaderTestSupport.h"
#include "render/GLResourceTestSupport.h"
#include "render/RenderTestSupport.h"
#include "render/gl/CGPUProgram.h"
#include "render/gl/CTexture.h"

namespace OrvalisSDK {
namespace {

using ShaderTest::FilledF32;
using ShaderTest::FilledU8;

struct UploadProbe : CPrintModelShader {
    using CShader::FindStringParam;
    void Upload(CRenderSupport& support, CGLResourceManager& manager)
    {
        LockParameters();
        UploadTextures(support, manager);
        UnlockParameters();
    }
    void RunUpdate(CRenderSupport* support)
    {
        int result = 0;
        LockParameters();
        Update(result, support);
        UnlockParameters();
    }
};

class PrintUploadLive : public GLResourceTest::GLFixture {};

TEST_F(PrintUploadLive, ProgramsAreGeneratedStoredAndKept)
{
    RenderTest::LogRecorder recorder;
    UploadProbe shader;
    shader.Upload(*m_support, *m_manager);
    const bool multi = CPrintModelShader::MultiPassReflection(*m_support);
    std::string text;
    for (const char* name : {"debug_irrad_prog", "debug_filter_prog", "debug_diff_grating_prog",
                             multi ? "debug_refl_prog_lo" : "debug_refl_prog_hi"})
        EXPECT_TRUE(shader.GetString(name, text) && !text.empty()) << name;
    // Just one reflection text is generated, lo for the multi-pass route and hi otherwise; the
    // other stays unset.
    EXPECT_FALSE(shader.GetString(multi ? "debug_refl_prog_hi" : "debug_refl_prog_lo", text));
    // Five slots let the index equal the program number; the numbers run from 1 to 4 and slot 0
    // stays null.
    CGPUProgram* programs[5] = {};
    for (unsigned i = 1; i <= 4; ++i) {
        programs[i] = m_manager->FindProgram(&shader, i);
        ASSERT_NE(nullptr, programs[i]) << i;
        EXPECT_TRUE(programs[i]->IsValid()) << i << programs[i]->ErrorString();
    }
    shader.Upload(*m_support, *m_manager);
    for (unsigned i = 1; i <= 4; ++i)
        EXPECT_EQ(programs[i], m_manager->FindProgram(&shader, i)) << i;

    // An empty text asks for the program to be generated again.
    const std::uint64_t textStamp = shader.FindStringParam("debug_irrad_prog")->m_stamp.m_stamp;
    shader.SetString("debug_irrad_prog", "");
    shader.Upload(*m_support, *m_manager);
    EXPECT_TRUE(shader.GetString("debug_irrad_prog", text));
    EXPECT_NE(std::string::npos, text.find("!!ARBfp1.0"));
    // The stamp moves by two: once for setting the empty text, once for the generated text written
    // back.
    EXPECT_EQ(textStamp + 2, shader.FindStringParam("debug_irrad_prog")->m_stamp.m_stamp);
    EXPECT_TRUE(m_manager->FindProgram(&shader, CPrintModelShader::PROGRAM_BASE)->IsValid());
    EXPECT_TRUE(recorder.messages.empty());
}

TEST_F(PrintUploadLive, BrokenProgramTextIsReportedAndKept)
{
    UploadProbe shader;
    shader.Upload(*m_support, *m_manager);
    // Recording starts after the first upload, so the messages come from the broken text alone.
    // The name nowhere is not declared in that program, which makes it fail to compile.
    RenderTest::LogRecorder recorder;
    shader.SetString("debug_filter_prog", "!!ARBfp1.0\nMOV result.color, nowhere;\nEND\n");
    shader.Upload(*m_support, *m_manager);
    CGPUProgram* broken = m_manager->FindProgram(&shader, CPrintModelShader::PROGRAM_FILTER);
    ASSERT_NE(nullptr, broken);
    EXPECT_FALSE(broken->IsValid());
    bool reported = false;
    // rfind with position 0 tests for a prefix, which leaves the line number and the rest of the
    // message open.
    for (const std::string& message : recorder.messages)
        reported = reported || message.rfind("CPrintModelShader line ", 0) == 0;
    EXPECT_TRUE(reported);
    EXPECT_TRUE(recorder.Asserted("0"));
    // Uploading again returns the same invalid object, so a bad text is not compiled anew at each
    // upload.
    shader.Upload(*m_support, *m_manager);
    EXPECT_EQ(broken, m_manager->FindProgram(&shader, CPrintModelShader::PROGRAM_FILTER));
}

class PrintUploadFewUnits : public GLResourceTest::GLFixture {
protected:
    // GoogleTest calls the constructor before SetUp, so the unit count is already in place by the
    // time SetUp runs.
    PrintUploadFewUnits() { m_options.textureUnits = 4; }
};

TEST_F(PrintUploadFewUnits, MultiPassReflectionProgram)
{
    UploadProbe shader;
    EXPECT_TRUE(CPrintModelShader::MultiPassReflection(*m_support));
    shader.Upload(*m_support, *m_manager);
    std::string text;
    EXPECT_TRUE(shader.GetString("debug_refl_prog_lo", text));
    EXPECT_FALSE(shader.GetString("debug_refl_prog_hi", text));
    EXPECT_EQ(1024, shader.MaxTextureSize());
    EXPECT_TRUE(m_manager->FindProgram(&shader, CPrintModelShader::PROGRAM_REFLECTION)->IsValid());
}

TEST_F(PrintUploadLive, MapTexturesFollowTheirStamps)
{
    UploadProbe shader;
    shader.SetCanvas("colour", FilledU8(16, 16, 3, 90, 1));
    shader.SetCanvas("gloss", FilledU8(16, 16, 1, 90));
    shader.SetCanvas("haze", FilledU8(16, 16, 1, 90));
    shader.SetCanvas("relief", FilledF32(16, 16, 0.0f));
    // Update has to come before upload, since the textures are made from the derived maps and not
    // from the inputs.
    shader.RunUpdate(m_support.get());
    shader.Upload(*m_support, *m_manager);
    const unsigned indexes[] = {CPrintModelShader::TEXTURE_RGBA, CPrintModelShader::TEXTURE_SPEC,
                                CPrintModelShader::TEXTURE_NORMAL};
    CTextureBase* textures[3];
    for (int i = 0; i < 3; ++i) {
        textures[i] = m_manager->FindTexture(&shader, indexes[i]);
        ASSERT_NE(nullptr, textures[i]) << indexes[i];
    }
    // No int_spec inputs were given, so there is no internal map and no texture for it.
    EXPECT_EQ(nullptr, m_manager->FindTexture(&shader, CPrintModelShader::TEXTURE_SPEC_INTERNAL));
    EXPECT_EQ(512u, textures[0]->Width());
    shader.RunUpdate(m_support.get());
    shader.Upload(*m_support, *m_manager);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(textures[i], m_manager->FindTexture(&shader, indexes[i])) << indexes[i];
    // A map that has gone takes its texture with it.
    shader.SetCanvas("calcSpecRgbH", CPtr<CCanvas>());
    shader.Upload(*m_support, *m_manager);
    EXPECT_EQ(nullptr, m_manager->FindTexture(&shader, CPrintModelShader::TEXTURE_SPEC));
}

TEST_F(PrintUploadLive, TextureBorderRules)
{
    UploadProbe shader;
    CTexture texture(m_manager.get(), 4, 4, 4, nullptr, 0, CDirtyStamp(), 0);
    // The wrap modes and border colour are read back from the bound texture, so it has to stay
    // bound for the whole test.
    texture.Bind();
    auto wrap = [] {
        GLint s = 0, t = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &s);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &t);
        EXPECT_EQ(s, t);
        return GLenum(s);
    };
    // Styles match without regard to case, as repeat and Mirrored_Repeat show, and an unknown word
    // falls back to the edge mode. Edge, mirror and border modes are compared with what the
    // support object reports for this driver.
    const struct {
        const char* style;
        GLenum mode;
    } rows[] = {{"repeat", GL_REPEAT},
                {"CLAMP_TO_EDGE", m_support->EdgeWrapMode()},
                {"Mirrored_Repeat", m_support->MirrorWrapMode()},
                {"anything", m_support->EdgeWrapMode()},
                {"clamp", m_support->BorderWrapMode()}};
    for (const auto& row : rows) {
        shader.SetString("border_style", row.style);
        shader.ApplyTextureBorder(m_support.get(), GL_TEXTURE_2D, CPrintModelShader::TEXTURE_RGBA);
        EXPECT_EQ(row.mode, wrap()) << row.style;
    }

    // An invisible border is drawn white without overwriting the user's colour.
    shader.SetColour("border_colour", Colour(0.2f, 0.4f, 0.6f, 1.0f, 0));
    shader.SetFloat("border_alpha", 0.0f);
    shader.ApplyTextureBorder(m_support.get(), GL_TEXTURE_2D, CPrintModelShader::TEXTURE_RGBA);
    GLfloat border[4] = {};
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    // Alpha 0 turns the colour sent to GL white, while the stored 0.2 must still be there
    // afterwards.
    EXPECT_FLOAT_EQ(1.0f, border[0]);
    EXPECT_FLOAT_EQ(0.0f, border[3]);
    Colour stored;
    ASSERT_TRUE(shader.GetColour("border_colour", stored));
    EXPECT_NEAR(0.2f, stored.Channel(0), 1e-3f);

    shader.SetFloat("border_alpha", 1.0f);
    shader.SetFloat("border_haze", 0.25f);
    // For the specular map the fourth border component carries border_haze, 0.25, instead of the
    // border alpha of 1, and the first component is the stored 0.2 again.
    shader.ApplyTextureBorder(m_support.get(), GL_TEXTURE_2D, CPrintModelShader::TEXTURE_SPEC);
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    EXPECT_NEAR(0.2f, border[0], 1e-3f);
    EXPECT_FLOAT_EQ(0.25f, border[3]);
    // The normal map's border comes out as 0.5, although the border colour starts with 0.2 and the
    // haze is 0.25.
    shader.ApplyTextureBorder(m_support.get(), GL_TEXTURE_2D, CPrintModelShader::TEXTURE_NORMAL);
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    EXPECT_FLOAT_EQ(0.5f, border[0]);
    EXPECT_FLOAT_EQ(0.5f, border[3]);
}

}  // namespace
}  // namespace OrvalisSDK
