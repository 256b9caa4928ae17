/*
 * Checks the set that holds an object's tags, the search for keyed values in it, and the escaping
 * that turns free text into a single tag. Escaped text uses only characters the token check
 * accepts, which ties the last two together.
 */
#include "core/tags/CTagSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace OrvalisSDK;

TEST(TagSet, SortedUniqueCaseSensitiveUnion)
{
    CTagSet first;
    first.AddTag(L"front");
    first.AddTag(L"2-sided");
    first.AddTag(L"front");
    CTagSet second;
    second.AddTag(L"Front");
    second.AddTag(L"2-sided");
    const CTagSet both(first, second);
    // Ordered by character code: "2" comes before "F", and capitals before small letters.
    EXPECT_EQ(std::vector<std::wstring>(both.begin(), both.end()),
              (std::vector<std::wstring>{L"2-sided", L"Front", L"front"}));
    EXPECT_TRUE(both.Contains(L"Front"));
    EXPECT_FALSE(first.Contains(L"Front"));
    EXPECT_FALSE(first.Contains(L"fron"));
    EXPECT_EQ(first.size(), 2u);
}

TEST(TagSet, FindContainingCollectsWhatFollowsTheFirstOccurrence)
{
    CTagSet tags;
    for (const wchar_t* tag : {L"printed", L"print_area_id=7", L"b_print_area_id=9", L"print_area_id=", L"x"})
        tags.AddTag(tag);
    // Starts with an entry to show that results are appended and earlier ones are kept.
    std::vector<std::wstring> found{L"kept"};
    EXPECT_TRUE(tags.FindContaining(L"print_area_id=", found));
    // Sorted order of the tags; a tag equal to the text gives the empty remainder.
    EXPECT_EQ(found, (std::vector<std::wstring>{L"kept", L"9", L"", L"7"}));

    found.clear();
    EXPECT_FALSE(tags.FindContaining(L"substrate=", found));
    EXPECT_TRUE(found.empty());
}

TEST(TagSet, EscapingMakesAnyTextOneTagToken)
{
    struct Case {
        std::wstring text, escaped;
    };
    // A character outside the token set becomes "+", its code in hex, then "xU", so "." turns into
    // "+2exU". The plus sign is escaped as well, although a token may contain it, so a plus in the
    // text cannot be mistaken for the start of an escape.
    const Case cases[] = {
        {L"my file.obj", L"my+20xUfile+2exUobj"},
        {L"a+b", L"a+2bxUb"},
        {L"Key-1=x_Y", L"Key-1=x_Y"},
        {L"\u00e9\t", L"+e9xU+9xU"},
        {L"\U0001F4E6", L"+1f4e6xU"},
        {std::wstring(1, L'\0'), L"+0xU"},
        {L"", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EscapeTag(c.text), c.escaped);
        EXPECT_TRUE(IsTagToken(c.escaped));
    }

    for (const wchar_t* token : {L"", L"1-sided", L"a+b=c_D"})
        EXPECT_TRUE(IsTagToken(token)) << token;
    for (const wchar_t* notToken : {L"a b", L"a.b", L"(", L"\u00e9"})
        EXPECT_FALSE(IsTagToken(notToken)) << notToken;
}
