// A generated carton OBJ of about 200 000 and of 2 000 000 triangles from file to an 800 x 600
// PNG: the render tool (the engine's import, scene building and offscreen frame through EGL on
// the software rasteriser) against a peer program that reads the same file with assimp and draws
// it on the same kind of offscreen context, in the same run: per mesh one vertex buffer of its
// triangles' corners (position, normal and texture coordinate interleaved, no index buffer), drawn
// as plain triangles in the material's diffuse colour under one fixed-function light.
//
// Each side is a program started afresh for every run (cold), measured from start to exit, its
// peak memory the whole process's as the kernel reports it at exit (driver included), started by
// a fresh launcher process that holds next to no memory of its own; the sides take turns going
// first round by round, so a shared machine's drift reaches both alike. Both draw the same view at
// the same size with the same multisampling. Every image is checked after its run: the share of
// its pixels that differ from the background must show the model (a side whose image shows
// nothing stops the benchmark, which then exits non-zero), and in every round the two sides'
// shares must agree within kShareTolerance, or the two did not draw the same picture. Per side
// the median time, peak memory and drawn share; the headline is the median of the rounds' ratios
// engine / peer.
//
// Also the render tool alone on the same 60 000 triangles as one surface, as 30 000 one-quad
// surfaces and as 10 000 three-quad objects: what many small parts cost from file to image
// against the same triangles in one part, measured the same way.
//
// And the worst file the default instance limits accept: one small part shared up to the
// triangle and placed-surface limits, every copy over the others so each covers the view, and a
// node of empty children shared up to the node limit; at 64 x 48 (what the limits are chosen
// by) and at the default 800 x 600.
#include "BenchRun.h"
#include "CartonObjGenerator.h"
#include "sceneio/import/CInstanceBudget.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace BenchRun;

namespace {

constexpr int kBackground = 200;          // the render tool's default background, the peer's too
constexpr int kBackgroundMargin = 8;      // a pixel this close to it in every channel is background
constexpr double kLeastShare = 0.01;      // less of the picture drawn than this shows nothing
constexpr double kShareTolerance = 0.05;  // the sides' drawn shares, relative to the larger

// The share of the image's pixels (0 to 1) that differ from the background: how much of the
// picture shows the model; -1 when the image cannot be read.
double DrawnShare(const std::string& path)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return -1;
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    if (pixels.empty() || !png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return -1;
    }
    std::size_t drawn = 0;
    for (std::size_t i = 0; i + 2 < pixels.size(); i += 3)
        drawn += std::abs(pixels[i] - kBackground) > kBackgroundMargin ||
                 std::abs(pixels[i + 1] - kBackground) > kBackgroundMargin ||
                 std::abs(pixels[i + 2] - kBackground) > kBackgroundMargin;
    return double(drawn) / double(pixels.size() / 3);
}

// One run of program on model into png with the options given, its image's drawn share added to
// shares; no figures (-1), after a line saying why, when it wrote no image or one that shows nothing.
ChildFigures FileToImage(const std::string& program, const std::string& model, const std::string& png,
                         std::vector<double>& shares, const std::vector<std::string>& options = {})
{
    std::remove(png.c_str());
    std::vector<std::string> command{"program", program, model, "-o", png};
    command.insert(command.end(), options.begin(), options.end());
    const ChildFigures figures = ColdRun(command);
    if (figures.seconds < 0)
        return figures;
    const double share = DrawnShare(png);
    if (share < 0) {
        std::fprintf(stderr, "bench_filetoimage: %s %s -o %s wrote no readable image\n", program.c_str(),
                     model.c_str(), png.c_str());
        return ChildFigures();
    }
    if (share < kLeastShare) {
        std::fprintf(
            stderr,
            "bench_filetoimage: the image of %s from %s shows nothing: %.2f%% of it differs from the "
            "background\n",
            model.c_str(), program.c_str(), share * 100);
        return ChildFigures();
    }
    shares.push_back(share);
    return figures;
}

// Alternating cold rounds of the peer (the baseline) and the engine on model; the images go
// beside it. Stops the program, non-zero, when in some round the two images' drawn shares differ
// by more than kShareTolerance of the larger.
void Compare(benchmark::State& state, const std::string& model)
{
    const std::string folder = model.substr(0, model.rfind('/') + 1);
    std::vector<double> peerShares, engineShares;
    AlternatingRounds(
        state, {"peer", "engine"},
        {[&] { return FileToImage(QUEN_PEER_FILETOIMAGE, model, folder + "peer.png", peerShares); },
         [&] { return FileToImage(QUEN_RENDER_TOOL, model, folder + "engine.png", engineShares); }});
    for (std::size_t round = 0; round < std::min(peerShares.size(), engineShares.size()); ++round) {
        const double peer = peerShares[round], engine = engineShares[round];
        if (std::fabs(engine - peer) > kShareTolerance * std::max(engine, peer)) {
            std::fprintf(
                stderr,
                "bench_filetoimage: round %zu on %s: the engine's image shows the model on %.2f%% of "
                "the picture, the peer's on %.2f%%: the two sides did not draw the same picture\n",
                round + 1, model.c_str(), engine * 100, peer * 100);
            std::exit(1);
        }
    }
    state.counters["peer_drawn_pct"] = Median(peerShares) * 100;
    state.counters["engine_drawn_pct"] = Median(engineShares) * 100;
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
    std::vector<double> shares;
    AlternatingRounds(state, {"one", "surfaces", "objects"},
                      {[&] { return FileToImage(QUEN_RENDER_TOOL, one, png, shares); },
                       [&] { return FileToImage(QUEN_RENDER_TOOL, surfaces, png, shares); },
                       [&] { return FileToImage(QUEN_RENDER_TOOL, objects, png, shares); }});
}

// A COLLADA document of one two-sided material, a part of gridX x gridY squares in the plane
// z = 0, a node of empty children, and a scene that places each by instance_nodes.
struct SharedFile {
    int gridX, gridY;   // the part: 2 gridX gridY triangles, 100 x 100 wide
    int partPlaces;     // instance_nodes of the part
    float step[3];      // between consecutive places of the part
    int emptyChildren;  // of the node of empty children
    int emptyPlaces;    // instance_nodes of that node
};

std::string WriteSharedFile(const SharedFile& f, const std::string& name)
{
    const std::string folder = BenchObj::ScenePath().substr(0, BenchObj::ScenePath().rfind('/') + 1);
    const std::string path = folder + name;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        std::abort();
    std::fprintf(out,
                 "<?xml version=\"1.0\"?><COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" "
                 "version=\"1.4.1\"><asset><unit meter=\"0.001\"/><up_axis>Y_UP</up_axis></asset>"
                 "<library_effects><effect id=\"e\"><profile_COMMON><technique sid=\"c\"><lambert><diffuse>"
                 "<color>0.8 0.6 0.4 1</color></diffuse></lambert></technique></profile_COMMON></effect>"
                 "</library_effects><library_materials><material id=\"board\"><instance_effect url=\"#e\"/>"
                 "<extra><technique profile=\"QUORT\"><double_sided>1</double_sided></technique></extra>"
                 "</material></library_materials><library_geometries><geometry id=\"g\"><mesh><source "
                 "id=\"p\"><float_array id=\"pa\" count=\"%d\">",
                 3 * (f.gridX + 1) * (f.gridY + 1));
    for (int j = 0; j <= f.gridY; ++j)
        for (int i = 0; i <= f.gridX; ++i)
            std::fprintf(out, "%g %g 0 ", 100.0 * i / f.gridX, 100.0 * j / f.gridY);
    std::fprintf(out,
                 "</float_array><technique_common><accessor source=\"#pa\" count=\"%d\" stride=\"3\"/>"
                 "</technique_common></source><vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/>"
                 "</vertices><triangles material=\"m\" count=\"%d\"><input semantic=\"VERTEX\" source=\"#v\" "
                 "offset=\"0\"/><p>",
                 (f.gridX + 1) * (f.gridY + 1), 2 * f.gridX * f.gridY);
    for (int j = 0; j < f.gridY; ++j)
        for (int i = 0; i < f.gridX; ++i) {
            const int p = j * (f.gridX + 1) + i, q = p + f.gridX + 1;
            std::fprintf(out, "%d %d %d %d %d %d ", p, p + 1, q + 1, p, q + 1, q);
        }
    std::fputs(
        "</p></triangles></mesh></geometry></library_geometries><library_nodes><node id=\"part\">"
        "<instance_geometry url=\"#g\"><bind_material><technique_common><instance_material "
        "symbol=\"m\" target=\"#board\"/></technique_common></bind_material></instance_geometry></node>"
        "<node id=\"empty\">",
        out);
    for (int i = 0; i < f.emptyChildren; ++i)
        std::fprintf(out, "<node id=\"e%d\"/>", i);
    std::fputs("</node></library_nodes><library_visual_scenes><visual_scene id=\"s\">", out);
    for (int c = 0; c < f.partPlaces; ++c)
        std::fprintf(out,
                     "<node id=\"c%d\"><translate>%g %g %g</translate><instance_node url=\"#part\"/></node>",
                     c, f.step[0] * c, f.step[1] * c, f.step[2] * c);
    for (int c = 0; c < f.emptyPlaces; ++c)
        std::fprintf(out, "<node id=\"x%d\"><instance_node url=\"#empty\"/></node>", c);
    std::fputs("</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#s\"/></scene>"
               "</COLLADA>",
               out);
    if (std::fclose(out) != 0)
        std::abort();
    return path;
}

void BM_WorstSharedToImage(benchmark::State& state)
{
    // At the default limits on what the copies add: a two-sided part shared until its copies'
    // sides reach the placed-surface limit, of as many triangles (a grid of a x 61 squares) as
    // the triangle limit leaves each copy, every copy a hundredth of a millimetre above the one
    // before; then a node of 999 empty children shared until the node limit (each copy of the
    // part adds three node visits: its node, its geometry's and its object).
    static const std::string worst = [] {
        const OrvalisSDK::CInstanceBudget::Limits limits;
        const int copies = int(limits.surfaces / 2), rows = 61;
        const int columns = int(limits.triangles / std::uint64_t(copies) / (2 * rows));
        const int emptyCopies = int((limits.nodes - 3 * std::uint64_t(copies)) / 1000);
        std::printf("worst shared file: %d copies of %d triangles, %d copies of 999 empty nodes\n", copies,
                    2 * columns * rows, emptyCopies);
        return WriteSharedFile({columns, rows, copies + 1, {0, 0, 0.01f}, 999, emptyCopies + 1}, "worst.dae");
    }();
    const std::string png = worst.substr(0, worst.rfind('/') + 1) + "shared.png";
    std::vector<double> shares;
    AlternatingRounds(state, {"worst_64x48", "worst_800x600"},
                      {[&] {
                           return FileToImage(QUEN_RENDER_TOOL, worst, png, shares, {"--size", "64x48"});
                       },
                       [&] { return FileToImage(QUEN_RENDER_TOOL, worst, png, shares); }});
}

BENCHMARK(BM_WorstSharedToImage)
    ->Name("BM_WorstSharedToImage_cold")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_ManyPartsToImage)
    ->Name("BM_ManyPartsToImage_cold")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);
BENCHMARK(BM_FileToImage200k)->Name("BM_FileToImage200k_cold")->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_FileToImage2M)->Name("BM_FileToImage2M_cold")->Unit(benchmark::kMillisecond)->Iterations(7);

}  // namespace
