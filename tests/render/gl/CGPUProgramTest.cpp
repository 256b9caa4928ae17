#include "render/gl/CGPUProgram.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "GLResourceTestSupport.h"
#include "RenderTestSupport.h"
#include "imaging/canvas/CCanvasU8.h"
#include "render/gl/CTexture.h"
#include "render/gl/TextureHelpers.h"
#include "render/targets/CRenderOffscreen.h"

namespace OrvalisSDK {
namespace {

using GLResourceTest::Owner;
using RenderTest::LogRecorder;
using RenderTest::PixelAt;
using RenderTest::Rgb;

const CDirtyStamp kProgramStamp;
const wchar_t kLocalFive[] = L"!!ARBfp1.0\nMOV result.color, program.local[5];\nEND\n";

class GPUProgramLive : public GLResourceTest::GLFixture {};

TEST_F(GPUProgramLive, ValidProgramsCompileQuietly)
{
    LogRecorder recorder;
    CGPUFragmentProgram fragment(m_manager.get(), Owner(0), 1, &kProgramStamp, kLocalFive);
    EXPECT_TRUE(fragment.IsValid());
    EXPECT_EQ(-1, fragment.ErrorPosition());
    EXPECT_EQ("!!ARBfp1.0\nMOV result.color, program.local[5];\nEND\n", fragment.Source());
    EXPECT_EQ(&fragment, m_manager->FindProgram(Owner(0), 1));
    EXPECT_EQ(GLenum(GL_FRAGMENT_PROGRAM_ARB), fragment.Target());

    CDirtyStamp later;
    later.Touch();
    CGPUVertexProgram vertex(m_manager.get(), nullptr, 3, &later,
                             L"!!ARBvp1.0\nMOV result.position, vertex.position;\nEND\n");
    EXPECT_TRUE(vertex.IsValid());
    EXPECT_EQ(2u, vertex.SourceStamp()->m_stamp);
    EXPECT_EQ(nullptr, m_manager->FindProgram(nullptr, 3));  // no owner: never filed
    EXPECT_TRUE(recorder.messages.empty());
    EXPECT_TRUE(recorder.assertions.empty());
}

// Some drivers read a fixed distance into a fragment program's parsed instruction list, past the
// end of a short one: the driver is given at least twelve instructions, the text stays as written.
TEST_F(GPUProgramLive, ShortFragmentProgramsReachTheDriverLengthened)
{
    auto driverCount = [this](GLenum target) {
        GLint count = 0;
        m_support->glGetProgramivARB(target, GL_PROGRAM_INSTRUCTIONS_ARB, &count);
        return count;
    };
    LogRecorder recorder;
    CGPUFragmentProgram shortProgram(m_manager.get(), Owner(0), 1, &kProgramStamp, kLocalFive);
    ASSERT_TRUE(shortProgram.IsValid());
    EXPECT_GE(driverCount(GL_FRAGMENT_PROGRAM_ARB), 12);
    EXPECT_EQ("!!ARBfp1.0\nMOV result.color, program.local[5];\nEND\n", shortProgram.Source());

    // A text the lengthened form of which does not compile (its temporary taken) loads as written.
    const std::string taken = "!!ARBfp1.0\nTEMP quenDeadMoves;\nMOV quenDeadMoves, program.local[0];\n"
                              "MOV result.color, quenDeadMoves;\nEND\n";
    CGPUFragmentProgram clash(m_manager.get(), Owner(0), 2, &kProgramStamp,
                              std::wstring(taken.begin(), taken.end()));
    EXPECT_TRUE(clash.IsValid());
    EXPECT_EQ(-1, clash.ErrorPosition());
    EXPECT_LT(driverCount(GL_FRAGMENT_PROGRAM_ARB), 12);

    // Vertex programs are loaded as written.
    CGPUVertexProgram vertex(m_manager.get(), Owner(0), 3, &kProgramStamp,
                             L"!!ARBvp1.0\nMOV result.position, vertex.position;\nEND\n");
    EXPECT_LT(driverCount(GL_VERTEX_PROGRAM_ARB), 12);
    EXPECT_TRUE(recorder.messages.empty());
    EXPECT_EQ(GL_NO_ERROR, glGetError());
}

TEST_F(GPUProgramLive, FailedCompileKeepsPositionAndText)
{
    LogRecorder recorder;
    const std::string text = "!!ARBfp1.0\nMOV result.color, nonsense;\nEND\n";
    CGPUFragmentProgram program(m_manager.get(), Owner(0), 1, &kProgramStamp,
                                std::wstring(text.begin(), text.end()));
    EXPECT_FALSE(program.IsValid());
    // The position points into the line that fails, and the GL says why.
    const size_t line = text.find("MOV");
    EXPECT_GE(program.ErrorPosition(), int(line));
    EXPECT_LE(program.ErrorPosition(), int(text.find("END")));
    EXPECT_FALSE(program.ErrorString().empty());
    ASSERT_EQ(1u, recorder.messages.size());
    EXPECT_EQ("GPUProgram::SetProgram error : glError() = 1282", recorder.messages[0]);

    // New text replaces the verdict and the error information.
    EXPECT_TRUE(program.SetProgram("!!ARBfp1.0\nMOV result.color, program.local[0];\nEND\n"));
    EXPECT_TRUE(program.IsValid());
    EXPECT_EQ(-1, program.ErrorPosition());
    EXPECT_EQ(GL_NO_ERROR, glGetError());
}

TEST_F(GPUProgramLive, BindUploadsLocalsUpToTheHighestSet)
{
    CGPUFragmentProgram program(m_manager.get(), Owner(0), 1, &kProgramStamp, kLocalFive);
    const GLenum target = GL_FRAGMENT_PROGRAM_ARB;
    // Values left in the GL by someone else: 3 is inside the upload range, 6 outside.
    m_support->glProgramLocalParameter4fARB(target, 3, 7, 7, 7, 7);
    m_support->glProgramLocalParameter4fARB(target, 6, 9, 9, 9, 9);
    program.SetLocalParameter(5, 0.25f, 0.5f, 0.75f, 1.0f);
    program.Bind();
    float value[4] = {};
    m_support->glGetProgramLocalParameterfvARB(target, 5, value);
    EXPECT_EQ(0.5f, value[1]);
    m_support->glGetProgramLocalParameterfvARB(target, 3, value);
    EXPECT_EQ(0.0f, value[0]);
    m_support->glGetProgramLocalParameterfvARB(target, 6, value);
    EXPECT_EQ(9.0f, value[0]);

    LogRecorder recorder;
    program.SetLocalParameter(16, 1, 1, 1, 1);
    program.SetLocalParameter(unsigned(-1), 1, 1, 1, 1);
    EXPECT_EQ(2u, recorder.assertions.size());
    EXPECT_TRUE(recorder.Asserted("indx < 16"));
    // The refused indices did not widen the upload range.
    program.Bind();
    m_support->glGetProgramLocalParameterfvARB(target, 6, value);
    EXPECT_EQ(9.0f, value[0]);
}

// Many materials generate the same few texts: each text is compiled once, its programs share the
// GL program, and each still draws with its own locals.
TEST_F(GPUProgramLive, ProgramsOfOneTextShareOneCompile)
{
    LogRecorder recorder;
    std::vector<std::unique_ptr<CGPUFragmentProgram>> programs;
    for (int owner = 0; owner < 4; ++owner)
        programs.emplace_back(
            new CGPUFragmentProgram(m_manager.get(), Owner(owner), 1, &kProgramStamp, kLocalFive));
    EXPECT_EQ(1u, m_manager->CompiledProgramCount());
    const GLuint name = programs[0]->Name();
    for (const auto& program : programs) {
        EXPECT_TRUE(program->IsValid());
        EXPECT_EQ(name, program->Name());
    }
    const GLenum target = GL_FRAGMENT_PROGRAM_ARB;
    float value[4] = {};
    programs[0]->SetLocalParameter(5, 1, 1, 1, 1);
    programs[0]->Bind();
    programs[1]->Bind();  // set none: another's value must not show through
    m_support->glGetProgramLocalParameterfvARB(target, 5, value);
    EXPECT_EQ(0.0f, value[0]);

    // New text leaves the shared program to the others.
    EXPECT_TRUE(programs[2]->SetProgram("!!ARBfp1.0\nMOV result.color, program.local[0];\nEND\n"));
    EXPECT_NE(name, programs[2]->Name());
    EXPECT_EQ(2u, m_manager->CompiledProgramCount());
    // The GL program goes with the last program of its text.
    programs[0].reset();
    programs[1].reset();
    EXPECT_TRUE(m_support->glIsProgramARB(name));
    programs[3].reset();
    EXPECT_FALSE(m_support->glIsProgramARB(name));
    EXPECT_EQ(1u, m_manager->CompiledProgramCount());

    // A text that fails is compiled, and logged, once; each program carries the verdict.
    const std::wstring broken = L"!!ARBfp1.0\nMOV result.color, nonsense;\nEND\n";
    CGPUFragmentProgram bad(m_manager.get(), Owner(5), 1, &kProgramStamp, broken);
    CGPUFragmentProgram again(m_manager.get(), Owner(6), 1, &kProgramStamp, broken);
    EXPECT_FALSE(again.IsValid());
    EXPECT_EQ(bad.ErrorPosition(), again.ErrorPosition());
    EXPECT_EQ(bad.ErrorString(), again.ErrorString());
    EXPECT_EQ(1u, recorder.messages.size());
}

class GPUProgramStats : public GLResourceTest::GLFixture {
protected:
    void SetUp() override
    {
        m_options.logProgramStats = 1;
        GLFixture::SetUp();
    }
};

TEST_F(GPUProgramStats, EveryCompileLogsTheStatisticsBlock)
{
    LogRecorder recorder;
    CGPUFragmentProgram good(m_manager.get(), Owner(0), 1, &kProgramStamp, kLocalFive);
    ASSERT_EQ(16u, recorder.messages.size());
    EXPECT_EQ("******* Start GPU program stats", recorder.messages.front());
    EXPECT_EQ("******* End GPU program stats", recorder.messages.back());
    // "Total instructions = <n> of <limit>", as the driver counts them.
    EXPECT_EQ(0u, recorder.messages[1].find("Total instructions = ")) << recorder.messages[1];
    EXPECT_NE(std::string::npos, recorder.messages[1].find(" of ")) << recorder.messages[1];
    EXPECT_EQ(0u, recorder.messages[14].find("Total native attribs = ")) << recorder.messages[14];
    recorder.messages.clear();
    CGPUFragmentProgram bad(m_manager.get(), Owner(0), 2, &kProgramStamp, L"!!ARBfp1.0\nbroken\nEND\n");
    EXPECT_EQ(17u, recorder.messages.size());
    // Queries the vertex target rejects leave no GL error behind.
    recorder.messages.clear();
    CGPUVertexProgram vertex(m_manager.get(), Owner(0), 3, &kProgramStamp,
                             L"!!ARBvp1.0\nMOV result.position, vertex.position;\nEND\n");
    EXPECT_EQ(16u, recorder.messages.size());
    EXPECT_EQ(GL_NO_ERROR, glGetError());
}

// Draws a quad over the whole target with the bound fragment program, the
// texture coordinates running over (0, 0)..(s, t).
void DrawFullQuad(float s, float t)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(s, 0);
    glVertex2f(1, -1);
    glTexCoord2f(s, t);
    glVertex2f(1, 1);
    glTexCoord2f(0, t);
    glVertex2f(-1, 1);
    glEnd();
}

class GPUProgramDraw : public ::testing::Test {
protected:
    static constexpr int kSize = 4;
    void SetUp() override
    {
        ASSERT_TRUE(m_target.IsValid());
        ASSERT_EQ(RENDER_OK, m_target.Activate());
        m_manager.reset(new CGLResourceManager(m_target.Support().Get()));
        m_target.BindFramebuffer(*m_target.Support());
        glViewport(0, 0, kSize, kSize);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_FRAGMENT_PROGRAM_ARB);
    }
    void TearDown() override
    {
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
        m_manager->ReleaseAll();
    }
    std::unique_ptr<CCanvasU8> Read()
    {
        return std::unique_ptr<CCanvasU8>(m_target.ReadPixels(0, 0, kSize, kSize));
    }

    CRenderOffscreen m_target{1, kSize, kSize, false};
    std::unique_ptr<CGLResourceManager> m_manager;
};

TEST_F(GPUProgramDraw, LocalParametersReachTheFragmentColour)
{
    CGPUFragmentProgram program(m_manager.get(), Owner(0), 1, &kProgramStamp, kLocalFive);
    ASSERT_TRUE(program.IsValid());
    program.SetLocalParameter(5, 0.2f, 0.4f, 0.6f, 1.0f);
    program.Bind();
    DrawFullQuad(1, 1);
    auto pixels = Read();
    ASSERT_TRUE(pixels);
    EXPECT_EQ((Rgb{51, 102, 153}), PixelAt(*pixels, 0, 0));
    EXPECT_EQ((Rgb{51, 102, 153}), PixelAt(*pixels, kSize - 1, kSize - 1));
    // A later value takes effect at the next bind.
    program.SetLocalParameter(5, 1.0f, 0.0f, 0.0f, 1.0f);
    program.Bind();
    DrawFullQuad(1, 1);
    pixels = Read();
    EXPECT_EQ((Rgb{255, 0, 0}), PixelAt(*pixels, 1, 2));
}

TEST_F(GPUProgramDraw, TexturesSampleUprightThroughTheirTargetName)
{
    // Row 0 of the canvas is the first row uploaded: the bottom (t = 0) of the texture.
    CCanvasU8 canvas(kSize, kSize, 3, 0);
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x)
            canvas.SetPixel(x, y, CCanvasColour(x / 3.0f, y / 3.0f, 1.0f, 1.0f));
    for (unsigned flags : {0u, unsigned(TEXTURE_RECTANGLE)}) {
        CTexture texture(m_manager.get(), Owner(0), 1, kProgramStamp, &canvas, CNV_INTERP_NEAREST, 64, flags);
        texture.Bind();
        texture.SetNearestFiltering();
        // Anisotropic sampling may blend even with nearest filters: off for exact texels.
        glTexParameterf(texture.Target(), GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);
        const std::wstring name = texture.TargetName();
        const std::wstring text =
            L"!!ARBfp1.0\nTEX result.color, fragment.texcoord[0], texture[0], " + name + L";\nEND\n";
        CGPUFragmentProgram program(m_manager.get(), Owner(0), 2, &kProgramStamp, text);
        ASSERT_TRUE(program.IsValid()) << program.ErrorString();
        program.Bind();
        const float extent = flags != 0 ? float(kSize) : 1.0f;
        DrawFullQuad(extent, extent);
        auto pixels = Read();
        ASSERT_TRUE(pixels);
        // The read-back canvas has its top row first.
        for (uint32_t y = 0; y < kSize; ++y)
            for (uint32_t x = 0; x < kSize; ++x)
                EXPECT_EQ((Rgb{int(x) * 85, int(kSize - 1 - y) * 85, 255}), PixelAt(*pixels, x, y))
                    << (flags ? "RECT " : "2D ") << x << "," << y;
    }
}

}  // namespace
}  // namespace OrvalisSDK
