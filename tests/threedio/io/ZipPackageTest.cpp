/*
 * Builds small zip archives, some with ordinary entries and some with a deliberately odd
 * directory, unpacks them with ExtractZipToFolder and checks what lands on disk. A ZipTest works
 * in a temporary folder of its own, with the archive and the output folder side by side, so a name
 * that climbs out of the output folder leaves a file the test can look for. The call reports
 * through the written and created lists, and loops that unpack repeatedly clear both before each
 * round. The last two tests cover picking a package's manifest from a list of paths and reading
 * the root file it names.
 */
#include "RawZip.h"
#include "ThreedioTestSupport.h"

#include "core/memory/CLoadAllowance.h"

#include "threedio/io/FileSystemUtilities.h"
#include "threedio/io/ZipPackage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <sys/stat.h>

using namespace ThreedioTest;

namespace {

// True for a folder as well as a file, since stat succeeds on both.
bool Exists(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0;
}

class ZipTest : public ::testing::Test {
protected:
    // Must stay the first member: zip and out are built from folder.path, and members are
    // initialised in the order they are declared.
    TempFolder folder;
    std::string zip = folder.path + "/pack.zae";
    std::string out = folder.path + "/out";
    std::vector<std::string> written;
    std::vector<std::string> created;
    void SetUp() override { ASSERT_TRUE(MakeFolder(out)); }
};

TEST_F(ZipTest, ExtractsFilesIntoTheirFolders)
{
    // The entry ending in a slash is a folder, so it counts in created and not in written. Folder
    // a has no entry of its own and is made because a file needs it, after scene, in the order of
    // the entries.
    WriteZip(zip, {{"scene/", ""}, {"scene/root.dae", "<dae/>"}, {"a\\b.dae", "b"}, {"manifest.xml", "m"}});
    ASSERT_TRUE(ExtractZipToFolder(zip, out, written, created));
    EXPECT_EQ(created, (std::vector<std::string>{out + "/scene", out + "/a"}));
    EXPECT_EQ(written.size(), 3u);
    EXPECT_TRUE(Exists(out + "/a/b.dae")) << "a backslash separates folders";
    EXPECT_TRUE(Exists(out + "/scene/root.dae"));
}

TEST_F(ZipTest, RefusesEscapingNamesAndRemovesWhatItWrote)
{
    for (const char* name : {"../evil.txt", "/abs.txt", "a/../../evil.txt", "C:x.txt", "..\\evil.txt"}) {
        // The harmless entry comes first, so anything left over from it after the refusal would
        // show up as out/good.
        WriteZip(zip, {{"good/first.txt", "1"}, {name, "x"}});
        written.clear();
        created.clear();
        EXPECT_FALSE(ExtractZipToFolder(zip, out, written, created)) << name;
        EXPECT_TRUE(written.empty());
        EXPECT_FALSE(Exists(out + "/good")) << name;
        // One step up from out is folder.path, which is where "../evil.txt" and "a/../../evil.txt"
        // would both end up.
        EXPECT_FALSE(Exists(folder.path + "/evil.txt")) << name;
        std::remove(zip.c_str());
    }
}

TEST_F(ZipTest, EveryByteWrittenIsChargedToTheLoad)
{
    // One megabyte of zeros deflates to about a kilobyte.
    WriteZip(zip, {{"ok.txt", "small"}, {"bomb.bin", std::string(1 << 20, '\0')}});
    CLoadAllowance::Limits limits;
    // This is 1572864 bytes. The first unpacking takes 1048576 + 5 of them and leaves 524283, too
    // few for a second one.
    limits.unpackBytes = 1536 << 10;
    CLoadAllowance allowance(limits);
    // Extraction is never handed the allowance; it charges the one that is in scope.
    const CLoadAllowance::Scope scope(&allowance);
    ASSERT_TRUE(ExtractZipToFolder(zip, out, written, created));
    EXPECT_EQ(allowance.Used(CLoadAllowance::Kind::unpack), (1u << 20) + 5);
    // A second package of the same load has only what the first left: refused before it writes.
    const std::string second = folder.path + "/second";
    ASSERT_TRUE(MakeFolder(second));
    std::string reason;
    written.clear();
    EXPECT_FALSE(ExtractZipToFolder(zip, second, written, created, GetZipExtractLimits(), &reason));
    EXPECT_EQ(reason, "it unpacks to more bytes than allowed");
    // The five bytes of ok.txt alone would still have fitted, so its absence shows that the
    // package is judged as a whole before its first file.
    EXPECT_FALSE(Exists(second + "/ok.txt"));
    EXPECT_NE(allowance.Refusal().find("the packages would unpack more than 1 MB"), std::string::npos)
        << allowance.Refusal();
    EXPECT_TRUE(allowance.Refused(CLoadAllowance::Kind::unpack));
    // The allowance has already refused and is still in scope, so a call that brings its own
    // limits fails too.
    EXPECT_FALSE(ExtractZipToFolder(zip, second, written, created, CZipExtractLimits{1}));
}

TEST_F(ZipTest, EntriesSharingStoredBytesAreRefusedBeforeAnythingIsWritten)
{
    struct Case {
        const char* what;
        // Adds the offending entries to an archive that already holds first.txt.
        std::function<void(RawZip&)> make;
    };
    const Case cases[] = {
        {"one entry listed under several names",
         [](RawZip& z) {
             // One stored entry, then three more directory listings that point at the same bytes.
             const RawZip::Entry big = z.StoreZeros("b0.bin", 4);
             for (const char* name : {"b1.bin", "b2.bin", "b3.bin"})
                 z.List(big, name);
         }},
        {"one entry listed again and again under its own name",
         [](RawZip& z) {
             const RawZip::Entry doc = z.Store("m.dae", "<dae/>");
             for (int i = 0; i < 200; ++i)
                 z.List(doc, "m.dae");
         }},
        {"an entry whose stored bytes hold another whole entry",
         [](RawZip& z) {
             RawZip quoted;
             const RawZip::Entry inner = quoted.Store("inner.bin", std::string(4096, 'y'));
             // A local zip header is 30 fixed bytes followed by the name, so for "inner.bin" the
             // packed data begins at 30 + 9 = 39.
             const std::size_t header = 30 + inner.nameLength;
             const RawZip::Entry outer =
                 z.StoreAsIs("outer.bin", quoted.Bytes().substr(0, header + inner.packed));
             RawZip::Entry within = inner;
             // The data of outer begins after its own header, and that data is a copy of inner's
             // header and bytes. Pointing the listing there makes it a well-formed entry lying
             // wholly inside another.
             within.offset = outer.offset + std::uint32_t(30 + outer.nameLength);
             z.List(within, "inner.bin");
         }},
    };
    for (const Case& c : cases) {
        RawZip raw;
        // An innocent first entry: were the overlap noticed only while unpacking, this file would
        // already be on disk.
        raw.Store("first.txt", "1");
        c.make(raw);
        raw.Write(zip);
        written.clear();
        created.clear();
        std::string reason;
        EXPECT_FALSE(ExtractZipToFolder(zip, out, written, created, GetZipExtractLimits(), &reason))
            << c.what;
        EXPECT_EQ(reason, "two of its entries share stored bytes") << c.what;
        EXPECT_FALSE(Exists(out + "/first.txt")) << c.what;
    }
}

TEST_F(ZipTest, EntriesOfOneNameAreUnpackedOnceTheFirstCounting)
{
    RawZip raw;
    raw.Store("m.dae", "first");
    raw.Store("sub/x.txt", "x");
    // Each of these entries has bytes of its own, so nothing is shared and the archive is
    // accepted. Once the backslash is read as a slash, the 52 entries have just two names.
    for (int i = 0; i < 50; ++i)
        raw.Store(i % 2 ? "m.dae" : "sub\\x.txt", "again " + std::to_string(i));
    raw.Write(zip);
    ASSERT_TRUE(ExtractZipToFolder(zip, out, written, created));
    EXPECT_EQ(written, (std::vector<std::string>{out + "/m.dae", out + "/sub/x.txt"}));
    EXPECT_EQ(created, (std::vector<std::string>{out + "/sub"}));
    std::ifstream in(out + "/m.dae");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "first");
}

TEST_F(ZipTest, DeepNamesMakeEachFolderOnce)
{
    // Every entry lies 400 folders deep, most of them in one folder, one beside it.
    std::string deep;
    for (int i = 0; i < 400; ++i)
        deep += "d/";
    RawZip raw;
    for (int i = 0; i < 40; ++i)
        raw.Store(deep + "f" + std::to_string(i), "x");
    // Cutting the last "d/" leaves 399 folders, and e is put beside the 400th. That gives 400 + 1
    // folders and 40 + 1 files.
    raw.Store(deep.substr(0, deep.size() - 2) + "e/g", "y");
    raw.Write(zip);
    ASSERT_TRUE(ExtractZipToFolder(zip, out, written, created));
    EXPECT_EQ(written.size(), 41u);
    EXPECT_EQ(created.size(), 401u) << "each folder is made once";
    EXPECT_TRUE(Exists(out + "/" + deep + "f39"));
    EXPECT_TRUE(Exists(out + "/" + deep.substr(0, deep.size() - 2) + "e/g"));
}

TEST_F(ZipTest, BrokenOrEmptyArchivesFail)
{
    folder.Write("junk.zae", "not a zip at all");
    EXPECT_FALSE(ExtractZipToFolder(folder.path + "/junk.zae", out, written, created));
    EXPECT_FALSE(ExtractZipToFolder(folder.path + "/missing.zae", out, written, created));
    // Here the path given as the archive is a folder.
    EXPECT_FALSE(ExtractZipToFolder(folder.path, out, written, created));
}

TEST(PackageManifest, ShortestManifestWinsWhateverItsCase)
{
    std::string found;
    // Both names match when case is ignored, and 15 characters beat 19.
    EXPECT_TRUE(FindManifest({"/t/sub/manifest.xml", "/t/MANIFEST.XML", "/t/x.dae"}, found));
    EXPECT_EQ(found, "/t/MANIFEST.XML");
    EXPECT_TRUE(FindManifest({"manifest.xml"}, found));
    // The whole file name has to match; ending in manifest.xml is not enough.
    EXPECT_FALSE(FindManifest({"/t/mymanifest.xml", "/t/a.dae"}, found));
}

TEST(PackageManifest, ReadsTheRootBetweenItsMarks)
{
    TempFolder folder;
    std::string root;
    EXPECT_TRUE(ReadPackageRoot(folder.Write("m.xml", "<x><dae_root>./scene/root.dae</dae_root></x>"), root));
    // The text between the marks comes back as written, with its leading "./" kept.
    EXPECT_EQ(root, "./scene/root.dae");
    EXPECT_FALSE(ReadPackageRoot(folder.Write("n.xml", "<dae_root>open only"), root));
    EXPECT_FALSE(ReadPackageRoot(folder.path + "/none.xml", root));
}

}  // namespace
