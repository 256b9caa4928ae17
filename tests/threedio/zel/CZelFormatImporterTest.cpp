/*
 * Builds small containers in memory, writes them to a temporary folder and runs the importer on
 * them, then checks the result code, the reason text and the events a recording receiver wrote
 * down as one trace string. Most tests go through the fixture's Import; a few create the container
 * source themselves, or describe an entry by hand and read it through CZelCompDataSource. A flat
 * receiver gets repeated listings as full copies, while NodeRecorder accepts instances and so gets
 * placements. The importer's limits are static and outlive a test, so tests that change them do it
 * through scope objects whose destructors put them back.
 */
#include "ThreedioTestSupport.h"
#include "zel/ZelContainerBuilder.h"

#include "core/memory/CLoadAllowance.h"
#include "threedio/import/C3DImport.h"
#include "threedio/import/C3DTypeInfo.h"
#include "threedio/io/C3DFileDataSource.h"
#include "threedio/materials/C3DImagePool.h"
#include "threedio/zel/CZelCompDataSource.h"
#include "threedio/zel/CZelFormatImporter.h"

#include <gtest/gtest.h>

#include <new>
#include <set>
#include <stdexcept>

using namespace ThreedioTest;

namespace {

// Must stay an array: a later test takes sizeof kTriangle - 1, which is 78, as the length of the
// text and as a distance between entries. A pointer would give the size of the pointer instead.
const char kTriangle[] =
    "mtllib box.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nusemtl front\nf 1//1 2//1 3//1\n";
// The triangle uses front alone. The second name lets a printable area name a material that exists
// in the library but is not on the triangle's surface.
const char kMaterials[] = "newmtl front\nKd 1 0 0\nnewmtl back\nKd 0 0 1\n";

// Pastes the same area text into each listing. Tests that need different areas call Info({}) for
// the empty frame and insert their own listings before "</objfiles>".
std::string Info(const std::vector<std::string>& files, const std::string& area = "")
{
    std::string xml = "<?xml version=\"1.0\"?>\n<info>\n<objfiles>\n";
    for (const std::string& file : files)
        xml += "<objfile>\n<filename>" + file + "</filename>\n" + area + "</objfile>\n";
    return xml + "</objfiles>\n</info>\n";
}

class ZelTest : public ::testing::Test {
protected:
    std::unique_ptr<C3DImportFactory> factory = MakeFactory();
    TempFolder folder;

    // Each call overwrites model.zel and creates a new importer, so two imports in one test share
    // no importer state except the static limits. The source is destroyed here, after Import is
    // done with it; the builder is const and can be imported again.
    C3DImportResult Import(const ZelContainerBuilder& builder, RecordingDispatcher& receiver)
    {
        const std::string path = folder.Write("model.zel", builder.Build());
        C3DFileDataSource* source = factory->CreateFileDataSource(path.c_str());
        CZelFormatImporter importer(factory.get());
        const C3DImportResult result = importer.Import(source, nullptr, &receiver, nullptr, nullptr);
        factory->DestroyFileDataSource(source);
        return result;
    }
};

TEST_F(ZelTest, EachListedObjFileBecomesOneObject)
{
    ZelContainerBuilder builder;
    builder.AddPlain("info.xml",
                     Info({"a.obj", "b.obj"}, "<printable_area>\n<frontmaterial>front</frontmaterial>\n"
                                              "<backmaterial>back</backmaterial>\n</printable_area>\n"));
    builder.AddPlain("a.obj", kTriangle);
    // The second face repeats the triangle with its corners reversed and under another material,
    // so this object closes two surfaces where a.obj closes one.
    builder.AddCompressed("b.obj", std::string(kTriangle) + "usemtl back\nf 3//1 2//1 1//1\n");
    builder.AddCompressed("box.mtl", kMaterials);
    RecordingDispatcher receiver;
    const C3DImportResult result = Import(builder, receiver);
    EXPECT_EQ(result.code, 0);
    // Both objects begin with the same mesh and front surface, so this piece is used twice in the
    // expected trace. A change in how positions, normals or surfaces are recorded has to be made
    // here once.
    const std::string object =
        "BO P0(0,0,0) P1(1,0,0) P2(0,1,0) N0(0,0,1) BS TS0=texcoord/1 BT p0 n0 p1 n0 p2 n0 ET "
        "ES(front,-,2) ";
    // The OBJ importer's materials come before its end, which ends the object.
    EXPECT_EQ(receiver.trace,
              "BI " + object + "M(back) M(front) EO() " + object +
                  "BS TS0=texcoord/1 BT p2 n0 p1 n0 p0 n0 ET ES(back,-,2) M(back) M(front) EO() EI");
    // Surface ends in order: front of a.obj, front of b.obj, back of b.obj. Index 0 is therefore a
    // front surface and index 2 the back one, and each must carry its own printed mark and not the
    // other.
    ASSERT_EQ(receiver.surfaceTrees.size(), 3u);
    EXPECT_EQ(TreeText(receiver.surfaceTrees[0], "printed_front"), "1");
    EXPECT_EQ(TreeText(receiver.surfaceTrees[0], "printed_back"), "");
    EXPECT_EQ(TreeText(receiver.surfaceTrees[2], "printed_back"), "1");
    EXPECT_EQ(TreeText(receiver.surfaceTrees[2], "printed_front"), "");
    EXPECT_EQ(TreeText(receiver.surfaceTrees[2], "print_area_id"), "print_area1");
    // Each object's end carries the OBJ importer's end tree and the description with its own entry.
    ASSERT_EQ(receiver.objectTrees.size(), 2u);
    EXPECT_EQ(TreeText(receiver.objectTrees[1], "type"), "EndImport");
    EXPECT_EQ(TreeText(receiver.objectTrees[1], "filename"), "b.obj");
    EXPECT_EQ(TreeText(receiver.objectTrees[1], "frontmaterial"), "front");
}

TEST_F(ZelTest, EachObjectCarriesTheDescriptionWithItsOwnEntryOnly)
{
    // A description listing a thousand OBJ files: every object's end carries the rest of the
    // description and its own "objfile", never the whole list again, so the events grow with
    // the entries and not with their square.
    const int files = 1000;
    // Even places get b.obj and odd ones a.obj, so names[0] is b.obj, names[1] is a.obj and
    // names[999] is a.obj. The check below compares against this list, which shows that objects
    // arrive in listing order.
    std::vector<std::string> names;
    for (int i = 0; i < files; ++i)
        names.push_back(i % 2 ? "a.obj" : "b.obj");
    std::string info = Info(names);
    // The note sits beside objfiles and not inside it, so it stands for the rest of the
    // description that must survive when the list is cut down to one entry.
    info.insert(info.find("</info>"), "<note>kept</note>\n");
    ZelContainerBuilder builder;
    builder.AddCompressed("info.xml", info);
    builder.AddPlain("a.obj", "v 0 0 0\n");
    builder.AddPlain("b.obj", "v 1 0 0\n");
    RecordingDispatcher receiver;
    // The import has to fit the limits in force by default: two entries listed 500 times each make
    // 998 copies, and the description copies hold 3 nodes each, 3000 in total.
    EXPECT_EQ(Import(builder, receiver).code, 0);
    ASSERT_EQ(receiver.objectTrees.size(), std::size_t(files));
    for (int i : {0, 1, files - 1}) {
        SCOPED_TRACE(i);
        const C3DTagValueTree* list = receiver.objectTrees[i]->FindDeep("objfiles");
        ASSERT_NE(list, nullptr);
        const C3DTagValueTree* entry = list->FindChild("objfile");
        ASSERT_NE(entry, nullptr);
        // The absence of a second objfile is the real check: a copy of the whole list would also
        // contain the right name, but with 999 siblings.
        EXPECT_EQ(entry->FindNextSibling("objfile"), nullptr);
        EXPECT_EQ(TreeText(entry, "filename"), names[i]);
        EXPECT_EQ(TreeText(receiver.objectTrees[i], "note"), "kept");
        EXPECT_EQ(TreeText(receiver.objectTrees[i], "type"), "EndImport");
    }
}

// A receiver that takes instances, recording its nodes: SN(name) ... EN, IN(name).
class NodeRecorder : public RecordingDispatcher {
public:
    // This answer is what makes the importer send scene nodes and placements. With the base class
    // the same container arrives as separate full objects, which the tests use for comparison.
    int GetHierarchyMode() override { return HIERARCHY_INSTANCES; }
    void BeginSceneNode(const char* name, const float*) override
    {
        trace += std::string(" SN(") + name + ")";
    }
    void InstanceNode(const char* name, const C3DTagValueTree*) override
    {
        trace += std::string(" IN(") + name + ")";
    }
    void EndSceneNode(const C3DTagValueTree*) override { trace += " EN"; }
};

// Resumes one character after each hit, so overlapping matches count too: "aa" occurs twice in
// "aaa". The tests use it to compare opening and closing marks in a trace.
size_t Occurrences(const std::string& text, const std::string& word)
{
    size_t count = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++count;
    return count;
}

// A listing without a printable area takes over the one before it. The five listings thus read
// a/front, a/front, b/front, a/back, a/back, which gives two material sets for a.obj with two
// listings each, and three imports in all.
TEST_F(ZelTest, AnEntryListedAgainWithTheSameMaterialsIsPlacedAgainNotImportedAgain)
{
    const std::string area = "<printable_area><frontmaterial>front</frontmaterial></printable_area>";
    const std::string other = "<printable_area><frontmaterial>back</frontmaterial></printable_area>";
    std::string info = Info({});
    std::string listings;
    // The range-for deduces one element type for the braced list, so the plain literals are
    // wrapped in std::string to match the concatenated ones.
    for (const std::string& listing : {"<objfile><filename>a.obj</filename>" + area + "</objfile>",
                                       std::string("<objfile><filename>a.obj</filename></objfile>"),
                                       std::string("<objfile><filename>b.obj</filename></objfile>"),
                                       "<objfile><filename>a.obj</filename>" + other + "</objfile>",
                                       std::string("<objfile><filename>a.obj</filename></objfile>")})
        listings += listing;
    info.insert(info.find("</objfiles>"), listings);
    ZelContainerBuilder builder;
    builder.AddPlain("info.xml", info);
    builder.AddPlain("a.obj", kTriangle);
    builder.AddPlain("b.obj", kTriangle);
    builder.AddPlain("box.mtl", kMaterials);
    // A flat receiver gets every listing whole; one that takes instances gets a.obj once per
    // set of printable-area materials, in a node placed again for the further listings.
    RecordingDispatcher flat;
    EXPECT_EQ(Import(builder, flat).code, 0);
    // One triangle for each of the five listings, since nothing can be placed again here. The
    // instance receiver below gets 3: a.obj with front, b.obj, and a.obj with back.
    EXPECT_EQ(flat.triangles, 5u);
    NodeRecorder nodes;
    EXPECT_EQ(Import(builder, nodes).code, 0);
    EXPECT_EQ(nodes.triangles, 3u);
    EXPECT_EQ(Occurrences(nodes.trace, "SN(a.obj#1)"), 1u);
    EXPECT_EQ(Occurrences(nodes.trace, "IN(a.obj#1)"), 1u);
    EXPECT_EQ(Occurrences(nodes.trace, "SN(a.obj#2)"), 1u);
    EXPECT_EQ(Occurrences(nodes.trace, "IN(a.obj#2)"), 1u);
    EXPECT_EQ(Occurrences(nodes.trace, "SN("), Occurrences(nodes.trace, " EN"));
    EXPECT_EQ(Occurrences(nodes.trace, "SN(b.obj"), 0u);  // listed once: a plain object
    // Each import shows the printable area of its own listing.
    ASSERT_EQ(nodes.surfaceTrees.size(), 3u);
    // Index 1 is b.obj, which has no area of its own but still shows front as printed, taken over
    // from the listings before it. Index 2 is a.obj under the area that names back, so its front
    // surface is unmarked.
    EXPECT_EQ(TreeText(nodes.surfaceTrees[1], "printed_front"), "1");
    EXPECT_EQ(TreeText(nodes.surfaceTrees[2], "printed_front"), "");
}

TEST_F(ZelTest, RepeatedListingsForAFlatReceiverStayWithinTheCopyLimits)
{
    // The limits belong to the class and not to an importer, so they must be reset when a case
    // ends. A destructor does that even if the case is left early.
    struct LimitsScope {
        explicit LimitsScope(const CZelFormatImporter::CopyLimits& limits)
        {
            CZelFormatImporter::SetCopyLimits(limits);
        }
        ~LimitsScope() { CZelFormatImporter::SetCopyLimits(CZelFormatImporter::CopyLimits()); }
    };
    // a.obj (one triangle) listed four times: three copies; b.obj listed once is no copy.
    ZelContainerBuilder builder;
    builder.AddPlain("info.xml", Info({"a.obj", "b.obj", "a.obj", "a.obj", "a.obj"}));
    builder.AddPlain("a.obj", kTriangle);
    // Two triangles here against one in a.obj, so the received total tells which entries came
    // through: 1 + 2 + 3 copies = 6.
    builder.AddPlain("b.obj", std::string(kTriangle) + "f 3//1 2//1 1//1\n");
    builder.AddPlain("box.mtl", kMaterials);
    struct Case {
        std::uint64_t objects, triangles;
        int code;
        std::uint64_t receivedTriangles;
        const char* reason;
    };
    // The number of copies is known from the listings, so passing the object limit is refused
    // before any triangle arrives. The triangle count is known once a.obj has been imported: 3
    // copies of 1 triangle pass the limit of 2, so exactly 1 triangle was received. A count equal
    // to the limit is accepted.
    const Case cases[] = {
        {3, 3, 0, 6, ""},
        {2, 3, 3, 0, "repeated listings multiply the import past 2 objects"},
        {3, 2, 3, 1, "repeated listings multiply the import past 2 triangles"},
    };
    for (const Case& c : cases) {
        LimitsScope scope({c.objects, c.triangles});
        RecordingDispatcher flat;
        const C3DImportResult result = Import(builder, flat);
        const std::string context = std::to_string(c.objects) + "/" + std::to_string(c.triangles);
        EXPECT_EQ(result.code, c.code) << context;
        EXPECT_EQ(result.reason, c.reason) << context;
        EXPECT_EQ(flat.triangles, c.receivedTriangles) << context;
        // A refusal after the import began still ends it.
        EXPECT_EQ(Occurrences(flat.trace, "BI"), Occurrences(flat.trace, "EI")) << context;
        // A receiver that takes instances counts the placements itself.
        NodeRecorder nodes;
        EXPECT_EQ(Import(builder, nodes).code, 0) << context;
        // One import of a.obj and one of b.obj, 1 + 2 triangles, under each of the three limit
        // pairs, including the two that refuse the flat receiver.
        EXPECT_EQ(nodes.triangles, 3u) << context;
    }
}

TEST_F(ZelTest, PastTheCopyLimitEachObjectCarriesOnlyThePathToItsListing)
{
    struct LimitScope {
        explicit LimitScope(std::uint64_t nodes) { CZelFormatImporter::SetDescriptionCopyLimit(nodes); }
        // Puts back a written-out number, so it has to be kept equal to the importer's own
        // default; otherwise tests that run later would work under another limit.
        ~LimitScope() { CZelFormatImporter::SetDescriptionCopyLimit(1000000); }
    };
    std::string info = Info({"a.obj", "b.obj", "a.obj"});
    info.insert(info.find("</info>"), "<note>kept</note>\n");
    ZelContainerBuilder builder;
    builder.AddPlain("info.xml", info);
    builder.AddPlain("a.obj", "v 0 0 0\n");
    builder.AddPlain("b.obj", "v 1 0 0\n");
    // Each object's copy of the description holds info, objfiles and note: 3 listings of 3 nodes.
    for (const std::uint64_t limit : {std::uint64_t(9), std::uint64_t(8)}) {
        SCOPED_TRACE(limit);
        LimitScope scope(limit);
        RecordingDispatcher receiver;
        EXPECT_EQ(Import(builder, receiver).code, 0);
        ASSERT_EQ(receiver.objectTrees.size(), 3u);
        const C3DTagValueTree* entry = receiver.objectTrees[1]->FindDeep("objfile");
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(TreeText(entry, "filename"), "b.obj");
        EXPECT_EQ(entry->FindNextSibling("objfile"), nullptr);
        EXPECT_NE(receiver.objectTrees[1]->FindDeep("info"), nullptr);
        // With the limit at 8 the note is gone, while info and the object's own objfile, checked
        // above, remain because they lie on the path to the listing.
        EXPECT_EQ(TreeText(receiver.objectTrees[1], "note"), limit == 8 ? "" : "kept");
    }
}

// A receiver that fails at the end of its first object.
template <class Failure>
class FailingReceiver : public RecordingDispatcher {
public:
    // Calls the base first, so the object's end is recorded before the failure. Failure must be
    // constructible from a string literal.
    void EndObject(const C3DTagValueTree* tree) override
    {
        RecordingDispatcher::EndObject(tree);
        throw Failure("receiver");
    }
};

// std::bad_alloc takes no message, so this adapter accepts one and drops it. By inheritance it is
// still caught as a bad_alloc, which is what selects result 1.
struct NoMemory : std::bad_alloc {
    explicit NoMemory(const char*) {}
};

TEST_F(ZelTest, AReceiverOutOfMemoryGivesResultOneAndOtherFailuresThree)
{
    ZelContainerBuilder builder;
    builder.AddPlain("info.xml", Info({"a.obj", "a.obj"}));
    builder.AddPlain("a.obj", kTriangle);
    FailingReceiver<NoMemory> starved;
    EXPECT_EQ(Import(builder, starved).code, 1);
    FailingReceiver<std::runtime_error> failing;
    EXPECT_EQ(Import(builder, failing).code, 3);
}

TEST_F(ZelTest, BrokenContainersGiveResultThreeWithoutEvents)
{
    // Returns a fresh builder by value, so each case below damages its own copy and the damage
    // does not add up.
    auto valid = [] {
        ZelContainerBuilder builder;
        builder.AddPlain("info.xml", Info({"a.obj"}));
        builder.AddPlain("a.obj", kTriangle);
        return builder;
    };
    std::vector<std::pair<const char*, ZelContainerBuilder>> cases;
    cases.emplace_back("format name", valid());
    cases.back().second.formatName = "Tarvik Object Crypu";
    cases.emplace_back("version", valid());
    cases.back().second.formatVersion = 2;
    cases.emplace_back("flag", valid());
    cases.back().second.flag = 1;
    cases.emplace_back("collection", valid());
    cases.back().second.collectionName = "Vendrik Crypx";
    cases.emplace_back("entry kind", valid());
    cases.back().second.entries[1].kind = 3;
    cases.emplace_back("offset past the end", valid());
    // Entry 1 is a.obj with 78 bytes, the last in the container, so a shift of 1000 puts its start
    // beyond the end of the file.
    cases.back().second.entries[1].offsetShift = 1000;
    cases.emplace_back("raw size past the cap", valid());
    // This entry and big.bin below are not listed in info.xml. The container must still be
    // refused, so the sizes have to be checked for the whole directory and not just for entries
    // that get imported.
    cases.back().second.AddCompressed("huge.bin", "x").rawSize = 0xFFFFFFF0u;
    cases.emplace_back("raw size zlib cannot reach", valid());
    // 10 << 20 is 10485760 bytes claimed for one compressed character. Deflate reaches about 1032
    // to 1 at best, so the few stored bytes cannot hold that much, and the claim can be rejected
    // without inflating.
    cases.back().second.AddCompressed("big.bin", "x").rawSize = 10u << 20;
    cases.emplace_back("no objfiles", ZelContainerBuilder());
    cases.back().second.AddPlain("info.xml", "<info>\n</info>\n");
    cases.emplace_back("no info.xml", ZelContainerBuilder());
    for (auto& c : cases) {
        RecordingDispatcher receiver;
        EXPECT_EQ(Import(c.second, receiver).code, 3) << c.first;
        // An empty trace means the refusal comes before the import's begin event, so the receiver
        // has nothing to undo.
        EXPECT_EQ(receiver.trace, "") << c.first;
    }
    // Truncated anywhere in its header or directory.
    const std::string bytes = valid().Build();
    for (std::size_t size : {std::size_t(0), std::size_t(10), std::size_t(40), std::size_t(60)}) {
        const std::string path = folder.Write("cut.zel", bytes.substr(0, size));
        C3DFileDataSource* source = factory->CreateFileDataSource(path.c_str());
        RecordingDispatcher receiver;
        CZelFormatImporter importer(factory.get());
        const C3DImportResult result = importer.Import(source, nullptr, &receiver, nullptr, nullptr);
        EXPECT_EQ(result.code, 3) << size;
        EXPECT_EQ(receiver.trace, "");
        factory->DestroyFileDataSource(source);
    }
}

// Runs 5 gaps, with and without the XML declaration, stored plain and compressed: 20 containers.
// The filename elements are single parts, so a gap does not end up inside a name.
TEST_F(ZelTest, TheDescriptionReadsAlikeWhateverWhiteSpaceSeparatesItsElements)
{
    const std::vector<std::string> parts = {"<?xml version=\"1.0\"?>",
                                            "<info>",
                                            "<objfiles>",
                                            "<objfile>",
                                            "<filename>a.obj</filename>",
                                            "</objfile>",
                                            "<objfile>",
                                            "<filename>b.obj</filename>",
                                            "</objfile>",
                                            "</objfiles>",
                                            "</info>"};
    const std::pair<const char*, const char*> layouts[] = {
        {"none", ""}, {"spaces", "  "}, {"CRLF", "\r\n"}, {"tabs", "\t"}, {"mixed", " \t\r\n\t "}};
    for (const auto& [label, gap] : layouts) {
        for (bool declared : {true, false}) {
            for (bool compressed : {false, true}) {
                std::string info;
                // Starting at 1 leaves out the XML declaration, which is the first part. The gap
                // follows each part, so it also comes after the closing tag.
                for (std::size_t i = declared ? 0 : 1; i < parts.size(); ++i)
                    info += parts[i] + gap;
                ZelContainerBuilder builder;
                if (compressed)
                    builder.AddCompressed("info.xml", info);
                else
                    builder.AddPlain("info.xml", info);
                builder.AddPlain("a.obj", kTriangle);
                builder.AddPlain("b.obj", kTriangle);
                RecordingDispatcher receiver;
                const std::string context = std::string(label) + (declared ? " declared" : "") +
                                            (compressed ? " compressed" : " plain");
                EXPECT_EQ(Import(builder, receiver).code, 0) << context;
                EXPECT_EQ(receiver.objectTrees.size(), 2u) << context;
                // Leaves this combination before indexing a list of the wrong length, but goes on
                // with the others, so one run reports each layout that fails.
                if (receiver.objectTrees.size() != 2)
                    continue;
                EXPECT_EQ(TreeText(receiver.objectTrees[0], "filename"), "a.obj") << context;
                EXPECT_EQ(TreeText(receiver.objectTrees[1], "filename"), "b.obj") << context;
            }
        }
    }
}

TEST_F(ZelTest, UnusableEntriesAreSkippedAndTheStreamStaysBalanced)
{
    ZelContainerBuilder builder;
    builder.AddPlain("info.xml", Info({"missing.obj", "bad.obj", "a.obj"}));
    // The reference points into the builder and is used up before the next Add call, so the edits
    // do not depend on entries staying in place.
    ZelContainerBuilder::Entry& bad = builder.AddCompressed("bad.obj", kTriangle);
    bad.bytes[3] = char(bad.bytes[3] + 1);  // the size prefix no longer matches
    bad.rawSize += 1;
    builder.AddPlain("a.obj", "v 0 0 0\n", 2);
    RecordingDispatcher receiver;
    EXPECT_EQ(Import(builder, receiver).code, 0);
    // The name that is absent and the entry that does not open leave no events, not even an empty
    // object, and the result is still 0. The one object in the trace is a.obj.
    EXPECT_EQ(receiver.trace, "BI BO P0(0,0,0) EO() EI");

    ZelContainerBuilder failing;
    failing.AddPlain("info.xml", Info({"a.obj"}));
    failing.AddPlain("a.obj", "f 1 2\n");
    RecordingDispatcher second;
    // An entry that opens but holds bad model text is treated differently from one that cannot be
    // opened: the import fails with 3. The surface was begun and gets no end, yet the object and
    // the import are both closed.
    EXPECT_EQ(Import(failing, second).code, 3);
    EXPECT_EQ(second.trace, "BI BO BS TS0=texcoord/1 EO() EI");
}

TEST_F(ZelTest, CompressedEntriesReadLinesLikeFiles)
{
    ZelContainerBuilder builder;
    builder.AddCompressed("a.txt", "one\r\ntwo\n\nfour\rfive");
    const std::string bytes = builder.Build();
    C3DFileDataSource* container = factory->CreateFileDataSource(folder.Write("lines.zel", bytes).c_str());
    CZelFormatImporter importer(factory.get());
    CZelFormatImporter::CEntry entry;
    entry.storedSize = builder.entries[0].bytes.size();
    // The container has one entry and its bytes come last, so its offset is the file size less the
    // stored size. This describes the entry without reading the directory.
    entry.offset = bytes.size() - entry.storedSize;
    entry.compressed = true;
    entry.rawSize = builder.entries[0].rawSize;
    CZelCompDataSource source(&importer, container, entry);
    ASSERT_TRUE(source.IsOpen());
    EXPECT_EQ(source.Size(), 19u);
    std::vector<std::string> lines;
    char buffer[64];
    // ReadLine returns the bytes consumed, line end included. The empty line therefore returns 1
    // and continues the loop, and 0 is left to mean the end of the entry.
    while (source.ReadLine(buffer, sizeof buffer) > 0)
        lines.push_back(buffer);
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "", "four", "five"}))
        << "two line feeds end two lines";
    source.Seek(0);
    std::string chunks;
    std::int64_t got = 0;
    // Read hands out the bytes unchanged, line ends included. The 19 bytes arrive as 10 and then
    // 9, and the next call returns 0.
    while ((got = source.Read(buffer, 10)) > 0)
        chunks.append(buffer, std::size_t(got));
    EXPECT_EQ(chunks, "one\r\ntwo\n\nfour\rfive");
    // A size prefix that differs from the raw size does not open.
    entry.rawSize += 1;
    CZelCompDataSource wrong(&importer, container, entry);
    EXPECT_FALSE(wrong.IsOpen());
    EXPECT_EQ(wrong.Read(buffer, 1), -1);
    factory->DestroyFileDataSource(container);
}

TEST_F(ZelTest, ErrorLinesInsideAnEntryCountEveryLineEnd)
{
    ZelContainerBuilder builder;
    builder.AddPlain("info.xml", Info({"a.obj"}));
    builder.AddCompressed("a.obj", "v 0 0 0\n\nv 1\n");
    RecordingDispatcher receiver;
    CZelFormatImporter importer(factory.get());
    const std::string path = folder.Write("lines.zel", builder.Build());
    C3DFileDataSource* source = factory->CreateFileDataSource(path.c_str());
    EXPECT_EQ(importer.Import(source, nullptr, &receiver, nullptr, nullptr).code, 3);
    factory->DestroyFileDataSource(source);
    // The first vertex was already delivered when the incomplete "v 1" line fails the import. The
    // object and the import are still ended, so the receiver is not left in the middle of either.
    EXPECT_EQ(receiver.trace, "BI BO P0(0,0,0) EO() EI");
}

TEST_F(ZelTest, TheRegistryFindsAndRunsIt)
{
    ZelContainerBuilder builder;
    builder.AddPlain("info.xml", Info({"a.obj"}));
    builder.AddPlain("a.obj", kTriangle);
    const std::string path = folder.Write("m.ZEL", builder.Build());
    C3DImport* registry = factory->CreateImport();
    C3DFileDataSource* source = factory->CreateFileDataSource(path.c_str());
    RecordingDispatcher receiver(1, false);
    // The format is looked up by its name in the registry and passed in, so this also proves that
    // the importer is registered, which the tests that construct it directly cannot show.
    const C3DImportResult result =
        registry->Import(source, registry->FindFormat("ZEL"), nullptr, &receiver, nullptr, nullptr);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(receiver.triangles, 1u);
    factory->DestroyFileDataSource(source);
    factory->DestroyImport(registry);
}

// Sets the copy and inflate limits for one scope.
struct ZelLimitsScope {
    ZelLimitsScope(const CZelFormatImporter::CopyLimits& copies,
                   const CZelFormatImporter::InflateLimits& inflate)
    {
        CZelFormatImporter::SetCopyLimits(copies);
        CZelFormatImporter::SetInflateLimits(inflate);
    }
    // Restores the defaults and not the previous values, so a scope nested in another would end
    // the outer one's limits early.
    ~ZelLimitsScope()
    {
        CZelFormatImporter::SetCopyLimits(CZelFormatImporter::CopyLimits());
        CZelFormatImporter::SetInflateLimits(CZelFormatImporter::InflateLimits());
    }
};

TEST_F(ZelTest, NamesSharingBytesAreOneEntryAndEveryFurtherImportIsACopy)
{
    const auto listing = [](const std::string& name, const std::string& front) {
        return "<objfile><filename>" + name + "</filename><printable_area><frontmaterial>" + front +
               "</frontmaterial></printable_area></objfile>";
    };
    // b.obj and c.obj point at a.obj's bytes.
    ZelContainerBuilder shared;
    shared.AddPlain("a.obj", kTriangle);
    // b.obj's own bytes follow a.obj's 78, so moving its offset back by 78 lands on a.obj's start,
    // and c.obj needs 156. This works while the three are added next to each other and stored
    // plain. The cast comes before the minus sign because sizeof is unsigned and would wrap.
    shared.AddPlain("b.obj", kTriangle).offsetShift = -std::int64_t(sizeof kTriangle - 1);
    shared.AddPlain("c.obj", kTriangle).offsetShift = -2 * std::int64_t(sizeof kTriangle - 1);
    shared.AddPlain("box.mtl", kMaterials);
    std::string info = Info({});
    info.insert(info.find("</objfiles>"),
                listing("a.obj", "front") + listing("b.obj", "front") + listing("c.obj", "front"));
    shared.AddPlain("info.xml", info);
    // One entry listed with three front materials.
    ZelContainerBuilder materials;
    materials.AddPlain("a.obj", kTriangle);
    materials.AddPlain("box.mtl", kMaterials);
    info = Info({});
    info.insert(info.find("</objfiles>"),
                listing("a.obj", "front") + listing("a.obj", "back") + listing("a.obj", "other"));
    materials.AddPlain("info.xml", info);
    struct Case {
        const char* what;
        const ZelContainerBuilder* builder;
        bool instances;
        std::uint64_t objects, triangles;
        int code;
        std::uint64_t received;
        const char* reason;
    };
    // Three listings mean one first import and two copies. A limit of 1 object refuses before
    // anything is sent, and a limit of 1 triangle refuses after the first import, so 1 triangle
    // was received. The first row passes with both limits at 0, because placements are not counted
    // as copies.
    const Case cases[] = {
        // Three names, one entry: imported once, placed twice more.
        {"shared", &shared, true, 0, 0, 0, 1, ""},
        {"shared flat", &shared, false, 2, 2, 0, 3, ""},
        {"shared flat", &shared, false, 1, 2, 3, 0, "repeated listings multiply the import past 1 objects"},
        {"shared flat", &shared, false, 2, 1, 3, 1, "repeated listings multiply the import past 1 triangles"},
        // Other materials cannot be placed again: each further import is a copy.
        {"materials", &materials, true, 2, 2, 0, 3, ""},
        {"materials", &materials, true, 1, 2, 3, 0, "repeated listings multiply the import past 1 objects"},
        {"materials", &materials, true, 2, 1, 3, 1, "repeated listings multiply the import past 1 triangles"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.objects) + "/" +
                     std::to_string(c.triangles));
        ZelLimitsScope scope({c.objects, c.triangles}, CZelFormatImporter::InflateLimits());
        NodeRecorder nodes;
        RecordingDispatcher flat;
        // Both operands are lvalues, so this binds to one of the two receivers through the base
        // class without copying, and NodeRecorder's overrides stay in effect.
        RecordingDispatcher& receiver = c.instances ? nodes : flat;
        const C3DImportResult result = Import(*c.builder, receiver);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.reason, c.reason);
        EXPECT_EQ(receiver.triangles, c.received);
        EXPECT_EQ(Occurrences(receiver.trace, "BI"), Occurrences(receiver.trace, "EI"));
        if (c.builder == &shared && c.instances) {
            EXPECT_EQ(Occurrences(nodes.trace, "SN(a.obj#1)"), 1u) << nodes.trace;
            // The placements of b.obj and c.obj use the node named after a.obj, the first name
            // listed for those bytes.
            EXPECT_EQ(Occurrences(nodes.trace, "IN(a.obj#1)"), 2u) << nodes.trace;
        }
    }
}

TEST_F(ZelTest, AnEntryPastTheInflateLimitsRefusesTheImportInOneLine)
{
    // 300 KB of model text that compresses about a thousand times.
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    const std::string comment = "#" + std::string(998, 'x') + "\n";
    // The four model lines are 32 bytes and each comment is 1000, so the loop stops at 300032
    // bytes. That is just above the 299999 used as a limit below.
    while (text.size() < 300000)
        text += comment;
    ZelContainerBuilder builder;
    builder.AddPlain("info.xml", Info({"a.obj"}));
    builder.AddCompressed("a.obj", text);
    const std::uint64_t stored = builder.entries.back().bytes.size();
    // Whole-number division, the same figure the refusal prints. A limit equal to it is accepted
    // and one less is refused, which two of the cases check.
    const std::uint64_t ratio = text.size() / stored;
    ASSERT_GT(ratio, 100u);
    const std::string start =
        "the container's entry a.obj inflates to " + std::to_string(text.size()) + " bytes, ";
    struct Case {
        CZelFormatImporter::InflateLimits limits;
        int code;
        std::string reason;
    };
    const std::string past =
        start + std::to_string(ratio) + " times its stored size, past the safety limit of ";
    // The limits are the largest size, the largest ratio and the size from which the ratio counts.
    // With 299999 or 0 as the third value the 300032 bytes are held to the ratio; with the
    // defaults they are not. The last case passes the plain size limit, and its reason names no
    // ratio.
    const Case cases[] = {
        // Too small to be worth refusing, whatever it compresses to.
        {{}, 0, ""},
        {{1000000, 100, 299999}, 3, past + "100 times"},
        {{1000000, ratio, 0}, 0, ""},
        {{1000000, ratio - 1, 0}, 3, past + std::to_string(ratio - 1) + " times"},
        {{299999, 100000}, 3, start + "past the safety limit of 299999 bytes for one entry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        ZelLimitsScope scope(CZelFormatImporter::CopyLimits(), c.limits);
        RecordingDispatcher receiver;
        const C3DImportResult result = Import(builder, receiver);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.reason, c.reason);
        EXPECT_EQ(receiver.triangles, c.code == 0 ? 1u : 0u);
        EXPECT_EQ(Occurrences(receiver.trace, "BI"), Occurrences(receiver.trace, "EI"));
    }
    // Within the limits the entry reads whole through its window, also after a seek back.
    ZelLimitsScope scope(CZelFormatImporter::CopyLimits(), {1000000, ratio, 0});
    const std::string bytes = builder.Build();
    C3DFileDataSource* container = factory->CreateFileDataSource(folder.Write("big.zel", bytes).c_str());
    CZelFormatImporter importer(factory.get());
    CZelFormatImporter::CEntry entry;
    entry.storedSize = stored;
    entry.offset = bytes.size() - stored;
    entry.compressed = true;
    entry.rawSize = text.size();
    CZelCompDataSource source(&importer, container, entry);
    ASSERT_TRUE(source.IsOpen());
    // Ten bytes longer than the text, so each read asks for more than is left and must return just
    // the rest: 300032, then 100032, then 300025.
    std::string read(text.size() + 10, '\0');
    // Each read stops at the end of the entry, so the second and third seeks both go backwards and
    // the inflated data has to be produced again from an earlier point.
    for (std::uint64_t at : {std::uint64_t(0), std::uint64_t(200000), std::uint64_t(7)}) {
        ASSERT_TRUE(source.Seek(at));
        EXPECT_EQ(source.Read(&read[0], read.size()), std::int64_t(text.size() - at)) << at;
        EXPECT_EQ(read.compare(0, text.size() - at, text, at, std::string::npos), 0) << at;
    }
    factory->DestroyFileDataSource(container);
}

// Past the size worth refusing, model text is held to the ratio by default: a large entry
// claiming far more than its bytes is refused before anything is inflated.
TEST_F(ZelTest, LargeModelTextIsHeldToItsRatio)
{
    const CZelFormatImporter::InflateLimits defaults;
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    // One byte past the size from which the ratio counts, taken from the defaults so that it
    // follows a change there. The padding is one long comment line, and a run of one character
    // compresses far beyond the ratio. The expected text below still spells out 100 times.
    text.resize(std::size_t(defaults.ratioFrom) + 1, '#');
    ZelContainerBuilder builder;
    builder.AddPlain("info.xml", Info({"a.obj"}));
    builder.AddCompressed("a.obj", text);
    ASSERT_GT(text.size() / builder.entries.back().bytes.size(), defaults.ratio);
    RecordingDispatcher receiver;
    const C3DImportResult result = Import(builder, receiver);
    EXPECT_EQ(result.code, 3);
    EXPECT_NE(result.reason.find("times its stored size, past the safety limit of 100 times"),
              std::string::npos)
        << result.reason;
    EXPECT_EQ(receiver.triangles, 0u);
}

// The source's position stays within the entry at every step of reading it, whatever ends its
// last line: a line feed, a carriage return, or nothing.
TEST_F(ZelTest, ACompressedEntrysPositionNeverPassesItsSize)
{
    // A final carriage return is the delicate case: a reader that looks for a line feed after it
    // meets the end instead and must not count a byte that is not there. The 70000-character lines
    // are split over many calls by the small buffers and fit whole into the one of 131072.
    const std::string texts[] = {"v 0 0 0\nf 1 2 3",
                                 "v 0 0 0\r",
                                 "one\r\ntwo\n\nfour\rfive\r\n",
                                 "\r\r\n\n",
                                 "x",
                                 std::string(70000, 'x') + "\r",
                                 std::string(70000, 'y')};
    for (const std::string& text : texts) {
        ZelContainerBuilder builder;
        builder.AddCompressed("a.obj", text);
        const std::string bytes = builder.Build();
        C3DFileDataSource* container =
            factory->CreateFileDataSource(folder.Write("lines.zel", bytes).c_str());
        CZelFormatImporter importer(factory.get());
        CZelFormatImporter::CEntry entry;
        entry.storedSize = builder.entries[0].bytes.size();
        entry.offset = bytes.size() - entry.storedSize;
        entry.compressed = true;
        entry.rawSize = text.size();
        for (const std::int32_t bufferSize : {2, 3, 7, 1 << 17}) {
            SCOPED_TRACE(std::to_string(text.size()) + " bytes, buffer " + std::to_string(bufferSize));
            CZelCompDataSource source(&importer, container, entry);
            ASSERT_TRUE(source.IsOpen());
            std::vector<char> buffer(std::size_t(bufferSize) + 1);
            std::uint64_t consumed = 0;
            // Bounds the loop in case ReadLine does not reach 0. Even at one byte per call the
            // longest text, 70001 bytes, needs 70002 calls.
            for (int step = 0; step < 200000; ++step) {
                const std::int32_t got = source.ReadLine(buffer.data(), bufferSize);
                ASSERT_GE(got, 0);
                consumed += std::uint64_t(got);
                ASSERT_LE(source.Tell(), source.Size()) << "step " << step;
                // The returned counts include the line ends, so their sum must equal the position
                // after each call and not just at the end.
                ASSERT_EQ(source.Tell(), consumed) << "step " << step;
                if (got == 0)
                    break;
            }
            EXPECT_EQ(source.Tell(), text.size());
            EXPECT_EQ(source.ReadLine(buffer.data(), bufferSize), 0);
            EXPECT_EQ(source.Tell(), text.size());
        }
        factory->DestroyFileDataSource(container);
    }
}

// Records what it is asked to decode, reading each source through as a decoder would.
class ReadingWrapper : public C3DImageWrapper {
public:
    std::vector<std::string> identities;
    // Returns 1 when the source delivered as many bytes as its Size promised, else 0. The handle
    // stands for no resource, so ReleaseImage has nothing to free.
    ImageHandle DecodeImage(C3DDataSource* source, const char*) override
    {
        identities.push_back(source->Identity());
        std::string bytes(std::size_t(source->Size()), '\0');
        return source->Read(&bytes[0], bytes.size()) == std::int64_t(bytes.size()) ? 1 : 0;
    }
    void ReleaseImage(ImageHandle) override {}
};

// An entry many materials name is inflated through once per import, and charged once to the
// load's allowance; its sources name its bytes, so what is made of them can be reused. Names
// sharing bytes are one entry; another container's entry at the same place is another.
TEST_F(ZelTest, AnEntryNamedManyTimesIsInflatedAndChargedOnce)
{
    std::string obj = "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\n", mtl;
    // Twenty materials alternate between t.png and b.png, and each is used by one face. That leads
    // to 20 decode requests and 20 triangles.
    for (int i = 0; i < 20; ++i) {
        mtl += "newmtl m" + std::to_string(i) + "\nmap_Kd " + (i % 2 ? "b" : "t") + ".png\n";
        obj += "usemtl m" + std::to_string(i) + "\nf 1/1 2/1 3/1\n";
    }
    const std::string image = "not an image" + std::string(200000, '\0');
    for (bool compressed : {true, false}) {
        SCOPED_TRACE(compressed ? "compressed" : "stored");
        ZelContainerBuilder builder;
        // Returns a reference, so that setting offsetShift on the result changes the entry inside
        // the builder and not a copy.
        const auto add = [&](const std::string& name, const std::string& bytes) -> auto&
        {
            return compressed ? builder.AddCompressed(name, bytes) : builder.AddPlain(name, bytes, 2);
        };
        add("info.xml", Info({"a.obj"}));
        add("a.obj", obj);
        add("m.mtl", mtl);
        const std::int64_t imageBytes = std::int64_t(add("t.png", image).bytes.size());
        // Both images have the same content and so the same stored length. Moving b.png back by
        // that length puts it on t.png's bytes, which makes the two names one entry.
        add("b.png", image).offsetShift = -imageBytes;
        std::uint64_t inflated = 0;
        for (const ZelContainerBuilder::Entry& entry : builder.entries)
            inflated += entry.compressed && entry.name != "b.png" ? entry.rawSize : 0;
        std::vector<std::string> identities;
        for (const char* name : {"one.zel", "two.zel"}) {
            C3DFileDataSource* source =
                factory->CreateFileDataSource(folder.Write(name, builder.Build()).c_str());
            ReadingWrapper wrapper;
            C3DImagePool* pool = factory->CreateImagePool(&wrapper);
            CLoadAllowance allowance;
            {
                // The allowance is in force for this block, so the import and its image reads are
                // charged to it. A new one is made for each container, so the same total is
                // expected both times.
                const CLoadAllowance::Scope scope(&allowance);
                CZelFormatImporter importer(factory.get());
                RecordingDispatcher receiver;
                EXPECT_EQ(importer.Import(source, nullptr, &receiver, pool, nullptr).code, 0);
                EXPECT_EQ(receiver.triangles, 20u);
            }
            factory->DestroyImagePool(pool);
            factory->DestroyFileDataSource(source);
            EXPECT_EQ(allowance.Used(CLoadAllowance::Kind::unpack), inflated);
            ASSERT_EQ(wrapper.identities.size(), 20u);
            EXPECT_FALSE(wrapper.identities[0].empty());
            // All 20 requests carry one identity although they came through two names. Together
            // with the allowance above, this shows that the repeated reads were not charged again.
            EXPECT_EQ(std::set<std::string>(wrapper.identities.begin(), wrapper.identities.end()).size(), 1u);
            identities.push_back(wrapper.identities[0]);
        }
        // The two files hold the same bytes, so the identity must also depend on the container.
        // Otherwise something made from one file could be reused for the other.
        EXPECT_NE(identities[0], identities[1]);
    }
}

}  // namespace
