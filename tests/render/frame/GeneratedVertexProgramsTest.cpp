/*
 * Checks the ARB vertex programs the renderer generates: first their text, built by static
 * functions that need no context, then the compiled programs, fetched through an engine on an
 * offscreen target. The arguments are the kind, the texture unit whose matrix holds the world
 * transform, and the unit of the texture transform, where -1 means none. Plain programs accept -1,
 * lit ones do not.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <string>

#include "RenderTestSupport.h"
#include "render/frame/CRenderEngine.h"
#include "render/frame/CRenderer.h"
#include "render/gl/CGPUProgram.h"
#include "render/gl/CRenderSupport.h"
#include "render/targets/CRenderOffscreen.h"

namespace OrvalisSDK {
namespace {

TEST(GeneratedVertexPrograms, GoldenTextOfThePassShaderProgram)
{
    const std::wstring expected =
        L"!!ARBvp1.0\n\nATTRIB V  = vertex.position;\nATTRIB TX = vertex.attrib[8];\nATTRIB N  = "
        L"vertex.attrib[9];\n"
        L"\nPARAM mvp[4]   = { state.matrix.mvp };\nPARAM camPos = program.local[0];\n"
        L"PARAM\ttxMat[4] = { state.matrix.texture[0] };\n"
        L"\nOUTPUT oV  = result.position;\nOUTPUT oTX = result.texcoord[0];\nOUTPUT oN  = "
        L"result.texcoord[1];\n"
        L"OUTPUT oE  = result.texcoord[4];\n\nTEMP rN;\nTEMP rN2;\n"
        L"TEMP worldV;\n\nDP4 oV.x, mvp[0], V;\nDP4 oV.y, mvp[1], V;\nDP4 oV.z, mvp[2], V;\nDP4 oV.w, "
        L"mvp[3], V;\n\n"
        L"DP4 worldV.x, txMat[0], V;\nDP4 worldV.y, txMat[1], V;\nDP4 worldV.z, txMat[2], V;\nSUB oE, "
        L"worldV, camPos;\n"
        L"\nDP3 rN.x, txMat[0], N;\nDP3 rN.y, txMat[1], N;\nDP3 rN.z, txMat[2], N;\n\nDP3 rN2.w, rN, rN;\n"
        L"RSQ rN2.w, rN2.w;\nMUL rN.xyz, rN2.w, rN;\n\nMOV oTX, TX;\nMOV oN,\trN;\n\nEND\n";
    // World unit 0 gives texture[0] for txMat, and unit -1 leaves out ttMat altogether. The
    // comparison is exact, tabs and blank lines included.
    EXPECT_EQ(expected, CRenderer::BuildVertexProgramText(1, 0, -1, false));
}

TEST(GeneratedVertexPrograms, PiecesFollowKindUnitsVendorAndLighting)
{
    // World unit 3 and transform unit 0 must end up in different matrices: txMat reads texture[3],
    // ttMat reads texture[0].
    const std::wstring frame = CRenderer::BuildVertexProgramText(0, 3, 0, false);
    EXPECT_NE(std::wstring::npos, frame.find(L"PARAM\ttxMat[4] = { state.matrix.texture[3] };\n"));
    EXPECT_NE(std::wstring::npos, frame.find(L"PARAM\tttMat[4] = { state.matrix.texture[0] };\n"));
    EXPECT_NE(std::wstring::npos, frame.find(L"MUL rT, rT2, ttMat[0].x;\n"));
    EXPECT_EQ(std::wstring::npos, frame.find(L"texXform"));
    const std::wstring flat = CRenderer::BuildVertexProgramText(1, 3, 0, false);
    // The blanks after T and oT matter: without them the search would hit ATTRIB TX and oTX, which
    // this kind does declare.
    for (const wchar_t* absent : {L"ATTRIB T ", L"oT ", L"oB ", L"rT", L"rB"})
        EXPECT_EQ(std::wstring::npos, flat.find(absent)) << absent;
    // With the last flag set, the transform comes from program locals instead of ttMat. texXform3
    // sits in local 4, between camPos in local 0 and lightPos in local 5.
    const std::wstring intel = CRenderer::BuildVertexProgramText(0, 3, 0, true);
    EXPECT_NE(std::wstring::npos, intel.find(L"PARAM texXform3 = program.local[4];\n"));
    EXPECT_NE(std::wstring::npos, intel.find(L"MUL rT, rT2, texXform0.x;\n"));
    const std::wstring lit = CRenderer::BuildLitVertexProgramText(0, 3, 0, false);
    EXPECT_NE(std::wstring::npos, lit.find(L"PARAM lightPos = program.local[5];\n"));
    EXPECT_NE(std::wstring::npos, lit.find(L"OUTPUT oI  = result.texcoord[5];\n\nTEMP rN;"));
    EXPECT_NE(std::wstring::npos, lit.find(L"SUB oE, worldV, camPos;\nSUB oI, worldV, lightPos;\n"));
}

// Restores the process locale when the test ends.
class ScopedLocale {
public:
    explicit ScopedLocale(const char* name) : m_previous(std::locale())
    {
        try {
            // An unknown name makes the std::locale constructor throw before the global locale is
            // touched, so m_ok stays false. For a named locale the call also sets the C locale,
            // which printf-style formatting follows.
            std::locale::global(std::locale(name));
            m_ok = true;
        } catch (const std::runtime_error&) {}
    }
    ~ScopedLocale() { std::locale::global(m_previous); }
    bool Ok() const { return m_ok; }

private:
    std::locale m_previous;
    bool m_ok = false;
};

TEST(GeneratedVertexPrograms, EveryCombinationCompilesUnderACommaDecimalLocale)
{
    // Declared first and so destroyed last: the engine and target are still torn down under the
    // German locale.
    ScopedLocale german("de_DE.UTF-8");
    ASSERT_TRUE(german.Ok()) << "the de_DE.UTF-8 locale is not installed";
    CRenderOffscreen target(1, 16, 16, false);
    ASSERT_TRUE(target.IsValid());
    CRenderEngine engine;
    ASSERT_EQ(0, engine.Init(&target, CRenderInitOptions(), CGfxOverrides()));
    CRenderer& renderer = *engine.Renderer();
    // The programs are requested directly, not from a drain, so the context is made current here.
    ASSERT_EQ(RENDER_OK, target.Activate());
    ASSERT_TRUE(renderer.Support()->PROGRAMS);
    // 0.5 and 0.25 have fractions, which a locale-dependent conversion would write as 0,5 and
    // 0,25.
    const float xform[16] = {0.5f, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0.25f, 0, 0, 1};
    // 2 kinds, 8 world units and 9 transform units (-1 to 7) make 144 plain programs; the lit ones
    // skip -1 and make 128.
    for (int kind = 0; kind < 2; ++kind)
        for (unsigned world = 0; world < 8; ++world)
            for (int unit = -1; unit < 8; ++unit) {
                CGPUVertexProgram* program = renderer.VertexProgram(kind, world, unit, xform);
                ASSERT_NE(nullptr, program);
                EXPECT_TRUE(program->IsValid())
                    << kind << " " << world << " " << unit << ": " << program->ErrorString();
                EXPECT_EQ(program, renderer.VertexProgram(kind, world, unit, nullptr));  // cached
                if (unit < 0)
                    continue;
                CGPUVertexProgram* lit = renderer.LitVertexProgram(kind, world, unit, xform);
                ASSERT_NE(nullptr, lit);
                EXPECT_TRUE(lit->IsValid()) << "lit " << kind << " " << world << " " << unit;
            }
    // No transform and transform unit 0 must not share a cache entry, since their texts differ.
    EXPECT_NE(renderer.VertexProgram(1, 0, -1, nullptr), renderer.VertexProgram(1, 0, 0, nullptr));
}

TEST(GeneratedVertexPrograms, UnitsOutsideTheTablesGiveNull)
{
    CRenderOffscreen target(1, 16, 16, false);
    ASSERT_TRUE(target.IsValid());
    CRenderEngine engine;
    ASSERT_EQ(0, engine.Init(&target, CRenderInitOptions(), CGfxOverrides()));
    ASSERT_EQ(RENDER_OK, target.Activate());
    CRenderer& renderer = *engine.Renderer();
    RenderTest::LogRecorder recorder;
    // Units run from 0 to 7, so 8 is the first one refused.
    EXPECT_EQ(nullptr, renderer.VertexProgram(0, 8, -1, nullptr));
    EXPECT_EQ(nullptr, renderer.VertexProgram(0, 0, 8, nullptr));
    EXPECT_EQ(nullptr, renderer.LitVertexProgram(0, 0, -1, nullptr));
    EXPECT_EQ(nullptr, renderer.LitVertexProgram(0, 8, 0, nullptr));
    EXPECT_TRUE(recorder.Asserted("model2worldUnit < CUBE_TEX_SLOTS"));
    EXPECT_TRUE(recorder.Asserted("textureXformUnit < CUBE_TEX_SLOTS"));
}

}  // namespace
}  // namespace OrvalisSDK
