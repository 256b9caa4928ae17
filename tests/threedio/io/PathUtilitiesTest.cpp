/*
 * Pins down the path and text helpers with tables of inputs and expected results. The path part
 * goes from telling relative names apart, through cutting and joining folders, to
 * ResolveContainedPath, which decides whether a name written in a file may be followed at all.
 * These checks work on strings alone and need no files to exist.
 */
#include "threedio/io/PathUtilities.h"
#include "threedio/io/TextUtilities.h"

#include <gtest/gtest.h>

using namespace OrvalisSDK;

namespace {

TEST(PathUtilities, RelativeFolderAndJoin)
{
    EXPECT_TRUE(IsRelativePath("a"));
    EXPECT_TRUE(IsRelativePath("a\\b"));
    EXPECT_TRUE(IsRelativePath(""));
    EXPECT_FALSE(IsRelativePath("\\a"));
    EXPECT_FALSE(IsRelativePath("/a"));
    // A drive letter makes a path absolute even with no slash after the colon.
    EXPECT_FALSE(IsRelativePath("C:a"));

    struct {
        const char* path;
        const char* folder;
    } folders[] = {{"/models/m.obj", "/models"}, {"/models/", ""}, {"a\\b\\m.obj", "a/b"}, {"m.obj", ""}};
    for (const auto& c : folders) {
        // FolderOfPath changes its argument, so it works on a copy. Backslashes come out as
        // forward slashes, and a bare file name leaves an empty folder.
        std::string path = c.path;
        FolderOfPath(path);
        EXPECT_EQ(path, c.folder) << c.path;
    }
    EXPECT_EQ(JoinPath("", "m.obj"), "/m.obj");
    EXPECT_EQ(JoinPath("/a/b", "../c/./d"), "/a/c/d");
    EXPECT_EQ(CollapsePathString("a\\b\\..\\c\\.\\d"), "a/c/d");
    // A leading ".." with nothing before it to remove is dropped, leaving the slash.
    EXPECT_EQ(CollapsePathString("../x"), "/x");
}

TEST(PathUtilities, ContainmentTable)
{
    // The name is taken from the folder "from" but may not climb above "root" at any step: from
    // "/m/sub", "../../m/x" would end inside "/m" and is still refused, because its second ".."
    // leaves it. A name that comes down to the folder itself, such as "." or an empty one, is
    // refused too.
    struct Case {
        const char* root;
        const char* from;
        const char* name;
        const char* result;  // null: refused
    } cases[] = {
        {"/m", "/m", "tex.jpg", "/m/tex.jpg"},
        {"/m", "/m", "sub\\tex.jpg", "/m/sub/tex.jpg"},
        {"/m", "/m", "sub/../tex.jpg", "/m/tex.jpg"},
        // Where no file answers, the name as written; escapes decode only for a second try that
        // keeps the same rule.
        {"/m", "/m", "a%20b.jpg", "/m/a%20b.jpg"},
        {"/m", "/m", "%2e%2e/x", "/m/%2e%2e/x"},
        {"/m", "/m/sub", "../tex.jpg", "/m/tex.jpg"},
        {"/m", "/m", "../x", nullptr},
        {"/m", "/m", "/etc/passwd", nullptr},
        {"/m", "/m", "..%2Fx", "/m/..%2Fx"},
        {"/m", "/m", "../a%20b", nullptr},
        {"/m", "/m", "%2Fetc%2Fpasswd", "/m/%2Fetc%2Fpasswd"},
        {"/m", "/m", "C:x", nullptr},
        {"/m", "/m", "\\x", nullptr},
        {"/m", "/m", "", nullptr},
        {"/m", "/m", ".", nullptr},
        {"/m", "/m", "a%00b", "/m/a%00b"},
        {"/m", "/m/sub", "../../m/x", nullptr},
        // A model opened by a bare name keeps its files beside it.
        {"", "", "tex.jpg", "tex.jpg"},
        {"", "", "../tex.jpg", nullptr},
        {"../models", "../models", "t/x.png", "../models/t/x.png"},
        {"../models", "../models", "../models/x.png", nullptr},
        {"../models", "../models", "../../x.png", nullptr},
    };
    for (const Case& c : cases) {
        std::string out;
        const bool ok = ResolveContainedPath(c.root, c.from, c.name, out);
        EXPECT_EQ(ok, c.result != nullptr) << c.name;
        if (ok && c.result) {
            EXPECT_EQ(out, c.result) << c.name;
        }
    }
}

TEST(TextUtilities, SplitTrimAndExtension)
{
    std::vector<std::string> tokens;
    // The flag decides whether the gap between two neighbouring separators counts as an empty
    // token.
    SplitString("a  b", " ", false, tokens);
    EXPECT_EQ(tokens, (std::vector<std::string>{"a", "b"}));
    tokens.clear();
    SplitString("a  b", " ", true, tokens);
    EXPECT_EQ(tokens, (std::vector<std::string>{"a", "", "b"}));
    char text[] = " \t x y \r\n";
    TrimWhiteSpace(text);
    EXPECT_STREQ(text, "x y");
    EXPECT_STREQ(GetFileExtension("a.b.JPG"), "JPG");
    EXPECT_EQ(GetFileExtension("none"), nullptr);
    EXPECT_TRUE(EndsWith("model.zae", ".zae"));
    // A text shorter than the ending must give false without reading before its start.
    EXPECT_FALSE(EndsWith("ae", ".zae"));
    EXPECT_EQ(ToLowerCase("MaNiFeSt.XML"), "manifest.xml");
    // Just "%41" is a full escape and becomes "A"; "%zz" has no hex digits and "%4" is cut short,
    // so both stay as written.
    EXPECT_EQ(DecodePercentEscapes("%41%zz%4"), "A%zz%4");
}

}  // namespace
