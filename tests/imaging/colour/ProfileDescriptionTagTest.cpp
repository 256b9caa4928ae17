// The description text read from a profile's stored description tag.

#include "imaging/colour/ProfileDescriptionTag.h"

#include "imaging/colour/CColourProfile.h"
#include "platform/LcmsColour.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace OrvalisSDK;

namespace {

using ProfileBytes = std::vector<std::uint8_t>;

// Appends the value most significant byte first, so 12 becomes 00 00 00 0C. The shift must be
// signed, as the loop ends when it drops below zero.
void Put32(ProfileBytes& b, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Appends the characters as they are, embedded zeros included, and adds neither a length nor a
// terminator.
void PutText(ProfileBytes& b, const std::string& text)
{
    b.insert(b.end(), text.begin(), text.end());
}

// A "desc" tag: its ASCII count, then the given bytes (terminator and any tail included).
ProfileBytes AsciiTag(std::uint32_t count, const std::string& bytes)
{
    // Builds four bytes of type, four zero bytes and the count, so the text starts at offset 12.
    // The count is not checked against the text, which lets the cases state a wrong one.
    ProfileBytes tag;
    PutText(tag, "desc");
    Put32(tag, 0);
    Put32(tag, count);
    PutText(tag, bytes);
    return tag;
}

struct Record {
    // Must hold at least four characters, because LocalisedTag copies exactly four.
    const char* language;  // four characters: language and country
    std::u16string text;
};

// An "mluc" tag with one record per entry; badOffset moves the last record's text off the tag.
ProfileBytes LocalisedTag(const std::vector<Record>& records, std::uint32_t badOffset = 0)
{
    ProfileBytes tag;
    PutText(tag, "mluc");
    Put32(tag, 0);
    Put32(tag, static_cast<std::uint32_t>(records.size()));
    // The size of one record: language and country, text length, text offset, four bytes each.
    Put32(tag, 12);
    // The texts follow the 16-byte head and all the records. With two records the first text
    // starts at 16 + 24 = 40.
    std::uint32_t offset = static_cast<std::uint32_t>(16 + 12 * records.size());
    for (const Record& r : records) {
        PutText(tag, std::string(r.language, 4));
        // The length counts bytes, two for each UTF-16 unit, so "Print" gives 10.
        Put32(tag, static_cast<std::uint32_t>(2 * r.text.size()));
        // A non-zero badOffset is written into every record; 0 keeps the true offsets.
        Put32(tag, badOffset ? badOffset : offset);
        offset += static_cast<std::uint32_t>(2 * r.text.size());
    }
    for (const Record& r : records)
        for (char16_t c : r.text) {
            // UTF-16 units are stored high byte first.
            tag.push_back(static_cast<std::uint8_t>(c >> 8));
            tag.push_back(static_cast<std::uint8_t>(c & 0xFF));
        }
    return tag;
}

}  // namespace

TEST(ProfileDescriptionTag, TextEndsAtItsTerminatorAndInsideTheTag)
{
    // Longer than the 512 limit, and paired below with a count of 700, so that the limit alone
    // decides where the text ends.
    const std::string longText(600, 'x');
    struct Case {
        const char* what;
        ProfileBytes tag;
        std::wstring expected;
    };
    // Strings with embedded zeros pass an explicit length, since a plain literal would be cut at
    // the first zero. The count is only an upper bound: 3 cuts "Printer" to "Pri", while 1000
    // stops at the end of the tag. The byte FC followed by "n" is not valid UTF-8 and is taken as
    // one character, whereas C3 BC decodes to the same letter.
    const Case cases[] = {
        {"plain", AsciiTag(6, std::string("Print\0", 6)), L"Print"},
        {"bytes after the terminator are not text",
         AsciiTag(20, std::string("sRGB\0\x01\x02garbage\xff\xfe\0", 17)), L"sRGB"},
        {"count shorter than the text", AsciiTag(3, "Printer"), L"Pri"},
        {"count beyond the tag", AsciiTag(1000, "Proof"), L"Proof"},
        {"at most 512 bytes", AsciiTag(700, longText), std::wstring(512, L'x')},
        {"8-bit text byte by byte", AsciiTag(5, "Gr\xfcn"), L"Gr\u00fcn"},
        {"UTF-8 text decoded", AsciiTag(7, "Gr\xc3\xbcn"), L"Gr\u00fcn"},
        {"head only", AsciiTag(0, ""), L""},
        {"plain text type",
         [] {
             // This type has no count field: the text starts at offset 8 and ends at its
             // terminator.
             ProfileBytes tag;
             PutText(tag, "text");
             Put32(tag, 0);
             PutText(tag, std::string("Coated\0tail", 11));
             return tag;
         }(),
         L"Coated"},
        {"unknown type",
         [] {
             // Only the type's first letter changes, so the rest of the tag is still well formed
             // and the type alone leads to the empty text.
             ProfileBytes tag = AsciiTag(5, "Text");
             tag[0] = 'X';
             return tag;
         }(),
         L""},
        {"en-US record chosen", LocalisedTag({{"deDE", u"Druck"}, {"enGB", u"Print GB"}, {"enUS", u"Print"}}),
         L"Print"},
        {"English before the first", LocalisedTag({{"deDE", u"Druck"}, {"enGB", u"Print GB"}}), L"Print GB"},
        {"first record otherwise", LocalisedTag({{"frFR", u"Impression"}, {"deDE", u"Druck"}}),
         L"Impression"},
        {"UTF-16 terminator", LocalisedTag({{"enUS", std::u16string(u"Ink\0tail", 8)}}), L"Ink"},
        {"surrogate pair and a lone one", LocalisedTag({{"enUS", u"a\U0001F600b\xD800"}}),
         L"a\U0001F600b\uFFFD"},
        {"record text outside the tag", LocalisedTag({{"enUS", u"Print"}}, 4000), L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DescriptionFromTag(c.tag.data(), c.tag.size(), 512), c.expected) << c.what;

    // Record counts and sizes that do not fit the tag.
    ProfileBytes tooMany = LocalisedTag({{"enUS", u"Print"}});
    // Byte 11 is the low byte of the record count. Claiming 200 records would need 2400 bytes of
    // table, far more than the tag has.
    tooMany[11] = 200;
    EXPECT_EQ(DescriptionFromTag(tooMany.data(), tooMany.size(), 512), L"");
    ProfileBytes shortRecord = LocalisedTag({{"enUS", u"Print"}});
    // Byte 15 is the low byte of the record size. Four bytes have room for the language but not
    // for the length and the offset.
    shortRecord[15] = 4;
    EXPECT_EQ(DescriptionFromTag(shortRecord.data(), shortRecord.size(), 512), L"");
    const ProfileBytes tag = AsciiTag(6, std::string("Print\0", 6));
    // Up to 12 bytes there is at most the head. Its count of 6 must not draw in the text that lies
    // in memory just behind the stated size.
    for (std::size_t size = 0; size <= 12; ++size)
        EXPECT_EQ(DescriptionFromTag(tag.data(), size, 512), L"") << size;
    EXPECT_EQ(DescriptionFromTag(nullptr, 40, 512), L"");
    // A limit below the count cuts the text: three of the five letters remain.
    EXPECT_EQ(DescriptionFromTag(tag.data(), tag.size(), 3), L"Pri");
}

TEST(ProfileDescriptionTag, ProfilesReadTheirDescriptionAndSize)
{
    const std::unique_ptr<CColourProfile> cmyk = NewEmbeddedCMYKProfile();
    EXPECT_EQ(cmyk->Description(), L"Basic CMYK");
    // The size found from the handle must match the number of bytes the profile is written out as.
    EXPECT_EQ(ProfileSize(cmyk->Handle()), cmyk->Bytes().size());

    const std::unique_ptr<CColourProfile> srgb = NewSRGBProfile();
    EXPECT_FALSE(srgb->Description().empty());
    const ProfileBytes bytes = srgb->Bytes();
    EXPECT_EQ(ProfileSize(srgb->Handle()), bytes.size());
    CColourProfile reopened;
    // The description has to survive the way out to bytes and back in, and the assertion keeps the
    // comparison from running on a profile that did not open.
    ASSERT_TRUE(reopened.Open(bytes.data(), bytes.size()));
    EXPECT_EQ(reopened.Description(), srgb->Description());
    EXPECT_EQ(ProfileSize(nullptr), 0u);
    EXPECT_EQ(ProfileDescription(nullptr), L"");
}
