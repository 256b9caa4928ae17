/*
 * Checks the typed encoding of CTgxBinaryArchive on two devices: an in-memory subclass that
 * replaces just the two device calls, and a real file. Typed writes end in DeviceWrite, which
 * appends to a byte vector; typed reads end in DeviceRead, which consumes that vector from its own
 * position, so a test can write and then read without a seek. The stream holds no type tags, so
 * reads must repeat the order and types of the writes. Failures are thrown as text constants,
 * which ThrownText hands back for comparison.
 */
#include "core/archive/CTgxBinaryArchive.h"

#include "core/colour/Colour.h"

#include "ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace OrvalisSDK;
using namespace ArchiveTest;

namespace {

// A device over a byte vector that counts its calls: shows that a subclass replacing the
// two device calls keeps the typed encoding, and how many calls each value costs.
class CountingArchive : public CTgxBinaryArchive {
public:
    Bytes bytes;
    // Offset of the next read. Writes append to the end of bytes and leave it alone.
    std::size_t position = 0;
    int calls = 0;

    void DeviceWrite(const void* data, unsigned length) override
    {
        ++calls;
        const auto* p = static_cast<const unsigned char*>(data);
        bytes.insert(bytes.end(), p, p + length);
    }
    void DeviceRead(void* buffer, unsigned length) override
    {
        ++calls;
        // position never passes bytes.size(), so the unsigned subtraction cannot wrap. The check
        // comes before the copy: a refused read moves neither data nor position.
        if (bytes.size() - position < length)
            throw kArchiveReadingError;
        std::memcpy(buffer, bytes.data() + position, length);
        position += length;
    }
};

}  // namespace

TEST(TgxBinaryArchive, ValuesAreLittleEndianOneDeviceCallEach)
{
    CountingArchive ar;
    // The bytes within each integer differ, so a wrong byte order would show: 0x01020304 must be
    // stored as 4, 3, 2, 1.
    ar.WriteInt(0x01020304);
    ar.WriteShort(std::int16_t(0x0102));
    ar.WriteULong(0xA1B2C3D4u);
    ar.WriteDouble(1.0);  // 0x3FF0000000000000
    ar.WriteBool(true);
    ar.WriteString("abc");
    EXPECT_EQ(ar.bytes, (Bytes{4, 3, 2, 1,    2,    1, 0xD4, 0xC3, 0xB2, 0xA1, 0,   0,   0,
                               0, 0, 0, 0xF0, 0x3F, 1, 3,    0,    0,    0,    'a', 'b', 'c'}));
    // One call per value; a string costs its count plus one call per byte.
    EXPECT_EQ(ar.calls, 5 + 1 + 3);

    // Restarts the count so that it covers just the two zero-length calls, which must return
    // without reaching the device.
    ar.calls = 0;
    ar.WriteRaw("x", 0);
    char sink = 0;
    ar.ReadRaw(&sink, 0);
    EXPECT_EQ(ar.calls, 0);
}

TEST(TgxBinaryArchive, EveryTypedValueRoundTrips)
{
    CountingArchive ar;
    ar << true << std::int32_t(-7) << std::uint32_t(0xFFFFFFFEu) << 2.5f
       << std::wstring(L"Gr\u00FC\u00DFe \u20AC");
    ar.WriteChar('q');
    // 200 and 65000 exceed the signed maximum of their widths (127 and 32767), so a detour through
    // a signed type would bring them back negative.
    ar.WriteUChar(200);
    ar.WriteUShort(65000);
    ar.WriteLong(-123456);
    ar.WriteDouble(-3.25e-300);
    ar.Write("\x01\x02\x03", 3);

    bool b = false;
    std::int32_t i = 0;
    std::uint32_t u = 0;
    float f = 0;
    std::wstring text;
    ar >> b >> i >> u >> f >> text;
    EXPECT_TRUE(b);
    EXPECT_EQ(i, -7);
    EXPECT_EQ(u, 0xFFFFFFFEu);
    EXPECT_EQ(f, 2.5f);
    EXPECT_EQ(text, L"Gr\u00FC\u00DFe \u20AC");
    char c = 0;
    unsigned char uc = 0;
    std::uint16_t us = 0;
    std::int32_t l = 0;
    double d = 0;
    unsigned char raw[3] = {};
    ar.ReadChar(c);
    ar.ReadUChar(uc);
    ar.ReadUShort(us);
    ar.ReadLong(l);
    ar.ReadDouble(d);
    ar.Read(raw, 3);
    EXPECT_EQ(c, 'q');
    EXPECT_EQ(uc, 200);
    EXPECT_EQ(us, 65000);
    EXPECT_EQ(l, -123456);
    EXPECT_EQ(d, -3.25e-300);
    EXPECT_EQ(Bytes(raw, raw + 3), (Bytes{1, 2, 3}));
    // The stream must be used up here: a successful read would mean that the earlier reads took
    // fewer bytes than were written.
    EXPECT_EQ(ThrownText([&] { ar.ReadChar(c); }), kArchiveReadingError);
}

TEST(TgxBinaryArchive, AnyNonZeroByteReadsTrue)
{
    CountingArchive ar;
    ar.bytes = {0x7F, 0x00};
    bool value = false;
    // The result of ReadBool is the value itself, not a success flag: a stored zero returns false
    // without any failure.
    EXPECT_TRUE(ar.ReadBool(value));
    EXPECT_TRUE(value);
    EXPECT_FALSE(ar.ReadBool(value));
    EXPECT_FALSE(value);
}

TEST(TgxBinaryArchive, StoredStringForms)
{
    struct Case {
        const char* what;
        Bytes stored;
        std::string expected;  // "" with throws = the read fails
        bool throws;
        // How far the read got, checked for failing reads too, because it shows at which step a
        // string was refused.
        std::size_t positionAfter;
    };
    // Counts are little-endian: 0xA0 + 0x86 * 256 + 0x01 * 65536 = 160 + 34304 + 65536 = 100000.
    const Bytes limit = {0xA0, 0x86, 0x01, 0x00};  // 100000
    const Bytes over = {0xA1, 0x86, 0x01, 0x00};   // 100001
    Bytes atLimit = limit;
    atLimit.resize(4 + 100000, 'z');
    Bytes pastLimit = over;
    // All 100001 characters are present, so the refusal cannot come from running out of data.
    pastLimit.resize(4 + 100001, 'z');
    // A first count of 0xFFFFFFFF announces a second count, in 16-bit units, so this form is
    // refused after 8 bytes instead of 4.
    Bytes wideOver = {0xFF, 0xFF, 0xFF, 0xFF};
    wideOver.insert(wideOver.end(), over.begin(), over.end());
    // In the pair case the units 0xD83D and 0xDE00 combine to 0x10000 + 0x3D * 0x400 + 0x200 =
    // 0x1F600, which is F0 9F 98 80 in UTF-8. Half a pair has no such form, so that read fails,
    // but only after its two bytes are consumed.
    const Case cases[] = {
        {"empty", {0, 0, 0, 0}, "", false, 4},
        {"8-bit", {2, 0, 0, 0, 'h', 'i'}, "hi", false, 6},
        {"16-bit abc", {0xFF, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 'a', 0, 'b', 0, 'c', 0}, "abc", false, 14},
        {"16-bit empty", {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, "", false, 8},
        {"16-bit pair",
         {0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 0x3D, 0xD8, 0x00, 0xDE},
         "\xF0\x9F\x98\x80",
         false,
         12},
        {"16-bit lone surrogate", {0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0x3D, 0xD8}, "", true, 10},
        {"at the limit", atLimit, std::string(100000, 'z'), false, 100004},
        // Refused on the count alone: nothing after it is read.
        {"past the limit", pastLimit, "", true, 4},
        {"16-bit past the limit", wideOver, "", true, 8},
        {"short data", {5, 0, 0, 0, 'a', 'b'}, "", true, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CountingArchive ar;
        ar.bytes = c.stored;
        // Starting from a non-empty text shows that reading an empty string clears the target.
        std::string text = "old";
        const std::string thrown = ThrownText([&] { ar.ReadString(text); });
        if (c.throws) {
            EXPECT_EQ(thrown, kArchiveReadingError);
        } else {
            EXPECT_EQ(thrown, "");
            EXPECT_EQ(text, c.expected);
        }
        // The short case stops at 6, not 4: characters are fetched one call each, so 'a' and 'b'
        // are consumed before the third call throws.
        EXPECT_EQ(ar.position, c.positionAfter);
    }
}

TEST(TgxBinaryArchive, ColourRecords)
{
    CountingArchive ar;
    const Colour written(0.25f, 0.5f, 0.75f, 0.5f, CLR_PROFILE_SRGB);
    ar.WriteColour(written);
    // The target starts with another space and channel count, so the read has to replace both.
    Colour read(CLR_CMYK, 4);
    ar.ReadColour(read);
    EXPECT_TRUE(read == written);

    CountingArchive newer;
    newer.WriteUInt(3);  // a record version from the future
    EXPECT_EQ(ThrownText([&] { newer.ReadColour(read); }), kArchiveError);
}

TEST(TgxBinaryArchive, FileDevice)
{
    TempFile file;
    {
        // The inner scope destroys the writing archive before the file's contents are examined.
        CTgxBinaryArchive out(file.Wide(), true);
        EXPECT_EQ(out.FileName(), file.Wide());
        out.WriteInt(0x01020304);
        out.WriteString("xyz");
        // 4 bytes for the integer, 4 for the string's count and 3 characters.
        EXPECT_EQ(out.Tell(), 11);
    }
    EXPECT_EQ(file.Contents(), (Bytes{4, 3, 2, 1, 3, 0, 0, 0, 'x', 'y', 'z'}));

    CTgxBinaryArchive in(file.Wide(), false);
    EXPECT_EQ(in.DeviceSize(), 11);
    // Skips the integer so that the next read starts on the string's count.
    ASSERT_TRUE(in.Seek(4));
    std::string text;
    in.ReadString(text);
    EXPECT_EQ(text, "xyz");
    std::int32_t value = 0;
    EXPECT_EQ(ThrownText([&] { in.ReadInt(value); }), kArchiveReadingError);
    EXPECT_FALSE(in.Seek(-1));

    // Without a file, position and size queries answer -1 and Seek answers false, whereas reads
    // and writes throw.
    CTgxBinaryArchive none;
    EXPECT_EQ(none.Tell(), -1);
    EXPECT_FALSE(none.Seek(0));
    EXPECT_EQ(none.DeviceSize(), -1);
    EXPECT_EQ(ThrownText([&] { none.WriteInt(1); }), kArchiveWritingError);
    EXPECT_EQ(ThrownText([&] { none.ReadInt(value); }), kArchiveReadingError);

    EXPECT_EQ(ThrownText([] { CTgxBinaryArchive missing(L"/nonexistent-folder/archive.bin", false); }),
              kArchiveError);
}
