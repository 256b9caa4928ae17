#include "shaders/CSkyBoxShader.h"

#include "imaging/canvas/CCanvasU8.h"

#include <gtest/gtest.h>

namespace OrvalisSDK {
namespace {

TEST(CSkyBoxShader, ParameterListsAndDefaults)
{
    CSkyBoxShader shader;
    const struct {
        int kind;
        ShaderParamNames names;
    } cases[] = {
        {0, {}},
        {PARAM_CANVAS, {"cubeface"}},
        {PARAM_COLOUR, {}},
        {PARAM_FLOAT, {"max_skybox_resolution"}},
        {PARAM_STRING, {"name"}},
        {PARAM_VECTOR, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shader.ParameterNames(c.kind), c.names) << "kind " << c.kind;

    float resolution = 0.0F;
    ASSERT_TRUE(shader.GetFloat("max_skybox_resolution", resolution));
    EXPECT_EQ(resolution, 1024.0F);
    CPtr<CCanvas> face;
    EXPECT_FALSE(shader.GetCanvas("cubeface", face));
    const CPtr<CCanvas> image(new CCanvasU8(4, 4, 3, 0));
    shader.SetCanvas("cubeface", image);
    ASSERT_TRUE(shader.GetCanvas("cubeface", face));
    EXPECT_EQ(face, image);
    EXPECT_FALSE(shader.IsTransparent());
    EXPECT_EQ(shader.NumRenderPasses(nullptr), 1U);
}

}  // namespace
}  // namespace OrvalisSDK
