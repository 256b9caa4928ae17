// Two engines drawing on two threads while shaders die inside drains (the
// coincident-group debug colours) and between frames: every drain runs to
// its end and neither engine waits on the other for ever.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "EngineTestSupport.h"
#include "shaders/CPlainColourShader.h"

namespace OrvalisSDK {
namespace {

using namespace EngineTest;

CPtr<CSceneNode> GroupScene()
{
    CModel model;
    {
        CModelEditor editor(model, ME_UPDATE_BOUNDS | ME_DROP_DEGENERATE | ME_LINK_TRIANGLES);
        for (int k = 0; k < 2; ++k) {
            const uint32_t base = static_cast<uint32_t>(editor.NumVertices());
            const CVector3 corners[4] = {CVector3(-1, -1, 0), CVector3(1, -1, 0), CVector3(1, 1, 0),
                                         CVector3(-1, 1, 0)};
            editor.AddVertices(corners, 4);
            CSurface surface = QuadSurface(0, Flat(1, 0, 0));
            surface.SetCoincidentGroup(0);
            surface.SetCoincidentPriority(static_cast<float>(k));
            editor.AddSurface(surface, base);
        }
        editor.AddCoincidentGroup(std::vector<uint32_t>{0, 1});
    }
    return CPtr<CSceneNode>(new CSceneNode(model));
}

TEST(CRenderEngineThreads, ShadersDyingInsideDrainsNeverStallTwoEngines)
{
    RegisterSceneShaderCreators();
    std::atomic<int> frames{0};
    auto draw = [&frames](bool debugColours) {
        Rig rig(8, 8);
        CRenderingOptions options;
        options.coincidentDebug = debugColours ? 1 : 0;
        rig.Engine().SetRenderingOptions(options);
        rig.Engine().SetScene(GroupScene());
        for (int i = 0; i < 40; ++i) {
            {
                // Dies between frames: the next frame releases it through a drain.
                CPtr<CShader> passing(new CPlainColourShader(Colour(0.0f, 0.0f, 1.0f, 1.0f, 0)));
            }
            rig.Engine().Render(false);
            ++frames;
        }
    };
    std::thread first(draw, true), second(draw, false);
    first.join();
    second.join();
    EXPECT_EQ(80, frames.load());
}

}  // namespace
}  // namespace OrvalisSDK
