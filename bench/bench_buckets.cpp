// Render buckets of the generated 2-million-triangle carton scene (imported once, before timing):
// BuildRenderBuckets with the queue's freeing, against the same surface sides added to buckets
// triangle by triangle on one thread, in the same run.
#include "BenchRun.h"
#include "CartonObjGenerator.h"

#include "core/tags/CExpression.h"
#include "render/buckets/BucketBuilder.h"
#include "render/buckets/CGatherForRenderVisitor.h"
#include "render/buckets/CRenderBucket.h"
#include "render/frame/CRenderQueue.h"
#include "render/frame/RenderCommands.h"
#include "scene/camera/CViewDesc.h"
#include "scene/graph/CSceneNode.h"
#include "scene/model/CModel.h"
#include "scene/model/CSurface.h"
#include "sceneio/import/CGenericImport.h"
#include "sceneio/import/CSceneImporterFactory.h"
#include "sceneio/import/ModelLoading.h"
#include "sceneio/materials/ShaderMaker.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

using namespace OrvalisSDK;
using namespace BenchRun;

namespace {

// Holds everything the gathered model list may depend on for as long as the benchmarks run.
// Members are initialised in declaration order, so images must stay above resolver, which is built
// from it.
struct ImportedScene {
    CPtr<ImageImporter> images{new ImageImporter};
    ShaderMaker resolver{images};
    CPtr<CSceneNode> root;
    std::unique_ptr<CGatherForRenderVisitor> gather;
    // Stays empty, so the gathering visitor is given no planes to cull against.
    const std::vector<CPlane> noFrustum;

    ImportedScene()
    {
        CPtr<VEImagePoolCanvas> poolCanvas(new VEImagePoolCanvas(images));
        CSceneImporterFactory factory;
        // The lambda captures images and the local poolCanvas by reference, so the factory must
        // not be used after this constructor returns.
        factory.Register(L"obj", [&] {
            return CPtr<CSceneImporter>(
                new CGenericImport(images.Get(), poolCanvas, CPtr<CProgressReporter>()));
        });
        bool ok = false;
        float width = 0, height = 0;
        ViewSetupData view;
        TranspSettingsData transparency;
        ImportModels(root, ok, width, height, view, transparency, factory, &resolver,
                     {BenchObj::ScenePath()});
        // Without a scene both sides would measure nothing useful, so the program stops here.
        if (!ok)
            std::abort();
        gather.reset(new CGatherForRenderVisitor(noFrustum));
        // Fills the list that Models() hands out; the traversal has to come after the import has
        // set root.
        root->Accept(*gather);
    }
    const CXformModelList& Models() const { return *gather->Models(); }
};

const ImportedScene& Scene()
{
    // The first call writes and imports the scene, and later calls return the same object, so both
    // benchmarks work on identical models.
    static const ImportedScene scene;
    return scene;
}

// Builds the buckets and frees them with the queue; the corners written.
std::size_t Build()
{
    CRenderQueue queue;
    BuildRenderBuckets(nullptr, queue, nullptr, Scene().Models(), CViewDesc(), false);
    std::size_t corners = 0;
    // Popping until null empties the queue, and deleting each command here puts the freeing inside
    // the measured time.
    while (CRenderCommand* command = queue.Pop()) {
        // Other kinds of command are deleted uncounted; the corners must be read before the delete
        // below.
        if (auto* add = dynamic_cast<CRenderAddBucketCmd*>(command))
            corners += add->Bucket()->NumVertices();
        delete command;
    }
    return corners;
}

// Every two-sided surface side into a bucket of its own, triangle by triangle.
std::size_t TriangleByTriangle()
{
    std::size_t corners = 0;
    const CBucketTags tags;
    for (const CXformModel& model : Scene().Models())
        for (std::size_t s = 0; s < model.Model().NumSurfaces(); ++s) {
            const CSurface& surface = model.Model().Surface(s);
            // Evaluated once per surface and used for its back side alone; without an expression
            // it is false.
            const bool reverse =
                tags.reverseBackTextures && tags.reverseBackTextures->Evaluate(surface.Tags());
            for (bool front : {true, false}) {
                // Sized for three corners a triangle, so 100 triangles ask for 300. The bucket
                // dies at the end of each pass, so its freeing is timed too and one bucket at a
                // time is alive.
                CRenderBucket bucket(surface.Shader(front), true, -1, false, false, model.Matrix(),
                                     static_cast<uint32_t>(3 * surface.NumTriangles()), true,
                                     CPtr<CVertexBufferObject>(), false);
                for (const CTriangle& triangle : surface.Triangles()) {
                    if (front)
                        bucket.AddTriangle(triangle);
                    else
                        bucket.AddBackTriangle(triangle, reverse);
                }
                corners += bucket.NumVertices();
            }
        }
    return corners;
}

// CPU time of every thread of the process, in milliseconds: the machine may be shared, so the
// work done is reported beside the wall time.
double ProcessCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void Measure(benchmark::State& state, const std::string& name, std::size_t (*run)())
{
    // Runs once in a forked copy before the timed loop, so nothing it allocates stays in this
    // process.
    Peaks()[name] = AddedPeakMegabytes([&] { run(); });
    double best = 1e30, bestCpu = 1e30;
    std::size_t corners = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpu = ProcessCpuMs();
        corners = run();
        // Wall and CPU minimums are kept separately and may come from different iterations. CPU
        // time can exceed wall time: four threads busy for 10 ms each give about 40 ms.
        bestCpu = std::min(bestCpu, ProcessCpuMs() - cpu);
        best =
            std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    Seconds()[name] = best;
    state.counters["corners"] = double(corners);
    state.counters["best_ms"] = best * 1e3;
    state.counters["cpu_ms"] = bestCpu;
    state.counters["added_peak_MB"] = Peaks()[name];
}

void BM_BuildBuckets(benchmark::State& state)
{
    // Loads the scene before Measure forks; otherwise the import would count towards the added
    // peak and be repeated in the first timed iteration.
    Scene();
    Measure(state, "buckets", Build);
    // A filter can leave the baseline out, and the check avoids dividing by the zero that
    // operator[] would insert. At 0.02 s against 0.1 s the ratio is 0.2; below 1 the builder is
    // faster.
    if (Seconds().count("baseline"))
        state.counters["x_baseline"] = Seconds()["buckets"] / Seconds()["baseline"];
}
void BM_TriangleByTriangleBaseline(benchmark::State& state)
{
    Scene();
    Measure(state, "baseline", TriangleByTriangle);
}

// Registered first because benchmarks run in this order and the ratio needs the baseline's time.
BENCHMARK(BM_TriangleByTriangleBaseline)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BuildBuckets)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
