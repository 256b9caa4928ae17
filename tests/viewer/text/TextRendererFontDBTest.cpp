/*
 * Checks how a requested family and style become one font record. The scoring test passes
 * hand-made candidate lists to the static scorer, the lookup tests go through the shared instance
 * to the machine's fonts, and the scan test reads single files into its own vector. Checks that
 * need real faces first ask whether DejaVu Sans is present and skip otherwise. In the style
 * numbers bit 1 means slanted, 2 bold, 4 outline and 8 fixed width.
 */
#include "viewer/text/TextRendererFontDB.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/text/Strings.h"

using namespace OrvalisSDK;
using Record = TextRendererFontDB::FontRecord;

namespace {

// Without a slash the search gives npos, and npos + 1 wraps to 0, so a bare name comes back whole.
std::wstring FileName(const std::wstring& path)
{
    return path.substr(path.find_last_of(L'/') + 1);
}

bool DejaVuInstalled()
{
    // A missing family still yields a record of another one, so a non-empty answer proves nothing
    // until the lower-case family name matches too.
    return !TextRendererFontDB::Instance()->FindFont(L"DejaVu Sans", 0).IsEmpty() &&
           TextRendererFontDB::Instance()->FindFont(L"DejaVu Sans", 0).family == L"dejavu sans";
}

}  // namespace

TEST(TextRendererFontDB, StyleScoresPickTheNearestFace)
{
    // Regular, italic, bold, bold italic outline faces: requests never carry the outline bit,
    // so every choice is by score.
    const std::vector<Record> faces = {
        {L"f", 4, L"r", 0}, {L"f", 5, L"i", 0}, {L"f", 6, L"b", 0}, {L"f", 7, L"bi", 0}};
    struct Case {
        int32_t style;
        int expected;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 3}})
        EXPECT_EQ(TextRendererFontDB::BestStyleMatch(faces, c.style), c.expected) << c.style;

    // Only a bold face: a regular request still gets it; a fixed-width mismatch weighs most.
    EXPECT_EQ(TextRendererFontDB::BestStyleMatch({{L"f", 6, L"b", 0}}, 0), 0);
    // Styles 12 and 6 against a request of 0: both carry the outline bit, so 8 is weighed against
    // 2 and the bold face at index 1 wins.
    const std::vector<Record> mixed = {{L"f", 4 | 8, L"mono", 0}, {L"f", 4 | 2, L"bold", 0}};
    EXPECT_EQ(TextRendererFontDB::BestStyleMatch(mixed, 0), 1);
    // A bitmap face (no outline bit) matches exactly.
    EXPECT_EQ(TextRendererFontDB::BestStyleMatch({{L"f", 4, L"o", 0}, {L"f", 2, L"bm", 0}}, 2), 1);
    // Ties go to the earliest, unless the system's preferred face is among the tied.
    const std::vector<Record> tied = {{L"f", 4, L"light", 0}, {L"f", 4, L"book", 0}};
    EXPECT_EQ(TextRendererFontDB::BestStyleMatch(tied, 0), 0);
    EXPECT_EQ(TextRendererFontDB::BestStyleMatch(tied, 0, &tied[1]), 1);
    // The preferred face only breaks ties: style 6 suits a regular request less than 4 does, so
    // index 0 stays.
    const Record weaker{L"f", 6, L"other", 0};
    EXPECT_EQ(TextRendererFontDB::BestStyleMatch(tied, 0, &weaker), 0);
    // An empty list gives -1, so a caller must test the result before indexing with it.
    EXPECT_EQ(TextRendererFontDB::BestStyleMatch({}, 0), -1);
}

TEST(TextRendererFontDB, InstalledFamilyStylesAndCase)
{
    if (!DejaVuInstalled())
        GTEST_SKIP() << "DejaVu Sans is not installed";
    const TextRendererFontDB* db = TextRendererFontDB::Instance();
    const wchar_t* expected[4] = {L"DejaVuSans.ttf", L"DejaVuSans-Oblique.ttf", L"DejaVuSans-Bold.ttf",
                                  L"DejaVuSans-BoldOblique.ttf"};
    for (int32_t style = 0; style < 4; ++style) {
        const Record record = db->FindFont(L"DEJAVU Sans", style);
        EXPECT_EQ(FileName(record.path), expected[style]) << style;
        EXPECT_EQ(record.family, L"dejavu sans");
        // The mask drops the outline and width bits: a bold outline face of style 6 compares as 2.
        EXPECT_EQ(record.style & 3, style);
        EXPECT_NE(record.style & TextRendererFontDB::STYLE_SCALABLE, 0);
    }
    const Record mono = db->FindFont(L"dejavu sans mono", 0);
    EXPECT_EQ(FileName(mono.path), L"DejaVuSansMono.ttf");
    EXPECT_NE(mono.style & TextRendererFontDB::STYLE_FIXED_WIDTH, 0);
}

TEST(TextRendererFontDB, MissingFamilyResolvesToAnInstalledOne)
{
    if (!DejaVuInstalled())
        GTEST_SKIP() << "DejaVu Sans is not installed";
    const TextRendererFontDB* db = TextRendererFontDB::Instance();
    // Arial may or may not be installed, so the checks below hold either way.
    for (const wchar_t* family : {L"Arial", L"No Such Family 7c1f", L""}) {
        const Record record = db->FindFont(family, 2);
        ASSERT_FALSE(record.IsEmpty()) << family;
        EXPECT_NE(record.style & TextRendererFontDB::STYLE_BOLD, 0) << family;
        bool listed = false;
        // One file can hold several faces, so it takes path and index together to identify a
        // record.
        for (const Record& known : db->Records())
            listed = listed || (known.path == record.path && known.faceIndex == record.faceIndex);
        EXPECT_TRUE(listed) << family;
    }
}

TEST(TextRendererFontDB, ScanRecordsEveryFaceAndSkipsBrokenFiles)
{
    std::vector<Record> records;
    const std::string junk = ::testing::TempDir() + "not-a-font.ttf";
    std::ofstream(junk) << "this is not a font";
    TextRendererFontDB::ScanFontFile(junk, records);
    TextRendererFontDB::ScanFontFile(junk + ".missing", records);
    EXPECT_TRUE(records.empty());
    if (!DejaVuInstalled())
        GTEST_SKIP() << "DejaVu Sans is not installed";
    const std::wstring path = TextRendererFontDB::Instance()->FindFont(L"DejaVu Sans", 0).path;
    TextRendererFontDB::ScanFontFile(WideToUtf8(path), records);
    // The vector was still empty before this scan, so the single record comes from this file
    // alone.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].path, path);
    EXPECT_EQ(records[0].faceIndex, 0);
}
