// OBJ import of a generated 2-million-triangle carton scene against tinyobjloader building its mesh
// from the same file. Each receiver is named for what it keeps. The headline, like for like: a
// receiver that keeps the same data in the same layout as tinyobjloader (its own attribute and
// shape types: position, normal and texture coordinate arrays, and per shape one vector of corner
// index triples with each face's corner count, material and smoothing group). Beside it a receiver
// keeping the mesh as three index lists, and for scale receivers that keep nothing (they only sum
// what they are given): in the caching dispatcher's form (positions by index, the rest by value,
// as the scene builder asks; the dispatcher holds its lists during the import only), all indexed
// on the default path and held to one thread. Cold, the headline: each parse a fresh process (this
// program started afresh, exec and not fork), which also gives that process's peak memory; warm:
// all in this process after one parse each. Both in rounds whose order turns; the medians are the
// figures.
#include "BenchRun.h"
#include "CartonObjGenerator.h"
#include "TinyObjLayoutDispatcher.h"

#include "threedio/events/C3DDataDispatcher.h"
#include "threedio/import/C3DImport.h"
#include "threedio/import/C3DImportFactory.h"
#include "threedio/import/C3DTypeInfo.h"
#include "threedio/io/C3DFileDataSource.h"
#include "threedio/obj/CObjFormatImporter.h"

#include <benchmark/benchmark.h>
#include <tiny_obj_loader.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace OrvalisSDK;
using namespace BenchRun;
using BenchObj::ScenePath;
using BenchObj::TinyObjLayoutDispatcher;

namespace {

// What every receiver here leaves alone: the import, its objects and the triangles' ends.
class BenchDispatcher : public C3DDataDispatcher {
public:
    void BeginImport() override {}
    void EndImport(const C3DTagValueTree*) override {}
    void BeginObject() override {}
    void EndObject(const C3DTagValueTree*) override {}
    void EndTriangle(const C3DTagValueTree*) override {}
};

class CountingDispatcher : public BenchDispatcher {
public:
    explicit CountingDispatcher(unsigned mode) : m_mode(mode) {}
    unsigned GetDispatchMode() override { return m_mode; }
    void BeginSurface() override { ++surfaces; }
    void EndSurface(bool, bool, const char*, const char*, const C3DTagValueTree*) override {}
    void BeginTriangle() override { ++triangles; }
    void Position(std::uint32_t, const float* v) override { sum += v[0]; }
    void TriangleVertexPositionIndex(std::uint32_t index) override { corners += index & 1; }
    void TriangleVertexNormal(const float* v) override { sum += v[2]; }
    void TriangleVertexTexCoord(const float* v, unsigned) override { sum += v[0]; }
    std::size_t triangles = 0;
    std::size_t surfaces = 0;
    std::size_t corners = 0;
    double sum = 0;

private:
    unsigned m_mode;
};

std::size_t ImportOnce(unsigned mode, const std::string& path)
{
    CountingDispatcher receiver(mode);
    if (BenchObj::ImportScene(receiver, path) != 0)
        std::abort();
    return receiver.triangles;
}

// tinyobjloader builds its mesh; asked not to invent a colour for every vertex, which the file
// does not hold and the receivers do not keep.
std::size_t TinyObjOnce(const std::string& path)
{
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn, err;
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, path.c_str(), folder.c_str(), true,
                          false))
        std::abort();
    std::size_t triangles = 0;
    for (const tinyobj::shape_t& shape : shapes)
        triangles += shape.mesh.num_face_vertices.size();
    return triangles;
}

// Keeps the mesh as three index lists, a corner in each: the position, normal and texture
// coordinate lists and one index list per kind.
class ThreeIndexListsDispatcher : public BenchDispatcher {
public:
    unsigned GetDispatchMode() override { return DISPATCH_ALL_INDEXED; }
    void BeginSurface() override { surfaceStarts.push_back(positionIndices.size()); }
    void EndSurface(bool, bool, const char*, const char*, const C3DTagValueTree*) override {}
    void BeginTriangle() override { ++triangles; }
    void Position(std::uint32_t, const float* v) override { positions.insert(positions.end(), v, v + 3); }
    void Normal(std::uint32_t, const float* v) override { normals.insert(normals.end(), v, v + 3); }
    void TexCoord(std::uint32_t, const float* v) override { texCoords.insert(texCoords.end(), v, v + 2); }
    void TriangleVertexPositionIndex(std::uint32_t index) override { positionIndices.push_back(index); }
    void TriangleVertexNormalIndex(std::uint32_t index) override { normalIndices.push_back(index); }
    void TriangleVertexTexCoordIndex(std::uint32_t index) override { texCoordIndices.push_back(index); }
    std::vector<float> positions, normals, texCoords;
    std::vector<std::uint32_t> positionIndices, normalIndices, texCoordIndices;
    std::vector<std::size_t> surfaceStarts;
    std::size_t triangles = 0;
};

// The sides, named for what their receivers keep: tinyobjloader (the baseline); the mesh in
// tinyobjloader's layout (the headline); the mesh as three index lists; and nothing, in the
// caching dispatcher's form, all indexed on the default path (parallel past its threshold) and
// held to one thread.
const std::vector<std::string> kSides = {"tinyobj",        "mesh_as_tinyobj", "mesh_3_index_lists",
                                         "nothing_cached", "nothing_indexed", "nothing_1thread"};

std::size_t ParseOnce(const std::string& side, const std::string& path)
{
    if (side == "tinyobj")
        return TinyObjOnce(path);
    if (side == "mesh_as_tinyobj") {
        TinyObjLayoutDispatcher receiver;
        if (BenchObj::ImportScene(receiver, path) != 0)
            std::abort();
        return receiver.Triangles();
    }
    if (side == "mesh_3_index_lists") {
        ThreeIndexListsDispatcher receiver;
        if (BenchObj::ImportScene(receiver, path) != 0 ||
            receiver.positionIndices.size() != 3 * receiver.triangles)
            std::abort();
        return receiver.triangles;
    }
    if (side == "nothing_1thread")
        CObjFormatImporter::SetParallelThreshold(0);
    const std::size_t triangles = ImportOnce(side == "nothing_cached" ? 1 : 7, path);
    CObjFormatImporter::SetParallelThreshold(std::uint64_t(4) << 20);
    return triangles;
}

// A cold run: one parse by side (the first argument) of the file the second names.
const RegisterChildMode g_parseMode("parse", [](const std::vector<std::string>& arguments) {
    return arguments.size() == 2 && ParseOnce(arguments[0], arguments[1]) > 0;
});

constexpr int kRounds = 7;
// side -> its median time in seconds, and the median of the rounds' ratios to tinyobjloader.
std::map<std::string, double> g_cold, g_coldPeak, g_coldRatio, g_coldPeakRatio, g_warm, g_warmRatio;

// Every side in rounds whose order turns by one each round, each parse a fresh process.
void BM_ObjImportCold(benchmark::State& state)
{
    std::vector<std::vector<std::string>> arguments;
    for (const std::string& side : kSides)
        arguments.push_back({"parse", side, ScenePath()});
    ColdRounds(state, kSides, arguments);
    for (const std::string& side : kSides) {
        g_cold[side] = state.counters[side + "_ms"] / 1e3;
        g_coldPeak[side] = state.counters[side + "_MB"];
        g_coldRatio[side] = side == kSides[0] ? 1.0 : double(state.counters["x_" + side]);
        g_coldPeakRatio[side] = side == kSides[0] ? 1.0 : double(state.counters["xMB_" + side]);
    }
}

// The same rounds in this process, after one untimed parse of each side.
void BM_ObjImportWarm(benchmark::State& state)
{
    const std::string& path = ScenePath();
    std::vector<std::function<void()>> parses;
    for (const std::string& side : kSides)
        parses.push_back([&side, &path] { benchmark::DoNotOptimize(ParseOnce(side, path)); });
    WarmRounds(state, kSides, parses);
    for (const std::string& side : kSides) {
        g_warm[side] = state.counters[side + "_ms"] / 1e3;
        g_warmRatio[side] = side == kSides[0] ? 1.0 : double(state.counters["x_" + side]);
    }
}

BENCHMARK(BM_ObjImportCold)->Unit(benchmark::kMillisecond)->Iterations(kRounds);
BENCHMARK(BM_ObjImportWarm)->Unit(benchmark::kMillisecond)->Iterations(kRounds);

// The figures against tinyobjloader once every benchmark has run: medians of the alternating
// rounds and of their ratios (below 1 is faster or smaller), cold (a process a parse, peak memory
// of that process) and warm. The first line is the like-for-like headline.
const RegisterSummary g_summary([] {
    if (!g_cold.count("tinyobj") || !g_warm.count("tinyobj"))
        return;
    for (std::size_t i = 1; i < kSides.size(); ++i) {
        const std::string& side = kSides[i];
        std::printf("%-18s cold %.3f s %.0f MB vs tinyobjloader %.3f s %.0f MB: %.2fx its time, %.2fx its "
                    "memory; warm %.3f s vs %.3f s: %.2fx its time\n",
                    side.c_str(), g_cold[side], g_coldPeak[side], g_cold["tinyobj"], g_coldPeak["tinyobj"],
                    g_coldRatio[side], g_coldPeakRatio[side], g_warm[side], g_warm["tinyobj"],
                    g_warmRatio[side]);
    }
});

}  // namespace
