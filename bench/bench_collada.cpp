// Import of generated COLLADA documents of about one million triangles (83 334 cartons) in two
// shapes: quads in one <polylist> with shared normals and texture coordinates, and one
// <triangles> element a carton over separate position, normal and texture coordinate sources.
// Each through our importer into a receiver that only counts and, as the baseline, through
// assimp reading the same file with triangulation, both in alternating rounds in the same run
// (the order swapping each round); the medians and their ratio are the figures. Each side also
// reports the peak resident memory of one import, measured in a child process.

#include <benchmark/benchmark.h>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <sys/resource.h>
#include <sys/wait.h>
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
        char pattern[] = "/tmp/bench_colladaXXXXXX";
        folder = mkdtemp(pattern);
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

uint64_t OurImport(const std::string& document)
{
    static std::unique_ptr<C3DImportFactory> factory(CreateImportFactory());
    CColladaFormatImporter importer(factory.get());
    C3DTagValueTree* options = factory->CreateTagValueTree();
    importer.GetDefaultOptions(options);
    options->FindDeep("fullFileName")->GetValue()->Set("fullFileName", document.c_str());
    options->FindDeep("tempFolder")->GetValue()->Set("tempFolder", TheFiles().folder.c_str());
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

double Seconds(const std::function<uint64_t()>& f, uint64_t& triangles)
{
    const auto start = std::chrono::steady_clock::now();
    triangles = f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

constexpr int kRounds = 5;
std::map<std::string, std::pair<double, double>> g_figures;  // shape -> ours, assimp

// Both importers on one document in alternating rounds, after one untimed import each.
void Compare(benchmark::State& state, const std::string& shape, const std::string& document)
{
    const std::function<uint64_t()> ours = [document] { return OurImport(document); };
    const std::function<uint64_t()> assimp = [document] { return AssimpImport(document); };
    state.counters["peak_MiB"] = PeakMiB(ours);
    state.counters["assimp_peak_MiB"] = PeakMiB(assimp);
    uint64_t ourTriangles = ours(), assimpTriangles = assimp();
    std::vector<double> ourTimes, assimpTimes;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            if (round % 2 == 0) {
                ourTimes.push_back(Seconds(ours, ourTriangles));
                assimpTimes.push_back(Seconds(assimp, assimpTriangles));
            } else {
                assimpTimes.push_back(Seconds(assimp, assimpTriangles));
                ourTimes.push_back(Seconds(ours, ourTriangles));
            }
        }
        state.SetIterationTime(Median(ourTimes));
    }
    const uint64_t expected = uint64_t(kCartons) * 12;
    if (ourTriangles != expected || assimpTriangles != expected) {
        const std::string message = "an import did not deliver every triangle: ours " +
                                    std::to_string(ourTriangles) + ", assimp " +
                                    std::to_string(assimpTriangles);
        state.SkipWithError(message.c_str());
        return;
    }
    g_figures[shape] = {Median(ourTimes), Median(assimpTimes)};
    state.counters["triangles"] = static_cast<double>(ourTriangles);
    state.counters["ours_ms"] = Median(ourTimes) * 1e3;
    state.counters["assimp_ms"] = Median(assimpTimes) * 1e3;
    state.counters["speedup"] = Median(assimpTimes) / Median(ourTimes);
}

void BM_ColladaPolylist(benchmark::State& state)
{
    Compare(state, "polylist", TheFiles().polylist);
}

void BM_ColladaTrianglesPerCarton(benchmark::State& state)
{
    Compare(state, "triangles a carton", TheFiles().triangles);
}

BENCHMARK(BM_ColladaPolylist)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColladaTrianglesPerCarton)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

struct Summary {
    ~Summary()
    {
        for (const auto& entry : g_figures)
            std::printf(
                "%-18s ours %.3f s vs assimp %.3f s (medians of %d alternating rounds): %.2fx faster\n",
                entry.first.c_str(), entry.second.first, entry.second.second, kRounds,
                entry.second.second / entry.second.first);
    }
} g_summary;

}  // namespace
