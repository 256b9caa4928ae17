/*
 * Checks how a document is found inside a zip package and how nodes of other documents are brought
 * in by reference. Each test writes its documents or archives into the fixture's model folder,
 * imports one of them and counts the events a Recorder logged as text. The number given to the
 * Recorder picks how references arrive: flattened, as full copies, as one copy plus instances, or
 * as unresolved external references. Whatever the outcome, the temporary folder must be empty
 * after the import, and wherever nodes are counted, begins and ends must balance.
 */
#include "ColladaRecorder.h"
#include "ThreedioTestSupport.h"

#include <gtest/gtest.h>

using namespace OrvalisSDK;
using namespace OrvalisSDK::ColladaTest;

namespace {

// Supplies the material "red" that Bound targets, so a document that uses Bound has to include
// this in its libraries.
const std::string kRed =
    "<library_effects><effect id=\"fx\"><profile_COMMON><technique sid=\"t\"><lambert/>"
    "</technique></profile_COMMON></effect></library_effects><library_materials><material "
    "id=\"red\"><instance_effect url=\"#fx\"/></material></library_materials>";

std::string Bound(const std::string& geometry)
{
    return "<instance_geometry url=\"#" + geometry +
           "\"><bind_material><technique_common><instance_material symbol=\"mat\" target=\"#red\"/>"
           "</technique_common></bind_material></instance_geometry>";
}

// The document that gets referenced. Its details are chosen to show up after the import: a unit of
// one millimetre, a nested node id with a dot in it, and a printable area that names a material,
// so that both the area's id and its material reference have to follow the renaming.
const std::string kPart =
    Document(kRed +
                 "<library_images><image id=\"i\"><init_from>tex.png</init_from></image>"
                 "</library_images><library_geometries>" +
                 TriangleGeometry("g") + "</library_geometries>",
             "<node id=\"n\"><node id=\"in.ner\">" + Bound("g") + "</node></node>", "<unit meter=\"0.001\"/>",
             "<extra><technique profile=\"QUORT\"><printable_area id=\"a\">"
             "<frontmaterial>red</frontmaterial></printable_area></technique></extra>");

}  // namespace

// Covers the ways to find the root document and the reasons to turn a package down. The accepted
// packages have a manifest, a manifest in other case inside a folder, or no manifest but an entry
// named after the package. Refusal gives 9.
TEST(ColladaPackages, PackagesUnpackIntoAPrivateFolderAndRefuseEscapes)
{
    Fixture fixture;
    const std::string doc =
        Document(kRed + "<library_geometries>" + TriangleGeometry("g") + "</library_geometries>",
                 "<node id=\"n\">" + Bound("g") + "</node>");
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> entries;
        int result;
    };
    // A root path is resolved from the folder of its manifest: "../main.xml" in "SUB\Manifest.XML"
    // leads to main.xml at the top, with the backslash taken as a separator. In the parent entry
    // case the root itself is present and valid, so one entry that points outside is enough to
    // refuse the whole package.
    const Case cases[] = {
        {"manifest", {{"manifest.xml", "<dae_root>scene/root.dae</dae_root>"}, {"scene/root.dae", doc}}, 0},
        {"any-case manifest",
         {{"SUB\\Manifest.XML", "<dae_root>../main.xml</dae_root>"}, {"main.xml", doc}},
         0},
        {"named like the package", {{"named like the package.dae", doc}}, 0},
        {"no manifest", {{"other.dae", doc}}, 9},
        {"parent entry",
         {{"manifest.xml", "<dae_root>a.dae</dae_root>"}, {"a.dae", doc}, {"../evil.dae", "x"}},
         9},
        {"absolute entry", {{"manifest.xml", "<dae_root>a.dae</dae_root>"}, {"/tmp/abs_evil.dae", "x"}}, 9},
        {"root outside", {{"manifest.xml", "<dae_root>../../outside.dae</dae_root>"}}, 9},
        {"absolute root", {{"manifest.xml", "<dae_root>/etc/passwd</dae_root>"}}, 9},
    };
    for (const Case& c : cases) {
        // The case name is also the file name of the package. The third case depends on this, as
        // its only entry must carry the same name, so renaming that case means renaming its entry.
        const std::string path = fixture.modelFolder + "/" + c.name + ".zae";
        ThreedioTest::WriteZip(path, c.entries);
        Recorder recorder(1);
        EXPECT_EQ(fixture.Import(path, recorder), c.result) << c.name;
        // A refused package must not have delivered part of its model before the error.
        EXPECT_EQ(recorder.Count("Triangle"), c.result == 0 ? 1u : 0u) << c.name;
        // Checked inside the loop because the cases share one fixture, and a folder left behind by
        // one would otherwise be blamed on another.
        EXPECT_TRUE(FolderIsEmpty(fixture.tempFolder)) << c.name;
    }
    // The packages written above are still here, which also shows that FolderIsEmpty does report a
    // folder with content.
    EXPECT_FALSE(FolderIsEmpty(fixture.modelFolder));
    struct stat info {};
    // A result other than 0 means stat found nothing at that path, so neither escaping entry was
    // written there.
    EXPECT_NE(stat((fixture.modelFolder + "/evil.dae").c_str(), &info), 0);
    EXPECT_NE(stat("/tmp/abs_evil.dae", &info), 0);
}

// The same archive is written under two names to separate the effect of the file name from that of
// the option. The option has to be exactly "zae" in lower case; otherwise pack.bin is read as a
// plain document and fails with 3. The root inside the package still imports as a document while
// the option is set, so the option does not carry over to it.
TEST(ColladaPackages, FormatExtensionMakesTheTopDocumentAPackageAndNotItsRoot)
{
    Fixture fixture;
    const std::string doc =
        Document(kRed + "<library_geometries>" + TriangleGeometry("g") + "</library_geometries>",
                 "<node id=\"n\">" + Bound("g") + "</node>");
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"manifest.xml", "<dae_root>scene/root.dae</dae_root>"}, {"scene/root.dae", doc}};
    ThreedioTest::WriteZip(fixture.modelFolder + "/pack.zae", entries);
    ThreedioTest::WriteZip(fixture.modelFolder + "/pack.bin", entries);
    const std::string plain = fixture.Write("plain.dae", doc);
    const struct {
        std::string path;
        const char* formatExtension;
        int result;
    } cases[] = {
        {fixture.modelFolder + "/pack.zae", "zae", 0},
        {fixture.modelFolder + "/pack.bin", "zae", 0},
        {fixture.modelFolder + "/pack.bin", "", 3},
        {fixture.modelFolder + "/pack.bin", "ZAE", 3},
        {plain, "", 0},
        // The flag says the document itself is a package.
        {plain, "zae", 9},
    };
    for (const auto& c : cases) {
        Recorder recorder(1);
        EXPECT_EQ(fixture.Import(c.path, recorder, {{"formatExtension", c.formatExtension}}), c.result)
            << c.path << " " << c.formatExtension;
        EXPECT_EQ(recorder.Count("Triangle"), c.result == 0 ? 1u : 0u) << c.path << " " << c.formatExtension;
        EXPECT_TRUE(FolderIsEmpty(fixture.tempFolder)) << c.path;
    }
}

// Imports one main document in all four modes. Its two references spell the same target
// differently, "1part.dae" and "./1part.dae", so treating them as one shows that paths are
// resolved before they are compared.
TEST(ColladaReferences, ReferencedNodesArriveRenamedOnceAndTheirAreasJoinTheEndTree)
{
    Fixture fixture;
    fixture.Write("tex.png", "x");
    fixture.Write("1part.dae", kPart);
    const std::string main = fixture.Write(
        "main.dae",
        Document(kRed,
                 "<node id=\"r1\"><instance_node url=\"1part.dae#n\"/></node>"
                 "<node id=\"r2\"><instance_node url=\"./1part.dae#n\"/></node>",
                 "", "<extra><technique profile=\"QUORT\"><printable_area id=\"own\"/></technique></extra>"));
    {
        // In mode 2 the first reference brings the part in and the second becomes an InstanceNode
        // that names the first one's key.
        Recorder recorder(2);
        ASSERT_EQ(fixture.Import(main, recorder), 0);
        EXPECT_EQ(recorder.Count("BeginSceneNode 1part.dae#n"), 1u);
        // Names from the part get a prefix made from its file name, with the leading digit of
        // "1part" turned into an underscore; the dot in "in.ner" becomes one too. The blank at the
        // end of the pattern closes the name, so longer names do not count.
        EXPECT_EQ(recorder.Count("BeginSceneNode _part-n "), 1u);
        EXPECT_EQ(recorder.Count("BeginSceneNode _part-in_ner "), 1u);
        EXPECT_EQ(recorder.Count("BeginSceneNode _part-g "), 1u);
        EXPECT_EQ(recorder.Matching("InstanceNode"), (std::vector<std::string>{"InstanceNode 1part.dae#n"}));
        // Both documents define a material called "red". The prefix keeps them apart, and the
        // count of 1 shows the second reference did not define the part's material again.
        EXPECT_EQ(recorder.Count("DefineMaterial _part-red"), 1u);
        EXPECT_EQ(recorder.Count("Camera"), 0u);
        EXPECT_EQ(recorder.Count("BeginImport"), 1u);
        // The surface is matched to the printable area through its front material. Both sides must
        // be renamed alike, or the surface would not be found as printed.
        EXPECT_EQ(recorder.Count("EndSurface 1 _part-red - {type=EndSurface,printed=1,printed_front=1,"
                                 "print_area_id=_part-a}"),
                  1u);
        EXPECT_EQ(recorder.Count("EndSceneNode {external_ref_path=" + fixture.modelFolder +
                                 "/1part.dae,external_ref_node=n}"),
                  1u);
        // The outer document's own area comes first and the part's area is added after it, once
        // despite two references, with its id and material carrying the prefix.
        EXPECT_EQ(recorder.endImportTree,
                  "{type=EndImport,extras=QUORT{printable_area={id=own},printable_area={"
                  "id=_part-a,frontmaterial=_part-red}}}");
        // millimetres of the part in the metres of the outer document, on the part's start node
        EXPECT_EQ(recorder.Count("BeginSceneNode _part-n 0.001 0 0 0 0 0.001 0 0 0 0 0.001 0 0 0 0 1"), 1u);
        EXPECT_EQ(recorder.Count("BeginSceneNode"), recorder.Count("EndSceneNode"));
        EXPECT_TRUE(FolderIsEmpty(fixture.tempFolder));
    }
    {
        Recorder recorder(1);
        ASSERT_EQ(fixture.Import(main, recorder), 0);
        // Mode 1 has no instances, so the part arrives in full for each reference.
        EXPECT_EQ(recorder.Count("BeginSceneNode _part-n "), 2u);
        EXPECT_EQ(recorder.Count("InstanceNode"), 0u);
    }
    {
        Recorder recorder(
            0);  // flat: world coordinates, the part scaled into the outer metres then millimetres
        ASSERT_EQ(fixture.Import(main, recorder), 0);
        // Two copies of a triangle, each with three corners of three coordinates, make 18 numbers.
        // The part's scale of 0.001 and the final factor of 1000 cancel out, so a coordinate keeps
        // the number it had in the part.
        ASSERT_EQ(recorder.positions.size(), 18u);
        EXPECT_FLOAT_EQ(recorder.positions[3], 1.0f);
    }
    {
        Recorder recorder(3);
        ASSERT_EQ(fixture.Import(main, recorder), 0);
        // In mode 3 the receiver gets the resolved path and the node id, and nothing of the part
        // is opened. Both spellings give the same path, hence 2.
        EXPECT_EQ(recorder.Count("ExternalReference " + fixture.modelFolder + "/1part.dae n ."), 2u);
        EXPECT_EQ(recorder.Count("BeginObject"), 0u);
    }
}

// A reference that leads back to its own file, out of the model folder, to no file or to no node
// is skipped and the import still succeeds. A cycle of nodes within one document fails it with 3.
TEST(ColladaReferences, ReferencesThatCannotBeFollowedLeaveTheRestOfTheModel)
{
    Fixture fixture;
    // Each document holds, after its reference, a node with a triangle that must still arrive.
    const auto withTriangle = [](const std::string& library, const std::string& nodes) {
        // The reference sits in node "r" and the triangle in its sibling "after". A cycle back to
        // "r" therefore cannot bring a second triangle, and the expected count stays at 1.
        return Document(kRed + library + "<library_geometries>" + TriangleGeometry("g") +
                            "</library_geometries>",
                        "<node id=\"r\">" + nodes + "</node><node id=\"after\">" + Bound("g") + "</node>");
    };
    fixture.Write("self.dae", withTriangle("", "<instance_node url=\"self.dae#r\"/>"));
    // Together with b.dae this makes a loop over two files: a's node r leads to b's node y, which
    // leads back to r.
    fixture.Write("a.dae", withTriangle("", "<instance_node url=\"b.dae#y\"/>"));
    fixture.Write("b.dae", Document("", "<node id=\"y\"><instance_node url=\"a.dae#r\"/></node>"));
    fixture.Write("escape.dae", withTriangle("", "<instance_node url=\"../outside.dae#n\"/>"
                                                 "<instance_node url=\"file:///etc/passwd#n\"/>"));
    fixture.Write("missing.dae", withTriangle("", "<instance_node url=\"nothere.dae#n\"/>"));
    fixture.Write("nonode.dae", withTriangle("", "<instance_node url=\"b.dae#nosuchnode\"/>"));
    fixture.Write("local.dae",
                  withTriangle("<library_nodes><node id=\"lib\"><instance_node url=\"#lib\"/></node>"
                               "</library_nodes>",
                               "<instance_node url=\"#lib\"/>"));
    const struct {
        const char* name;
        int result;
    } cases[] = {{"self.dae", 0},
                 {"a.dae", 0},
                 {"escape.dae", 0},
                 {"missing.dae", 0},
                 {"nonode.dae", 0},
                 // A node of the document itself that instances itself is a broken document.
                 {"local.dae", 3}};
    for (const auto& c : cases) {
        for (int hierarchy : {0, 1, 2}) {
            Recorder recorder(hierarchy);
            EXPECT_EQ(fixture.Import(fixture.modelFolder + "/" + c.name, recorder), c.result)
                << c.name << hierarchy;
            EXPECT_EQ(recorder.Count("Triangle"), c.result == 0 ? 1u : 0u) << c.name << hierarchy;
            // Holds for the failing document too: nodes already opened are closed, and EndImport
            // still comes once, so a receiver can rely on the pairs even after an error.
            EXPECT_EQ(recorder.Count("BeginSceneNode"), recorder.Count("EndSceneNode"))
                << c.name << hierarchy;
            EXPECT_EQ(recorder.Count("BeginImport"), 1u) << c.name << hierarchy;
            EXPECT_EQ(recorder.Count("EndImport"), 1u) << c.name << hierarchy;
            EXPECT_TRUE(FolderIsEmpty(fixture.tempFolder)) << c.name << hierarchy;
        }
    }
}

// Unbounded, the levels would add up to 4 + 16 + ... + 65536 = 87380 nested imports. The budget
// ends this at 1024 and the import still returns 0 with what it has.
TEST(ColladaReferences, ReferencesThatFanOutAtEveryLevelStopAtABudget)
{
    Fixture fixture;
    // f0 references f1 four times, f1 references f2 four times, ... : 4^8 imports unbounded.
    for (int level = 0; level < 8; ++level) {
        std::string references;
        for (int i = 0; i < 4; ++i) {
            references += "<instance_node url=\"f" + std::to_string(level + 1) + ".dae#n\"/>";
        }
        fixture.Write("f" + std::to_string(level) + ".dae",
                      Document("", "<node id=\"n\">" + references + "</node>"));
    }
    fixture.Write("f8.dae",
                  Document(kRed + "<library_geometries>" + TriangleGeometry("g") + "</library_geometries>",
                           "<node id=\"n\">" + Bound("g") + "</node>"));
    // Mode 1 is needed here because it imports each reference again. With instances, repeated
    // references would be placed and not imported, and the budget would never be reached.
    Recorder recorder(1);
    EXPECT_EQ(fixture.Import(fixture.modelFolder + "/f0.dae", recorder), 0);
    EXPECT_GT(recorder.Count("Triangle"), 0u);
    // Each nested import opens a node named by its reference key (prefixed on the way out).
    size_t nested = 0;
    for (const std::string& event : recorder.Matching("BeginSceneNode f")) {
        // Ordinary nodes of these files also start with "f" because of their prefix, as in "f1-n".
        // Only a node named by a reference key contains "dae", so this counts nested imports
        // alone.
        nested += event.find("dae") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(nested, 1024u);
    EXPECT_EQ(recorder.Count("BeginSceneNode"), recorder.Count("EndSceneNode"));
    EXPECT_TRUE(FolderIsEmpty(fixture.tempFolder));
}

// Two levels of references where each node of b leads to the same four nodes of c, so reuse has to
// work across separate references into b.
TEST(ColladaReferences, ANodeAnotherReferenceBroughtInIsPlacedAgainNotImportedAgain)
{
    // a places b's nodes n1..n4, each places c's nodes x1..x4. With instances, each node of c is
    // imported once and placed again for the other nodes of b; a flat receiver gets every copy.
    const int fan = 4;
    Fixture fixture;
    std::string bNodes, cNodes, fromA;
    for (int i = 1; i <= fan; ++i) {
        const std::string n = std::to_string(i);
        fromA += "<instance_node url=\"b.dae#n" + n + "\"/>";
        std::string toC;
        for (int j = 1; j <= fan; ++j) {
            toC += "<instance_node url=\"c.dae#x" + std::to_string(j) + "\"/>";
        }
        bNodes += "<node id=\"n" + n + "\">" + toC + "</node>";
        cNodes += "<node id=\"x" + n + "\">" + Bound("g") + "</node>";
    }
    fixture.Write("a.dae", Document("", "<node id=\"top\">" + fromA + "</node>"));
    fixture.Write("b.dae", Document("", bNodes));
    fixture.Write(
        "c.dae",
        Document(kRed + "<library_geometries>" + TriangleGeometry("g") + "</library_geometries>", cNodes));
    for (int hierarchy : {1, 2}) {
        Recorder recorder(hierarchy);
        EXPECT_EQ(fixture.Import(fixture.modelFolder + "/a.dae", recorder), 0) << hierarchy;
        const size_t copies = hierarchy == 2 ? 1 : fan;
        // The name is the prefix of b followed by the key "c.dae#x1" with its dot and '#' turned
        // into underscores.
        EXPECT_EQ(recorder.Count("BeginSceneNode b-c_dae_x1"), copies) << hierarchy;
        EXPECT_EQ(recorder.Count("Triangle"), fan * copies) << hierarchy;
        // Each of c's four nodes is imported for the first node of b and placed for the other
        // three, which gives 4 * 3 = 12 instances. Triangles come to 4 in that mode and 16 with
        // full copies.
        EXPECT_EQ(recorder.Count("InstanceNode b-c_dae_x"), hierarchy == 2 ? size_t(fan * (fan - 1)) : 0u)
            << hierarchy;
        EXPECT_EQ(recorder.Count("BeginSceneNode"), recorder.Count("EndSceneNode")) << hierarchy;
    }
}
