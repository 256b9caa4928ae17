#include "ThreedioTestSupport.h"

#include "threedio/io/FileSystemUtilities.h"
#include "threedio/io/ZipPackage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace ThreedioTest;

namespace {

bool Exists(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0;
}

class ZipTest : public ::testing::Test {
protected:
    TempFolder folder;
    std::string zip = folder.path + "/pack.zae";
    std::string out = folder.path + "/out";
    std::vector<std::string> written;
    std::vector<std::string> created;
    void SetUp() override { ASSERT_TRUE(MakeFolder(out)); }
};

TEST_F(ZipTest, ExtractsFilesIntoTheirFolders)
{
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
        WriteZip(zip, {{"good/first.txt", "1"}, {name, "x"}});
        written.clear();
        created.clear();
        EXPECT_FALSE(ExtractZipToFolder(zip, out, written, created)) << name;
        EXPECT_TRUE(written.empty());
        EXPECT_FALSE(Exists(out + "/good")) << name;
        EXPECT_FALSE(Exists(folder.path + "/evil.txt")) << name;
        std::remove(zip.c_str());
    }
}

TEST_F(ZipTest, CapsTheUnpackedSize)
{
    // One megabyte of zeros deflates to about a kilobyte.
    WriteZip(zip, {{"ok.txt", "small"}, {"bomb.bin", std::string(1 << 20, '\0')}});
    EXPECT_FALSE(ExtractZipToFolder(zip, out, written, created, CZipExtractLimits{64 * 1024, 100}));
    EXPECT_FALSE(Exists(out + "/ok.txt"));
    EXPECT_FALSE(ExtractZipToFolder(zip, out, written, created, CZipExtractLimits{1u << 30, 1}));
    EXPECT_TRUE(ExtractZipToFolder(zip, out, written, created, CZipExtractLimits{2u << 20, 100}));
    const CZipExtractLimits previous = GetZipExtractLimits();
    SetZipExtractLimits({1000, 100});
    ASSERT_TRUE(MakeFolder(out + "2"));
    EXPECT_FALSE(ExtractZipToFolder(zip, out + "2", written, created));
    SetZipExtractLimits(previous);
}

TEST_F(ZipTest, BrokenOrEmptyArchivesFail)
{
    folder.Write("junk.zae", "not a zip at all");
    EXPECT_FALSE(ExtractZipToFolder(folder.path + "/junk.zae", out, written, created));
    EXPECT_FALSE(ExtractZipToFolder(folder.path + "/missing.zae", out, written, created));
    EXPECT_FALSE(ExtractZipToFolder(folder.path, out, written, created));
}

TEST(PackageManifest, ShortestManifestWinsWhateverItsCase)
{
    std::string found;
    EXPECT_TRUE(FindManifest({"/t/sub/manifest.xml", "/t/MANIFEST.XML", "/t/x.dae"}, found));
    EXPECT_EQ(found, "/t/MANIFEST.XML");
    EXPECT_TRUE(FindManifest({"manifest.xml"}, found));
    EXPECT_FALSE(FindManifest({"/t/mymanifest.xml", "/t/a.dae"}, found));
}

TEST(PackageManifest, ReadsTheRootBetweenItsMarks)
{
    TempFolder folder;
    std::string root;
    EXPECT_TRUE(ReadPackageRoot(folder.Write("m.xml", "<x><dae_root>./scene/root.dae</dae_root></x>"), root));
    EXPECT_EQ(root, "./scene/root.dae");
    EXPECT_FALSE(ReadPackageRoot(folder.Write("n.xml", "<dae_root>open only"), root));
    EXPECT_FALSE(ReadPackageRoot(folder.path + "/none.xml", root));
}

}  // namespace
