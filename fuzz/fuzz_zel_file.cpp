// A Zel container loaded as the render tool loads it, from the file to the scene: the input is
// the container; its OBJ, MTL, image and "info.xml" entries are read from it, plain or inflated.
#include "FuzzSupport.h"
#include "sceneio/EnvironmentPackageSupport.h"
#include "threedio/zel/ZelContainerBuilder.h"

using namespace OrvalisSDK;
using namespace OrvalisSDK::FuzzSupport;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    LoadModelFiles({{"model.zel", std::string(reinterpret_cast<const char*>(data), size)}});
    return 0;
}

void QuenFuzzSeeds(SeedSet& seeds)
{
    using namespace EnvironmentPackageTest;
    const std::string area = "<printable_area>\n<frontmaterial>front</frontmaterial>\n</printable_area>\n";
    const std::string obj =
        "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nusemtl front\nf 1/1 2/2 3/1\n";
    const std::string mtl = "newmtl front\nKd 1 0 0\nmap_Kd t.png\n";
    const Bytes png = SolidPng(8, 4, 200, 100, 50);
    const auto info = [&](int files) {
        std::string xml = "<info>\n<objfiles>\n";
        for (int i = 0; i < files; ++i)
            xml += "<objfile>\n<filename>" + std::string(i % 2 ? "b.obj" : "a.obj") + "</filename>\n" +
                   (i == 0 ? area : "") + "</objfile>\n";
        return xml + "</objfiles>\n</info>\n";
    };
    ThreedioTest::ZelContainerBuilder plain;
    plain.AddPlain("info.xml", info(2));
    plain.AddPlain("a.obj", obj);
    plain.AddPlain("b.obj", obj + "f 3 2 1\n", 2);
    plain.AddPlain("m.mtl", mtl, 2);
    plain.AddPlain("t.png", std::string(png.begin(), png.end()));
    seeds.Add("plain", plain.Build());
    ThreedioTest::ZelContainerBuilder packed;
    packed.AddCompressed("info.xml", info(2));
    packed.AddCompressed("a.obj", obj);
    packed.AddCompressed("b.obj", obj);
    packed.AddCompressed("m.mtl", mtl);
    packed.AddCompressed("t.png", std::string(png.begin(), png.end()));
    seeds.Add("compressed", packed.Build());
    // Many entries in the description: each object's cost must not grow with their number.
    // (Kept to a number whose scene building stays well inside the time limit under the
    // sanitizers; the fuzzer grows it within the input size bound.)
    ThreedioTest::ZelContainerBuilder many;
    many.AddPlain("info.xml", info(64));
    many.AddPlain("a.obj", obj);
    many.AddPlain("b.obj", "v 0 0 1\nv 1 0 1\nv 0 1 1\nf 1 2 3\n");
    many.AddPlain("m.mtl", mtl);
    seeds.Add("many-entries", many.Build());
    // One entry listed again and again, with one listing that shows other materials: each
    // further listing is the same object placed once more.
    std::string repeated = "<info>\n<objfiles>\n";
    for (int i = 0; i < 48; ++i)
        repeated +=
            "<objfile>\n<filename>a.obj</filename>\n" + std::string(i == 24 ? area : "") + "</objfile>\n";
    ThreedioTest::ZelContainerBuilder listings;
    listings.AddCompressed("info.xml", repeated + "</objfiles>\n<note>n</note>\n</info>\n");
    listings.AddCompressed("a.obj", obj);
    listings.AddCompressed("m.mtl", mtl);
    seeds.Add("repeated-listings", listings.Build());
    // Names pointing at one entry's bytes, one entry listed with other materials each time, an
    // entry that inflates far past its stored size, and a texture entry that is missing.
    ThreedioTest::ZelContainerBuilder shared;
    std::string sharedInfo = "<info>\n<objfiles>\n";
    for (int i = 0; i < 8; ++i)
        sharedInfo += "<objfile><filename>n" + std::to_string(i) +
                      ".obj</filename><printable_area><frontmaterial>m" + std::to_string(i % 3) +
                      "</frontmaterial></printable_area></objfile>\n";
    shared.AddPlain("info.xml", sharedInfo + "</objfiles>\n</info>\n");
    const std::string packedObj = ThreedioTest::ZelContainerBuilder().AddCompressed("", obj).bytes;
    for (int i = 0; i < 8; ++i)
        shared.AddCompressed("n" + std::to_string(i) + ".obj", obj).offsetShift =
            -std::int64_t(i) * std::int64_t(packedObj.size());
    shared.AddCompressed("m.mtl", "newmtl front\nmap_Kd none.png\n");
    seeds.Add("shared-bytes", shared.Build());
    ThreedioTest::ZelContainerBuilder inflating;
    inflating.AddPlain("info.xml", info(1));
    inflating.AddCompressed("a.obj", obj + std::string(60000, '#') + "\n");
    inflating.AddCompressed("m.mtl", mtl + std::string(60000, ' ') + "\n");
    seeds.Add("high-ratio", inflating.Build());
    // One texture entry named in every map of many materials: one that inflates whole and then
    // fails to decode, and one whose image is followed by a long run of zeros. Each is inflated
    // and decoded once however often it is named.
    std::string manyObj = "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\n", failingMtl, paddedMtl;
    for (int i = 0; i < 12; ++i) {
        const std::string name = "m" + std::to_string(i);
        manyObj += "usemtl " + name + "\nf 1/1 2/1 3/1\n";
        failingMtl += "newmtl " + name + "\n";
        for (const char* slot : {"map_Ka", "map_Kd", "map_Ks", "map_d", "map_Ns", "bump"})
            failingMtl += std::string(slot) + " bad.png\n";
        paddedMtl += "newmtl " + name + "\nmap_Kd pad.png\n";
    }
    const Bytes bad = CodecTest::PngMissingLastRow(64);
    ThreedioTest::ZelContainerBuilder failing;
    failing.AddCompressed("info.xml", info(1));
    failing.AddCompressed("a.obj", manyObj);
    failing.AddCompressed("m.mtl", failingMtl);
    failing.AddCompressed("bad.png", std::string(bad.begin(), bad.end()));
    seeds.Add("failing-texture", failing.Build());
    ThreedioTest::ZelContainerBuilder padded;
    padded.AddCompressed("info.xml", info(1));
    padded.AddCompressed("a.obj", manyObj);
    padded.AddCompressed("m.mtl", paddedMtl);
    padded.AddCompressed("pad.png", std::string(png.begin(), png.end()) + std::string(1 << 16, '\0'));
    seeds.Add("padded-texture", padded.Build());
    // Model text whose last line ends without a line feed, or in a lone carriage return, and a
    // long comment line that compresses far (small enough to be read).
    for (const char* end : {"", "\r"}) {
        ThreedioTest::ZelContainerBuilder open;
        open.AddCompressed("info.xml", info(1));
        open.AddCompressed("a.obj",
                           "#" + std::string(70000, 'x') + "\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3" + end);
        seeds.Add(std::string("open-last-line") + (*end ? "-cr" : ""), open.Build());
    }
    // Entries, libraries and textures named through spellings of "../": a Zel names only its
    // own entries.
    for (std::size_t i = 0; i < EscapingPrefixes().size(); ++i) {
        const std::string& up = EscapingPrefixes()[i];
        ThreedioTest::ZelContainerBuilder escaping;
        escaping.AddPlain("info.xml", "<info>\n<objfiles>\n<objfile>\n<filename>" + up +
                                          "a.obj</filename>\n</objfile>\n<objfile>\n<filename>a.obj"
                                          "</filename>\n</objfile>\n</objfiles>\n</info>\n");
        escaping.AddPlain("a.obj", "mtllib " + up + "m.mtl\nmtllib m.mtl\n" + obj);
        escaping.AddPlain("m.mtl", "newmtl front\nKd 1 0 0\nmap_Kd " + up + "t.png\n");
        seeds.Add("escape-" + std::to_string(i), escaping.Build());
    }
}
