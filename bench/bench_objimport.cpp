// OBJ import of a generated 2-million-triangle carton scene: the import layer's importer into a
// counting receiver (all indexed) and through the caching dispatcher (positions by index, the
// rest by value, as the scene builder asks), and held to one thread, against tinyobjloader
// parsing the same file. Cold: each parse in a fresh process (this program run again), which
// also reports the memory the parse added at its peak; warm: all in this process after one
// parse each. Both in rounds whose order turns; the medians are the figures, cold the headline.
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

#include <algorithm>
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

std::size_t ImportOnce(unsigned mode, const std::string& path)
{
    CountingDispatcher receiver(mode);
    if (BenchObj::ImportScene(receiver, path) != 0)
        std::abort();
    return receiver.triangles;
}

std::size_t TinyObjOnce(const std::string& path)
{
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn, err;
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, path.c_str(), folder.c_str(), true))
        std::abort();
    std::size_t triangles = 0;
    for (const tinyobj::shape_t& shape : shapes)
        triangles += shape.mesh.num_face_vertices.size();
    return triangles;
}

// The sides, in the order of the first round: the importer's default path (parallel past its
// threshold) into an all-indexed receiver, the same through the caching dispatcher's mode, the
// importer held to one thread, and tinyobjloader.
const std::vector<std::string> kSides = {"import", "cached", "1thread", "tinyobj"};

std::size_t ParseOnce(const std::string& side, const std::string& path)
{
    if (side == "tinyobj")
        return TinyObjOnce(path);
    if (side == "1thread")
        CObjFormatImporter::SetParallelThreshold(0);
    const std::size_t triangles = ImportOnce(side == "cached" ? 1 : 7, path);
    CObjFormatImporter::SetParallelThreshold(std::uint64_t(4) << 20);
    return triangles;
}

double SecondsOf(const std::function<void()>& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

constexpr const char* kColdSide = "QUEN_BENCH_OBJ_COLD_SIDE";
constexpr const char* kColdPath = "QUEN_BENCH_OBJ_COLD_PATH";

// A cold import: this program started afresh for one parse, which prints its seconds and the
// megabytes it added at its peak. True when this process is such a run.
bool ColdChild()
{
    const char* side = std::getenv(kColdSide);
    const char* path = std::getenv(kColdPath);
    if (!side || !path)
        return false;
    long before = 0, peak = 0;
    ResidentKilobytes(before, peak);
    std::size_t triangles = 0;
    const double seconds = SecondsOf([&] { triangles = ParseOnce(side, path); });
    long now = 0;
    ResidentKilobytes(now, peak);
    std::printf("%.6f %.3f %zu\n", seconds, double(peak - before) / 1024.0, triangles);
    return true;
}

// Runs this program afresh for one parse of side; false when it failed.
bool ColdRun(const std::string& side, double& seconds, double& megabytes)
{
    std::fflush(stdout);
    int ends[2];
    if (pipe(ends) != 0)
        return false;
    const pid_t child = fork();
    if (child == 0) {
        dup2(ends[1], 1);
        close(ends[0]);
        close(ends[1]);
        setenv(kColdSide, side.c_str(), 1);
        setenv(kColdPath, ScenePath().c_str(), 1);
        char* const argv[] = {const_cast<char*>("bench_objimport"), nullptr};
        execv("/proc/self/exe", argv);
        _exit(127);
    }
    close(ends[1]);
    char text[256] = {};
    std::size_t got = 0;
    for (ssize_t n; got + 1 < sizeof text && (n = read(ends[0], text + got, sizeof text - 1 - got)) > 0;)
        got += std::size_t(n);
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    std::size_t triangles = 0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
           std::sscanf(text, "%lf %lf %zu", &seconds, &megabytes, &triangles) == 3 && triangles > 0;
}

constexpr int kRounds = 7;
std::map<std::string, double> g_cold, g_coldPeak, g_warm;

// Every side in rounds whose order turns by one each round, each parse by a process of its own.
void BM_ObjImportCold(benchmark::State& state)
{
    ScenePath();
    std::map<std::string, std::vector<double>> seconds, peaks;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round)
            for (std::size_t k = 0; k < kSides.size(); ++k) {
                const std::string& side = kSides[(k + std::size_t(round)) % kSides.size()];
                double s = 0, mb = 0;
                if (!ColdRun(side, s, mb)) {
                    state.SkipWithError("a cold import failed");
                    return;
                }
                seconds[side].push_back(s);
                peaks[side].push_back(mb);
            }
        state.SetIterationTime(Median(seconds["import"]));
    }
    for (const std::string& side : kSides) {
        g_cold[side] = Median(seconds[side]);
        g_coldPeak[side] = Median(peaks[side]);
        state.counters[side + "_s"] = g_cold[side];
    }
}

// The same rounds in this process, after one untimed parse of each side.
void BM_ObjImportWarm(benchmark::State& state)
{
    const std::string& path = ScenePath();
    for (const std::string& side : kSides)
        ParseOnce(side, path);
    std::map<std::string, std::vector<double>> seconds;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round)
            for (std::size_t k = 0; k < kSides.size(); ++k) {
                const std::string& side = kSides[(k + std::size_t(round)) % kSides.size()];
                seconds[side].push_back(SecondsOf([&] { benchmark::DoNotOptimize(ParseOnce(side, path)); }));
            }
        state.SetIterationTime(Median(seconds["import"]));
    }
    for (const std::string& side : kSides) {
        g_warm[side] = Median(seconds[side]);
        state.counters[side + "_s"] = g_warm[side];
    }
}

BENCHMARK(BM_ObjImportCold)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjImportWarm)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The figures against their baseline, once every benchmark has run: medians of the alternating
// rounds, cold (one parse a process, the headline) and warm.
struct Summary {
    ~Summary()
    {
        if (!g_cold.count("tinyobj") || !g_warm.count("tinyobj"))
            return;
        for (const std::string side : {"import", "cached", "1thread"}) {
            std::printf("%-7s cold %.3f s vs tinyobjloader %.3f s: %.2fx faster (peak %.0f MB vs %.0f MB); "
                        "warm %.3f s vs %.3f s: %.2fx\n",
                        side.c_str(), g_cold[side], g_cold["tinyobj"], g_cold["tinyobj"] / g_cold[side],
                        g_coldPeak[side], g_coldPeak["tinyobj"], g_warm[side], g_warm["tinyobj"],
                        g_warm["tinyobj"] / g_warm[side]);
        }
    }
} g_summary;

}  // namespace

int main(int argc, char** argv)
{
    if (ColdChild())
        return 0;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
