// A COLLADA package loaded as the render tool loads it, from the file to the scene: the input
// is the .zae file; its manifest, documents and textures are unpacked by the importer.
#define QUEN_DAE_FILE_FUZZ_PACKAGE
#include "fuzz_dae_file.cpp"
#include "threedio/RawZip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    LoadModelFiles({{"model.zae", std::string(reinterpret_cast<const char*>(data), size)}});
    return 0;
}

void QuenFuzzSeeds(SeedSet& seeds)
{
    using namespace EnvironmentPackageTest;
    const Bytes png = SolidPng(8, 4, 200, 100, 50);
    const std::string manifest = "<dae_root>doc.dae</dae_root>";
    seeds.Add("textured", ZipBytes({{"manifest.xml", manifest},
                                    {"doc.dae", TexturedDocument("t.png")},
                                    {"t.png", std::string(png.begin(), png.end())}}));
    seeds.Add("no-manifest", ZipBytes({{"doc.dae", SceneioTest::SharedLevelsDocument(3, 4)}}));
    seeds.Add("shared-levels",
              ZipBytes({{"manifest.xml", manifest}, {"doc.dae", SceneioTest::SharedLevelsDocument(12, 4)}}));
    // References between documents that fan out at every level: each document is imported once
    // and placed again; the second form also names the documents through escapes.
    std::vector<std::pair<std::string, std::string>> files = SceneioTest::ReferenceLevelsDocuments(3, 4);
    files.insert(files.begin(), {"manifest.xml", "<dae_root>f0.dae</dae_root>"});
    seeds.Add("references", ZipBytes(files));
    for (auto& file : files) {
        for (std::size_t at = file.second.find("url=\"f"); at != std::string::npos;
             at = file.second.find("url=\"f", at + 1))
            file.second.replace(at, 6, "url=\"./%66");
    }
    seeds.Add("references-escaped", ZipBytes(files));
    // A long comment, whose reading must cost its length once.
    std::string commented = SceneioTest::SharedLevelsDocument(1, 2);
    commented.insert(commented.find("<asset/>"), "<!--" + std::string(48 << 10, 'c') + "-->");
    seeds.Add("long-comment", ZipBytes({{"manifest.xml", manifest}, {"doc.dae", commented}}));
    // Central records that cost once per name what one entry holds: one entry of zeros listed
    // under four names, the root document listed again and again, a package listing one stored
    // package under four names its document references, and one deep name listed many times.
    {
        ThreedioTest::RawZip zip;
        zip.Store("manifest.xml", manifest);
        zip.Store("doc.dae", TexturedDocument("t.png"));
        const ThreedioTest::RawZip::Entry zeros = zip.StoreZeros("b0.bin", 16);
        for (const char* name : {"b1.bin", "b2.bin", "b3.bin"})
            zip.List(zeros, name);
        seeds.Add("overlapping-entries", zip.Bytes());
    }
    {
        ThreedioTest::RawZip zip;
        zip.Store("manifest.xml", manifest);
        const ThreedioTest::RawZip::Entry doc = zip.Store("doc.dae", SceneioTest::SharedLevelsDocument(1, 2));
        for (int i = 0; i < 1000; ++i)
            zip.List(doc, "doc.dae");
        seeds.Add("one-name-many-records", zip.Bytes());
    }
    {
        ThreedioTest::RawZip inner;
        inner.Store("manifest.xml", "<dae_root>part.dae</dae_root>");
        inner.Store("part.dae", SceneioTest::SharedLevelsDocument(1, 2));
        inner.StoreZeros("pad.bin", 4);
        const std::string innerBytes = inner.Bytes();
        std::string references;
        for (int i = 0; i < 4; ++i)
            references += "<node id=\"r" + std::to_string(i) + "\"><instance_node url=\"p" +
                          std::to_string(i) + ".zae#n0\"/></node>";
        std::string document = SceneioTest::SharedLevelsDocument(1, 2);
        document.insert(document.find("</visual_scene>"), references);
        ThreedioTest::RawZip outer;
        outer.Store("manifest.xml", manifest);
        outer.Store("doc.dae", document);
        const ThreedioTest::RawZip::Entry package = outer.StoreAsIs("p0.zae", innerBytes);
        for (const char* name : {"p1.zae", "p2.zae", "p3.zae"})
            outer.List(package, name);
        seeds.Add("nested-packages-sharing-bytes", outer.Bytes());
        ThreedioTest::RawZip apart;
        apart.Store("manifest.xml", manifest);
        apart.Store("doc.dae", document);
        for (int i = 0; i < 4; ++i)
            apart.Store("p" + std::to_string(i) + ".zae", innerBytes);
        seeds.Add("nested-packages", apart.Bytes());
    }
    {
        std::string deep;
        for (int i = 0; i < 300; ++i)
            deep += "a/";
        ThreedioTest::RawZip zip;
        zip.Store("manifest.xml", manifest);
        zip.Store("doc.dae", SceneioTest::SharedLevelsDocument(1, 2));
        const ThreedioTest::RawZip::Entry shared = zip.Store(deep + "x.bin", "x");
        for (int i = 0; i < 20; ++i)
            zip.List(shared, deep + "x.bin");
        seeds.Add("deep-name-many-records", zip.Bytes());
        ThreedioTest::RawZip apart;
        apart.Store("manifest.xml", manifest);
        apart.Store("doc.dae", SceneioTest::SharedLevelsDocument(1, 2));
        for (int i = 0; i < 20; ++i)
            apart.Store(deep + "f" + std::to_string(i % 10), "x");
        seeds.Add("deep-names", apart.Bytes());
    }
    // A root document and textures named through spellings of "../": the unpack folder lies
    // three folders below the temporary folder, one below that holds bait.
    for (std::size_t i = 0; i < EscapingPrefixes().size(); ++i) {
        const std::string& up = EscapingPrefixes()[i];
        const std::string up3 = up + up.substr(up.rfind(':') + 1) + up.substr(up.rfind(':') + 1);
        seeds.Add("escape-root-" + std::to_string(i),
                  ZipBytes({{"manifest.xml", "<dae_root>" + up3 + "doc.dae</dae_root>"},
                            {"doc.dae", TexturedDocument("t.png")}}));
        seeds.Add("escape-texture-" + std::to_string(i),
                  ZipBytes({{"manifest.xml", manifest}, {"doc.dae", TexturedDocument(up3 + "t.png")}}));
    }
}
