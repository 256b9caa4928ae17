// The model editor's finishing run with the importer's passes (bounds, degenerate drop, linking,
// v flip, tangent frames) over a carton-like model of 2 000 surfaces of 1 000 triangles, and
// freeing that model, each against copying the same triangle bytes once (the floor of any walk
// that reads and writes every triangle) in the same run.
#include "scene/model/CModel.h"
#include "scene/model/CModelEditor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/resource.h>
#include <vector>

using namespace OrvalisSDK;

namespace {

constexpr std::size_t kSurfaces = 2000;
constexpr std::size_t kGrid = 22;  // 22 x 22 quads: 968 triangles a surface

constexpr unsigned kImportFlags =
    ME_UPDATE_BOUNDS | ME_TANGENT_FRAMES | ME_DROP_DEGENERATE | ME_LINK_TRIANGLES | ME_FLIP_V;

// Fills the editor with a grid of quads per surface, each corner with a normal and one set of
// texture coordinates, as the importer leaves them.
void FillModel(CModelEditor& editor)
{
    const std::size_t side = kGrid + 1;
    std::vector<CVector3> positions;
    positions.reserve(kSurfaces * side * side);
    for (std::size_t s = 0; s < kSurfaces; ++s)
        for (std::size_t j = 0; j < side; ++j)
            for (std::size_t i = 0; i < side; ++i)
                positions.emplace_back(float(s % 40) * 1.5F + float(i) / kGrid, float(j) / kGrid,
                                       float(s / 40) * 1.5F);
    editor.AddVertices(positions.data(), positions.size());
    const CVector3 normal(0.0F, 0.0F, 1.0F);
    for (std::size_t s = 0; s < kSurfaces; ++s) {
        editor.AddSurface(CSurface(), 0);
        std::vector<CTriangle>& tris = editor.Surface(s).Triangles();
        tris.reserve(kGrid * kGrid * 2);
        const auto base = static_cast<std::uint32_t>(s * side * side);
        auto corner = [&](std::size_t i, std::size_t j) {
            return CTriangleVertex::CTriangleVertexWithTexCoord(
                base + static_cast<std::uint32_t>(j * side + i), normal,
                CVector2(float(i) / kGrid, float(j) / kGrid));
        };
        for (std::size_t j = 0; j < kGrid; ++j)
            for (std::size_t i = 0; i < kGrid; ++i) {
                tris.emplace_back(corner(i, j), corner(i + 1, j), corner(i + 1, j + 1));
                tris.emplace_back(corner(i, j), corner(i + 1, j + 1), corner(i, j + 1));
            }
    }
}

double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Processor time of every thread of the process so far, in milliseconds: on a loaded machine
// it shows the work a run does where wall time shows mostly the neighbours.
double ProcessCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The best wall and processor times of the timed parts of a run's iterations.
struct CBestTimes {
    double wall = 1e30;
    double cpu = 1e30;

    template <class F>
    void Time(F timed)
    {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ProcessCpuMs();
        timed();
        wall = std::min(wall, Since(start));
        cpu = std::min(cpu, ProcessCpuMs() - cpuStart);
    }
    void Report(benchmark::State& state) const
    {
        state.counters["best_ms"] = wall;
        state.counters["cpu_ms"] = cpu;
    }
};

void BM_EditorFinish(benchmark::State& state)
{
    CBestTimes best;
    for (auto _ : state) {
        state.PauseTiming();
        CModel model;
        auto editor = std::make_unique<CModelEditor>(model, kImportFlags);
        FillModel(*editor);
        state.ResumeTiming();
        best.Time([&] { editor.reset(); });
        state.PauseTiming();
        model = CModel();
        state.ResumeTiming();
    }
    best.Report(state);
}

void BM_ModelFree(benchmark::State& state)
{
    CBestTimes best;
    for (auto _ : state) {
        state.PauseTiming();
        auto model = std::make_unique<CModel>();
        {
            CModelEditor editor(*model, kImportFlags);
            FillModel(editor);
        }
        state.ResumeTiming();
        best.Time([&] { model.reset(); });
    }
    best.Report(state);
}

// The floor: every triangle's bytes read and written once, on one thread.
void BM_TriangleBytesCopyBaseline(benchmark::State& state)
{
    const std::size_t bytes = kSurfaces * kGrid * kGrid * 2 * sizeof(CTriangle);
    std::vector<char> from(bytes, 1);
    std::vector<char> to(bytes, 2);
    double best = 1e30;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        best = std::min(best, Since(start));
    }
    state.counters["best_ms"] = best;
}

BENCHMARK(BM_EditorFinish)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ModelFree)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TriangleBytesCopyBaseline)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
