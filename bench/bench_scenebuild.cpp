// A generated 2-million-triangle carton OBJ from file to a renderable scene (import, scene
// building and render-bucket building) against the import alone into a receiver asking for
// the same vertex form, in the same run; and the same 60 000 triangles as one surface, as
// 30 000 surfaces and as 10 000 objects, each from file to a renderable scene.
//
// Both sides of a comparison run under the same process conditions: cold, each run in a fresh
// child process of its own (time and peak memory measured there), and warm, one after the
// other in this process; each in alternating rounds, so a shared machine's drift reaches both
// sides alike. The headline is the median of the cold rounds' ratios.
#include "BenchRun.h"
#include "CartonObjGenerator.h"

#include "render/buckets/BucketBuilder.h"
#include "render/buckets/CGatherForRenderVisitor.h"
#include "render/frame/CRenderQueue.h"
#include "scene/camera/CViewDesc.h"
#include "scene/graph/CSceneNode.h"
#include "sceneio/import/CGenericImport.h"
#include "sceneio/import/CSceneImporterFactory.h"
#include "sceneio/import/ModelLoading.h"
#include "sceneio/materials/ShaderMaker.h"
#include "threedio/events/C3DDataDispatcher.h"
#include "threedio/import/C3DImport.h"
#include "threedio/import/C3DImportFactory.h"
#include "threedio/io/C3DFileDataSource.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace OrvalisSDK;
using namespace BenchRun;
using BenchObj::ScenePath;

namespace {

// Takes every event the scene builder takes, doing next to nothing with it.
class CountingDispatcher : public C3DDataDispatcher {
public:
    unsigned GetDispatchMode() override { return DISPATCH_POSITION_INDEX; }
    int GetHierarchyMode() override { return HIERARCHY_INSTANCES; }
    void BeginImport() override {}
    void EndImport(const C3DTagValueTree*) override {}
    void BeginObject() override {}
    void EndObject(const C3DTagValueTree*) override {}
    void BeginSurface() override {}
    void EndSurface(bool, bool, const char*, const char*, const C3DTagValueTree*) override {}
    void BeginTriangle() override { ++triangles; }
    void EndTriangle(const C3DTagValueTree*) override {}
    void Position(std::uint32_t, const float* v) override { sum += v[0]; }
    void TriangleVertexPositionIndex(std::uint32_t index) override { sum += index & 1; }
    void TriangleVertexNormal(const float* v) override { sum += v[2]; }
    void TriangleVertexTexCoord(const float* v, unsigned) override { sum += v[0]; }
    std::size_t triangles = 0;
    double sum = 0;
};

std::size_t ImportAlone()
{
    CountingDispatcher receiver;
    if (BenchObj::ImportScene(receiver) != 0)
        std::abort();
    return receiver.triangles;
}

std::size_t FileToScene(const std::string& path)
{
    CPtr<ImageImporter> images(new ImageImporter);
    ShaderMaker resolver(images);
    CPtr<VEImagePoolCanvas> poolCanvas(new VEImagePoolCanvas(images));
    CSceneImporterFactory factory;
    factory.Register(L"obj", [&] {
        return CPtr<CSceneImporter>(new CGenericImport(images.Get(), poolCanvas, CPtr<CProgressReporter>()));
    });
    CPtr<CSceneNode> scene;
    bool ok = false;
    float width = 0, height = 0;
    ViewSetupData view;
    TranspSettingsData transparency;
    ImportModels(scene, ok, width, height, view, transparency, factory, &resolver, {path});
    if (!ok)
        std::abort();
    const std::vector<CPlane> noFrustum;
    CGatherForRenderVisitor gather(noFrustum);
    scene->Accept(gather);
    CRenderQueue queue;
    BuildRenderBuckets(nullptr, queue, nullptr, *gather.Models(), CViewDesc(), false);
    std::size_t triangles = 0;
    for (const CXformModel& model : *gather.Models())
        for (std::size_t s = 0; s < model.Model().NumSurfaces(); ++s)
            triangles += model.Model().Surface(s).NumTriangles();
    return triangles;
}

std::size_t CartonsToScene()
{
    return FileToScene(ScenePath());
}

void BM_ImportAlone(benchmark::State& state)
{
    ScenePath();
    Run(state, "import", ImportAlone);
}
void BM_FileToScene(benchmark::State& state)
{
    ScenePath();
    Run(state, "scene", CartonsToScene);
    if (Seconds().count("import"))
        state.counters["x_import"] = Seconds()["scene"] / Seconds()["import"];
}

// Warm: the two sides one after the other in this process, in alternating rounds; the median
// of the rounds' ratios and each side's median time.
void BM_WarmAlternating(benchmark::State& state)
{
    ScenePath();
    std::vector<double> alone, scene, ratio;
    const auto seconds = [](const std::function<std::size_t()>& f) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(f());
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    for (auto _ : state) {
        alone.push_back(seconds(ImportAlone));
        scene.push_back(seconds(CartonsToScene));
        ratio.push_back(scene.back() / alone.back());
    }
    state.counters["import_ms"] = Median(alone) * 1000;
    state.counters["scene_ms"] = Median(scene) * 1000;
    state.counters["x_import"] = Median(ratio);
}

// The headline: import alone against file to scene, cold.
void BM_ColdAlternating(benchmark::State& state)
{
    ScenePath();
    ColdRounds(state, {"import", "scene"},
               {[] { benchmark::DoNotOptimize(ImportAlone()); },
                [] { benchmark::DoNotOptimize(CartonsToScene()); }});
}

// Many small surfaces (groups, or material switches alone) and many small objects against the
// same triangles in one surface, cold.
void BM_ManySurfaces(benchmark::State& state)
{
    static const std::string one = BenchObj::WriteManyParts(BenchObj::Parts::OneSurface);
    static const std::string surfaces = BenchObj::WriteManyParts(BenchObj::Parts::Surfaces);
    static const std::string objects = BenchObj::WriteManyParts(BenchObj::Parts::Objects);
    static const std::string switches = BenchObj::WriteManyParts(BenchObj::Parts::Switches);
    ColdRounds(state, {"one", "surfaces", "objects", "switches"},
               {[] { benchmark::DoNotOptimize(FileToScene(one)); },
                [] { benchmark::DoNotOptimize(FileToScene(surfaces)); },
                [] { benchmark::DoNotOptimize(FileToScene(objects)); },
                [] { benchmark::DoNotOptimize(FileToScene(switches)); }});
}

BENCHMARK(BM_ManySurfaces)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_ColdAlternating)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_WarmAlternating)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_ImportAlone)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FileToScene)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
