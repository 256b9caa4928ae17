// The four tile passes of a tiled frame: each draws one quarter of the view
// at twice the resolution; downsampled into their quarters they give the
// single-pass image.

#include <gtest/gtest.h>

#include <cstdlib>

#include "EngineTestSupport.h"
#include "render/buckets/BucketBuilder.h"
#include "render/frame/CRenderQueue.h"
#include "render/frame/CRenderThread.h"
#include "render/frame/RenderCommands.h"

namespace OrvalisSDK {
namespace {

using namespace EngineTest;
using RenderTest::PixelAt;
using RenderTest::Rgb;

// The reference image comes from an ordinary engine frame, while the tiles are made by pushing
// each pass's commands onto the engine's queue by hand and running them at once. Every pass reuses
// the same target, so its pixels are read back before the next pass begins. Each 2x2 block of a
// tile is averaged and compared with one pixel of the matching quarter of the reference, skipping
// blocks that straddle an edge. A minimum number of compared pixels keeps the test from passing on
// skipped blocks alone.
TEST(TiledFramePasses, FourTilesAddUpToTheSinglePassImage)
{
    const int size = 32;
    Rig rig(size, size);
    CPtr<CSceneNode> root(new CSceneNode);
    root->AddChild(QuadNode(-1.6f, -1.2f, 0.4f, 0.9f, 0.0f, Flat(0, 1, 0)));
    root->AddChild(QuadNode(-0.3f, -0.7f, 1.3f, 1.4f, 0.5f, Flat(1, 0, 0)));
    root->AddChild(QuadNode(-1.0f, 0.3f, -0.2f, 1.5f, 0.8f, Flat(0, 0, 1)));
    auto single = rig.Frame(root);
    ASSERT_TRUE(single);

    std::vector<CPlane> planes;
    const CViewDesc view = FrontView(size, size);
    view.FrustumPlanes(planes);
    CRenderEngine& engine = rig.Engine();
    CRenderQueue& queue = *engine.Queue();
    for (int pass = 1; pass <= 4; ++pass) {
        // The models are gathered afresh for each pass, against planes of the whole view and not
        // of the tile; only the pass number given to the pre-frame command selects the quarter.
        CGatherForRenderVisitor visitor(planes);
        root->Accept(visitor);
        queue.Push(new CRenderActivateTargetFramebufferCmd);
        queue.Push(new CRenderPreFrameCmd(false, pass));
        // Colour and depth are cleared before the buckets, since the target still holds the
        // previous tile.
        queue.Push(new CRenderRepaintCmd(true, true, false));
        BuildRenderBuckets(nullptr, queue, nullptr, *visitor.Models(), view, false);
        queue.Push(new CRenderRepaintCmd(false, true, false));
        queue.Push(new CRenderPostFrameCmd);
        engine.Thread()->RunCommands();
        std::unique_ptr<CCanvasU8> tile(rig.Target().ReadPixels(0, 0, size, size));
        ASSERT_TRUE(tile);
        // Pass 1 the top-left quarter, 2 top-right, 3 bottom-left, 4 bottom-right.
        const int qx = (pass == 2 || pass == 4) ? size / 2 : 0;
        const int qy = (pass >= 3) ? size / 2 : 0;
        int compared = 0;
        for (int y = 0; y < size / 2; ++y)
            for (int x = 0; x < size / 2; ++x) {
                int sum[3] = {0, 0, 0};
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        const Rgb c = PixelAt(*tile, uint32_t(2 * x + dx), uint32_t(2 * y + dy));
                        sum[0] += c.r;
                        sum[1] += c.g;
                        sum[2] += c.b;
                    }
                // Adding 2 rounds to nearest: a sum of 510 gives 128, where plain division would
                // give 127. Four equal pixels always average back to their own value.
                const Rgb down{(sum[0] + 2) / 4, (sum[1] + 2) / 4, (sum[2] + 2) / 4};
                const Rgb whole = PixelAt(*single, uint32_t(qx + x), uint32_t(qy + y));
                // Edges are sampled differently at the two resolutions: compare
                // where the four tile pixels agree.
                const Rgb first = PixelAt(*tile, uint32_t(2 * x), uint32_t(2 * y));
                // The average stands in for a full comparison of the four: 255, 255, 255, 254
                // still averages to 255 and passes, while a block half red and half green does
                // not.
                if (down != first)
                    continue;
                ++compared;
                EXPECT_LE(
                    std::abs(down.r - whole.r) + std::abs(down.g - whole.g) + std::abs(down.b - whole.b), 1)
                    << "pass " << pass << " at " << x << "," << y << ": " << down << " vs " << whole;
            }
        // A quarter has 256 pixels, and more than 128 of them must have been compared.
        EXPECT_GT(compared, size * size / 8) << pass;
    }
}

}  // namespace
}  // namespace OrvalisSDK
