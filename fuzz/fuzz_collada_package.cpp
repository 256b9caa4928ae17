// The COLLADA importer on .zae packages: the bytes are the package file.
#define QUEN_COLLADA_FUZZ_PACKAGE
#include "fuzz_collada_document.cpp"

#include <minizip/zip.h>

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ImportBytes(data, size, "pack.zae");
    return 0;
}

void QuenFuzzSeeds(SeedSet& seeds)
{
    char name[] = "/tmp/fuzz_collada_seedXXXXXX";
    const int descriptor = mkstemp(name);
    if (descriptor < 0) {
        return;
    }
    close(descriptor);
    zipFile zip = zipOpen64(name, APPEND_STATUS_CREATE);
    const std::string manifest = "<dae_root>doc.dae</dae_root>";
    const std::string doc = ColladaTest::Document(
        "<library_geometries>" + ColladaTest::TriangleGeometry("g") + "</library_geometries>",
        "<node id=\"n\"><instance_geometry url=\"#g\"/></node>");
    for (const auto& [entry, text] : {std::make_pair(std::string("manifest.xml"), manifest),
                                      std::make_pair(std::string("doc.dae"), doc)}) {
        zipOpenNewFileInZip64(zip, entry.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION, 0);
        zipWriteInFileInZip(zip, text.data(), static_cast<unsigned>(text.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
    std::vector<unsigned char> bytes;
    if (FILE* file = std::fopen(name, "rb")) {
        int c;
        while ((c = std::fgetc(file)) != EOF) {
            bytes.push_back(static_cast<unsigned char>(c));
        }
        std::fclose(file);
    }
    std::remove(name);
    seeds.Add("package", bytes);
}
