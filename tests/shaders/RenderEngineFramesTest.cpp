// Whole frames through the engine on an offscreen target, read back as pixels.

#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "render/overlays/CRenderOverlay.h"
#include "scene/model/CubeMaker.h"

namespace OrvalisSDK {
namespace {

using namespace EngineTest;
using RenderTest::PixelAt;
using RenderTest::Rgb;

const Rgb kBlack{0, 0, 0};
const Rgb kRed{255, 0, 0};
const Rgb kGreen{0, 255, 0};

TEST(RenderEngineFrames, RedQuadInFrontOfGreenShowsRedAndClearCorners)
{
    Rig rig(32, 32);
    ASSERT_EQ(0, rig.InitResult());
    CPtr<CSceneNode> root(new CSceneNode);
    root->AddChild(QuadNode(-1, -1, 1, 1, 0.0f, Flat(0, 1, 0)));  // behind, added first
    root->AddChild(QuadNode(-0.5f, -0.5f, 0.5f, 0.5f, 0.5f, Flat(1, 0, 0)));
    auto frame = rig.Frame(root);
    ASSERT_TRUE(frame);
    EXPECT_EQ(kRed, PixelAt(*frame, 16, 16));
    EXPECT_EQ(kBlack, PixelAt(*frame, 0, 0));
    EXPECT_EQ(kBlack, PixelAt(*frame, 31, 31));
    EXPECT_EQ(kGreen, PixelAt(*frame, 16, 9));  // green around the red quad
}

}  // namespace
}  // namespace OrvalisSDK
