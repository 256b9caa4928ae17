#include "platform/FontCatalogue.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

using namespace OrvalisSDK::Platform;

TEST(FontCatalogue, ListsInstalledFilesOnceAndMatchesAbsentFamilies)
{
    const std::vector<std::string> files = InstalledFontFiles();
    if (files.empty())
        GTEST_SKIP() << "no fonts are installed";
    EXPECT_TRUE(std::is_sorted(files.begin(), files.end()));
    EXPECT_EQ(std::adjacent_find(files.begin(), files.end()), files.end());

    FontFaceLocation match;
    // A family that is surely absent still gets an installed face; characters that the
    // configuration's pattern syntax would read as properties are taken literally.
    for (const char* family : {"Arial", "No Such Family:weight=50", "x,y"}) {
        ASSERT_TRUE(MatchFontFace(family, true, false, match)) << family;
        struct stat info {};
        EXPECT_EQ(::stat(match.path.c_str(), &info), 0) << match.path;
        EXPECT_GE(match.faceIndex, 0);
    }
    EXPECT_FALSE(MatchFontFace("", false, false, match));
}
