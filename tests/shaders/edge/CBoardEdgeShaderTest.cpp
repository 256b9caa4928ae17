/*
 * Checks the starting state of two shaders, then how the edge shader stores a program text and a
 * default canvas. Names and values are read back through the public getters, which return false
 * when a listed parameter holds no value. The canvas test goes deeper, through a probe type, to
 * see the stored entry and its stamp.
 */
#include "shaders/edge/CBoardEdgeShader.h"

#include <gtest/gtest.h>

#include "ShaderTestSupport.h"

#include "imaging/canvas/CCanvasU8.h"
#include "shaders/material/CWireframeShader.h"

namespace OrvalisSDK {
namespace {

// Makes CShader::FindCanvasParam callable from the tests, because the stamp sits on the stored
// entry and GetCanvas hands out only the canvas.
struct EdgeProbe : CBoardEdgeShader {
    using CShader::FindCanvasParam;
};

TEST(CBoardEdgeShader, ParameterListsAndDefaults)
{
    EdgeProbe shader;
    EXPECT_EQ(ShaderParamNames({"image", "mask"}), shader.ParameterNames(PARAM_CANVAS));
    EXPECT_EQ(ShaderParamNames({"name", "debug_frag_prog", "wrap_st"}), shader.ParameterNames(PARAM_STRING));
    float version = 0.0f;
    EXPECT_TRUE(shader.GetFloat("version", version));
    EXPECT_FLOAT_EQ(1.0f, version);
    std::string wrap;
    EXPECT_TRUE(shader.GetString("wrap_st", wrap));
    EXPECT_EQ("WRAP", wrap);
    Colour border;
    EXPECT_TRUE(shader.GetColour("border_colour", border));
    EXPECT_TRUE(ShaderTest::SameValues(Colour(0.0f, 0.0f, 0.0f, 1.0f, 0), border));
    EXPECT_EQ(CBoardEdgeShader::GeneratedProgramText(), shader.GetFragmentProgram());
    CPtr<CCanvas> image;
    // The name is listed above, yet nothing is stored under it until a canvas is set or the
    // default is put in.
    EXPECT_FALSE(shader.GetCanvas("image", image));
    EXPECT_TRUE(shader.UsesVertexAttributes());
    EXPECT_FALSE(shader.IsTransparent());
}

TEST(CBoardEdgeShader, FragmentProgramRoundTrips)
{
    CBoardEdgeShader shader;
    shader.SetFragmentProgram("!!ARBfp1.0\nMOV result.color, 1;\nEND\n");
    EXPECT_EQ("!!ARBfp1.0\nMOV result.color, 1;\nEND\n", shader.GetFragmentProgram());
}

TEST(CBoardEdgeShader, DefaultCanvasGoesInOnceWithoutRestamping)
{
    EdgeProbe shader;
    shader.LockParameters();
    shader.PutDefaultCanvas("image");
    shader.UnlockParameters();
    const auto* entry = shader.FindCanvasParam("image");
    // ASSERT, because the lines below dereference the entry and its canvas.
    ASSERT_NE(nullptr, entry);
    ASSERT_TRUE(entry->Data());
    EXPECT_EQ(1u, entry->m_stamp.m_stamp);
    EXPECT_EQ(2u, entry->Data()->Width());
    EXPECT_EQ(1u, entry->Data()->Channels());
    // Texel (1, 1) lies diagonally from the origin, so a fill that covered only the first row
    // would fail.
    EXPECT_EQ(255, *entry->Data()->PixelU8(1, 1, 0));
    // A canvas set by the user is never replaced.
    CPtr<CCanvas> own(new CCanvasU8(3, 3, 3, 0));
    shader.SetCanvas("image", own);
    shader.PutDefaultCanvas("image");
    // Compares addresses, not texels, so even an identical copy would fail.
    EXPECT_EQ(own.Get(), shader.FindCanvasParam("image")->Data().Get());
}

TEST(CWireframeShader, ParametersAndDefaults)
{
    CWireframeShader shader;
    EXPECT_EQ(ShaderParamNames({"colour"}), shader.ParameterNames(PARAM_COLOUR));
    EXPECT_EQ(ShaderParamNames({"linewidth"}), shader.ParameterNames(PARAM_FLOAT));
    EXPECT_EQ(ShaderParamNames({"name"}), shader.ParameterNames(PARAM_STRING));
    float width = 0.0f;
    EXPECT_TRUE(shader.GetFloat("linewidth", width));
    EXPECT_FLOAT_EQ(1.0f, width);
    Colour colour;
    // Unlike linewidth, colour is listed without a default.
    EXPECT_FALSE(shader.GetColour("colour", colour));
    EXPECT_FALSE(shader.UsesVertexAttributes());
    EXPECT_EQ(1u, shader.NumRenderPasses(nullptr));
}

}  // namespace
}  // namespace OrvalisSDK
