/*
 * Holds the string helpers to tables of literal inputs and expected results: conversion between
 * UTF-8 and wide text, UTF-16 to UTF-8, substring counting, number formatting and parsing, and
 * path handling. The tests share no state and can run in any order. The wide tables need a 32-bit
 * wchar_t, since a character above U+FFFF is expected to fill one element.
 */
#include "core/text/Strings.h"

#include <gtest/gtest.h>

#include <exception>
#include <locale>
#include <string>

using namespace OrvalisSDK;

TEST(Strings, Utf8RoundTripsWholeCodePoints)
{
    struct Case {
        std::string utf8;
        std::wstring wide;
    };
    const Case cases[] = {
        {"", L""},
        {"box.obj", L"box.obj"},
        {"\xC3\xA9", L"\u00e9"},              // two bytes, one character
        {"\xE2\x82\xAC 5", L"\u20ac 5"},      // three bytes
        {"\xF0\x9F\x93\xA6", L"\U0001F4E6"},  // four bytes: one wide character, no surrogates
        {"\xEF\xBF\xBF", L"\uffff"},
        {"\xF4\x8F\xBF\xBF", L"\U0010FFFF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8ToWide(c.utf8), c.wide) << c.utf8;
        EXPECT_EQ(WideToUtf8(c.wide), c.utf8) << c.utf8;
    }

    std::wstring wide;
    // Runs from U+0800 to U+0BE7, where a character takes three bytes, so 1000 characters must
    // give 3000. The range ends well below the surrogates at U+D800, which would throw.
    for (wchar_t ch = 0x800; wide.size() < 1000; ++ch)
        wide += ch;
    EXPECT_EQ(WideToUtf8(wide).size(), 3000u);
    EXPECT_EQ(Utf8ToWide(WideToUtf8(wide)), wide);
}

TEST(Strings, InvalidUtf8Throws)
{
    const std::string invalid[] = {
        "\x80",              // lone continuation byte
        "ab\xC3",            // truncated two-byte sequence
        "\xE2\x82",          // truncated three-byte sequence
        "\xC0\xAF",          // overlong encoding of "/"
        "\xED\xA0\x80",      // an encoded surrogate
        "\xF4\x90\x80\x80",  // above U+10FFFF
        "\xFF",
        "a\xC3(b",
    };
    for (const std::string& text : invalid)
        EXPECT_THROW(Utf8ToWide(text), std::exception) << testing::PrintToString(text);
    // The display form never throws: broken sequences become U+FFFD, the rest survives.
    for (const std::string& text : invalid) {
        const std::wstring shown = Utf8ToWideForDisplay(text);
        EXPECT_NE(shown.find(L'\xFFFD'), std::wstring::npos) << testing::PrintToString(text);
    }
    // C3 announces a continuation byte but "(" is 0x28, so C3 alone is replaced and "(" must not
    // be swallowed with it.
    EXPECT_EQ(Utf8ToWideForDisplay("a\xC3(b"), L"a\xFFFD(b");
    EXPECT_EQ(Utf8ToWideForDisplay("caf\xC3\xA9"), L"caf\xE9");
}

TEST(Strings, InvalidWideAndUtf16Throw)
{
    // Both ends of the surrogate range, then the first value past U+10FFFF. The last is negative
    // where wchar_t is signed, so an upper bound check on the signed value would let it through.
    for (const wchar_t bad : {wchar_t(0xD800), wchar_t(0xDFFF), wchar_t(0x110000), wchar_t(-1)})
        EXPECT_THROW(WideToUtf8(std::wstring(L"a") + bad), std::exception) << std::hex << bad;

    // The pair D83D DCE6 joins to 0x10000 + (0x3D << 10) + 0xE6 = 0x1F4E6, which takes four bytes.
    EXPECT_EQ(Utf16ToUtf8(u"a\U0001F4E6"), "a\xF0\x9F\x93\xA6");
    EXPECT_EQ(Utf16ToUtf8(u""), "");
    // A high half alone, a low half alone, and a high half followed by an ordinary letter. The
    // last literal is split because "a" is a hex digit and would otherwise extend the escape.
    for (const std::u16string& bad : {std::u16string(1, u'\xD83D'), std::u16string(1, u'\xDCE6'),
                                      std::u16string(u"\xD83D"
                                                     u"a")})
        EXPECT_THROW(Utf16ToUtf8(bad), std::exception);
}

TEST(Strings, CountOccurrencesIsLeftToRightWithoutOverlap)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* pattern;
        unsigned count;
    };
    // The search resumes behind a match: "aaaa" matches at 0 and 2, while "aaa" has one letter
    // left after the first match. An empty pattern counts as 0, not as a match at every position.
    const Case cases[] = {
        {L"ATI Radeon by ATI", L"ATI", 2},
        {L"Mesa llvmpipe", L"ATI", 0},
        {L"aaaa", L"aa", 2},
        {L"aaa", L"aa", 1},
        {L"INTEL intel", L"INTEL", 1},
        {L"abc", L"", 0},
        {L"", L"a", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CountOccurrences(c.text, c.pattern), c.count) << c.text << " / " << c.pattern;
}

TEST(Strings, NumbersThroughStreams)
{
    EXPECT_EQ(IntToString(-42), "-42");
    EXPECT_EQ(IntToString(1234567), "1234567");  // no grouping whatever the global locale
    EXPECT_EQ(UIntToString(4294967295u), "4294967295");

    struct Case {
        const wchar_t* text;
        bool ok;
        float value;
    };
    // Leading blanks are skipped and parsing stops at the first character that cannot continue the
    // number, so a unit suffix such as "mm" is no failure. Text without a leading number is.
    const Case cases[] = {{L"2.5", true, 2.5f}, {L"  -1e2mm", true, -100.0f}, {L"7 8", true, 7.0f},
                          {L"mm", false, 0.0f}, {L"", false, 0.0f},           {L".5", true, 0.5f}};
    for (const Case& c : cases) {
        float value = 0;
        EXPECT_EQ(WideToFloat(c.text, value), c.ok) << c.text;
        // After a failed parse the output value is left unchecked, so callers should go by the
        // returned flag.
        if (c.ok) {
            EXPECT_FLOAT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(Strings, PathExtensionAndSeparators)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* extension;
    };
    // The extension comes back in lower case and without its dot. A dot counts only in the last
    // path component, after either kind of slash, and "." and ".." have none.
    const Case cases[] = {
        {L"Box.OBJ", L"obj"},
        {L"/models/carton.v2.Zae", L"zae"},
        {L"/models/carton", L""},
        {L"/models.d/carton", L""},
        {L"C:\\models.d\\carton", L""},
        {L"models/trailing.", L""},
        {L".", L""},
        {L"..", L""},
        {L"dir/..", L""},
        {L".hidden", L"hidden"},
        {L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathExtension(c.path), c.extension) << c.path;

    EXPECT_EQ(ToForwardSlashes(L"C:\\a/b\\c"), L"C:/a/b/c");
    // Slashes are replaced one for one: the doubled backslash becomes "//" and is not collapsed.
    EXPECT_EQ(NormalisePath(L"a\\b/c\\\\d"), L"a/b/c//d");
}
