// Frame time of a 250 x 250 offscreen engine with one canvas overlay of
// n x n texels over an empty scene, after its first frame, against the same
// engine drawing the empty scene without the overlay, in the same run. An
// unchanged overlay is drawn from its texture: its cost must not follow its
// texel count.

#include <benchmark/benchmark.h>

#include <memory>

#include "imaging/canvas/CCanvasU8.h"
#include "render/frame/CRenderEngine.h"
#include "render/overlays/CRenderOverlay.h"
#include "render/targets/CRenderOffscreen.h"
#include "scene/graph/CSceneNode.h"
#include "shaders/RegisterSceneShaderCreators.h"

using namespace OrvalisSDK;

namespace {

constexpr int kSide = 250;

CPtr<CCanvas> Gradient(uint32_t side)
{
    CPtr<CCanvas> canvas(new CCanvasU8(side, side, 4, 0));
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x)
            canvas->SetPixel(x, y, CCanvasColour(float(x) / side, float(y) / side, 0.5f, 0.75f));
    return canvas;
}

void RenderFrames(benchmark::State& state, uint32_t overlaySide)
{
    RegisterSceneShaderCreators();
    CRenderOffscreen target(1, kSide, kSide, false);
    CRenderEngine engine;
    if (!target.IsValid() || engine.Init(&target, CRenderInitOptions(), CGfxOverrides()) != 0) {
        state.SkipWithError("no engine");
        return;
    }
    CViewDesc view;
    view.SetViewport(kSide, kSide);
    engine.SetView(view);
    engine.SetScene(CPtr<CSceneNode>(new CSceneNode));
    if (overlaySide > 0)
        engine.ForegroundOverlays().InsertAt(
            CreateCanvasOverlay(Gradient(overlaySide), 0.1f, 0.1f, 0.8f, 0.8f, 1.0f), 0);
    engine.Render(true);  // the first frame uploads
    for (auto _ : state) {
        engine.Render(true);
        std::unique_ptr<CCanvasU8> frame(target.ReadPixels(0, 0, kSide, kSide));
        benchmark::DoNotOptimize(frame.get());
    }
}

void BM_CanvasOverlayFrame(benchmark::State& state)
{
    RenderFrames(state, static_cast<uint32_t>(state.range(0)));
}

// The baseline: the same engine and frame without an overlay.
void BM_NoOverlayFrame(benchmark::State& state)
{
    RenderFrames(state, 0);
}

}  // namespace

BENCHMARK(BM_NoOverlayFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CanvasOverlayFrame)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);
