/*
 * Feeds COLLADA documents, real ones and ones put together from strings, through the importer and
 * compares the recorded events and the result code with what is expected. The helpers above the
 * tests supply a material library and a geometry placement that fit together by id. The number
 * given to Recorder picks the form of the stream: the tests expect no scene nodes with 0, nodes
 * with 1, and nodes with shared instances with 2. Where a stream is started they also check that
 * it is ended, and several check that the temporary folder is left empty.
 */
#include "ColladaRecorder.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace OrvalisSDK;
using namespace OrvalisSDK::ColladaTest;

namespace {

// The id "red" is what Instance binds by default, so a scene built with Instance needs this
// library beside its geometry, unless it names another target.
const std::string kMaterial =
    "<library_effects><effect id=\"fx\"><profile_COMMON><technique sid=\"t\"><phong>"
    "<diffuse><color>0.5 0.5 0.5 1</color></diffuse><shininess><float>20</float></shininess>"
    "</phong></technique></profile_COMMON></effect></library_effects>"
    "<library_materials><material id=\"red\"><instance_effect url=\"#fx\"/></material></library_materials>";

// The symbol is the name used inside the geometry, the target the id of a material in the library.
// The target need not exist: the hierarchy test binds "other", which no library defines, and the
// import still gives 0.
std::string Instance(const std::string& geometry, const std::string& symbol = "mat",
                     const std::string& target = "red")
{
    return "<instance_geometry url=\"#" + geometry +
           "\"><bind_material><technique_common><instance_material symbol=\"" + symbol + "\" target=\"#" +
           target + "\"/></technique_common></bind_material></instance_geometry>";
}

}  // namespace

// Pins result and event counts for whole files, so a change in triangulation, node handling or
// package reading shows up as a changed number. The counts are those of the stream and not of the
// XML.
TEST(CColladaFormatImporter, RealWorldDocumentsAndPackagesImport)
{
    const std::string folder = std::string(QUEN_SHARED_TESTDATA_DIR) + "/models/Collada/";
    struct Case {
        const char* file;
        int result;
        size_t triangles, nodes, materials, cameras;
    };
    // duck.zae has to give the same numbers as duck.dae, 4212 triangles, 4 nodes, 1 material and 1
    // camera, so the package way adds and loses nothing. The cubes come to 6 faces of 2 triangles,
    // 12, also when written as strips. duck_nomanifest.zae has to end with 9 and send none of the
    // counted events.
    const Case cases[] = {
        {"Cinema4D.dae", 0, 1296, 4, 1, 0},
        {"ConcavePolygon.dae", 0, 64, 2, 1, 0},
        {"cameras.dae", 0, 0, 4, 0, 2},
        {"cube_UTF8BOM.dae", 0, 12, 6, 1, 2},
        {"cube_emptyTags.dae", 0, 12, 6, 0, 0},
        {"cube_tristrips.dae", 0, 12, 8, 1, 2},
        {"cube_with_2UVs.DAE", 0, 12, 3, 2, 0},
        {"cube_xmlspecialchars.dae", 0, 12, 6, 1, 2},
        {"duck.dae", 0, 4212, 4, 1, 1},
        {"earthCylindrical.DAE", 0, 1920, 3, 1, 0},
        {"regr01.dae", 0, 172, 2, 7, 0},
        {"sphere.dae", 0, 760, 2, 1, 0},
        {"teapot_instancenodes.DAE", 0, 2048, 4, 1, 0},
        {"teapots.DAE", 0, 2976, 4, 3, 0},
        {"duck.zae", 0, 4212, 4, 1, 1},
        {"human.zae", 0, 28796, 3, 2, 0},
        {"duck_nomanifest.zae", 9, 0, 0, 0, 0},
    };
    // A new fixture for each file keeps the temporary folder check about that file alone. The
    // c.file after a check names the document that failed, since EXPECT lets the loop go on.
    for (const Case& c : cases) {
        Fixture fixture;
        Recorder recorder(1);
        EXPECT_EQ(fixture.Import(folder + c.file, recorder), c.result) << c.file;
        EXPECT_EQ(recorder.Count("Triangle"), c.triangles) << c.file;
        EXPECT_EQ(recorder.Count("BeginSceneNode"), c.nodes) << c.file;
        EXPECT_EQ(recorder.Count("EndSceneNode"), c.nodes) << c.file;
        EXPECT_EQ(recorder.Count("DefineMaterial"), c.materials) << c.file;
        EXPECT_EQ(recorder.Count("Camera"), c.cameras) << c.file;
        // The two are compared with each other and not with 1, so the row with a result other than
        // 0 may send neither of them.
        EXPECT_EQ(recorder.Count("BeginImport"), recorder.Count("EndImport")) << c.file;
        EXPECT_TRUE(FolderIsEmpty(fixture.tempFolder)) << c.file;
    }
}

// One document carries extra techniques at four levels, effect, geometry, node and scene, because
// they act on one another: the printable areas of the scene name materials, and the materials of a
// surface decide which area it shows.
TEST(CColladaFormatImporter, ExtraKeysReachTreesMaterialsAndPrintFlags)
{
    Fixture fixture;
    // The content need not be an image: the test looks at which paths reach
    // fixture.wrapper.decoded, not at pixels.
    fixture.Write("tex.png", "not really an image");
    // Of the three images one lies in the model folder and two outside it. The diffuse texture
    // reaches the outside one through a chain, samp to surf to passwd, while the map "escape"
    // names its image directly, so both ways of reaching a file are tried. The map "missing" names
    // an image that is not there.
    const std::string libraries =
        "<library_images><image id=\"img1\"><init_from>tex.png</init_from></image>"
        "<image id=\"passwd\"><init_from>file:///etc/passwd</init_from></image>"
        "<image id=\"up\"><init_from>../outside.png</init_from></image></library_images>"
        "<library_effects><effect id=\"fx\"><profile_COMMON>"
        "<newparam sid=\"surf\"><surface type=\"2D\"><init_from>passwd</init_from></surface></newparam>"
        "<newparam sid=\"samp\"><sampler2D><source>surf</source></sampler2D></newparam>"
        "<technique sid=\"t\"><blinn><diffuse><texture texture=\"samp\" texcoord=\"UV\"/></diffuse>"
        "<shininess><float>250</float></shininess></blinn></technique></profile_COMMON>"
        "<extra><technique profile=\"QUORT\"><metallic><float>0.25</float></metallic>"
        "<absorbency><float>0.5</float></absorbency><custom_material><type>CPrintModelShader</type>"
        "<texts><finish>gloss</finish></texts><scalars><varnish>0.75</varnish><bad>x</bad></scalars>"
        "<colors><ink>0.5 0.5 "
        "0.5</ink></colors><maps><m><parameter>artwork</parameter><image_id>img1</image_id>"
        "<tcSemantic>UV</tcSemantic><sampler2D><wrap_s>MIRROR</wrap_s><wrap_t>CLAMP</wrap_t></sampler2D></m>"
        "<m><parameter>missing</parameter><image_id>nothere</image_id></m>"
        "<m><parameter>escape</parameter><image_id>up</image_id></m></maps></custom_material></technique>"
        "<technique profile=\"QUORT_CUSTOM_MATERIAL\"/></extra></effect>"
        "<effect id=\"plain\"><profile_COMMON><technique "
        "sid=\"t\"><lambert/></technique></profile_COMMON></effect>"
        "<effect id=\"nocommon\"/></library_effects>"
        "<library_materials><material id=\"red\"><instance_effect url=\"#fx\"/></material>"
        "<material id=\"skipped\"><instance_effect url=\"#nocommon\"/></material>"
        "<material id=\"grey\"><instance_effect url=\"#plain\"/></material></library_materials>"
        "<library_geometries>" +
        TriangleGeometry(
            "box",
            "<extra><technique profile=\"QUORT\"><double_sided>1</double_sided>"
            "<back_material>backsym</back_material><reverse_back_textures>true</reverse_back_textures>"
            "<coincidentGroup>g1</coincidentGroup><coincidentPriority>2</coincidentPriority></technique>"
            "<technique profile=\"OTHER\"><double_sided>0</double_sided></technique></extra>") +
        TriangleGeometry("lid") + "</library_geometries>";
    // The bind_vertex_input ties the effect's texcoord name UV to texture coordinate set 0, which
    // is why "TexCoordSetName 0 UV 1" is expected below, once for each of the two surfaces.
    const std::string bind =
        "<bind_material><technique_common><instance_material symbol=\"mat\" target=\"#red\">"
        "<bind_vertex_input semantic=\"UV\" input_semantic=\"TEXCOORD\" input_set=\"0\"/>"
        "</instance_material><instance_material symbol=\"backsym\" target=\"#grey\"/>"
        "</technique_common></bind_material>";
    // Box and lid are bound alike; what sets them apart is the extra of the box, which names
    // backsym as back material. The lid therefore shows what the same binding gives without it.
    const std::string scene = "<node id=\"n\"><instance_geometry url=\"#box\">" + bind +
                              "</instance_geometry><instance_geometry url=\"#lid\">" + bind +
                              "</instance_geometry><extra><technique profile=\"QUORT\"><description>carton"
                              "</description><modelXform>1 0 0 0</modelXform></technique></extra></node>";
    // The second area has the attribute id A2 and a child id B2; the tree expected at the end
    // holds B2, so the child wins. The second backdrop names an image that does not exist, and the
    // last technique is empty.
    const std::string sceneExtra =
        "<extra><technique profile=\"QUORT\">"
        "<printable_area "
        "id=\"A1\"><user_visible_name>Front</user_visible_name><frontmaterial>red</frontmaterial>"
        "<backmaterial>grey</backmaterial><front_matrix>1 0 0 0 1 0 0 0 1</front_matrix>"
        "<substrate_material_id>sub</substrate_material_id><thicknessmm>0.5</thicknessmm>"
        "<transform><originX>1</originX><rotation>90</rotation><flip>1</flip></transform></printable_area>"
        "<printable_area id=\"A2\"><id>B2</id><frontmaterial>other</frontmaterial></printable_area>"
        "<extra_printable_area><id>E3</id><backmaterial>red</backmaterial></extra_printable_area>"
        "<transparentAccuracy>BEST</transparentAccuracy>"
        "<backdrop><type>IMAGE</type><imageLibDaeID>img1</imageLibDaeID></backdrop>"
        "<backdrop><imageLibDaeID>nothere</imageLibDaeID></backdrop></technique>"
        "<technique profile=\"QUORT_TRANSPARENCY_MODE\"/></extra>";
    Recorder recorder(1);
    ASSERT_EQ(fixture.Import(fixture.Write("doc.dae", Document(libraries, scene, "", sceneExtra)), recorder),
              0);

    // Materials: the one without a common profile is skipped, the ones after it still come.
    ASSERT_EQ(recorder.materials.size(), 2u);
    // In the custom part the scalar "bad", whose text is no number, comes as 0, and "varnish"
    // follows it although it stands first in the document. The map "artwork" is the single one
    // listed: "missing" and "escape" are dropped without failing the import.
    const std::string& red = recorder.materials[0];
    EXPECT_NE(red.find("red f0=1 f1=0 f2=0.5 f3=0.25 f4=1"), std::string::npos)
        << red;                                                // shininess 250 held at 1
    EXPECT_NE(red.find("tex2=-1"), std::string::npos) << red;  // /etc/passwd is never opened
    EXPECT_NE(red.find("custom[QUORT:CPrintModelShader t:finish=gloss s:bad=0 s:varnish=0.75 c:ink=0.5,1 "
                       "m:artwork=img1#1/UV/30]"),
              std::string::npos)
        << red;
    EXPECT_NE(red.find("custom[QUORT_CUSTOM_MATERIAL:]"), std::string::npos) << red;
    EXPECT_EQ(recorder.materials[1].find("grey"), 0u);
    EXPECT_NE(recorder.materials[1].find("shading=1"), std::string::npos);
    // tex.png is named twice, by the map and the backdrop: an image-pool entry for each.
    ASSERT_EQ(fixture.wrapper.decoded.size(), 2u);
    // The relative name is joined to the model folder. The size of 2 checked before also shows
    // that neither outside image was handed to the decoder, as that would add a third entry.
    EXPECT_EQ(fixture.wrapper.decoded[0], fixture.modelFolder + "/tex.png");
    EXPECT_EQ(fixture.wrapper.decoded[1], fixture.modelFolder + "/tex.png");

    // Surfaces: the set decides two-sidedness, keeps its symbol as front, shows A1's back; the lid shows
    // A1's front and the back of E3 (an area whose id is only a child element), E3 named last.
    const std::vector<std::string> surfaces = recorder.Matching("EndSurface");
    ASSERT_EQ(surfaces.size(), 2u);
    // The double_sided of QUORT is used up, giving the 2, and is absent from the extras that
    // follow. The one under OTHER is passed on as plain data: its 0 does not undo the 1.
    EXPECT_EQ(surfaces[0],
              "EndSurface 2 rev mat grey {type=EndSurface,printed=1,printed_back=1,print_area_id=A1,"
              "extras=QUORT{back_material=backsym,reverse_back_textures=true,coincidentGroup=g1,"
              "coincidentPriority=2},extras=OTHER{double_sided=0}}");
    EXPECT_EQ(surfaces[1], "EndSurface 1 red - {type=EndSurface,printed=1,printed_front=1,printed_back=1,"
                           "print_area_id=E3}");
    EXPECT_EQ(recorder.Count("TexCoordSetName 0 UV 1"), 2u);
    EXPECT_EQ(recorder.Count("EndSceneNode {type=EndSceneNode,extras=QUORT{description=carton,"
                             "modelXform=1 0 0 0}}"),
              1u);

    // The document's extras: one "extras" child per technique that holds nodes; the areas as read.
    EXPECT_EQ(recorder.endImportTree,
              "{type=EndImport,extras=QUORT{printable_area={id=A1,user_visible_name=Front,frontmaterial=red,"
              "backmaterial=grey,front_matrix=1 0 0 0 1 0 0 0 1,substrate_material_id=sub,thicknessmm=0.5,"
              "transform={originX=1,rotation=90,flip=1}},printable_area={id=B2,frontmaterial=other},"
              "extra_printable_area={id=E3,backmaterial=red},transparentAccuracy=BEST,backdrop={type=IMAGE,"
              "imagePoolID=2},backdrop={imagePoolID=4294967295}}}");
    EXPECT_TRUE(FolderIsEmpty(fixture.tempFolder));
}

// Sends the point (0, 0, 1) through the import matrix, so each row shows by one position where the
// z axis goes, how long a unit becomes and whether a further transform is applied.
TEST(CColladaFormatImporter, UnitsAxesAndOptionsShapeTheImportMatrix)
{
    struct Case {
        std::string asset;
        std::vector<std::pair<std::string, std::string>> options;
        float x, y, z;  // where the document's point (0, 0, 1) arrives
    };
    // With no options the result is in millimetres with y up: 1 * 0.0254 m gives 25.4, moved from
    // z to y. Turning Y up into Z up sends z to -y, hence -1000. A wanted unit of 10 mm gives 1000
    // / 10 = 100. The 5 of globalTransform, fourth in its row, arrives as 5 and not 5000, so it is
    // applied after the scaling. The last row has 7 numbers in place of 16, and that transform is
    // ignored.
    const Case cases[] = {
        {"<unit meter=\"0.0254\"/><up_axis>Z_UP</up_axis>", {}, 0, 25.4f, 0},
        {"<up_axis>Y_UP</up_axis>", {{"upAxisWanted", "Z"}}, 0, -1000, 0},
        {"<up_axis>Z_UP</up_axis>", {{"upAxisWanted", "x"}}, 1000, 0, 0},
        {"<up_axis>X_UP</up_axis>", {{"upAxisWanted", "x"}}, 0, 0, 1000},
        // a unit of 0 or below is treated as absent; the wanted unit scales
        {"<unit meter=\"0\"/>", {{"unitScaleWantedInMM", "10"}}, 0, 0, 100},
        {"<unit meter=\"-2\"/>", {{"globalTransform", "1 0 0 5  0 1 0 0  0 0 1 0  0 0 0 1"}}, 5, 0, 1000},
        {"", {{"globalTransform", "1 0 0 5 0 1 0"}}, 0, 0, 1000},
    };
    // The geometry holds a single position, used for all three corners. The triangle has no area,
    // but it makes the importer send the one point that matters.
    const std::string geometry =
        "<library_geometries><geometry id=\"g\"><mesh><source id=\"p\"><float_array "
        "id=\"a\" count=\"3\">0 0 1</float_array><technique_common><accessor source=\"#a\" "
        "count=\"1\" stride=\"3\"/></technique_common></source><vertices id=\"v\"><input "
        "semantic=\"POSITION\" source=\"#p\"/></vertices><triangles count=\"1\"><input "
        "semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>0 0 0</p></triangles>"
        "</mesh></geometry>"
        "</library_geometries>";
    for (const Case& c : cases) {
        Fixture fixture;
        // Form 0 sends world coordinates, so the whole matrix can be read off the positions.
        Recorder recorder(0);
        ASSERT_EQ(fixture.Import(fixture.Write("u.dae", Document(geometry,
                                                                 "<node><instance_geometry url=\"#g\"/>"
                                                                 "</node>",
                                                                 c.asset)),
                                 recorder, c.options),
                  0)
            << c.asset;
        // One position of three numbers; this stops the test before the lines below read past the
        // end.
        ASSERT_EQ(recorder.positions.size(), 3u) << c.asset;
        EXPECT_NEAR(recorder.positions[0], c.x, 1e-3f) << c.asset;
        EXPECT_NEAR(recorder.positions[1], c.y, 1e-3f) << c.asset;
        EXPECT_NEAR(recorder.positions[2], c.z, 1e-3f) << c.asset;
    }
}

// Imports one scene in three forms. It places the same geometry plainly, with another binding,
// under a mirror and through a library node, so that each reason for sharing or not sharing
// occurs.
TEST(CColladaFormatImporter, HierarchyModesMirrorsAndSharing)
{
    Fixture fixture;
    const std::string libraries = kMaterial + "<library_geometries>" + TriangleGeometry("g") +
                                  "</library_geometries><library_nodes><node id=\"lib\">" + Instance("g") +
                                  "</node></library_nodes>";
    // The order counts, since the first use is sent in full and later ones may refer to it: a has
    // to come before b, and l1 before l2.
    const std::string scene = "<node id=\"a\">" + Instance("g") + "</node><node id=\"b\">" + Instance("g") +
                              "</node><node id=\"c\">" + Instance("g", "mat", "other") +
                              "</node><node id=\"m\"><scale>-1 1 1</scale><node id=\"inner\">" +
                              Instance("g") +
                              "</node></node><node id=\"l1\"><instance_node url=\"#lib\"/></node>"
                              "<node id=\"l2\"><instance_node url=\"#lib\"/></node>";
    const std::string path = fixture.Write("h.dae", Document(libraries, scene));
    {
        // Sharing: b and the library node reuse a's geometry, c binds differently, the mirrored subtree
        // never reuses, the second use of the library node arrives as an instance.
        Recorder recorder(2);
        ASSERT_EQ(fixture.Import(path, recorder), 0);
        EXPECT_EQ(recorder.Matching("InstanceNode"),
                  (std::vector<std::string>{"InstanceNode g", "InstanceNode g", "InstanceNode lib"}));
        EXPECT_EQ(recorder.Count("BeginObject"), 3u);
        const std::vector<std::string> triangles = recorder.Matching("Triangle");
        // These come from a, c and inner, in document order; b, l1 and l2 bring no triangles of
        // their own.
        ASSERT_EQ(triangles.size(), 3u);
        EXPECT_EQ(triangles[0], "Triangle 0/n0/t0:0 1/n0/t0:1 2/n0/t0:2");
        // under the mirrored ancestor (its own matrix is not mirrored) the winding is reversed
        EXPECT_EQ(triangles[2], "Triangle 2/n0/t0:2 1/n0/t0:1 0/n0/t0:0");
        EXPECT_EQ(recorder.Count("BeginSceneNode"), recorder.Count("EndSceneNode"));
        EXPECT_TRUE(FolderIsEmpty(fixture.tempFolder));
    }
    {
        // Flat: world coordinates, reversed winding and a turned normal under the mirror.
        Recorder recorder(0);
        // Starting at m leaves the subtree with inner alone, hence one triangle where the whole
        // scene has more placements.
        ASSERT_EQ(fixture.Import(path, recorder, {{"startNode", "m"}}), 0);
        EXPECT_EQ(recorder.Count("BeginSceneNode"), 0u);
        // A mirror flips the orientation of a triangle, so the corners 0 1 2 are sent as 2 1 0 to
        // keep its front side in front.
        EXPECT_EQ(recorder.Matching("Triangle"),
                  (std::vector<std::string>{"Triangle 2/n0/t0:2 1/n0/t0:1 0/n0/t0:0"}));
        ASSERT_EQ(recorder.positions.size(), 9u);
        // Index 3 is the x of the second position: 1 metre, times -1 for the mirror, times 1000.
        EXPECT_FLOAT_EQ(recorder.positions[3], -1000.0f);  // metres by default, millimetres wanted
        EXPECT_EQ(recorder.Matching("Normal"), (std::vector<std::string>{"Normal 0 0 1"}));
    }
    {
        // A start node given as the path's fragment; an unknown one still ends the stream.
        Recorder recorder(1);
        ASSERT_EQ(fixture.Import(path + "#b", recorder), 0);
        EXPECT_EQ(recorder.Count("BeginSceneNode b"), 1u);
        EXPECT_EQ(recorder.Count("BeginSceneNode"), 1u);
        Recorder unknown(1);
        // The missing node is found out after the stream has begun, so the receiver still gets
        // both ends of it along with the code 4. Unusable options, tested further down, end the
        // import before the first event.
        EXPECT_EQ(fixture.Import(path + "#nowhere", unknown), 4);
        EXPECT_EQ(unknown.events.front(), "BeginImport");
        EXPECT_EQ(unknown.events.back(), "EndImport");
        EXPECT_EQ(unknown.Count("BeginSceneNode"), 0u);
    }
}

// Damaged documents have to give 3 and still leave a balanced stream and an empty temporary
// folder. Requests that cannot be carried out give 4 or 9 and send no event.
TEST(CColladaFormatImporter, MalformedGeometryAndRequestsGiveTheirResults)
{
    Fixture fixture;
    // The text p holds pairs of a position index and a texture coordinate index. The six numbers
    // are split by stride, so stride 3 gives 2 positions and stride 2 gives 3, while the texture
    // source has a single entry.
    auto withSet = [&](const std::string& p, const std::string& stride = "3") {
        return Document(
            "<library_geometries><geometry id=\"g\"><mesh><source id=\"p\"><float_array id=\"a\" "
            "count=\"6\">0 0 0 1 1 1</float_array><technique_common><accessor source=\"#a\" count=\"" +
                std::to_string(6 / std::stoi(stride)) + "\" stride=\"" + stride +
                "\"/></technique_common></source><source id=\"t\"><float_array id=\"ta\" count=\"2\">0 0"
                "</float_array><technique_common><accessor source=\"#ta\" count=\"1\" stride=\"2\"/>"
                "</technique_common></source><vertices id=\"v\"><input semantic=\"POSITION\" "
                "source=\"#p\"/></vertices><triangles count=\"1\"><input semantic=\"VERTEX\" "
                "source=\"#v\" offset=\"0\"/><input semantic=\"TEXCOORD\" source=\"#t\" offset=\"1\"/>"
                "<p>" +
                p + "</p></triangles></mesh></geometry></library_geometries>",
            "<node id=\"n\"><instance_geometry url=\"#g\"/></node>");
    };
    struct Case {
        std::string text;
        int result;
    };
    // The first row is the valid one the next three differ from. With stride 2 the index 2 is in
    // range, so the refusal must come from the stride itself. The accessor of 1073741824 entries
    // claims far more than its 3 numbers: times 3 numbers of 4 bytes, its size wraps to 0 in 32
    // bits. Its scene is empty, so reading the library alone has to refuse it. The document with
    // nested entities would expand to a few hundred characters; it is refused although small.
    const Case cases[] = {
        {withSet("0 0 1 0 1 0"), 0},
        {withSet("0 0 2 0 1 0"), 3},       // a position index equal to the count
        {withSet("0 0 1 1 1 0"), 3},       // a texture coordinate index past its source
        {withSet("0 0 1 0 2 0", "2"), 3},  // positions with two numbers an entry
        {"<COLLADA><asset>", 3},
        {Document("<library_geometries><geometry id=\"g\"><mesh><source id=\"p\"><float_array id=\"a\" "
                  "count=\"3\">"
                  "0 0 0</float_array><technique_common><accessor source=\"#a\" count=\"1073741824\" "
                  "stride=\"3\"/>"
                  "</technique_common></source></mesh></geometry></library_geometries>",
                  ""),
         3},
        {"<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol1 "
         "\"&lol;&lol;&lol;&lol;&lol;"
         "&lol;&lol;&lol;&lol;&lol;\"><!ENTITY lol2 "
         "\"&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;\">]>"
         "<COLLADA><asset><contributor><authoring_tool>&lol2;</authoring_tool></contributor></asset></"
         "COLLADA>",
         3},
    };
    for (const Case& c : cases) {
        Recorder recorder(1);
        // The same m.dae is written anew for each row, in one fixture, so a file left behind by
        // one row would also fail the rows after it.
        EXPECT_EQ(fixture.Import(fixture.Write("m.dae", c.text), recorder), c.result) << c.text;
        EXPECT_EQ(recorder.Count("BeginSceneNode"), recorder.Count("EndSceneNode")) << c.text;
        EXPECT_EQ(recorder.Count("BeginImport"), recorder.Count("EndImport")) << c.text;
        EXPECT_TRUE(FolderIsEmpty(fixture.tempFolder)) << c.text;
    }
    Recorder recorder(1);
    // The importer is called directly here, with its own default options, so that the temporary
    // folder can be left unset and then set wrongly.
    CColladaFormatImporter importer(fixture.factory.get());
    C3DTagValueTree* options = fixture.factory->CreateTagValueTree();
    importer.GetDefaultOptions(options);
    options->FindDeep("fullFileName")->GetValue()->Set("fullFileName", "x.dae");
    EXPECT_EQ(importer.Import(nullptr, options, &recorder, nullptr, nullptr).code, 4);  // no temporary folder
    // /proc exists but takes no new files, whoever runs the test, so this reaches the step after
    // the check for a folder name.
    options->FindDeep("tempFolder")->GetValue()->Set("tempFolder", "/proc");
    EXPECT_EQ(importer.Import(nullptr, options, &recorder, nullptr, nullptr).code, 9);  // not writable
    fixture.factory->DestroyTagValueTree(options);
    // Neither request got as far as BeginImport, so a receiver has nothing to close.
    EXPECT_TRUE(recorder.events.empty());
}

// Checks two limits on what is sent: mirrored geometry goes out once however often it is placed,
// and the texture coordinate sets of a surface stop at kMaxTexCoordSets.
TEST(CColladaFormatImporter, MirroredPlacementsAreSharedAndSetsBounded)
{
    Fixture fixture;
    // A plain placement, then three mirrored ones: the mirrored geometry is sent once, under a name
    // of its own, and its further placements share it.
    const std::string mirrored = "<matrix>-1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</matrix>" + Instance("g");
    const std::string scene = "<node id=\"a\">" + Instance("g") + "</node><node id=\"m1\">" + mirrored +
                              "</node><node id=\"m2\">" + mirrored + "</node><node id=\"m3\">" + mirrored +
                              "</node>";
    // A hundred sets declared for every corner: a corner carries no more than the receivers keep.
    std::string geometry = TriangleGeometry("g");
    // This has to match the text TriangleGeometry writes, letter by letter. If it is not found,
    // find gives npos and the replace below throws out_of_range.
    const std::string first = "offset=\"2\" set=\"0\"/>";
    std::string more;
    // Sets 1 to 99 join the set 0 already there. They share its offset 2, so the index list of the
    // triangle needs no further numbers.
    for (int set = 1; set < 100; ++set)
        more +=
            "<input semantic=\"TEXCOORD\" source=\"#g-t\" offset=\"2\" set=\"" + std::to_string(set) + "\"/>";
    geometry.replace(geometry.find(first), first.size(), first + more);
    const std::string path = fixture.Write(
        "m.dae", Document(kMaterial + "<library_geometries>" + geometry + "</library_geometries>", scene));
    Recorder recorder(2);
    ASSERT_EQ(fixture.Import(path, recorder), 0);
    EXPECT_EQ(recorder.Count("BeginObject"), 2u);
    EXPECT_EQ(recorder.Matching("InstanceNode"),
              (std::vector<std::string>{"InstanceNode g#1", "InstanceNode g#1"}));
    // The first mirrored placement, m1, brings g#1 in full; m2 and m3 are the two InstanceNode
    // events above.
    EXPECT_EQ(recorder.Count("BeginSceneNode g#1"), 1u);
    const std::vector<std::string> triangles = recorder.Matching("Triangle");
    // One triangle for g and one for g#1, since the instances repeat none.
    ASSERT_EQ(triangles.size(), 2u);
    // Each of the two geometries names kMaxTexCoordSets sets, not the hundred declared.
    EXPECT_EQ(recorder.Count("TexCoordSetName"), 2u * C3DDataDispatcher::kMaxTexCoordSets);
}
