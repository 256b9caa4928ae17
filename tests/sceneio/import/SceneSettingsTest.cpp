// Printable areas, cameras, transparency, backdrop and view settings read from a file's trees.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "SceneioTestSupport.h"
#include "core/text/Strings.h"
#include "imaging/canvas/CCanvasU8.h"
#include "scene/graph/CSceneNode.h"
#include "sceneio/import/CGenericImport.h"
#include "sceneio/import/SceneImportData.h"
#include "threedio/materials/C3DCamera.h"

using namespace OrvalisSDK;
using namespace OrvalisSDK::SceneioTest;

namespace {

// Feeds hand-built tag trees, cameras and one whole COLLADA file to a generic import and checks
// the printable areas, camera, backdrop, transparency and view values it leaves in the scene data.
// Four of the tests drive the import call by call: Builder opens a stream on its own data and
// begins an import, the test passes trees or cameras inside nested scene nodes, and the results
// are read straight from that data. The last test goes through RunImport instead, because its
// substrates and backdrop are looked up among the materials and images of a file.
struct Builder {
    // Members are destroyed in reverse order, so the import goes before the data and the shader
    // maker handed to it, and the factory goes last. Keep that order when adding a member.
    std::unique_ptr<C3DImportFactory> factory = MakeFactory();
    Resolver resolver;
    SceneImportData data;
    CGenericImport builder;
    Builder()
    {
        // The stream is opened before the import begins. No EndImport follows, so these tests see
        // only what each read or camera call has stored by the time it returns.
        builder.BeginStream(data, &resolver.maker);
        builder.BeginImport();
    }
};

TEST(PrintableAreas, KeysToRecords)
{
    Builder b;
    Tree first(*b.factory);
    first.Add("id", "lid");
    first.AddBool("material_based", true);
    first.Add("frontmaterial", "print");
    // With RECT and both sizes given, the record takes 210 by 297. The curve area below, which
    // gives only a width of 50, must end with a width of 0.
    first.Add("flatrep", "RECT");
    first.Add("hsizemm", "210");
    first.Add("vsizemm", "297");
    C3DTagValueTree* transform = first.Add("transform", "");
    // Nine numbers split by mixed spaces and a tab, written column by column: 2 0 0, then 0 2 0,
    // then 5 6 1. The record holds them row by row, so the 5, seventh in the text, lands at index
    // 2.
    first.Add("front_matrix", "  2 0 0\t0 2 0  5 6 1 ", transform);
    // Eight numbers are one short of a 3 by 3 matrix, so the back matrix stays the identity
    // instead of being partly filled.
    first.Add("back_matrix", "1 2 3 4 5 6 7 8", transform);
    b.builder.ReadPrintableArea(first.Get());
    // The same id reaches the first record again. This tree holds only a name, so the material,
    // sizes and matrices read earlier must survive the second read.
    Tree again(*b.factory);
    again.Add("id", "lid");
    again.Add("user_visible_name", "Lid");
    b.builder.ReadPrintableArea(again.Get());
    Tree other(*b.factory);
    other.Add("id", "side");
    other.Add("flatrep", "curve");
    other.Add("hsizemm", "50");
    b.builder.ReadPrintableArea(other.Get());
    // A tree without an id makes no record, which is why four reads leave two areas.
    Tree noId(*b.factory);
    noId.Add("user_visible_name", "nothing");
    b.builder.ReadPrintableArea(noId.Get());

    ASSERT_EQ(b.data.m_printableAreas.size(), 2u);
    const PrintableAreaData& lid = b.data.m_printableAreas[0];
    EXPECT_EQ(lid.m_userVisibleName, L"Lid");
    EXPECT_EQ(lid.m_frontMaterial, L"print");
    EXPECT_FLOAT_EQ(lid.m_hSizeMM, 210.0f);
    EXPECT_FLOAT_EQ(lid.m_vSizeMM, 297.0f);
    EXPECT_TRUE(lid.m_transform.m_present);
    EXPECT_FLOAT_EQ(lid.m_transform.m_frontMatrix[0], 2.0f);
    EXPECT_FLOAT_EQ(lid.m_transform.m_frontMatrix[2], 5.0f);  // row 0, column 2
    EXPECT_EQ(lid.m_transform.m_backMatrix, PrintAreaTransform::IdentityMatrix());
    const PrintableAreaData& side = b.data.m_printableAreas[1];
    // Without a user_visible_name the id serves as the name.
    EXPECT_EQ(side.m_userVisibleName, L"side");
    EXPECT_EQ(side.m_hSizeMM, 0.0f);
    EXPECT_TRUE(side.m_substrateMatches);  // no material: the empty name matches
}

// Holds one factory camera for a scope, set z units out on its node's z axis and looking back down
// it. Only the distance and the aspect ratio vary between tests, so the eye's z tells which camera
// was taken.
struct FakeCamera {
    // This refers to the Builder's own pointer, so the camera must be declared after the Builder
    // and destroyed before it.
    std::unique_ptr<C3DImportFactory>& factory;
    C3DCamera* camera;
    FakeCamera(std::unique_ptr<C3DImportFactory>& f, float z, float aspect)
        : factory(f), camera(f->CreateCamera())
    {
        const float position[3] = {0, 0, z}, direction[3] = {0, 0, -1};
        camera->SetPosition(position);
        camera->SetDirection(direction);
        camera->SetFieldOfView(60);
        camera->SetAspectRatio(aspect);
        camera->SetNearPlane(0.1f);
        camera->SetFarPlane(100);
    }
    ~FakeCamera() { factory->DestroyCamera(camera); }
};

// Three cameras compete, and the eye's z names the winner. The deep one would give 1 x 2 x 2 = 4,
// the shallow one gives 3 x 2 = 6 and the last would give 9 x 2 = 18. The expected 6 shows that a
// shallower camera replaces a deeper one found earlier.
TEST(SceneSettings, CameraNearestTheRootWinsAndScalesWithItsNode)
{
    Builder b;
    const float scale2[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    b.builder.BeginSceneNode("a", scale2);
    b.builder.BeginSceneNode("b", scale2);
    FakeCamera deep(b.factory, 1, 1.5f);
    b.builder.Camera(deep.camera, nullptr);
    // Closing b leaves only a open, so the next two cameras sit one level nearer the root than the
    // first.
    b.builder.EndSceneNode(nullptr);
    FakeCamera shallow(b.factory, 3, 0);  // aspect 0: the field of view is kept, not infinite
    b.builder.Camera(shallow.camera, nullptr);
    // At equal depth the first camera stays, so this one must change nothing.
    FakeCamera same(b.factory, 9, 1);
    b.builder.Camera(same.camera, nullptr);
    b.builder.EndSceneNode(nullptr);
    ASSERT_TRUE(b.data.m_viewSetup.m_hasCamera);
    const CViewDesc& view = b.data.m_viewSetup.m_camera;
    EXPECT_FLOAT_EQ(view.Eye()[2], 6.0f);
    // The node's scale would stretch the direction to -2; it has to come out at unit length.
    EXPECT_NEAR(view.Direction()[2], -1.0f, 1e-5f);
    EXPECT_TRUE(std::isfinite(view.Fov()));
}

// A file in centimetres: the import's root scales to millimetres, the camera's node places it
// 50 units out. The eye is placed, then scaled with the geometry (500), not scaled and then
// placed (50, inside a model of any size).
TEST(SceneSettings, CameraTakesItsOwnNodeBeforeTheRootsScale)
{
    Builder b;
    const float scale10[16] = {10, 0, 0, 0, 0, 10, 0, 0, 0, 0, 10, 0, 0, 0, 0, 1};
    // The matrix is written row by row with the offset in the last column, so the 50 at index 11
    // moves points along z.
    const float out50[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 50, 0, 0, 0, 1};
    b.builder.BeginSceneNode("root", scale10);
    b.builder.BeginSceneNode("camera", out50);
    FakeCamera camera(b.factory, 0, 1);
    b.builder.Camera(camera.camera, nullptr);
    b.builder.EndSceneNode(nullptr);
    b.builder.EndSceneNode(nullptr);
    ASSERT_TRUE(b.data.m_viewSetup.m_hasCamera);
    const CViewDesc& view = b.data.m_viewSetup.m_camera;
    EXPECT_FLOAT_EQ(view.Eye()[2], 500.0f);
    // The direction takes neither the offset of 50 nor the length of 10 that the root's scale
    // would give it.
    EXPECT_NEAR(view.Direction()[2], -1.0f, 1e-5f);
}

// One tree carries all the settings, and three reads in turn add their parts to the same data.
TEST(SceneSettings, TransparencyBackdropReflectionAndView)
{
    Builder b;
    Tree tree(*b.factory);
    // The two transparency keys sit inside this extras entry, while the other groups hang directly
    // from the tree's root.
    C3DTagValueTree* extras = tree.Add("extras", "QUORT");
    tree.Add("transparentAccuracy", "less", extras);
    tree.Add("transparentAAMode", "Always", extras);
    C3DTagValueTree* backdrop = tree.Add("backdrop", "");
    // The type color is stored as 1; the IMAGE backdrop in the last test is stored as 2.
    tree.Add("type", "color", backdrop);
    tree.Add("color", "0.5 0.25", backdrop);  // the missing blue reads as 0
    C3DTagValueTree* env = tree.Add("lightingEnvironment", "");
    tree.Add("environmentName", "studio", env);
    C3DTagValueTree* reflection = tree.Add("reflectionSettings", "");
    tree.Add("reflectionOpacity", "0.3", reflection);
    tree.AddInt("viewMode", 1);
    // The text runs row by row but is stored column by column: the 4 in row 0, column 3 lands at
    // index 3 x 4 + 0 = 12.
    tree.Add("azimElevCamXform", "1 0 0 4  0 1 0 0  0 0 1 0  0 0 0 1");
    b.builder.ReadLightingEnvironment(tree.Get());
    b.builder.ReadTransparencyMode(tree.Get());
    b.builder.ReadReflectionAndView(tree.Get());
    const ViewSetupData& setup = b.data.m_viewSetup;
    EXPECT_EQ(b.data.m_transparency.m_accuracy, 0);
    EXPECT_EQ(b.data.m_transparency.m_antialiasMode, 1);
    EXPECT_EQ(setup.m_backdropType, 1);
    EXPECT_FLOAT_EQ(setup.m_backdropColour.Red(), 0.5f);
    EXPECT_FLOAT_EQ(setup.m_backdropColour.Blue(), 0.0f);
    EXPECT_EQ(setup.environmentName, L"studio");
    EXPECT_FLOAT_EQ(setup.reflectionOpacity, 0.3f);
    EXPECT_EQ(setup.viewMode, 1);
    EXPECT_FLOAT_EQ(setup.azimElevCamXform[12], 4.0f);
}

// A file's areas look their substrate up among its materials; its IMAGE backdrop is the
// decoded image the file names.
TEST(SceneSettings, SubstratesAndAnImageBackdropFromAFile)
{
    // mkdtemp writes the final name over the X's, so this has to be a writable array, and the
    // folder string is taken only after the call.
    char folderTemplate[] = "/tmp/sceneio_substrateXXXXXX";
    ASSERT_NE(mkdtemp(folderTemplate), nullptr);
    const std::string folder = folderTemplate;
    {
        std::ifstream in(std::string(QUEN_TEST_DATA_DIR) + "/carton/carton.png", std::ios::binary);
        // The unnamed output stream closes at the end of the statement, so the copy is complete
        // before the import opens it. Its name must match the init_from in the document.
        std::ofstream(folder + "/board.png", std::ios::binary) << in.rdbuf();
    }
    // The three slots take the id, the front material and any further elements.
    const std::string area = "<printable_area><id>%s</id><material_based>1</material_based>"
                             "<frontmaterial>%s</frontmaterial>%s</printable_area>";
    auto fill = [](const std::string& format, const char* a, const char* b, const char* c) {
        char text[512];
        // Text past 511 characters would be cut silently and break the XML. The longest area, C,
        // takes about 200.
        std::snprintf(text, sizeof text, format.c_str(), a, b, c);
        return std::string(text);
    };
    // The board material has a texture and plain has none. The one triangle is bound to board, so
    // plain must be found for area B although no geometry uses it. The areas and the backdrop
    // travel in the visual scene's extra block.
    const std::string document =
        "<?xml version=\"1.0\"?><COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" "
        "version=\"1.4.1\"><asset/>"
        "<library_images><image id=\"img\"><init_from>board.png</init_from></image></library_images>"
        "<library_effects><effect id=\"board-fx\"><profile_COMMON><technique sid=\"t\"><lambert><diffuse>"
        "<texture texture=\"img\" texcoord=\"UV\"/></diffuse></lambert></technique></profile_COMMON></effect>"
        "<effect id=\"plain-fx\"><profile_COMMON><technique sid=\"t\"><lambert/></technique></profile_COMMON>"
        "</effect></library_effects><library_materials>"
        "<material id=\"board\"><instance_effect url=\"#board-fx\"/></material>"
        "<material id=\"plain\"><instance_effect url=\"#plain-fx\"/></material></library_materials>"
        "<library_geometries><geometry id=\"g\"><mesh><source id=\"p\"><float_array id=\"pa\" count=\"9\">"
        "0 0 0 1 0 0 0 1 0</float_array><technique_common><accessor source=\"#pa\" count=\"3\" stride=\"3\"/>"
        "</technique_common></source><vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/>"
        "</vertices><triangles material=\"m\" count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" "
        "offset=\"0\"/><p>0 1 2</p></triangles></mesh></geometry></library_geometries>"
        "<library_visual_scenes><visual_scene id=\"s\"><node id=\"n\"><instance_geometry url=\"#g\">"
        "<bind_material><technique_common><instance_material symbol=\"m\" target=\"#board\"/>"
        "</technique_common></bind_material></instance_geometry></node>"
        "<extra><technique profile=\"QUORT\">" +
        fill(area, "A", "board", "") + fill(area, "B", "plain", "") +
        fill(area, "C", "plain",
             "<substrate_material_id>board</substrate_material_id><substrate_name>Kraft</substrate_name>") +
        fill(area, "D", "plain", "<substrate_material_id>missing</substrate_material_id>") +
        "<backdrop><type>IMAGE</type><imageLibDaeID>img</imageLibDaeID></backdrop>"
        "</technique></extra></visual_scene></library_visual_scenes>"
        "<scene><instance_visual_scene url=\"#s\"/></scene></COLLADA>";
    std::ofstream(folder + "/box.dae") << document;

    Resolver resolver;
    // The pool canvas is made over the same image importer the builder gets, because it finds
    // decoded images there by their numbers.
    CPtr<VEImagePoolCanvas> poolCanvas(new VEImagePoolCanvas(resolver.images));
    CGenericImport builder(resolver.images.Get(), poolCanvas, CPtr<CProgressReporter>());
    SceneImportData data;
    // Starting at -1 makes a result that was never written fail the check for 0.
    std::int32_t result = -1;
    builder.RunImport(result, Utf8ToWide(folder + "/box.dae"), data, &resolver.maker);
    // The folder goes before the first check on the result, so a failed import leaves no files
    // behind.
    std::system(("rm -rf " + folder).c_str());
    ASSERT_EQ(result, 0);

    // Rows follow the order of the areas in the document. Area B names no substrate, so its
    // untextured front material is used and matches. Kind 0 marks a substrate that was not found,
    // as for D, and that does not match either.
    const struct {
        const wchar_t* id;
        const wchar_t* substrateName;
        int kind;
        bool matches;
    } expected[] = {
        // The front material names the substrate; its texture makes it no plain substrate.
        {L"A", L"", kSubstrateKindMaterial, false},
        {L"B", L"", kSubstrateKindMaterial, true},
        // Another material named as substrate is found but does not match the front.
        {L"C", L"Kraft", kSubstrateKindMaterial, false},
        {L"D", L"", 0, false},
    };
    ASSERT_EQ(data.m_printableAreas.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const PrintableAreaData& record = data.m_printableAreas[i];
        EXPECT_EQ(record.m_id, expected[i].id);
        EXPECT_EQ(record.m_substrate.m_name, expected[i].substrateName) << i;
        EXPECT_EQ(record.m_substrate.m_kind, expected[i].kind) << i;
        EXPECT_EQ(record.m_substrateMatches, expected[i].matches) << i;
    }
    const ViewSetupData& setup = data.m_viewSetup;
    EXPECT_EQ(setup.m_backdropType, 2);
    // The folder is already deleted here, so the image must have been decoded during the import.
    const CPtr<CCanvas> backdrop = setup.BackdropImage();
    ASSERT_TRUE(backdrop);
    EXPECT_TRUE(backdrop.DynamicCast<CCanvasU8>());
    EXPECT_GT(backdrop->Width(), 0u);
}

}  // namespace
