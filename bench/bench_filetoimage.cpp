// A generated carton OBJ of about 200 000 and of 2 000 000 triangles from file to an 800 x 600
// PNG: the render tool (the engine's import, scene building and offscreen frame through EGL on
// the software rasteriser) against a peer program that reads the same file with assimp and draws
// it on the same kind of offscreen context with a vertex and an index buffer per mesh and
// fixed-function lighting, in the same run.
//
// Each side is a program started afresh for every run (cold), measured from start to exit, its
// peak memory the whole process's as the kernel reports it at exit (driver included), started by
// a fresh launcher process that holds next to no memory of its own; the sides take turns going
// first round by round, so a shared machine's drift reaches both alike, and every image is checked
// after its run, so a side that fails is never timed. Per side the median time and peak memory;
// the headline is the median of the rounds' ratios engine / peer.
//
// Also the render tool alone on the same 60 000 triangles as one surface, as 30 000 one-quad
// surfaces and as 10 000 three-quad objects: what many small parts cost from file to image
// against the same triangles in one part, measured the same way.
#include "BenchRun.h"
#include "CartonObjGenerator.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>

using namespace BenchRun;

namespace {

// One run of program on model into png; no figures (-1) when it wrote no image.
ChildFigures FileToImage(const std::string& program, const std::string& model, const std::string& png)
{
    std::remove(png.c_str());
    const ChildFigures figures = ColdRun({"program", program, model, "-o", png});
    struct stat written {};
    if (stat(png.c_str(), &written) == 0 && written.st_size > 0)
        return figures;
    std::fprintf(stderr, "%s %s -o %s wrote no image\n", program.c_str(), model.c_str(), png.c_str());
    return ChildFigures();
}

// Alternating cold rounds of the peer (the baseline) and the engine on model; the images go
// beside it.
void Compare(benchmark::State& state, const std::string& model)
{
    const std::string folder = model.substr(0, model.rfind('/') + 1);
    AlternatingRounds(state, {"peer", "engine"},
                      {[&] { return FileToImage(QUEN_PEER_FILETOIMAGE, model, folder + "peer.png"); },
                       [&] { return FileToImage(QUEN_RENDER_TOOL, model, folder + "engine.png"); }});
}

void BM_FileToImage200k(benchmark::State& state)
{
    Compare(state, BenchObj::EngineScenePath());
}
void BM_FileToImage2M(benchmark::State& state)
{
    Compare(state, BenchObj::ScenePath());
}

void BM_ManyPartsToImage(benchmark::State& state)
{
    static const std::string one = BenchObj::WriteManyParts(BenchObj::Parts::OneSurface);
    static const std::string surfaces = BenchObj::WriteManyParts(BenchObj::Parts::Surfaces);
    static const std::string objects = BenchObj::WriteManyParts(BenchObj::Parts::Objects);
    const std::string png = one.substr(0, one.rfind('/') + 1) + "parts.png";
    AlternatingRounds(state, {"one", "surfaces", "objects"},
                      {[&] { return FileToImage(QUEN_RENDER_TOOL, one, png); },
                       [&] { return FileToImage(QUEN_RENDER_TOOL, surfaces, png); },
                       [&] { return FileToImage(QUEN_RENDER_TOOL, objects, png); }});
}

BENCHMARK(BM_ManyPartsToImage)
    ->Name("BM_ManyPartsToImage_cold")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);
BENCHMARK(BM_FileToImage200k)->Name("BM_FileToImage200k_cold")->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_FileToImage2M)->Name("BM_FileToImage2M_cold")->Unit(benchmark::kMillisecond)->Iterations(7);

}  // namespace
