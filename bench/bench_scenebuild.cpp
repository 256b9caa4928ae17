// A generated 2-million-triangle carton OBJ from file to a renderable scene (import, scene
// building and render-bucket building) against the import alone into a receiver asking for
// the same vertex form, in the same run; and the same 60 000 triangles as one surface, as
// 30 000 surfaces and as 10 000 objects, each from file to a renderable scene.
//
// Both sides of a comparison run under the same process conditions: cold, each run a fresh
// process of this program (exec, not fork; time and the process's peak memory measured there),
// and warm, one after the other in this process after one untimed run each; each in rounds whose
// order turns, so a shared machine's drift reaches both sides alike. The headline is the median of
// the cold rounds' ratios.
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

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/stat.h>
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

std::size_t ImportAlone(const std::string& path)
{
    CountingDispatcher receiver;
    if (BenchObj::ImportScene(receiver, path) != 0)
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

// The cold runs: one import alone or one file to scene of the file the argument names.
const RegisterChildMode g_importMode("import", [](const std::vector<std::string>& arguments) {
    return arguments.size() == 1 && ImportAlone(arguments[0]) > 0;
});
const RegisterChildMode g_sceneMode("scene", [](const std::vector<std::string>& arguments) {
    return arguments.size() == 1 && FileToScene(arguments[0]) > 0;
});

// Warm: the import alone against file to scene, in this process.
void BM_WarmAlternating(benchmark::State& state)
{
    WarmRounds(state, {"import", "scene"},
               {[] { benchmark::DoNotOptimize(ImportAlone(ScenePath())); },
                [] { benchmark::DoNotOptimize(FileToScene(ScenePath())); }});
}

// The headline: the import alone against file to scene, cold.
void BM_ColdAlternating(benchmark::State& state)
{
    ColdRounds(state, {"import", "scene"}, {{"import", ScenePath()}, {"scene", ScenePath()}});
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
               {{"scene", one}, {"scene", surfaces}, {"scene", objects}, {"scene", switches}});
}

BENCHMARK(BM_ManySurfaces)->Name("BM_ManySurfaces_cold")->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_ColdAlternating)->Name("BM_FileToScene_cold")->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_WarmAlternating)->Name("BM_FileToScene_warm")->Unit(benchmark::kMillisecond)->Iterations(9);

}  // namespace
