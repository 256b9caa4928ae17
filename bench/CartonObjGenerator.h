#pragma once
// Writes the benchmark's OBJ scene: rows of folding cartons, each a box of six panels divided
// into a grid of quads, with texture coordinates, a normal per panel, a group per carton and
// materials alternating between print and board. Deterministic, so every run parses the same
// bytes.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "BenchRun.h"
#include "threedio/events/C3DDataDispatcher.h"
#include "threedio/import/C3DImport.h"
#include "threedio/import/C3DImportFactory.h"
#include "threedio/io/C3DFileDataSource.h"

namespace BenchObj {

struct CartonScene {
    unsigned cartons = 1667;
    unsigned grid = 10;  // quads along each panel edge: 6 * grid * grid quads per carton
    std::size_t Triangles() const { return std::size_t(cartons) * 6 * grid * grid * 2; }
};

// Writes the scene to path (and a small material library beside it); false on a write error.
inline bool WriteCartonScene(const std::string& path, const CartonScene& scene)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    const std::string mtlPath = path.substr(0, path.rfind('.')) + ".mtl";
    if (std::FILE* mtl = std::fopen(mtlPath.c_str(), "wb")) {
        std::fputs("newmtl print\nKd 0.8 0.7 0.6\nNs 40\nnewmtl board\nKd 0.6 0.5 0.4\nd 1\n", mtl);
        std::fclose(mtl);
    }
    const std::string mtlName = mtlPath.substr(mtlPath.rfind('/') + 1);
    std::fprintf(out, "# carton scene: %u cartons\nmtllib %s\n", scene.cartons, mtlName.c_str());
    // Panel frames: origin corner, the two edge directions and the outward normal.
    static const float kPanels[6][4][3] = {
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
        {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}, {{1, 0, 1}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
        {{0, 1, 1}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    };
    const unsigned n = scene.grid;
    const unsigned perPanel = (n + 1) * (n + 1);
    unsigned long long base = 0;
    unsigned long long normalBase = 0;
    for (unsigned c = 0; c < scene.cartons; ++c) {
        const float ox = float(c % 40) * 1.5f;
        const float oz = float(c / 40) * 1.5f;
        const float w = 0.8f + 0.01f * float(c % 7);
        const float h = 1.1f + 0.02f * float(c % 5);
        const float d = 0.4f + 0.01f * float(c % 3);
        std::fprintf(out, "g carton_%u\nusemtl %s\n", c, c % 2 ? "board" : "print");
        for (const auto& panel : kPanels) {
            for (unsigned j = 0; j <= n; ++j)
                for (unsigned i = 0; i <= n; ++i) {
                    const float u = float(i) / float(n);
                    const float v = float(j) / float(n);
                    const float x = panel[0][0] + u * panel[1][0] + v * panel[2][0];
                    const float y = panel[0][1] + u * panel[1][1] + v * panel[2][1];
                    const float z = panel[0][2] + u * panel[1][2] + v * panel[2][2];
                    std::fprintf(out, "v %.5f %.5f %.5f\nvt %.4f %.4f\n", ox + x * w, y * h, oz + z * d, u,
                                 v);
                }
            std::fprintf(out, "vn %.1f %.1f %.1f\n", panel[3][0], panel[3][1], panel[3][2]);
        }
        for (unsigned p = 0; p < 6; ++p) {
            const unsigned long long first = base + p * perPanel + 1;
            const unsigned long long normal = normalBase + p + 1;
            for (unsigned j = 0; j < n; ++j)
                for (unsigned i = 0; i < n; ++i) {
                    const unsigned long long a = first + j * (n + 1) + i;
                    const unsigned long long b = a + 1;
                    const unsigned long long e = a + n + 1;
                    const unsigned long long f = e + 1;
                    std::fprintf(out, "f %llu/%llu/%llu %llu/%llu/%llu %llu/%llu/%llu %llu/%llu/%llu\n", a, a,
                                 normal, b, b, normal, f, f, normal, e, e, normal);
                }
        }
        base += 6ull * perPanel;
        normalBase += 6;
    }
    return std::fclose(out) == 0;
}

// Writes the scene into a private temporary folder of its own, removed at exit; the file's path.
inline std::string WriteTemporaryCartonScene(const CartonScene& scene)
{
    const std::string folder = BenchRun::TemporaryFolder("quen-bench-obj-");
    if (folder.empty())
        std::abort();
    const std::string path = folder + "/cartons.obj";
    if (!WriteCartonScene(path, scene))
        std::abort();
    static std::string remove;
    if (remove.empty())
        std::atexit([] { (void)std::system(remove.c_str()); });
    remove += std::string(remove.empty() ? "rm -rf '" : " '") + folder + "'";
    struct stat status {};
    stat(path.c_str(), &status);
    std::printf("carton scene: %zu triangles, %.1f MB\n", scene.Triangles(), double(status.st_size) / 1e6);
    return path;
}

// The default scene, written once.
inline const std::string& ScenePath()
{
    static const std::string path = WriteTemporaryCartonScene(CartonScene());
    return path;
}

// The engine benchmarks' scene of about 200 000 triangles (167 cartons, 200 400 triangles),
// written once.
inline const std::string& EngineScenePath()
{
    static const std::string path = [] {
        CartonScene scene;
        scene.cartons = 167;
        return WriteTemporaryCartonScene(scene);
    }();
    return path;
}

// Reads the scene (by default the default scene) through the OBJ importer into receiver; the
// import's result code.
inline int ImportScene(OrvalisSDK::C3DDataDispatcher& receiver, const std::string& path = ScenePath())
{
    using namespace OrvalisSDK;
    std::unique_ptr<C3DImportFactory> factory(CreateImportFactory());
    C3DImport* registry = factory->CreateImport();
    C3DFileDataSource* source = factory->CreateFileDataSource(path.c_str());
    const C3DImportResult result =
        registry->Import(source, registry->FindFormat("obj"), nullptr, &receiver, nullptr, nullptr);
    factory->DestroyFileDataSource(source);
    factory->DestroyImport(registry);
    return result.code;
}

// The same 60 000 triangles (30 000 unit quads with texture coordinates and a normal) as one
// surface, as one surface per quad (a group each, or a material switch alone between quads),
// or as one object per three quads; each part lists its positions just before its faces, as
// exporters write them.
enum class Parts { OneSurface, Surfaces, Objects, Switches };

// Written beside the default scene (its material library); the file's path.
inline std::string WriteManyParts(Parts shape)
{
    static const char* const kNames[] = {"one-surface.obj", "surfaces.obj", "objects.obj", "switches.obj"};
    const std::string folder = ScenePath().substr(0, ScenePath().rfind('/') + 1);
    const std::string path = folder + kNames[int(shape)];
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        std::abort();
    std::fputs("mtllib cartons.mtl\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\n", out);
    constexpr unsigned kQuads = 30000;
    constexpr unsigned kQuadsPerObject = 3;
    if (shape == Parts::OneSurface)
        std::fputs("g all\nusemtl print\n", out);
    for (unsigned q = 0; q < kQuads; ++q) {
        if (shape == Parts::Objects && q % kQuadsPerObject == 0)
            std::fprintf(out, "o part_%u\nusemtl %s\n", q / kQuadsPerObject,
                         q / kQuadsPerObject % 2 ? "board" : "print");
        const float x = float(q % 200), y = float(q / 200);
        std::fprintf(out, "v %.1f %.1f 0\nv %.1f %.1f 0\nv %.1f %.1f 0\nv %.1f %.1f 0\n", x, y, x + 0.9, y,
                     x + 0.9, y + 0.9, x, y + 0.9);
        if (shape == Parts::Surfaces)
            std::fprintf(out, "g part_%u\nusemtl %s\n", q, q % 2 ? "board" : "print");
        if (shape == Parts::Switches)
            std::fprintf(out, "usemtl %s\n", q % 2 ? "board" : "print");
        const unsigned v = 4 * q + 1;
        std::fprintf(out, "f %u/1/1 %u/2/1 %u/3/1 %u/4/1\n", v, v + 1, v + 2, v + 3);
    }
    if (std::fclose(out) != 0)
        std::abort();
    return path;
}

}  // namespace BenchObj
