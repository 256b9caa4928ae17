// Import of a generated COLLADA document of about one million triangles (83 334 cartons of
// quads in one <polylist>): through our importer into a receiver that only counts, and, as the
// baseline, through assimp reading the same file in the same run with triangulation. Each
// benchmark also reports the peak resident memory of one import, measured in a child process.

#include <benchmark/benchmark.h>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "collada/ColladaCartonDocument.h"
#include "threedio/collada/CColladaFormatImporter.h"
#include "threedio/events/C3DDataDispatcher.h"
#include "threedio/import/C3DImportFactory.h"
#include "threedio/import/C3DImportResult.h"
#include "threedio/values/C3DTagValueTree.h"
#include "threedio/values/C3DTaggedTypeVariant.h"

namespace {

using namespace OrvalisSDK;

constexpr unsigned kCartons = 83334;  // 12 triangles each

struct Files {
    std::string folder;
    std::string document;
    Files()
    {
        char pattern[] = "/tmp/bench_colladaXXXXXX";
        folder = mkdtemp(pattern);
        document = folder + "/cartons.dae";
        if (!WriteColladaCartonDocument(document, kCartons)) {
            std::fprintf(stderr, "cannot write %s\n", document.c_str());
            std::exit(1);
        }
    }
    ~Files()
    {
        std::remove(document.c_str());
        rmdir(folder.c_str());
    }
};

const Files& TheFiles()
{
    static Files files;
    return files;
}

class CountingReceiver : public C3DDataDispatcher {
public:
    uint64_t triangles = 0;
    uint64_t corners = 0;
    unsigned GetDispatchMode() override { return DISPATCH_ALL_INDEXED; }
    int GetHierarchyMode() override { return HIERARCHY_NODES; }
    void BeginImport() override {}
    void EndImport(const C3DTagValueTree*) override {}
    void BeginObject() override {}
    void EndObject(const C3DTagValueTree*) override {}
    void BeginSurface() override {}
    void EndSurface(bool, bool, const char*, const char*, const C3DTagValueTree*) override {}
    void BeginTriangle() override {}
    void EndTriangle(const C3DTagValueTree*) override { ++triangles; }
    void TriangleVertexPositionIndex(std::uint32_t) override { ++corners; }
};

uint64_t OurImport()
{
    static std::unique_ptr<C3DImportFactory> factory(CreateImportFactory());
    CColladaFormatImporter importer(factory.get());
    C3DTagValueTree* options = factory->CreateTagValueTree();
    importer.GetDefaultOptions(options);
    options->FindDeep("fullFileName")->GetValue()->Set("fullFileName", TheFiles().document.c_str());
    options->FindDeep("tempFolder")->GetValue()->Set("tempFolder", TheFiles().folder.c_str());
    CountingReceiver receiver;
    const C3DImportResult result = importer.Import(nullptr, options, &receiver, nullptr, nullptr);
    factory->DestroyTagValueTree(options);
    return result.code == 0 ? receiver.triangles : 0;
}

uint64_t AssimpImport()
{
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(TheFiles().document, aiProcess_Triangulate);
    uint64_t triangles = 0;
    for (unsigned i = 0; scene != nullptr && i < scene->mNumMeshes; ++i) {
        triangles += scene->mMeshes[i]->mNumFaces;
    }
    return triangles;
}

// Peak resident set of one run of f, in MiB, from a child process of its own.
double PeakMiB(const std::function<uint64_t()>& f)
{
    TheFiles();
    const pid_t child = fork();
    if (child == 0) {
        _exit(f() > 0 ? 0 : 1);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return -1.0;
    }
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void Run(benchmark::State& state, const std::function<uint64_t()>& f)
{
    const double peak = PeakMiB(f);
    uint64_t triangles = 0;
    for (auto _ : state) {
        triangles = f();
        benchmark::DoNotOptimize(triangles);
    }
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["peak_MiB"] = peak;
    if (triangles != uint64_t(kCartons) * 12) {
        state.SkipWithError("the import did not deliver every triangle");
    }
}

void BM_ColladaImport(benchmark::State& state)
{
    Run(state, OurImport);
}

void BM_ColladaImportAssimpBaseline(benchmark::State& state)
{
    Run(state, AssimpImport);
}

BENCHMARK(BM_ColladaImport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ColladaImportAssimpBaseline)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
