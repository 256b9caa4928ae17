/*
 * Checks that registration makes the scene's creators hand out the real sky box and mirror
 * shaders, and that a mirror node passes its height, normal and colour settings on to its shader.
 */
#include "shaders/RegisterSceneShaderCreators.h"

#include "scene/graph/CMirrorNode.h"
#include "scene/shading/CSceneShaderCreators.h"
#include "shaders/CMirrorShader.h"
#include "shaders/CSkyBoxShader.h"

#include <gtest/gtest.h>

namespace OrvalisSDK {
namespace {

TEST(RegisterSceneShaderCreators, FixedNodesGetTheRealShaders)
{
    RegisterSceneShaderCreators();
    const CPtr<CShader> sky = CSceneShaderCreators::CreateSkyBoxShader();
    const CPtr<CShader> other = CSceneShaderCreators::CreateSkyBoxShader();
    EXPECT_NE(sky.DynamicCast<CSkyBoxShader>(), nullptr);
    EXPECT_NE(sky, other);  // one per face

    CMirrorNode mirror(1.0F, 2.0F);
    const CPtr<CMirrorShader> shader = mirror.Shader().DynamicCast<CMirrorShader>();
    // The creators are shared by the whole process, so they are cleared once both shaders exist,
    // and before the assertions, since a failing one returns early and would leave them registered
    // for other tests.
    CSceneShaderCreators::SetMirrorCreator(nullptr);
    CSceneShaderCreators::SetSkyBoxCreator(nullptr);

    ASSERT_TRUE(shader);
    CVector4 v;
    ASSERT_TRUE(shader->GetVector("normal", v));
    EXPECT_EQ(v, CVector4(0, 1, 0, 0));
    ASSERT_TRUE(shader->GetVector("position", v));
    EXPECT_EQ(v, CVector4(0, 2, 0, 0));
    float strength = 0.0F;
    ASSERT_TRUE(shader->GetFloat("colourStrength", strength));
    EXPECT_FLOAT_EQ(strength, 0.25F);
    Colour rgb;
    ASSERT_TRUE(shader->GetColourRGB("colour", rgb));
    EXPECT_EQ(rgb.Channel(0) + rgb.Channel(1) + rgb.Channel(2), 0.0F);  // black
}

}  // namespace
}  // namespace OrvalisSDK
