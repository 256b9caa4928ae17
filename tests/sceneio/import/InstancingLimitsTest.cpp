// Scenes whose nodes share one another: what sharing multiplies is bounded for every walk.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "../../threedio/ThreedioTestSupport.h"
#include "../../threedio/zel/ZelContainerBuilder.h"
#include "InstancingSupport.h"
#include "SceneioTestSupport.h"
#include "scene/graph/CBoundingBoxVisitor.h"
#include "scene/graph/CModelGatherVisitor.h"
#include "scene/graph/CSceneNode.h"
#include "sceneio/import/CGenericImport.h"
#include "sceneio/import/CInstanceBudget.h"
#include "sceneio/import/CSceneImporterFactory.h"
#include "sceneio/import/ModelLoading.h"
#include "sceneio/import/SceneImportData.h"
#include "sceneio/materials/VEImagePoolCanvas.h"

using namespace OrvalisSDK;
using namespace OrvalisSDK::SceneioTest;

namespace {

// Sets the limits for one test and puts the defaults back.
struct LimitsScope {
    // A surface limit left out takes the built-in default, so a test that lowers nodes or
    // triangles is still held to the default number of placed surfaces.
    explicit LimitsScope(std::uint64_t nodes, std::uint64_t triangles,
                         std::uint64_t surfaces = CInstanceBudget::Limits().surfaces)
    {
        CInstanceBudget::Limits limits;
        limits.nodes = nodes;
        limits.triangles = triangles;
        limits.surfaces = surfaces;
        CInstanceBudget::SetLimits(limits);
    }
    // This restores the built-in defaults, not the limits that were in force before. When scopes
    // are nested, the end of the inner one also ends the outer one's limits, so load nothing after
    // it that relies on them.
    ~LimitsScope() { CInstanceBudget::SetLimits(CInstanceBudget::Limits()); }
};

// Loads the document as the render tool does (import, then centring by the scene's bounds).
struct Loaded {
    // ok and scene are filled by ImportModels. result and reason keep 0 and the empty text unless
    // a failure was recorded, so they can be printed after a load that succeeded.
    bool ok = false;
    std::int32_t result = 0;
    std::string reason;
    CPtr<CSceneNode> scene;
};

// Loads the first of the files (name and bytes), written with the others into a folder of their own.
Loaded LoadFiles(const std::vector<std::pair<std::string, std::string>>& files)
{
    // mkdtemp writes the final name over the Xs, so this has to be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/quen-instancing-XXXXXX";
    EXPECT_NE(mkdtemp(folder), nullptr);
    for (const auto& file : files) {
        const std::filesystem::path path = std::filesystem::path(folder) / file.first;
        // Names may carry folders, such as "lid/part.dae", and an output stream does not create
        // missing folders itself.
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << file.second;
    }
    // Just the first file is handed to the importer. The others are reached when that file refers
    // to them, so their names must match the references in it.
    const std::string path = std::string(folder) + "/" + files.front().first;
    Resolver resolver;
    CPtr<VEImagePoolCanvas> poolCanvas(new VEImagePoolCanvas(resolver.images));
    CSceneImporterFactory factory;
    RegisterModelImporters(factory, resolver.images, poolCanvas, CPtr<CProgressReporter>());
    Loaded loaded;
    float width = 0, height = 0;
    ViewSetupData view;
    TranspSettingsData transparency;
    std::vector<ModelLoadFailure> failures;
    ImportModels(loaded.scene, loaded.ok, width, height, view, transparency, factory, &resolver.maker, {path},
                 &failures);
    if (!failures.empty()) {
        // One path was asked for, so the first failure is the one that belongs to it.
        loaded.result = failures.front().result;
        loaded.reason = failures.front().reason;
    }
    // The files go before the scene is returned, so the checks work on what was loaded into
    // memory.
    std::filesystem::remove_all(folder);
    return loaded;
}

Loaded Load(const std::string& document)
{
    return LoadFiles({{"shared.dae", document}});
}

// Counts a shared model once however often it is placed; PlacedTriangles counts it in every place.
// The two together show that something was placed many times and held once. The scene is
// dereferenced unchecked, so call this after a load that succeeded.
std::size_t ModelsOf(const Loaded& loaded)
{
    CModelGatherVisitor gather;
    loaded.scene->Accept(gather);
    return gather.Models()->size();
}

}  // namespace

TEST(InstancingLimits, SharingThatMultipliesPastTheLimitsFailsTheLoad)
{
    // Four places per level, twenty levels: a few kilobytes naming 4^20 triangles. The default
    // limits stop it while the scene is built, before any walk of it: first the surface
    // placements, each drawn on its own every frame.
    const std::string document = SharedLevelsDocument(20, 4);
    EXPECT_LT(document.size(), 4096u);
    // 4^20 is about 1.1 million million placements. If the limit acted after the scene was walked,
    // this load would in practice not end.
    const Loaded deep = Load(document);
    EXPECT_FALSE(deep.ok);
    EXPECT_EQ(deep.result, 3);
    // The whole text is compared because it is what the user acts on: it names the limit that was
    // reached, its value and both ways to raise it.
    EXPECT_EQ(deep.reason, "a safety limit was reached: the shared copies add more than 4096 placed "
                           "surfaces; raise it with the render "
                           "tool's --instance-limits surfaces=N or the viewer's "
                           "QUENBRIDGE_INSTANCE_LIMITS=surfaces=N (none lifts it)");

    // Two places per level, twelve and thirteen levels: one copy of a surface in every place.
    // 2^12 placements (2^12 - 1 copies) are the most the default allows; 2^13 are refused,
    // however few nodes and triangles they are.
    EXPECT_TRUE(Load(SharedLevelsDocument(12, 2)).ok);
    // Thirteen levels of two give 2^13 = 8192 placements, which is 8191 copies against the 4096
    // allowed.
    const Loaded wide = Load(SharedLevelsDocument(13, 2));
    EXPECT_FALSE(wide.ok);
    EXPECT_EQ(wide.reason, "a safety limit was reached: the shared copies add more than 4096 placed "
                           "surfaces; raise it with the render "
                           "tool's --instance-limits surfaces=N or the viewer's "
                           "QUENBRIDGE_INSTANCE_LIMITS=surfaces=N (none lifts it)");

    // A modest sharing loads, shared: one model, placed 4^3 times.
    const Loaded shallow = Load(SharedLevelsDocument(3, 4));
    ASSERT_TRUE(shallow.ok);
    CModelGatherVisitor gather;
    shallow.scene->Accept(gather);
    EXPECT_EQ(gather.Models()->size(), 1u);
}

TEST(InstancingLimits, EachLimitIsASetting)
{
    // Three levels of four places give 64 placements, 63 of them copies. The first row sits
    // exactly on the triangle and surface limits and loads, so a limit is the largest count
    // allowed. Each later row sets one limit too low and leaves the other two ample, which shows
    // that the three are checked separately.
    struct Case {
        std::uint64_t nodes, triangles, surfaces;
        bool ok;
    } cases[] = {
        {1000, 63, 63, true},  // 4^3 - 1 copies of a one-sided triangle: just within
        {1000, 62, 1000, false},
        {100, 1000, 1000, false},
        {1000, 1000, 62, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.nodes) + " nodes, " + std::to_string(c.triangles) + " triangles, " +
                     std::to_string(c.surfaces) + " surfaces");
        LimitsScope scope(c.nodes, c.triangles, c.surfaces);
        EXPECT_EQ(Load(SharedLevelsDocument(3, 4)).ok, c.ok);
    }
}

TEST(InstancingLimits, WhatTheFileHoldsIsNotHeldToTheCopyLimits)
{
    // 200 entries listed once, then 40 listings of a one-triangle entry: 239 triangles and 478
    // placed sides in all, but only 39 copies (78 sides).
    ThreedioTest::ZelContainerBuilder builder;
    std::string info = "<?xml version=\"1.0\"?>\n<info>\n<objfiles>\n";
    // The 200 entries hold the same text under different names. They must count as the file's own
    // content, since a copy is a repeated listing of one entry and not equal geometry.
    for (int i = 0; i < 200; ++i) {
        const std::string name = "b" + std::to_string(i) + ".obj";
        info += "<objfile>\n<filename>" + name + "</filename>\n</objfile>\n";
        builder.AddPlain(name, "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    }
    for (int i = 0; i < 40; ++i)
        info += "<objfile>\n<filename>a.obj</filename>\n</objfile>\n";
    builder.AddPlain("info.xml", info + "</objfiles>\n</info>\n");
    builder.AddPlain("a.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    // Both limits sit exactly on what the copies add: 40 listings less the first are 39 triangles,
    // and two sides each make 78. If the other 200 entries were counted too, 239 triangles would
    // be refused.
    LimitsScope scope(1000, 39, 78);
    const Loaded loaded = LoadFiles({{"model.zel", builder.Build()}});
    EXPECT_TRUE(loaded.ok) << loaded.result << " " << loaded.reason;
}

TEST(InstancingLimits, ANodePlacedInsideItselfFailsTheStream)
{
    std::unique_ptr<C3DImportFactory> factory = MakeFactory();
    Resolver resolver;
    SceneImportData data;
    CGenericImport builder;
    builder.BeginStream(data, &resolver.maker);
    builder.BeginImport();
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    builder.BeginSceneNode("a", identity);
    // Node "a" is still open here, so placing it would make it its own child and a recursive walk
    // such as PlacedTriangles would never end.
    builder.InstanceNode("a", nullptr);
    builder.EndSceneNode(nullptr);
    builder.EndImport(nullptr);
    EXPECT_EQ(builder.StreamResult(), 3);
    ASSERT_EQ(data.m_root->NumChildren(), 1u);
    // The placement is refused but the node itself stays, without children, so the scene that is
    // left can still be walked.
    EXPECT_EQ(data.m_root->Child(0)->NumChildren(), 0u);
}

TEST(InstancingLimits, ReferencesBetweenDocumentsCountAsSharedCopies)
{
    // f0 places f1#n four times, f1 places f2#n four times, ...: 4^4 copies of one triangle. Each
    // document is imported once; its further places share what it brought.
    const std::vector<std::pair<std::string, std::string>> files = ReferenceLevelsDocuments(4, 4);
    // Four levels of four places give 4^4 = 256 placements. The first is the original, so the
    // copies add 255 triangles.
    const Loaded shared = LoadFiles(files);
    ASSERT_TRUE(shared.ok) << shared.reason;
    EXPECT_EQ(ModelsOf(shared), 1u);
    // 254 is one below the 255 triangles that the copies add. The node limit is set far out of the
    // way so that the triangle limit is the one reported.
    LimitsScope scope(1000000, 254);
    const Loaded refused = LoadFiles(files);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.result, 3);
    EXPECT_EQ(
        refused.reason,
        "a safety limit was reached: the shared copies add more than 254 triangles; raise it with the render "
        "tool's --instance-limits triangles=N or the viewer's QUENBRIDGE_INSTANCE_LIMITS=triangles=N (none "
        "lifts it)");
}

TEST(InstancingLimits, AZelEntryListedAgainCountsAsASharedCopy)
{
    ThreedioTest::ZelContainerBuilder builder;
    std::string info = "<?xml version=\"1.0\"?>\n<info>\n<objfiles>\n";
    // One entry listed 40 times is one original and 39 copies, so a triangle limit of 38 is just
    // too low.
    for (int i = 0; i < 40; ++i)
        info += "<objfile>\n<filename>a.obj</filename>\n</objfile>\n";
    builder.AddPlain("info.xml", info + "</objfiles>\n</info>\n");
    builder.AddPlain("a.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    const Loaded shared = LoadFiles({{"model.zel", builder.Build()}});
    ASSERT_TRUE(shared.ok) << shared.result << " " << shared.reason;
    EXPECT_EQ(ModelsOf(shared), 1u);
    {
        // The inner block ends this scope before the next one begins, so the limits of the two
        // never overlap.
        LimitsScope scope(1000, 38);
        const Loaded refused = LoadFiles({{"model.zel", builder.Build()}});
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.reason, "a safety limit was reached: the shared copies add more than 38 triangles; "
                                  "raise it with the render "
                                  "tool's --instance-limits triangles=N or the viewer's "
                                  "QUENBRIDGE_INSTANCE_LIMITS=triangles=N (none lifts it)");
    }
    // The surface of an OBJ file is two-sided: drawn once a side, it counts twice in every place.
    {
        // 39 copies of two sides are 78 placed surfaces, exactly the limit; with 77 below, the
        // same file is refused.
        LimitsScope scope(1000, 1000, 78);
        EXPECT_TRUE(LoadFiles({{"model.zel", builder.Build()}}).ok);
    }
    LimitsScope scope(1000, 1000, 77);
    const Loaded refused = LoadFiles({{"model.zel", builder.Build()}});
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.reason, "a safety limit was reached: the shared copies add more than 77 placed "
                              "surfaces; raise it with the render "
                              "tool's --instance-limits surfaces=N or the viewer's "
                              "QUENBRIDGE_INSTANCE_LIMITS=surfaces=N (none lifts it)");
}

namespace {

// Every triangle in every place the walks meet it.
std::uint64_t PlacedTriangles(CSceneNode& node)
{
    // Adds up the node's own triangles and then calls itself for each child that is not null. A
    // shared child is entered once for every place, so a one-triangle node placed twice counts 2.
    // The running time grows with the placements, and a node that contained itself would never
    // return.
    std::uint64_t count = 0;
    const CModel& model = node.Geometry();
    for (std::size_t i = 0; i < model.NumSurfaces(); ++i)
        count += model.Surface(i).NumTriangles();
    for (unsigned i = 0; i < node.NumChildren(); ++i)
        if (CSceneNode* child = node.ChildPtr(i))
            count += PlacedTriangles(*child);
    return count;
}

float HeightOf(const Loaded& loaded)
{
    // The box covers the whole scene, so the height depends on where each part stands as well as
    // on its own size.
    CBoundingBoxVisitor box;
    loaded.scene->Accept(box);
    return box.Box().Max()[1] - box.Box().Min()[1];
}

std::string MillimetreDocument(const std::string& geometry, const std::string& scene)
{
    // Wraps the geometry library, which may be empty, and the scene's nodes into a COLLADA
    // document. The unit is a thousandth of a metre, and the tests expect the written numbers back
    // unscaled: a part 10000 high measures 10000.
    return "<?xml version=\"1.0\"?><COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" "
           "version=\"1.4.1\"><asset><unit meter=\"0.001\"/><up_axis>Y_UP</up_axis></asset>" +
           geometry + "<library_visual_scenes><visual_scene id=\"s\">" + scene +
           "</visual_scene></library_visual_scenes><scene><instance_visual_scene "
           "url=\"#s\"/></scene></COLLADA>";
}

// Node "n": triangles triangles stacked up to height.
std::string PartDocument(int height, int triangles)
{
    std::string positions, indices;
    // Every triangle has three vertices of its own, nine numbers in all, so triangle t uses
    // indices 3t to 3t + 2: the second one uses 3, 4 and 5. All of them cover the same area, so
    // adding triangles changes the count but not the height.
    for (int t = 0; t < triangles; ++t) {
        positions += "0 0 0 1000 0 0 0 " + std::to_string(height) + " 0 ";
        indices +=
            std::to_string(3 * t) + " " + std::to_string(3 * t + 1) + " " + std::to_string(3 * t + 2) + " ";
    }
    // The array counts single numbers and the accessor counts vertices of three: two triangles
    // give 18 and 6. The two must change together.
    const std::string count = std::to_string(9 * triangles);
    return MillimetreDocument(
        "<library_geometries><geometry id=\"g\"><mesh><source id=\"p\"><float_array id=\"pa\" count=\"" +
            count + "\">" + positions + "</float_array><technique_common><accessor source=\"#pa\" count=\"" +
            std::to_string(3 * triangles) +
            "\" stride=\"3\"/></technique_common></source><vertices id=\"v\"><input semantic=\"POSITION\" "
            "source=\"#p\"/></vertices><triangles count=\"" +
            std::to_string(triangles) + "\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>" +
            indices + "</p></triangles></mesh></geometry></library_geometries>",
        "<node id=\"n\"><instance_geometry url=\"#g\"/></node>");
}

// lid at 40 000, base at 0 and again at 40 000: 50 000 high when every placement shows its
// own document, 41 000 when base's second placement shows lid's part.
std::string PlacingDocument(const std::string& lid, const std::string& base, const std::string& baseAgain)
{
    // All three references ask for a node called "n", so the documents differ by their path alone.
    // baseAgain is passed separately so that a test can name the same document with another
    // spelling.
    return MillimetreDocument("", "<node id=\"L\"><translate>0 40000 0</translate><instance_node url=\"" +
                                      lid + "#n\"/></node><node id=\"B1\"><instance_node url=\"" + base +
                                      "#n\"/></node><node id=\"B2\"><translate>0 40000 0</translate>"
                                      "<instance_node url=\"" +
                                      baseAgain + "#n\"/></node>");
}

std::string ZipBytes(const std::vector<std::pair<std::string, std::string>>& entries)
{
    char name[] = "/tmp/quen-instancing-zip-XXXXXX";
    // mkstemp creates and opens the file. The descriptor is closed at once because WriteZip and
    // the reader below work by name.
    const int descriptor = mkstemp(name);
    EXPECT_GE(descriptor, 0);
    close(descriptor);
    ThreedioTest::WriteZip(name, entries);
    std::ifstream in(name, std::ios::binary);
    // The extra parentheses around the first iterator keep the compiler from reading this line as
    // the declaration of a function.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(name);
    return bytes;
}

std::string ZelWithTwoFolders()
{
    // Each entry listed twice: its second listing is a shared copy of its first.
    ThreedioTest::ZelContainerBuilder builder;
    std::string info = "<?xml version=\"1.0\"?>\n<info>\n<objfiles>\n";
    // The two entries share the file name part.obj and alternate, so a lookup by bare file name
    // would mix them up.
    for (const char* name : {"lid/part.obj", "base/part.obj", "lid/part.obj", "base/part.obj"})
        info += std::string("<objfile>\n<filename>") + name + "</filename>\n</objfile>\n";
    builder.AddPlain("info.xml", info + "</objfiles>\n</info>\n");
    builder.AddPlain("lid/part.obj", "v 0 40 0\nv 1 40 0\nv 0 41 0\nf 1 2 3\n");
    // The base holds one triangle and its reverse, reaching from 0 to 10, while the lid's single
    // triangle lies between 40 and 41. Two listings of each give 2 * 1 + 2 * 2 = 6 triangles and a
    // height of 41.
    builder.AddPlain("base/part.obj", "v 0 0 0\nv 1 0 0\nv 0 10 0\nf 1 2 3\nf 1 3 2\n");
    return builder.Build();
}

}  // namespace

TEST(SharedParts, EveryPlacementShowsThePartOfTheDocumentItNames)
{
    // The parts differ in height and in triangle count, so a mix-up shows in at least one of the
    // measures. Correct placements give 1 + 2 + 2 = 5 triangles; with the lid in place of the
    // second base there would be 4.
    const std::string lid = PartDocument(1000, 1), base = PartDocument(10000, 2);
    const std::vector<std::pair<std::string, std::string>> inFolders = {
        {"main.dae", PlacingDocument("lid/part.dae", "base/part.dae", "base/part.dae")},
        {"lid/part.dae", lid},
        {"base/part.dae", base}};
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;  // the first is loaded
        float height;
        std::uint64_t placedTriangles;
        std::size_t models;
    } cases[] = {
        {"one file name in two folders", inFolders, 50000, 5, 2},
        {"one document by two spellings",
         {{"main.dae", PlacingDocument("lid/part.dae", "base/part.dae", "./base/../base/part.dae")},
          {"lid/part.dae", lid},
          {"base/part.dae", base}},
         50000,
         5,
         2},
        {"the same inside a package",
         {{"pack.zae", ZipBytes({{"manifest.xml", "<?xml version=\"1.0\"?><dae_root>main.dae</dae_root>"},
                                 inFolders[0],
                                 inFolders[1],
                                 inFolders[2]})}},
         50000,
         5,
         2},
        // OBJ coordinates are read as they are, without a unit: lid reaches 41.
        {"a Zel container listing one entry name in two folders",
         {{"model.zel", ZelWithTwoFolders()}},
         41,
         6,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Loaded loaded = LoadFiles(c.files);
        ASSERT_TRUE(loaded.ok) << loaded.result << " " << loaded.reason;
        EXPECT_FLOAT_EQ(HeightOf(loaded), c.height);
        EXPECT_EQ(PlacedTriangles(*loaded.scene), c.placedTriangles);
        // Three or four placements must come down to two models, one per document or entry. A
        // third would mean that another spelling or a repeated listing had been imported again.
        EXPECT_EQ(ModelsOf(loaded), c.models);
    }
}

TEST(InstancingLimits, APalletIsHeldOnlyToWhatItsSharedCopiesAdd)
{
    // 30 cartons of six two-sided surfaces, 48 triangles: the 29 copies add 87 node visits (the
    // carton's node, its geometry's and its object), 1392 triangles and 348 placed sides.
    const std::string shared = PalletDocument(30, 2, true), full = PalletDocument(30, 2, false);
    // 29 copies add 29 * 3 = 87 nodes, 29 * 48 = 1392 triangles and 29 * 12 = 348 placed sides.
    // The first row allows exactly that, and each later row takes one from a single limit, so its
    // refusal must name that limit.
    struct Case {
        std::uint64_t nodes, triangles, surfaces;
        const char* refusal;  // null: loads
    } cases[] = {
        {87, 1392, 348, nullptr},
        {86, 1392, 348,
         "a safety limit was reached: the shared copies add more than 86 nodes; raise it with the render "
         "tool's --instance-limits nodes=N or the viewer's QUENBRIDGE_INSTANCE_LIMITS=nodes=N (none lifts "
         "it)"},
        {87, 1391, 348,
         "a safety limit was reached: the shared copies add more than 1391 triangles; raise it with the "
         "render "
         "tool's --instance-limits triangles=N or the viewer's QUENBRIDGE_INSTANCE_LIMITS=triangles=N (none "
         "lifts it)"},
        {87, 1392, 347,
         "a safety limit was reached: the shared copies add more than 347 placed surfaces; raise it with the "
         "render tool's --instance-limits surfaces=N or the viewer's QUENBRIDGE_INSTANCE_LIMITS=surfaces=N "
         "(none lifts it)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.nodes) + " nodes, " + std::to_string(c.triangles) + " triangles, " +
                     std::to_string(c.surfaces) + " surfaces");
        LimitsScope scope(c.nodes, c.triangles, c.surfaces);
        const Loaded loaded = Load(shared);
        EXPECT_EQ(loaded.ok, c.refusal == nullptr) << loaded.reason;
        if (c.refusal) {
            EXPECT_EQ(loaded.result, 3);
            EXPECT_EQ(loaded.reason, c.refusal);
            // A refused load has no scene to measure, so the checks below are skipped.
            continue;
        }
        EXPECT_EQ(PlacedTriangles(*loaded.scene), 30u * 48u);
        EXPECT_EQ(ModelsOf(loaded), 1u);
        // The same cartons written out hold what the copies would add: nothing is refused.
        LimitsScope none(0, 0, 0);
        // With all three limits at 0 a single shared copy would be refused, so this load passes
        // just because nothing in the document is shared.
        const Loaded written = Load(full);
        ASSERT_TRUE(written.ok) << written.reason;
        EXPECT_EQ(PlacedTriangles(*written.scene), 30u * 48u);
    }
}

TEST(InstancingLimits, TheDefaultsAcceptOrdinaryPallets)
{
    // 300 shared cartons of 10 092 triangles in six two-sided surfaces.
    const Loaded cartons = Load(PalletDocument(300, 29, true));
    // The 299 copies add 299 * 12 = 3588 placed sides, which is still within the default of 4096.
    ASSERT_TRUE(cartons.ok) << cartons.reason;
    EXPECT_EQ(PlacedTriangles(*cartons.scene), 300u * 10092u);

    // 3 000 places of the sample carton, each a reference to its document.
    std::vector<std::pair<std::string, std::string>> files(1);
    std::string places;
    // The places form a grid of 50 along x, 80 apart, with rows 40 apart along z: number 51 stands
    // at x = 80, z = 40.
    for (int i = 0; i < 3000; ++i)
        places += "<node id=\"c" + std::to_string(i) + "\"><translate>" + std::to_string(i % 50 * 80) +
                  " 0 " + std::to_string(i / 50 * 40) +
                  "</translate><instance_node url=\"carton.dae#carton\"/></node>";
    files[0] = {"pallet.dae", MillimetreDocument("", places)};
    // The carton's document and its images are written beside the pallet, so the relative
    // references resolve there.
    for (const char* name : {"carton.dae", "carton.png", "carton_gloss.png", "carton_haze.png",
                             "carton_metal.png", "carton_metal_haze.png"}) {
        std::ifstream in(std::string(QUEN_TEST_DATA_DIR) + "/carton/" + name, std::ios::binary);
        files.emplace_back(
            name, std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    }
    const Loaded samples = LoadFiles(files);
    ASSERT_TRUE(samples.ok) << samples.reason;
    // 3000 places of a carton of 12 triangles give 36000 triangles.
    EXPECT_EQ(PlacedTriangles(*samples.scene), 3000u * 12u);
}

TEST(InstancingLimits, NodesTheFileHoldsAreNotHeldToTheNodeLimit)
{
    // 3 000 nodes of the file's own, and one node shared once: one copy of three node visits
    // (the node, its geometry's and its object).
    std::string own;
    for (int i = 0; i < 3000; ++i)
        own += "<node id=\"own" + std::to_string(i) + "\"/>";
    std::string document = SharedLevelsDocument(1, 2);
    // The nodes go in front of the "top" node as its siblings. The search text must match what
    // SharedLevelsDocument writes: if it is not found, insert throws.
    document.insert(document.find("<node id=\"top\">"), own);
    {
        // The node limit of 3 is exactly what the one copy adds. The file's own 3000 nodes would
        // pass it a thousand times over if they were counted.
        LimitsScope scope(3, 1, 2);
        const Loaded loaded = Load(document);
        ASSERT_TRUE(loaded.ok) << loaded.reason;
        EXPECT_EQ(PlacedTriangles(*loaded.scene), 2u);
    }
    // One node fewer than the copy needs, with the other limits unchanged, so the node limit is
    // what refuses this load.
    LimitsScope scope(2, 1, 2);
    EXPECT_FALSE(Load(document).ok);
}

TEST(InstancingLimits, ARaisedOrLiftedLimitLetsTheSharingThrough)
{
    const std::string document = SharedLevelsDocument(3, 4);  // 63 copies of one triangle
    LimitsScope scope(1000, 62, 1000);
    // Shows that the limit does refuse the document; without this the loads below would prove
    // nothing about raising it.
    ASSERT_FALSE(Load(document).ok);
    for (const char* setting : {"triangles=63", "triangles=none", "none"}) {
        SCOPED_TRACE(setting);
        // Parsing starts from the limits in force, since a setting changes just the limits it
        // names: "triangles=63" leaves nodes and surfaces at 1000.
        CInstanceBudget::Limits limits = CInstanceBudget::CurrentLimits();
        std::string error;
        ASSERT_TRUE(CInstanceBudget::ParseLimits(setting, limits, error)) << error;
        CInstanceBudget::SetLimits(limits);
        EXPECT_TRUE(Load(document).ok);
        // Puts the refusing limits back, so the next setting has to let the document through by
        // itself.
        CInstanceBudget::SetLimits({1000, 62, 1000});
    }
}

TEST(InstancingLimits, TheLimitsSettingIsReadStrictly)
{
    // kNoLimit is the largest 64-bit value, so 18446744073709551615 written in digits reads the
    // same as "none". One more no longer fits and must be refused, not wrapped to 0.
    const std::uint64_t none = CInstanceBudget::kNoLimit;
    struct Case {
        const char* text;
        const char* error;  // null: read
        CInstanceBudget::Limits read;
    } cases[] = {
        {"nodes=5,triangles=6,surfaces=7", nullptr, {5, 6, 7}},
        {"surfaces=7,nodes=5", nullptr, {5, 2, 7}},
        {"triangles=none", nullptr, {1, none, 3}},
        {"none", nullptr, {none, none, none}},
        {"triangles=18446744073709551615", nullptr, {1, none, 3}},
        {"",
         "'' is not a limit: the limits are written nodes=N,triangles=N,surfaces=N (each optional, N a "
         "count or none) or none",
         {}},
        {"nodes=5,",
         "'' is not a limit: the limits are written nodes=N,triangles=N,surfaces=N (each optional, N "
         "a count or none) or none",
         {}},
        {"edges=5",
         "'edges=5' is not a limit: the limits are written nodes=N,triangles=N,surfaces=N (each "
         "optional, N a count or none) or none",
         {}},
        {"nodes",
         "'nodes' is not a limit: the limits are written nodes=N,triangles=N,surfaces=N (each optional, "
         "N a count or none) or none",
         {}},
        {"nodes=", "'nodes=' is not a limit: nodes wants a count or none", {}},
        {"nodes=-1", "'nodes=-1' is not a limit: nodes wants a count or none", {}},
        {"nodes= 5", "'nodes= 5' is not a limit: nodes wants a count or none", {}},
        {"nodes=5k", "'nodes=5k' is not a limit: nodes wants a count or none", {}},
        {"triangles=18446744073709551616",
         "'triangles=18446744073709551616' is not a limit: triangles wants a "
         "count or none",
         {}},
        {"nodes=5,nodes=6", "'nodes=6' is not a limit: nodes is given twice", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Three different starting values show which limits a text left alone:
        // "surfaces=7,nodes=5" must give 5, 2, 7.
        CInstanceBudget::Limits limits{1, 2, 3};
        std::string error;
        EXPECT_EQ(CInstanceBudget::ParseLimits(c.text, limits, error), c.error == nullptr);
        // A bad text must change nothing, even where its first part is good: after
        // "nodes=5,nodes=6" the node limit is still 1 and not 5.
        const CInstanceBudget::Limits expected = c.error ? CInstanceBudget::Limits{1, 2, 3} : c.read;
        EXPECT_EQ(limits.nodes, expected.nodes);
        EXPECT_EQ(limits.triangles, expected.triangles);
        EXPECT_EQ(limits.surfaces, expected.surfaces);
        EXPECT_EQ(error, c.error ? c.error : "");
    }

    // The variable is read the same way; a bad value leaves the limits in force and says why.
    LimitsScope scope(1, 2, 3);
    std::string error;
    // The last argument makes setenv replace a value that the environment may already hold.
    setenv(CInstanceBudget::VariableName(), "triangles=9", 1);
    EXPECT_TRUE(CInstanceBudget::ApplyVariable(error));
    EXPECT_EQ(CInstanceBudget::CurrentLimits().triangles, 9u);
    setenv(CInstanceBudget::VariableName(), "triangles=lots", 1);
    EXPECT_FALSE(CInstanceBudget::ApplyVariable(error));
    EXPECT_EQ(error,
              "QUENBRIDGE_INSTANCE_LIMITS: 'triangles=lots' is not a limit: triangles wants a count or "
              "none; the built-in limits are used");
    EXPECT_EQ(CInstanceBudget::CurrentLimits().triangles, 9u);
    // The variable belongs to the whole process, so it is removed before other tests run.
    unsetenv(CInstanceBudget::VariableName());
}
