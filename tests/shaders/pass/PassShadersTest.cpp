// The renderer's pass shaders: what the creator table hands out, their
// parameter names and defaults, and every program variant they generate
// compiled on the test machine's driver.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/GLResourceTestSupport.h"
#include "render/frame/CRenderPassShader.h"
#include "render/frame/CRenderShaderCreators.h"
#include "render/gl/CGPUProgram.h"
#include "shaders/RegisterSceneShaderCreators.h"
#include "shaders/pass/CBlitTextureShader.h"
#include "shaders/pass/CCopyTextureShader.h"
#include "shaders/pass/CDepthPeelShader.h"
#include "shaders/pass/CPeelTestShader.h"
#include "shaders/pass/CShaderDepthOnlyShader.h"
#include "shaders/pass/CShowDepthTextureShader.h"
#include "shaders/pass/CTestFragPosShader.h"
#include "shaders/pass/PassPrograms.h"
#include "support/LogRecorder.h"

namespace OrvalisSDK {
namespace {

// One expected row of the creator table. floats and floatValues run in parallel, the value at
// index i belonging to the name at index i, so both lists need the same length.
struct CDefaults {
    EPassShader kind;
    ShaderParamNames canvases;
    ShaderParamNames floats;
    std::vector<float> floatValues;
    bool generatedProgram;  // a text from construction, else none until SetSource
};

TEST(PassShaders, CreatorTableNamesAndDefaults)
{
    // Registration comes first because this test ends with the creator set to null; a test that
    // runs afterwards has to register again in the same way.
    RegisterSceneShaderCreators();
    const ShaderParamNames strings{"name", "debug_frag_prog"};
    const std::vector<CDefaults> table{
        {EPassShader::DEPTH_PEEL, {"debug_depth_texture"}, {"debug_depth_tex_unit"}, {4.0f}, true},
        {EPassShader::SHADER_DEPTH_ONLY, {}, {"force_float", "force_rgba"}, {0.0f, 0.0f}, true},
        {EPassShader::PEEL_TEST, {}, {}, {}, true},
        {EPassShader::TEST_FRAG_POS, {}, {}, {}, true},
        {EPassShader::COPY_TEXTURE, {}, {}, {}, false},
        {EPassShader::SHOW_DEPTH_TEXTURE, {}, {}, {}, false},
        {EPassShader::BLIT_TEXTURE, {}, {}, {}, false},
    };
    for (const CDefaults& row : table) {
        const int id = static_cast<int>(row.kind);
        const CPtr<CShader> shader = CRenderShaderCreators::CreatePassShader(row.kind);
        ASSERT_TRUE(shader) << id;
        EXPECT_EQ(shader->ParameterNames(PARAM_CANVAS), row.canvases) << id;
        EXPECT_TRUE(shader->ParameterNames(PARAM_COLOUR).empty()) << id;
        EXPECT_EQ(shader->ParameterNames(PARAM_FLOAT), row.floats) << id;
        EXPECT_EQ(shader->ParameterNames(PARAM_STRING), strings) << id;
        EXPECT_TRUE(shader->ParameterNames(PARAM_VECTOR).empty()) << id;
        for (size_t i = 0; i < row.floats.size(); ++i) {
            // Minus one is none of the expected defaults, so a GetFloat that reports success
            // without writing the value still fails the comparison below.
            float value = -1.0f;
            EXPECT_TRUE(shader->GetFloat(row.floats[i], value)) << id;
            EXPECT_EQ(value, row.floatValues[i]) << id << " " << row.floats[i];
        }
        std::string text;
        // One flag drives both checks: a shader with no program yet must return false and also
        // leave text empty, while the others must return true with some text.
        EXPECT_EQ(shader->GetString("debug_frag_prog", text), row.generatedProgram) << id;
        EXPECT_EQ(!text.empty(), row.generatedProgram) << id;
        EXPECT_EQ(shader->NumRenderPasses(nullptr), 1u) << id;
        EXPECT_FALSE(shader->IsTransparent()) << id;
        EXPECT_TRUE(shader->UsesVertexAttributes()) << id;
    }
    CRenderShaderCreators::SetPassShaderCreator(nullptr);
    EXPECT_FALSE(CRenderShaderCreators::CreatePassShader(EPassShader::BLIT_TEXTURE));
}

TEST(PassShaders, SetSourceWritesTheProgram)
{
    CCopyTextureShader copy;
    // A null source is enough to write the text, and it comes out with the RECT target; the 2 is
    // passed on as the generator's second argument.
    copy.SetSource(nullptr, 2);
    std::string text;
    ASSERT_TRUE(copy.GetString("debug_frag_prog", text));
    EXPECT_EQ(text, CopyTextureProgram("RECT", 2));

    CBlitTextureShader blit;
    // The last five arguments are the mode, the origin x and y, and the width and height, in the
    // order the options below are filled.
    blit.SetSource(nullptr, 0, 2, 10, 20, 5, 3);
    ASSERT_TRUE(blit.GetString("debug_frag_prog", text));
    CBlitProgramOptions options;
    options.mode = 2;
    options.originX = 10;
    options.originY = 20;
    options.width = 5;
    options.height = 3;
    // Equality with the generator would hold whatever the generator writes, so the two searches
    // below fix literal numbers. With origin (10, 20) and size 5 by 3, halving downwards gives 10
    // + 2 = 12 and 20 + 1 = 21.
    EXPECT_EQ(text, BlitTextureProgram(options));
    // Odd source: the quadrant origin lands at (2, 1) from the target origin
    // and the odd row and column step back by one.
    EXPECT_NE(text.find("PARAM mins = {12, 21, 0.0, 0.0};"), std::string::npos) << text;
    EXPECT_NE(text.find("ADD tc, tc, {-1, -1, 0.0, 0.0};"), std::string::npos) << text;
}

TEST(PassShaders, AnOperationAShaderDoesNotOfferIsReportedAndChangesNothing)
{
    RegisterSceneShaderCreators();
    // Held through the base type because that interface carries operations of the other pass
    // shaders too, so the unsupported calls below compile.
    const CPtr<CRenderPassShader> copy = CRenderShaderCreators::CreatePassShader(EPassShader::COPY_TEXTURE);
    ASSERT_TRUE(copy);
    TestSupport::LogRecorder log;
    copy->SetDepthTexture(nullptr, 1);
    copy->Setup(nullptr, 1, 0.0f, false, false, false);
    // Seven arguments select the blit form of SetSource, which the copy shader does not take; each
    // of the three calls must add one assertion.
    copy->SetSource(nullptr, 1, 2, 0, 0, 4, 4);
    EXPECT_EQ(3u, log.assertions.size());
    std::string text;
    EXPECT_FALSE(copy->GetString("debug_frag_prog", text));
    // What it does offer works through the same interface.
    copy->SetSource(nullptr, 1);
    EXPECT_EQ(3u, log.assertions.size());
    ASSERT_TRUE(copy->GetString("debug_frag_prog", text));
    EXPECT_EQ(text, CopyTextureProgram("RECT", 1));
}

TEST(PassShaders, BlitTileScissorsAndQuadrants)
{
    struct CRow {
        int mode, w, h;
        int qx, qy;
        CBlitScissor box;
    };
    const int ox = 100, oy = 200;
    const std::vector<CRow> rows{
        {0, 8, 6, 0, 0, {ox, oy, 8, 6}},         {1, 8, 6, 0, 3, {ox, oy + 3, 4, 6}},
        {2, 8, 6, 4, 3, {ox + 4, oy + 3, 8, 6}}, {3, 8, 6, 0, 0, {ox, oy, 4, 3}},
        {4, 8, 6, 4, 0, {ox + 4, oy, 8, 3}},     {2, 5, 3, 2, 1, {ox + 2, oy + 1, 5, 3}},
        {3, 5, 3, 0, 0, {ox, oy, 3, 2}},
    };
    // In the odd 5 by 3 tile, mode 3 starts at the corner and takes 3 by 2, rounding up, while
    // mode 2 starts at (2, 1), rounding down, so the middle column and row belong to both.
    for (const CRow& row : rows) {
        int qx = -1, qy = -1;
        // Mode 0 stands for the whole tile and has no quadrant, so the zeros in its row are not
        // compared.
        if (row.mode != 0) {
            BlitTileQuadrant(row.mode, row.w, row.h, qx, qy);
            EXPECT_EQ(qx, row.qx) << row.mode;
            EXPECT_EQ(qy, row.qy) << row.mode;
        }
        const CBlitScissor box = BlitTileScissor(row.mode, ox, oy, row.w, row.h);
        EXPECT_EQ(box.x, row.box.x) << row.mode << " " << row.w;
        EXPECT_EQ(box.y, row.box.y) << row.mode << " " << row.w;
        EXPECT_EQ(box.width, row.box.width) << row.mode << " " << row.w;
        EXPECT_EQ(box.height, row.box.height) << row.mode << " " << row.w;
    }
}

struct CPassVariant {
    std::string label;
    std::string text;
};

// Builds the list that the compile test walks. The peel loops give 2 x 2 x 2 x 2 = 16 option sets
// with three programs apiece, 48 in all; four single programs, 4 depth views and 20 blits bring
// the total to 76.
std::vector<CPassVariant> PassVariants()
{
    std::vector<CPassVariant> variants;
    for (const char* target : {"RECT", "2D"})
        for (int flip = 0; flip < 2; ++flip)
            for (int direct = 0; direct < 2; ++direct)
                for (float fudge : {0.0f, 1e-7f}) {
                    // Fresh options for each combination, since the keep loop below leaves
                    // keepEqual set.
                    CPeelProgramOptions options;
                    options.target = target;
                    options.unit = 3;
                    options.flip = flip != 0;
                    options.directDepth = direct != 0;
                    options.fudge = fudge;
                    const std::string label = std::string(target) + " flip " + std::to_string(flip) +
                                              " direct " + std::to_string(direct) + " fudge " +
                                              std::to_string(fudge);
                    // The peel program is built before keepEqual is touched, so it sees the
                    // default.
                    variants.push_back({"peel " + label, DepthPeelProgram(options)});
                    for (int keep = 0; keep < 2; ++keep) {
                        options.keepEqual = keep != 0;
                        variants.push_back({"peel test " + label + " keep " + std::to_string(keep),
                                            PeelTestProgram(options)});
                    }
                }
    variants.push_back({"depth only float", ShaderDepthOnlyProgram(true)});
    variants.push_back({"depth only packed", ShaderDepthOnlyProgram(false)});
    variants.push_back({"fragment position", TestFragPosProgram()});
    variants.push_back({"copy", CopyTextureProgram("RECT", 0)});
    for (int flip = 0; flip < 2; ++flip)
        for (int offset : {0, 1})
            variants.push_back(
                {"show depth flip " + std::to_string(flip) + " offset " + std::to_string(offset),
                 ShowDepthTextureProgram("RECT", 1, flip != 0, offset, -offset)});
    for (int mode = 0; mode <= 4; ++mode)
        for (int w : {8, 5})
            for (int offset : {0, 1}) {
                CBlitProgramOptions options;
                options.mode = mode;
                options.width = w;
                // Even 8 by 6 and odd 5 by 3 tiles are both covered, because odd sizes bring in
                // the extra step back by one that the mode 2 text above shows.
                options.height = w == 8 ? 6 : 3;
                options.originX = 7;
                options.originY = 9;
                options.offsetX = offset;
                options.offsetY = offset;
                variants.push_back({"blit mode " + std::to_string(mode) + " width " + std::to_string(w) +
                                        " offset " + std::to_string(offset),
                                    BlitTextureProgram(options)});
            }
    return variants;
}

class PassProgramCompile : public GLResourceTest::GLFixture {};

TEST_F(PassProgramCompile, EveryVariantCompiles)
{
    for (const CPassVariant& variant : PassVariants()) {
        // The program takes wide text; copying char by char is enough as long as the generators
        // write plain ASCII. The object lives for one turn of the loop, so it is destroyed before
        // the next variant is compiled.
        CGPUFragmentProgram program(m_manager.get(), nullptr, 0, nullptr,
                                    std::wstring(variant.text.begin(), variant.text.end()));
        EXPECT_TRUE(program.IsValid())
            << variant.label << ": at " << program.ErrorPosition() << " " << program.ErrorString() << "\n"
            << variant.text;
    }
}

}  // namespace
}  // namespace OrvalisSDK
