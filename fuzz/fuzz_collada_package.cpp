// The COLLADA importer on .zae packages: the bytes are the package file.
#define QUEN_COLLADA_FUZZ_PACKAGE
#include "fuzz_collada_document.cpp"

// Hands the input to the shared ImportBytes as pack.zae; the macro defined above leaves out the
// document target's entry points, which would clash with these.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ImportBytes(data, size, "pack.zae");
    return 0;
}

void QuenFuzzSeeds(SeedSet& seeds)
{
    // The name in dae_root matches the zip entry added below.
    const std::string manifest = "<dae_root>doc.dae</dae_root>";
    const std::string doc = ColladaTest::Document(
        "<library_geometries>" + ColladaTest::TriangleGeometry("g") + "</library_geometries>",
        "<node id=\"n\"><instance_geometry url=\"#g\"/></node>");
    seeds.Add("package", ZipBytes({{"manifest.xml", manifest}, {"doc.dae", doc}}));
}
