// Import of generated COLLADA documents of about one million triangles (83 334 cartons) in two
// shapes: quads in one <polylist> with shared normals and texture coordinates, and one
// <triangles> element a carton over separate position, normal and texture coordinate sources.
// Each through our importer and, as the baseline, through assimp building its scene from the
// same file with triangulation, in the same run, in rounds whose order turns by one side each
// round. Our receivers are named for what they keep. The headline, like for like, keeps what
// assimp's scene keeps: positions, normals and texture coordinates, and an index triple per corner
// (the lists once each, where assimp writes out a vertex of each per corner; in tinyobjloader's
// types, the OBJ benchmark's headline receiver; a shape a surface, as assimp makes a mesh of each
// primitive element). For scale, a receiver that keeps nothing and
// only counts. Cold, the headline: every import a fresh process of this program (exec, not fork),
// which also gives that process's peak memory. Warm, named so: every side in this process, after
// one untimed import each, our side reusing one import factory. The figures are the medians of
// the rounds and of the rounds' ratios ours / assimp.

#include "BenchRun.h"
#include "TinyObjLayoutDispatcher.h"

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

// Keeps nothing: counts the triangles and their corners.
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

// One import of document into receiver; true when it succeeded.
bool OurImport(const std::string& document, const std::string& tempFolder, C3DDataDispatcher& receiver)
{
    static std::unique_ptr<C3DImportFactory> factory(CreateImportFactory());
    CColladaFormatImporter importer(factory.get());
    C3DTagValueTree* options = factory->CreateTagValueTree();
    importer.GetDefaultOptions(options);
    options->FindDeep("fullFileName")->GetValue()->Set("fullFileName", document.c_str());
    options->FindDeep("tempFolder")->GetValue()->Set("tempFolder", tempFolder.c_str());
    const C3DImportResult result = importer.Import(nullptr, options, &receiver, nullptr, nullptr);
    factory->DestroyTagValueTree(options);
    return result.code == 0;
}

// The triangles our side delivered to a receiver that keeps the mesh (kept in assimp's hierarchy
// mode: nodes with their matrices, meshes in their own coordinates), 0 when the import failed.
uint64_t OurMeshImport(const std::string& document, const std::string& tempFolder)
{
    BenchObj::TinyObjLayoutDispatcher receiver(C3DDataDispatcher::HIERARCHY_NODES);
    return OurImport(document, tempFolder, receiver) ? receiver.Triangles() : 0;
}

// The triangles our side delivered to a receiver that only counts, 0 when the import failed.
uint64_t OurCountingImport(const std::string& document, const std::string& tempFolder)
{
    CountingReceiver receiver;
    return OurImport(document, tempFolder, receiver) ? receiver.triangles : 0;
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

// The sides: assimp (the baseline), ours keeping the mesh (the headline) and ours keeping nothing.
const std::vector<std::string> kSides = {"assimp", "ours_mesh", "ours_nothing"};

// One import by side of document (ours with tempFolder as its temporary folder): the triangles
// delivered.
uint64_t ImportOnce(const std::string& side, const std::string& document, const std::string& tempFolder)
{
    if (side == "assimp")
        return AssimpImport(document);
    return side == "ours_mesh" ? OurMeshImport(document, tempFolder)
                               : OurCountingImport(document, tempFolder);
}

// The cold runs: one import by side (the first argument) of the document the second names, with
// the third as our temporary folder; failed unless every triangle arrived.
const BenchRun::RegisterChildMode g_importMode("import", [](const std::vector<std::string>& arguments) {
    return arguments.size() == 3 && ImportOnce(arguments[0], arguments[1], arguments[2]) == kTriangles;
});

// Once a document, outside the timed runs: the receiver that keeps the mesh must hold every
// triangle with all three indices of every corner naming a kept entry, or it would keep less than
// assimp's scene.
void CheckKeptMesh(const std::string& document)
{
    BenchObj::TinyObjLayoutDispatcher receiver(C3DDataDispatcher::HIERARCHY_NODES);
    if (!OurImport(document, TheFiles().folder, receiver) || receiver.Triangles() != kTriangles ||
        !receiver.CornersComplete()) {
        std::fprintf(stderr, "the mesh kept from %s is incomplete\n", document.c_str());
        std::exit(1);
    }
}

constexpr int kRounds = 7;
// A document's figures by side: median time in ms (and cold, peak memory in MB) and the medians of
// the rounds' ratios to assimp, cold then warm.
struct SideFigures {
    double coldMs = 0, coldMB = 0, coldRatio = 1, coldMemoryRatio = 1;
    double warmMs = 0, warmRatio = 1;
};
// shape -> side -> figures
std::map<std::string, std::map<std::string, SideFigures>>& Figures()
{
    static std::map<std::string, std::map<std::string, SideFigures>> figures;
    return figures;
}

// Cold rounds of every side on one document.
void Cold(benchmark::State& state, const std::string& shape, const std::string& document)
{
    CheckKeptMesh(document);
    std::vector<std::vector<std::string>> arguments;
    for (const std::string& side : kSides)
        arguments.push_back({"import", side, document, TheFiles().folder});
    BenchRun::ColdRounds(state, kSides, arguments);
    for (const std::string& side : kSides) {
        SideFigures& figures = Figures()[shape][side];
        figures.coldMs = state.counters[side + "_ms"];
        figures.coldMB = state.counters[side + "_MB"];
        if (side != kSides[0]) {
            figures.coldRatio = state.counters["x_" + side];
            figures.coldMemoryRatio = state.counters["xMB_" + side];
        }
    }
}

// Warm rounds of the same in this process, every import checked.
void Warm(benchmark::State& state, const std::string& shape, const std::string& document)
{
    const std::string folder = TheFiles().folder;
    std::vector<std::function<void()>> imports;
    for (const std::string& side : kSides)
        imports.push_back([&side, &document, &folder] {
            const uint64_t triangles = ImportOnce(side, document, folder);
            if (triangles != kTriangles) {
                std::fprintf(stderr, "an import by %s delivered %llu triangles of %llu\n", side.c_str(),
                             (unsigned long long)triangles, (unsigned long long)kTriangles);
                std::abort();
            }
        });
    BenchRun::WarmRounds(state, kSides, imports);
    for (const std::string& side : kSides) {
        SideFigures& figures = Figures()[shape][side];
        figures.warmMs = state.counters[side + "_ms"];
        if (side != kSides[0])
            figures.warmRatio = state.counters["x_" + side];
    }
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

// Per document, the headline (ours keeping the mesh) first, then ours keeping nothing for scale,
// each against assimp: medians of the rounds and of their ratios (below 1 is faster or smaller).
const BenchRun::RegisterSummary g_summary([] {
    for (const auto& [shape, sides] : Figures()) {
        const SideFigures& assimp = sides.at(kSides[0]);
        for (std::size_t i = 1; i < kSides.size(); ++i) {
            const SideFigures& f = sides.at(kSides[i]);
            std::printf("%-18s %-12s cold (a process an import): %.0f ms %.0f MB vs assimp %.0f ms %.0f MB, "
                        "%.2fx its time, %.2fx its memory; warm (one process): %.0f ms vs assimp %.0f ms, "
                        "%.2fx its time (medians of %d rounds and of their ratios)\n",
                        shape.c_str(), kSides[i].c_str(), f.coldMs, f.coldMB, assimp.coldMs, assimp.coldMB,
                        f.coldRatio, f.coldMemoryRatio, f.warmMs, assimp.warmMs, f.warmRatio, kRounds);
        }
    }
});

}  // namespace
