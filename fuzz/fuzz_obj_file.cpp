// An OBJ file loaded as the render tool loads it, from the file to the scene: the input is the
// OBJ text, then (after a zero byte) the library "a.mtl", then (after another) the bytes of the
// textures "t.png" and "t.jpg".
#include "FuzzSupport.h"
#include "sceneio/EnvironmentPackageSupport.h"

#include <algorithm>

using namespace OrvalisSDK;
using namespace OrvalisSDK::FuzzSupport;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> parts = SplitInput(data, size, 3);
    parts.resize(3);
    LoadModelFiles({{"model.obj", parts[0]}, {"a.mtl", parts[1]}, {"t.png", parts[2]}, {"t.jpg", parts[2]}});
    return 0;
}

void QuenFuzzSeeds(SeedSet& seeds)
{
    using namespace EnvironmentPackageTest;
    const std::string square =
        "mtllib a.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 1\nvn 0 0 1\n"
        "g side\nusemtl red\nf 1/1/1 2/2/1 3/1/1 4/2/1\no lid\nusemtl wood\nf -1 -2 -3\n";
    const std::string library = "newmtl red\nKd 1 0 0\nNs 50\nd 0.5\nillum 2\nmap_Kd t.png\n"
                                "newmtl wood\nKd 1 1 1\nmap_Kd -s 1 1 1 t.jpg\n";
    const Bytes png = SolidPng(8, 4, 200, 100, 50);
    const Bytes jpeg = SolidJpeg(8, 8, 20, 100, 50);
    seeds.Add("png", square + '\0' + library + '\0' + std::string(png.begin(), png.end()));
    seeds.Add("jpeg", square + '\0' + library + '\0' + std::string(jpeg.begin(), jpeg.end()));
    // Many statements naming one library, and many small groups.
    std::string named = square;
    for (int i = 0; i < 2000; ++i)
        named += "mtllib a.mtl\n";
    seeds.Add("many-libraries", named + '\0' + library);
    // One library under many spellings, and one material naming many maps of which only the
    // last counts.
    std::string respelled = square;
    for (int i = 0; i < 500; ++i)
        respelled += "mtllib " + std::to_string(i) + "/../a.mtl\n";
    std::string maps = "newmtl red\n";
    for (int i = 0; i < 500; ++i)
        maps += "map_Kd missing" + std::to_string(i) + ".png\n";
    seeds.Add("respelled-library", respelled + '\0' + library);
    seeds.Add("many-maps",
              square + '\0' + maps + "map_Kd t.png\n" + '\0' + std::string(png.begin(), png.end()));
    // One line naming several libraries, one of them twice, and a line of many names none of
    // which is there; maps of one material named out of slot order, one slot again.
    std::string several = "mtllib a.mtl x.mtl a.mtl\n" + square + "mtllib";
    for (int i = 0; i < 2000; ++i)
        several += " n" + std::to_string(i % 700) + ".mtl";
    seeds.Add("several-libraries", several + "\n" + '\0' + "newmtl red\nmap_d t.png\nmap_Ns t.jpg\n" +
                                       "map_Ka t.png\nmap_d t.jpg\n" + '\0' +
                                       std::string(png.begin(), png.end()));
    // Every map of many materials naming one PNG that inflates whole and then fails: decoded once.
    std::string failing;
    for (int i = 0; i < 12; ++i) {
        failing += "newmtl " + std::string(i % 2 ? "red" : "wood") + std::to_string(i) + "\n";
        for (const char* slot : {"map_Ka", "map_Kd", "map_Ks", "map_d", "map_Ns", "bump"})
            failing += std::string(slot) + " t.png\n";
    }
    std::string failingObj = square;
    for (int i = 0; i < 12; ++i)
        failingObj += "usemtl " + std::string(i % 2 ? "red" : "wood") + std::to_string(i) + "\nf -1 -2 -3\n";
    const Bytes bad = CodecTest::PngMissingLastRow(64);
    seeds.Add("failing-texture", failingObj + '\0' + failing + '\0' + std::string(bad.begin(), bad.end()));
    std::string groups = "mtllib a.mtl\n";
    for (int i = 0; i < 500; ++i)
        groups += "g g" + std::to_string(i) + "\nusemtl " + (i % 2 ? "red" : "wood") +
                  "\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf -3 -2 -1\n";
    seeds.Add("many-groups", groups + '\0' + library);
    // Libraries and textures named through spellings of "../".
    for (std::size_t i = 0; i < EscapingPrefixes().size(); ++i) {
        const std::string& up = EscapingPrefixes()[i];
        std::string escaping = square;
        escaping.insert(0, "mtllib " + up + "a.mtl\n");
        seeds.Add("escape-" + std::to_string(i), escaping + '\0' + "newmtl red\nmap_Kd " + up +
                                                     "t.png\nnewmtl wood\nmap_Ka " + up + "t.jpg\n" + '\0' +
                                                     std::string(png.begin(), png.end()));
    }
    // Many materials naming one image, each used by one face: one decode and one texture serve all.
    std::string shared = "mtllib a.mtl\nvt 0 0\nvt 1 0\nvt 0 1\n", materials;
    for (int i = 0; i < 200; ++i) {
        const std::string name = "m" + std::to_string(i);
        materials += "newmtl " + name + "\nKd 1 1 1\nmap_Kd " + (i % 2 ? "t.png" : "-clamp on t.png") + "\n";
        shared += "usemtl " + name + "\nv " + std::to_string(i) + " 0 0\nv " + std::to_string(i + 1) +
                  " 0 0\nv 0 1 0\nf -3/1 -2/2 -1/3\n";
    }
    seeds.Add("many-materials-one-image",
              shared + '\0' + materials + '\0' + std::string(png.begin(), png.end()));
    // Lines that end in carriage returns alone, one long comment line, a library of many
    // materials of which one is used, and many material switches of one face each.
    std::string crOnly = square + '\0' + library;
    std::replace(crOnly.begin(), crOnly.end(), '\n', '\r');
    seeds.Add("cr-only", crOnly);
    seeds.Add("long-comment", "#" + std::string(60000, 'x') + "\n" + square + '\0' + library);
    std::string manyMaterials = library;
    for (int i = 0; i < 1500; ++i)
        manyMaterials += "newmtl m" + std::to_string(i) + "\nKd 0.5 0.5 0.5\n";
    seeds.Add("many-materials", square + '\0' + manyMaterials);
    std::string switches = "mtllib a.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\n";
    for (int i = 0; i < 2000; ++i)
        switches += i % 2 ? "usemtl red\nf 1 2 3\n" : "usemtl wood\nf 1 2 3\n";
    seeds.Add("many-switches", switches + '\0' + library);
}
