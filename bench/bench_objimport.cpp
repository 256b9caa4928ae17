// OBJ import of a generated 2-million-triangle carton scene: the import layer's importer into a
// counting receiver (all indexed) and through the caching dispatcher (positions by index, the
// rest by value, as the scene builder asks), against tinyobjloader parsing the same file.
// Peak memory of each side (what one parse adds) is measured in a child process of its own.
#include "BenchRun.h"
#include "CartonObjGenerator.h"

#include "threedio/events/C3DDataDispatcher.h"
#include "threedio/import/C3DImport.h"
#include "threedio/import/C3DImportFactory.h"
#include "threedio/import/C3DTypeInfo.h"
#include "threedio/io/C3DFileDataSource.h"
#include "threedio/obj/CObjFormatImporter.h"

#include <benchmark/benchmark.h>
#include <tiny_obj_loader.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace OrvalisSDK;
using namespace BenchRun;
using BenchObj::ScenePath;

namespace {

class CountingDispatcher : public C3DDataDispatcher {
public:
    explicit CountingDispatcher(unsigned mode) : m_mode(mode) {}
    unsigned GetDispatchMode() override { return m_mode; }
    void BeginImport() override {}
    void EndImport(const C3DTagValueTree*) override {}
    void BeginObject() override {}
    void EndObject(const C3DTagValueTree*) override {}
    void BeginSurface() override { ++surfaces; }
    void EndSurface(bool, bool, const char*, const char*, const C3DTagValueTree*) override {}
    void BeginTriangle() override { ++triangles; }
    void EndTriangle(const C3DTagValueTree*) override {}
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

std::size_t ImportOnce(unsigned mode)
{
    CountingDispatcher receiver(mode);
    if (BenchObj::ImportScene(receiver) != 0)
        std::abort();
    return receiver.triangles;
}

std::size_t TinyObjOnce()
{
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn, err;
    const std::string& path = ScenePath();
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, path.c_str(), folder.c_str(), true))
        std::abort();
    std::size_t triangles = 0;
    for (const tinyobj::shape_t& shape : shapes)
        triangles += shape.mesh.num_face_vertices.size();
    return triangles;
}

void BM_ObjImportIndexed(benchmark::State& state)
{
    ScenePath();
    Run(state, "import", [] { return ImportOnce(7); });
}
void BM_ObjImportCached(benchmark::State& state)
{
    ScenePath();
    Run(state, "cached", [] { return ImportOnce(1); });
}
void BM_ObjImportOneThread(benchmark::State& state)
{
    CObjFormatImporter::SetParallelThreshold(0);
    ScenePath();
    Run(state, "1thread", [] { return ImportOnce(7); });
    CObjFormatImporter::SetParallelThreshold(std::uint64_t(4) << 20);
}
void BM_TinyObjLoader(benchmark::State& state)
{
    ScenePath();
    Run(state, "tinyobj", TinyObjOnce);
}

BENCHMARK(BM_TinyObjLoader)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ObjImportIndexed)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ObjImportCached)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ObjImportOneThread)->Unit(benchmark::kMillisecond)->Iterations(3);

// The figures against their baseline, once every benchmark has run.
struct Summary {
    Summary()
    {
        Seconds();
        Peaks();
    }
    ~Summary()
    {
        auto& s = Seconds();
        auto& p = Peaks();
        if (!s.count("tinyobj"))
            return;
        for (const char* name : {"import", "cached", "1thread"}) {
            if (!s.count(name))
                continue;
            std::printf(
                "%-7s best %.3f s vs tinyobjloader %.3f s: %.2fx faster; peak %.0f MB vs %.0f MB (%.2fx)\n",
                name, s[name], s["tinyobj"], s["tinyobj"] / s[name], p[name], p["tinyobj"],
                p[name] / p["tinyobj"]);
        }
    }
} g_summary;

}  // namespace
