/*
 * Checks what the library reports about the machine: temporary and home folders, system name and
 * version, and memory sizes. Rules that depend on hardware or on another system are tested through
 * functions that take the facts as arguments, while the folder tests change real environment
 * variables and put them back. Queries on the running machine are checked for plausible ranges and
 * for agreement with each other, since their exact values differ between hosts.
 */
#include "core/system/SystemInformation.h"

#include "core/text/Strings.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace OrvalisSDK;

namespace {

// Clears the four temporary-folder variables for one test and restores them after it.
class TempFolderTest : public ::testing::Test {
protected:
    // In order of lookup. The saved values and the table of cases are matched to these names by
    // index, so the order must stay the same in all three.
    static constexpr const char* kNames[] = {"TMPDIR", "TMP", "TEMP", "TEMPDIR"};

    void SetUp() override
    {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            // An unset variable is kept apart from an empty one, because the two give different
            // results and must be restored as they were.
            m_saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
        // mkdtemp writes the generated name over the X's, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/quen-tempfolder-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_folder = pattern;
        m_file = m_folder + "/plain-file";
        std::FILE* f = std::fopen(m_file.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
        // The byte 0xff never occurs in UTF-8. The folder is really created, so its name is the
        // one reason it can be refused.
        m_badName = m_folder + "/bad\xff";
        ASSERT_EQ(::mkdir(m_badName.c_str(), 0700), 0);
    }

    void TearDown() override
    {
        // The contents go first, since rmdir removes only empty folders.
        std::remove(m_file.c_str());
        ::rmdir(m_badName.c_str());
        ::rmdir(m_folder.c_str());
        for (std::size_t i = 0; i < m_saved.size(); ++i) {
            if (m_saved[i])
                ::setenv(kNames[i], m_saved[i]->c_str(), 1);
            else
                ::unsetenv(kNames[i]);
        }
    }

    std::vector<std::optional<std::string>> m_saved;
    std::string m_folder;
    std::string m_file;
    std::string m_badName;  // a folder whose name is not UTF-8
};

}  // namespace

TEST_F(TempFolderTest, FirstSetVariableMustNameAFolder)
{
    const std::wstring folder = Utf8ToWide(m_folder) + L"/";
    struct Case {
        const char* name;
        std::string tmpdir, tmp, temp, tempdir;  // "-" leaves the variable unset
        std::wstring expected;
    };
    // The first variable that is set decides, even when its value is unusable: a file, a missing
    // path or an empty string gives an empty result although TMP names a good folder. "/tmp/" is
    // the answer when none of the four is set.
    const Case cases[] = {
        {"nothing set", "-", "-", "-", "-", L"/tmp/"},
        {"TMPDIR unset, TMP set", "-", m_folder, "-", "-", folder},
        {"TEMPDIR last", "-", "-", "-", m_folder, folder},
        {"TMPDIR wins", m_folder, "/nonexistent", "-", "-", folder},
        {"trailing separator kept single", m_folder + "/", "-", "-", "-", folder},
        {"TMPDIR names a file", m_file, m_folder, "-", "-", L""},
        {"TMPDIR missing", m_folder + "/gone", "-", "-", "-", L""},
        {"TMPDIR empty does not fall through", "", m_folder, "-", "-", L""},
        {"folder name not UTF-8", m_badName, "-", "-", "-", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string* values[] = {&c.tmpdir, &c.tmp, &c.temp, &c.tempdir};
        for (int i = 0; i < 4; ++i) {
            if (*values[i] == "-")
                ::unsetenv(kNames[i]);
            else
                ::setenv(kNames[i], values[i]->c_str(), 1);
        }
        // Cleared so that a leftover value cannot pass for the one the call sets. It is copied
        // right after the call, before the test macros can change it.
        errno = 0;
        const std::wstring result = TempFolderPath();
        const int error = errno;
        EXPECT_EQ(result, c.expected);
        if (c.expected.empty()) {
            // The same code is expected for each failure, including the missing path and the name
            // that cannot be converted.
            EXPECT_EQ(error, ENOTDIR);
        }
    }
}

TEST(SystemInformation, ReportsLinuxAndItsKernelRelease)
{
    // Start at -1, so an output that is never written fails the range checks below.
    int major = -1, minor = -1, third = -1;
    EXPECT_EQ(GetOSVersionCode(major, minor, &third), OS_CODE_LINUX);
    const std::wstring release = OSVersionText();
    ASSERT_FALSE(release.empty());
    // The release text must begin with the numbers returned separately: major 6 and minor 1 call
    // for a text starting with "6.1".
    const std::wstring prefix = std::to_wstring(major) + L"." + std::to_wstring(minor);
    EXPECT_EQ(release.compare(0, prefix.size(), prefix), 0) << release;
    EXPECT_GE(major, 2);
    EXPECT_GE(third, 0);

    int m2 = -1, n2 = -1;
    EXPECT_EQ(GetOSVersionCode(m2, n2), OS_CODE_LINUX);  // the third output may be left out
    EXPECT_EQ(m2, major);

    EXPECT_EQ(OSName(), L"Linux");
    EXPECT_GT(TotalPhysicalMemoryMB(), 0);
    const int video = VideoMemoryMB();
    EXPECT_TRUE(video == -1 || video > 0) << video;  // -1 under software rendering
    EXPECT_FALSE(IsIntelProcessor());
}

TEST(SystemInformation, OtherDesktopVersionCodes)
{
    // The rows step up at 9, 10 and 11. Major 8 and below, -1 included, give 10, and 15 gives the
    // same 13 as 11.
    const int cases[][2] = {{-1, 10}, {0, 10}, {8, 10}, {9, 11}, {10, 12}, {11, 13}, {15, 13}};
    for (const auto& c : cases)
        EXPECT_EQ(MacOSVersionCode(c[0]), c[1]) << "major " << c[0];
}

TEST(SystemInformation, HomeFolderFromTheEnvironmentElseTheRoot)
{
    struct Case {
        const char* home;  // null: unset
        const wchar_t* expected;
    };
    // The literal with the accented letter is split because a hex escape takes as many digits as
    // follow: without the split, the "a" would become part of the escape.
    const Case cases[] = {
        {"/home/ann", L"/home/ann"},
        {"/home/b\xc3\xa9"
         "a",
         L"/home/b\u00e9a"},
        {"", L""},  // set but empty is taken as it is
        {nullptr, L"/"},
        {"/home/\xff", L"/"},  // not UTF-8
    };
    for (const Case& c : cases)
        EXPECT_EQ(HomeFolderFrom(c.home, "/"), c.expected) << (c.home ? c.home : "(unset)");

    const char* saved = std::getenv("HOME");
    // Copied, because the pointer from getenv may no longer be valid once setenv has changed the
    // variable.
    const std::optional<std::string> keep = saved ? std::optional<std::string>(saved) : std::nullopt;
    ::setenv("HOME", "/srv/quen-home", 1);
    EXPECT_EQ(HomeFolderPath(), L"/srv/quen-home");
    ::unsetenv("HOME");
    EXPECT_EQ(HomeFolderPath(), L"/");
    // If HOME was unset at the start, the unsetenv above has already restored that state.
    if (keep)
        ::setenv("HOME", keep->c_str(), 1);
}

TEST(SystemInformation, VideoMemoryIsCountedWithoutWrapping)
{
    // 64 bits wide, so that products such as 3072 * MB do not overflow in the table.
    const std::uint64_t MB = 1 << 20;
    struct Case {
        const char* what;
        std::vector<std::vector<VideoRendererFacts>> displays;
        std::uint64_t bytes;
    };
    const Case cases[] = {
        {"no display", {}, 0},
        {"software renderer only", {{{false, 512 * MB}}}, 0},
        {"first accelerated renderer counts",
         {{{false, 64 * MB}, {true, 256 * MB}, {true, 1024 * MB}}},
         256 * MB},
        {"the walk stops at the first accelerated one", {{{true, 0}, {true, 1024 * MB}}}, 0},
        {"last display with memory wins", {{{true, 256 * MB}}, {{true, 3072 * MB}}, {{true, 0}}}, 3072 * MB},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseVideoMemoryBytes(c.displays), c.bytes) << c.what;

    // Zero bytes means unknown and gives -1, while half a megabyte is rounded down to 0. 2^62
    // bytes are 2^42 megabytes, more than an int holds, so the result stops at INT_MAX.
    const std::pair<std::uint64_t, int> megabytes[] = {
        {0, -1},
        {MB / 2, 0},
        {256 * MB, 256},
        {2048 * MB, 2048},  // 2 GiB: where a 32-bit byte count turns negative
        {4096 * MB + 5, 4096},
        {std::uint64_t(1) << 62, INT_MAX},
    };
    for (const auto& m : megabytes)
        EXPECT_EQ(VideoMemoryMBFromBytes(m.first), m.second) << m.first;
}
