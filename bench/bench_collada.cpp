// Import of generated COLLADA documents of about one million triangles (83 334 cartons) in two
// shapes: quads in one <polylist> with shared normals and texture coordinates, and one
// <triangles> element a carton over separate position, normal and texture coordinate sources.
// Each through our importer into a receiver that only counts and, as the baseline, through
// assimp reading the same file with triangulation, in the same run, in rounds whose order swaps
// each round. Cold, the headline: every import a fresh process of this program (exec, not fork),
// which also gives that process's peak memory. Warm, named so: both importers in this process,
// after one untimed import each, our side reusing one import factory. The figures are the
// medians of the rounds and of the rounds' ratios ours / assimp.

#include "BenchRun.h"

#include <benchmark/benchmark.h>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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
    std::string polylist;
    std::string triangles;
    Files()
    {
        folder = BenchRun::TemporaryFolder("bench_collada");
        polylist = folder + "/cartons.dae";
        triangles = folder + "/carton-triangles.dae";
        if (!WriteColladaCartonDocument(polylist, kCartons) ||
            !WriteColladaCartonTrianglesDocument(triangles, kCartons)) {
            std::fprintf(stderr, "cannot write the documents in %s\n", folder.c_str());
            std::exit(1);
        }
    }
    ~Files()
    {
        std::remove(polylist.c_str());
        std::remove(triangles.c_str());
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

uint64_t OurImport(const std::string& document, const std::string& tempFolder)
{
    static std::unique_ptr<C3DImportFactory> factory(CreateImportFactory());
    CColladaFormatImporter importer(factory.get());
    C3DTagValueTree* options = factory->CreateTagValueTree();
    importer.GetDefaultOptions(options);
    options->FindDeep("fullFileName")->GetValue()->Set("fullFileName", document.c_str());
    options->FindDeep("tempFolder")->GetValue()->Set("tempFolder", tempFolder.c_str());
    CountingReceiver receiver;
    const C3DImportResult result = importer.Import(nullptr, options, &receiver, nullptr, nullptr);
    factory->DestroyTagValueTree(options);
    return result.code == 0 ? receiver.triangles : 0;
}

uint64_t AssimpImport(const std::string& document)
{
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(document, aiProcess_Triangulate);
    uint64_t triangles = 0;
    for (unsigned i = 0; scene != nullptr && i < scene->mNumMeshes; ++i) {
        triangles += scene->mMeshes[i]->mNumFaces;
    }
    return triangles;
}

constexpr uint64_t kTriangles = uint64_t(kCartons) * 12;

// The cold runs: one import of the document the first argument names, ours with the second as its
// temporary folder; failed unless every triangle arrived.
const BenchRun::RegisterChildMode g_oursMode("ours", [](const std::vector<std::string>& arguments) {
    return arguments.size() == 2 && OurImport(arguments[0], arguments[1]) == kTriangles;
});
const BenchRun::RegisterChildMode g_assimpMode("assimp", [](const std::vector<std::string>& arguments) {
    return arguments.size() == 1 && AssimpImport(arguments[0]) == kTriangles;
});

constexpr int kRounds = 7;
// shape -> each side's median time in ms (and cold, peak memory in MB) and the median of the
// rounds' ratios ours / assimp, cold then warm.
struct ShapeFigures {
    double coldOurs = 0, coldAssimp = 0, coldRatio = 0, coldOursMB = 0, coldAssimpMB = 0, coldMemoryRatio = 0;
    double warmOurs = 0, warmAssimp = 0, warmRatio = 0;
};
std::map<std::string, ShapeFigures>& Figures()
{
    static std::map<std::string, ShapeFigures> figures;
    return figures;
}

// Cold rounds of assimp (the baseline) and ours on one document.
void Cold(benchmark::State& state, const std::string& shape, const std::string& document)
{
    BenchRun::ColdRounds(state, {"assimp", "ours"},
                         {{"assimp", document}, {"ours", document, TheFiles().folder}});
    ShapeFigures& figures = Figures()[shape];
    figures.coldAssimp = state.counters["assimp_ms"];
    figures.coldOurs = state.counters["ours_ms"];
    figures.coldRatio = state.counters["x_ours"];
    figures.coldAssimpMB = state.counters["assimp_MB"];
    figures.coldOursMB = state.counters["ours_MB"];
    figures.coldMemoryRatio = state.counters["xMB_ours"];
}

// Warm rounds of the same in this process, every import checked.
void Warm(benchmark::State& state, const std::string& shape, const std::string& document)
{
    const auto check = [](uint64_t triangles) {
        if (triangles != kTriangles) {
            std::fprintf(stderr, "an import delivered %llu triangles of %llu\n",
                         (unsigned long long)triangles, (unsigned long long)kTriangles);
            std::abort();
        }
    };
    const std::string folder = TheFiles().folder;
    BenchRun::WarmRounds(
        state, {"assimp", "ours"},
        {[&] { check(AssimpImport(document)); }, [&] { check(OurImport(document, folder)); }});
    ShapeFigures& figures = Figures()[shape];
    figures.warmAssimp = state.counters["assimp_ms"];
    figures.warmOurs = state.counters["ours_ms"];
    figures.warmRatio = state.counters["x_ours"];
}

void BM_ColladaPolylistCold(benchmark::State& state)
{
    Cold(state, "polylist", TheFiles().polylist);
}
void BM_ColladaTrianglesPerCartonCold(benchmark::State& state)
{
    Cold(state, "triangles a carton", TheFiles().triangles);
}
void BM_ColladaPolylistWarm(benchmark::State& state)
{
    Warm(state, "polylist", TheFiles().polylist);
}
void BM_ColladaTrianglesPerCartonWarm(benchmark::State& state)
{
    Warm(state, "triangles a carton", TheFiles().triangles);
}

BENCHMARK(BM_ColladaPolylistCold)->Unit(benchmark::kMillisecond)->Iterations(kRounds);
BENCHMARK(BM_ColladaTrianglesPerCartonCold)->Unit(benchmark::kMillisecond)->Iterations(kRounds);
BENCHMARK(BM_ColladaPolylistWarm)->Unit(benchmark::kMillisecond)->Iterations(kRounds);
BENCHMARK(BM_ColladaTrianglesPerCartonWarm)->Unit(benchmark::kMillisecond)->Iterations(kRounds);

const BenchRun::RegisterSummary g_summary([] {
    for (const auto& [shape, f] : Figures())
        std::printf(
            "%-18s cold (a process an import): ours %.0f ms %.0f MB vs assimp %.0f ms %.0f MB, %.2fx its "
            "time, %.2fx its memory; warm (one process): ours %.0f ms vs assimp %.0f ms, %.2fx its time "
            "(medians of %d alternating rounds and of their ratios)\n",
            shape.c_str(), f.coldOurs, f.coldOursMB, f.coldAssimp, f.coldAssimpMB, f.coldRatio,
            f.coldMemoryRatio, f.warmOurs, f.warmAssimp, f.warmRatio, kRounds);
});

}  // namespace
