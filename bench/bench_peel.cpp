// Frame time of transparent and mirrored frames on llvmpipe at 1024 x 768,
// over the generated carton scene of about 200 000 triangles: with 30% of
// the cartons transparent, depth-peeled to at most four layers, against the
// opaque frame of the same scene in the same run (the depth-sorted frame is
// shown too); and the scene over a mirror floor with the reflection on and
// off.

#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include "CartonScene.h"
#include "render/frame/CRenderEngine.h"
#include "render/frame/CRenderer.h"
#include "render/targets/CRenderOffscreen.h"
#include "scene/graph/CMirrorNode.h"
#include "scene/model/CModelEditor.h"
#include "scene/model/CSurface.h"
#include "shaders/RegisterSceneShaderCreators.h"

using namespace OrvalisSDK;

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr uint32_t kGrid = 16;
constexpr int64_t kTriangles = 200000;

// The carton material at half opacity.
class CClearColourShader : public CLitColourShader {
public:
    CClearColourShader(float r, float g, float b) : CLitColourShader(r, g, b), m_rgb{r, g, b} {}
    bool IsTransparent() override { return true; }
    void Render(int& result, int, CRenderBucket* bucket, CRenderer* renderer) override
    {
        result = 0;
        ApplyLighting(m_rgb);
        glEnable(GL_BLEND);
        glBlendColor(0.0f, 0.0f, 0.0f, 0.5f);
        glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
        renderer->DrawBucket(bucket, this);
        glDisable(GL_BLEND);
        glDisable(GL_LIGHTING);
        glDisable(GL_COLOR_MATERIAL);
    }

private:
    float m_rgb[3];
};

// Three cartons in ten turned transparent.
CPtr<CSceneNode> Scene(bool transparent, bool mirror)
{
    const uint32_t cartons =
        static_cast<uint32_t>((kTriangles + CartonTriangles(kGrid) - 1) / CartonTriangles(kGrid));
    CPtr<CSceneNode> root = MakeCartonScene(cartons, kGrid);
    if (transparent) {
        CPtr<CShader> clear(new CClearColourShader(0.6f, 0.8f, 0.9f));
        for (unsigned i = 0; i < root->NumChildren(); ++i) {
            if (i % 10 >= 3)
                continue;
            CModelEditor editor(root->Child(i)->Geometry(), 0);
            for (size_t s = 0; s < editor.NumSurfaces(); ++s)
                editor.Surface(s).SetFrontShader(clear);
        }
    }
    if (mirror)
        root->AddChild(CPtr<CSceneNode>(new CMirrorNode(60.0f, 0.0f)));
    return root;
}

void Frames(benchmark::State& state, bool transparent, bool mirror, const CRenderingOptions& options)
{
    RegisterSceneShaderCreators();
    CPtr<CSceneNode> scene = Scene(transparent, mirror);
    CRenderOffscreen target(1, kWidth, kHeight, false);
    CRenderEngine engine;
    if (!target.IsValid() || engine.Init(&target, CRenderInitOptions(), CGfxOverrides()) != 0) {
        state.SkipWithError("no engine");
        return;
    }
    if (transparent && options.depthPeeling && !engine.CanPeel()) {
        state.SkipWithError("the self-test refused peeling");
        return;
    }
    engine.SetView(FittedView(scene, kWidth, kHeight));
    engine.SetRenderingOptions(options);
    engine.SetScene(scene);
    engine.Render(false);  // uploads and caches the vertex buffers
    for (auto _ : state) {
        engine.Render(false);
        target.Activate();
        glFinish();
    }
}

CRenderingOptions Options(int depthPeeling, int maxLayers, double reflection)
{
    CRenderingOptions options;
    options.depthPeeling = static_cast<uint8_t>(depthPeeling);
    options.maxPeelLayers = maxLayers;
    options.reflectionOpacity = reflection;
    return options;
}

// Baseline: every carton opaque, no mirror.
void BM_OpaqueFrame(benchmark::State& state)
{
    Frames(state, false, false, Options(1, 4, 0.0));
}

void BM_PeeledFourLayers(benchmark::State& state)
{
    Frames(state, true, false, Options(1, 4, 0.0));
}

void BM_SortedTransparent(benchmark::State& state)
{
    Frames(state, true, false, Options(0, 0, 0.0));
}

void BM_MirrorOff(benchmark::State& state)
{
    Frames(state, false, true, Options(1, 0, 0.0));
}

void BM_MirrorOn(benchmark::State& state)
{
    Frames(state, false, true, Options(1, 0, 0.5));
}

}  // namespace

BENCHMARK(BM_OpaqueFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PeeledFourLayers)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SortedTransparent)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_MirrorOff)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_MirrorOn)->Unit(benchmark::kMillisecond)->MinTime(2.0);
