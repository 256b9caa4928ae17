// A COLLADA document loaded as the render tool loads it, from the file to the scene: the input
// is the document, then (after a zero byte) the bytes of the textures "t.png" and "t.jpg".
#include "FuzzSupport.h"
#include "sceneio/EnvironmentPackageSupport.h"
#include "sceneio/InstancingSupport.h"
#include "threedio/collada/ColladaRecorder.h"

using namespace OrvalisSDK;
using namespace OrvalisSDK::FuzzSupport;

namespace {

// A document whose material shows the texture of the given file.
std::string TexturedDocument(const std::string& image)
{
    using namespace ColladaTest;
    return Document("<library_images><image id=\"img\"><init_from>" + image +
                        "</init_from></image></library_images>"
                        "<library_effects><effect id=\"fx\"><profile_COMMON><newparam sid=\"surf\"><surface "
                        "type=\"2D\"><init_from>img</init_from></surface></newparam><newparam sid=\"samp\">"
                        "<sampler2D><source>surf</source></sampler2D></newparam><technique sid=\"t\"><phong>"
                        "<diffuse><texture texture=\"samp\" texcoord=\"UV\"/></diffuse></phong></technique>"
                        "</profile_COMMON></effect></library_effects><library_materials><material id=\"red\">"
                        "<instance_effect url=\"#fx\"/></material></library_materials><library_geometries>" +
                        TriangleGeometry("g") + "</library_geometries>",
                    "<node id=\"n\"><instance_geometry url=\"#g\"><bind_material><technique_common>"
                    "<instance_material symbol=\"mat\" target=\"#red\"/></technique_common></bind_material>"
                    "</instance_geometry></node><node id=\"m\"><instance_node url=\"#n\"/></node>");
}

}  // namespace

#ifndef QUEN_DAE_FILE_FUZZ_PACKAGE
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> parts = SplitInput(data, size, 2);
    parts.resize(2);
    LoadModelFiles({{"model.dae", parts[0]}, {"t.png", parts[1]}, {"t.jpg", parts[1]}});
    return 0;
}

void QuenFuzzSeeds(SeedSet& seeds)
{
    using namespace EnvironmentPackageTest;
    const Bytes png = SolidPng(8, 4, 200, 100, 50);
    const Bytes jpeg = SolidJpeg(8, 8, 20, 100, 50);
    seeds.Add("png", TexturedDocument("t.png") + '\0' + std::string(png.begin(), png.end()));
    seeds.Add("jpeg", TexturedDocument("t.jpg") + '\0' + std::string(jpeg.begin(), jpeg.end()));
    // Many materials showing one PNG that inflates whole and then fails: decoded once.
    const Bytes bad = CodecTest::PngMissingLastRow(64);
    seeds.Add("failing-texture", ColladaTest::MaterialsShowingOneImage("t.png", 12) + '\0' +
                                     std::string(bad.begin(), bad.end()));
    // Nodes that share the node below four times, level upon level.
    seeds.Add("shared-levels", SceneioTest::SharedLevelsDocument(12, 4));
    seeds.Add("shared-few", SceneioTest::SharedLevelsDocument(3, 3));
    // Every corner in a hundred texture-coordinate sets; mirrored placements of one geometry; a
    // node past the attribute bound.
    seeds.Add("many-sets", SceneioTest::StagedDocument(64, 100, {""}));
    seeds.Add("mirrored",
              SceneioTest::StagedDocument(
                  8, 2, {"-1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1", "", "1 0 0 0 0 -1 0 0 0 0 1 0 0 0 0 1"}));
    seeds.Add("many-attributes", SceneioTest::AttributesDocument(4100));
    // Textures and other documents named through spellings of "../".
    for (std::size_t i = 0; i < EscapingPrefixes().size(); ++i) {
        const std::string& up = EscapingPrefixes()[i];
        std::string document = TexturedDocument(up + "t.png");
        const std::string scene = "</visual_scene>";
        document.insert(document.find(scene),
                        "<node id=\"r\"><instance_node url=\"" + up + "part.dae#n\"/></node>");
        seeds.Add("escape-" + std::to_string(i), document + '\0' + std::string(png.begin(), png.end()));
    }
}
#endif
