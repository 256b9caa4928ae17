// The import folders: private, named by their owner, gone when the import ends; and the folders
// a process that is gone left behind, removed at the next start without touching anything else.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/ProcessIdentity.h"
#include "sceneio/import/CImportFolder.h"
#include "threedio/ThreedioTestSupport.h"

using namespace OrvalisSDK;

namespace {

// The id of a process that has ended and been reaped.
std::uint64_t EndedProcessId()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return std::uint64_t(child);
}

TEST(CImportFolder, IsPrivateNamedByItsOwnerAndGoesWithItsContent)
{
    ThreedioTest::TempFolder temp;
    const std::string previous = getenv("TMPDIR") ? getenv("TMPDIR") : "";
    setenv("TMPDIR", temp.path.c_str(), 1);
    std::string path;
    {
        CImportFolder folder;
        path = folder.Path();
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(std::filesystem::path(path).parent_path(), std::filesystem::path(temp.path));
        EXPECT_EQ(std::filesystem::path(path).filename().string().rfind(CImportFolder::OwnPrefix(), 0), 0u);
        struct stat status {};
        ASSERT_EQ(stat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0700u);
        std::filesystem::create_directories(path + "/a/b");
        // A folder of its own is not taken for one of a process that is gone.
        EXPECT_EQ(CImportFolder::RemoveAbandoned(temp.path), 0u);
        EXPECT_TRUE(std::filesystem::exists(path + "/a/b"));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    if (previous.empty())
        unsetenv("TMPDIR");
    else
        setenv("TMPDIR", previous.c_str(), 1);
}

TEST(CImportFolder, RemovesOnlyTheFoldersOfOwnersThatAreGone)
{
    ThreedioTest::TempFolder temp;
    const std::uint64_t self = Platform::CurrentProcessId();
    const std::uint64_t start = Platform::ProcessStartTime(self);
    const std::string ended =
        "quenbridge-import-" + std::to_string(EndedProcessId()) + "-" + std::to_string(start) + "-Ab12Cd";
    const std::string reused =
        "quenbridge-import-" + std::to_string(self) + "-" + std::to_string(start + 1) + "-xY34zw";
    const std::string running =
        "quenbridge-import-" + std::to_string(self) + "-" + std::to_string(start) + "-Qq0000";
    for (const std::string& name : {ended, reused, running})
        temp.Write(name + "/pack_zae/m.dae", "x");
    // Names of other forms, and a link of the right form to a folder that must survive.
    const std::string others[] = {"quenbridge-import-Ab12Cd", "quenbridge-import-1-2-toolong7",
                                  "quenbridge-import-x1-2-Ab12Cd", "other-1-2-Ab12Cd"};
    for (const std::string& name : others)
        temp.Write(name + "/keep", "k");
    const std::string target = temp.Write("target/keep", "k");
    const std::string link = "quenbridge-import-" + std::to_string(EndedProcessId()) + "-1-LiNk00";
    std::filesystem::create_directory_symlink(temp.path + "/target", temp.path + "/" + link);
    EXPECT_EQ(CImportFolder::RemoveAbandoned(temp.path), 2u);
    EXPECT_FALSE(std::filesystem::exists(temp.path + "/" + ended));
    EXPECT_FALSE(std::filesystem::exists(temp.path + "/" + reused)) << "an id given to a later process";
    EXPECT_TRUE(std::filesystem::exists(temp.path + "/" + running + "/pack_zae/m.dae"));
    for (const std::string& name : others)
        EXPECT_TRUE(std::filesystem::exists(temp.path + "/" + name + "/keep")) << name;
    EXPECT_TRUE(std::filesystem::is_symlink(temp.path + "/" + link));
    EXPECT_TRUE(std::filesystem::exists(target));
}

}  // namespace
