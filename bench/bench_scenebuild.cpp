// A generated 2-million-triangle carton OBJ from file to a renderable scene (import, scene
// building and render-bucket building) against the import alone into a receiver asking for
// the same vertex form, in the same run: each side three times, then both in alternating
// rounds. Peak memory of each side is measured in a child process of its own.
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

std::size_t FileToScene()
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
    ImportModels(scene, ok, width, height, view, transparency, factory, &resolver, {ScenePath()});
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

void BM_ImportAlone(benchmark::State& state)
{
    ScenePath();
    Run(state, "import", ImportAlone);
}
void BM_FileToScene(benchmark::State& state)
{
    ScenePath();
    Run(state, "scene", FileToScene);
    if (Seconds().count("import"))
        state.counters["x_import"] = Seconds()["scene"] / Seconds()["import"];
}

// The two sides in alternating rounds: a shared machine's speed drifts over a run, and a side
// measured wholly before the other would carry the drift into the ratio. Reports the median of
// the rounds' ratios and each side's median time.
void BM_AlternatingRounds(benchmark::State& state)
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
        scene.push_back(seconds(FileToScene));
        ratio.push_back(scene.back() / alone.back());
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    };
    state.counters["import_ms"] = median(alone) * 1000;
    state.counters["scene_ms"] = median(scene) * 1000;
    state.counters["x_import"] = median(ratio);
}

BENCHMARK(BM_ImportAlone)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FileToScene)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AlternatingRounds)->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace
