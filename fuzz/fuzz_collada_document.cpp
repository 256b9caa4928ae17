// The COLLADA importer on whole .dae documents: the document model on the bytes, then a full import
// of them (the importer reads by path: the bytes go to a file in a private folder of this process).
#include "FuzzSupport.h"

#include "threedio/collada/ColladaRecorder.h"
#include "threedio/collada/dom/CColladaDocument.h"

#include <cstdlib>

using namespace OrvalisSDK;
using namespace OrvalisSDK::FuzzSupport;

// Imports the input bytes from a file and aborts, which the fuzzer reports as a crash, if the
// temporary folder then holds more than bait. The document target parses the same bytes in memory
// before it calls ImportBytes. The folders and the factory are static: the first call makes them
// and later inputs reuse them. With QUEN_COLLADA_FUZZ_PACKAGE defined only ImportBytes remains,
// for a target that brings its own entry points.
static int ImportBytes(const std::uint8_t* data, std::size_t size, const char* name)
{
    static ModelFolders folders;
    static std::unique_ptr<C3DImportFactory> factory(CreateImportFactory());
    const std::string path = folders.models + "/" + name;
    ColladaTest::WriteFile(path, std::string(reinterpret_cast<const char*>(data), size));
    // The last byte also sets the recorder's argument, from 0 to 3: a document ending in '>' (62)
    // gives 2. An empty input has no last byte and takes 1.
    ColladaTest::Recorder recorder(size > 0 ? data[size - 1] % 4 : 1);
    CColladaFormatImporter importer(factory.get());
    C3DTagValueTree* options = factory->CreateTagValueTree();
    // The defaults go in first: the tree is new, and the two lookups below expect their entries to
    // be there.
    importer.GetDefaultOptions(options);
    options->FindDeep("fullFileName")->GetValue()->Set("fullFileName", path.c_str());
    options->FindDeep("tempFolder")->GetValue()->Set("tempFolder", folders.temp.c_str());
    const int code = importer.Import(nullptr, options, &recorder, nullptr, nullptr).code;
    factory->DestroyTagValueTree(options);
    if (!HoldsOnlyBait(folders.temp))
        std::abort();  // an import left files behind
    return code;
}

#ifndef QUEN_COLLADA_FUZZ_PACKAGE
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CColladaDocument document;
    document.LoadText(std::string(reinterpret_cast<const char*>(data), size), "/fuzz/doc.dae");
    ImportBytes(data, size, "doc.dae");
    return 0;
}

void QuenFuzzSeeds(SeedSet& seeds)
{
    using namespace ColladaTest;
    seeds.Add("triangle", Document("<library_geometries>" + TriangleGeometry("g") + "</library_geometries>",
                                   "<node id=\"n\"><instance_geometry url=\"#g\"/></node>"));
    // The counts have to agree: 12 floats at stride 3 give 4 points, and the single vcount of 4
    // uses up the four indices in p.
    seeds.Add(
        "polylist",
        Document(
            "<library_geometries><geometry id=\"g\"><mesh><source id=\"p\"><float_array id=\"a\" "
            "count=\"12\">0 0 0 1 0 0 1 1 0 0 1 0</float_array><technique_common><accessor source=\"#a\" "
            "count=\"4\" stride=\"3\"/></technique_common></source><vertices id=\"v\"><input "
            "semantic=\"POSITION\" source=\"#p\"/></vertices><polylist count=\"1\"><input "
            "semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><vcount>4</vcount><p>0 1 2 3</p>"
            "</polylist></mesh></geometry></library_geometries>",
            "<node id=\"n\"><rotate>0 0 1 30</rotate><instance_geometry url=\"#g\"/></node>",
            "<unit meter=\"0.01\"/><up_axis>Z_UP</up_axis>",
            "<extra><technique profile=\"QUORT\"><printable_area id=\"a\"><frontmaterial>m"
            "</frontmaterial></printable_area></technique></extra>"));
}
#endif
