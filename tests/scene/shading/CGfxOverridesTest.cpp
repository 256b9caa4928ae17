/*
 * Checks a table of named numbers that carries a set of tags. The tags come from the words of a GL
 * description plus two fixed ones; values are looked up by name, and the caller's fallback comes
 * back when the name has no entry. A copy owns its table, so a change to one leaves the other
 * alone.
 */
#include "scene/shading/CGfxOverrides.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <set>

namespace OrvalisSDK {
namespace {

// Collecting into a set makes the comparison independent of the order of the tags.
std::set<std::wstring> TagsOf(const CGfxOverrides& overrides)
{
    return std::set<std::wstring>(overrides.Tags().begin(), overrides.Tags().end());
}

TEST(GfxOverrides, CreateTagsThePlatformAndTheGLDescription)
{
    const CGfxOverrides overrides = CGfxOverrides::Create();
    EXPECT_TRUE(overrides.Tags().Contains(L"pc"));
    EXPECT_TRUE(overrides.Tags().Contains(L"linux"));
    EXPECT_TRUE(overrides.Tags().Contains(L"llvmpipe"));  // lower-cased words of the renderer
    EXPECT_TRUE(overrides.Tags().Contains(L"mesa"));
    // Nothing fills the table: every capability keeps its probed value.
    EXPECT_EQ(1.0, overrides.GetValue("CUBEMAP", 1.0));
    EXPECT_EQ(1e-7, overrides.GetValue("DEPTH_PEEL_FUDGE", 1e-7));
}

TEST(GfxOverrides, DescriptionWordsBecomeLowerCaseTags)
{
    struct Case {
        const wchar_t* description;
        std::set<std::wstring> extra;  // beyond "pc" and "linux"
    };
    // Blanks, tabs and line ends separate words, while slashes and dots stay inside them:
    // "GT/PCIe/SSE2" gives the single tag "gt/pcie/sse2".
    const Case cases[] = {
        {L"GeForce 8800 GT/PCIe/SSE2 2.1.2 NVIDIA 190.53",
         {L"geforce", L"8800", L"gt/pcie/sse2", L"2.1.2", L"nvidia", L"190.53"}},
        {L"Radeon", {L"radeon"}},  // no blank: exactly one tag
        {L"  ATI\t\tRadeon\r\nX1600  ", {L"ati", L"radeon", L"x1600"}},
        {L"Mesa mesa MESA", {L"mesa"}},
        {L"", {}},
        {L" \t ", {}},
    };
    for (const Case& c : cases) {
        std::set<std::wstring> expected = c.extra;
        expected.insert(L"pc");
        expected.insert(L"linux");
        EXPECT_EQ(expected, TagsOf(CGfxOverrides::CreateForDescription(c.description)))
            << std::string(c.description, c.description + std::wcslen(c.description));
    }
}

TEST(GfxOverrides, NamesMatchInAnyCaseAndCopiesAreIndependent)
{
    CGfxOverrides a;
    a.SetValue("Max_Texture_Size", 512.0);
    CGfxOverrides b = a;
    b.SetValue("MAX_TEXTURE_SIZE", 64.0);
    EXPECT_EQ(512.0, a.GetValue("MAX_TEXTURE_SIZE", 0.0));
    EXPECT_EQ(64.0, b.GetValue("max_texture_size", 0.0));
    // A null name gets the fallback.
    EXPECT_EQ(3.0, a.GetValue(nullptr, 3.0));
    EXPECT_EQ(7.0, a.GetValue("MAX_TEXTURE", 7.0));  // no prefix matching

    // Assignment clones too, and survives self-assignment.
    CGfxOverrides c = CGfxOverrides::CreateForDescription(L"Some Renderer");
    c = b;
    // *&c is c itself; the 64 copied from b has to survive.
    c = *&c;
    c.SetValue("CUBEMAP", 0.0);
    EXPECT_EQ(64.0, c.GetValue("max_texture_size", 0.0));
    EXPECT_EQ(1.0, b.GetValue("CUBEMAP", 1.0));
    // b has no tags, so the assignment replaced the old ones instead of merging.
    EXPECT_TRUE(c.Tags().empty());
}

}  // namespace
}  // namespace OrvalisSDK
