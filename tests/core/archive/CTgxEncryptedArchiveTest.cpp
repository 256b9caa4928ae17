/*
 * Checks archives that pass each device call through a Blowfish cipher in ECB mode, over a byte
 * vector and over a file, and the choice of their key. Each call is padded to whole 8-byte blocks,
 * so the stored size depends on how data is split into calls, and a reader must repeat the
 * writer's calls or cut raw data on block boundaries. The factory functions choose the key
 * themselves: a well-formed environment variable wins over the build key, and a guard object sets
 * or clears that variable for one scope.
 */
#include "core/archive/CTgxEncryptedArchive.h"
#include "core/archive/CArrayEncryptedArchive.h"
#include "core/archive/EncryptedArchiveFactory.h"

#include "ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace OrvalisSDK;
using namespace ArchiveTest;

namespace {

// Must equal the parsed form of kDefaultArchiveKeyText, which a later test asserts.
const Bytes kDefaultKey = {0x3c, 0x91, 0xe4, 0x0b, 0x77, 0xd2, 0x5a, 0x18};

// The archive works on the caller's vector through a pointer, so the vector must outlive it.
// Existing contents are kept and the position starts at 0, which lets a second archive read what a
// first one wrote.
std::unique_ptr<CArrayEncryptedArchive> Memory(Bytes& data)
{
    return std::make_unique<CArrayEncryptedArchive>(&data, true, kDefaultKey.data(), 8u);
}

// Restores the key variable of the process however the test ends.
class KeyVariable {
public:
    // Passing null removes the variable for the scope; a string replaces it.
    explicit KeyVariable(const char* value)
    {
        // The old value is copied into a string because the pointer from getenv may stop being
        // valid once the environment is changed below.
        if (const char* old = std::getenv("QUENBRIDGE_ARCHIVE_KEY"))
            m_old = old, m_had = true;
        if (value)
            setenv("QUENBRIDGE_ARCHIVE_KEY", value, 1);
        else
            unsetenv("QUENBRIDGE_ARCHIVE_KEY");
    }
    ~KeyVariable()
    {
        if (m_had)
            setenv("QUENBRIDGE_ARCHIVE_KEY", m_old.c_str(), 1);
        else
            unsetenv("QUENBRIDGE_ARCHIVE_KEY");
    }

private:
    std::string m_old;
    // Separates a variable that was set to an empty text from one that was not set at all; m_old
    // is empty in both cases.
    bool m_had = false;
};

}  // namespace

TEST(EncryptedArchive, EveryCallIsPaddedToWholeBlocks)
{
    Bytes data;
    auto ar = Memory(data);
    ar->WriteInt(42);
    EXPECT_EQ(data.size(), 8u);
    ar->WriteInt(42);
    EXPECT_EQ(data.size(), 16u);
    // ECB: equal values in separate calls give equal blocks; the first block stays put.
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 8, data.begin() + 8));
    // Kept to show that later writes append and leave the blocks before them untouched.
    const Bytes firstTwo = data;
    ar->WriteString("abc");  // count and three characters, a block each
    EXPECT_EQ(data.size(), 16u + 32u);
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 16), firstTwo);
    // One call of 10 bytes takes two blocks, whereas ten calls of one byte would take ten.
    ar->WriteRaw("0123456789", 10);
    EXPECT_EQ(data.size(), 48u + 16u);
    EXPECT_EQ(ar->Tell(), 64);

    // The stored block of one Int is the cipher's encoding of its little-endian bytes.
    CBlowfishCipher cipher;
    cipher.Initialise(kDefaultKey.data(), 8);
    // Encode is given 4 bytes of input but yields a whole block, so the array has room for 8.
    // Input and output are the same array.
    unsigned char expected[8] = {42, 0, 0, 0, 0, 0, 0, 0};
    cipher.Encode(expected, expected, 4);
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 8), Bytes(expected, expected + 8));

    // One position serves reading and writing, and it stands at the end after the writes. The
    // reads below repeat the same calls, since each starts on a fresh block.
    ASSERT_TRUE(ar->Seek(0));
    std::int32_t a = 0, b = 0;
    std::string text;
    char raw[10] = {};
    ar->ReadInt(a);
    ar->ReadInt(b);
    ar->ReadString(text);
    ar->ReadRaw(raw, 10);
    EXPECT_EQ(a, 42);
    EXPECT_EQ(b, 42);
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(std::string(raw, 10), "0123456789");
}

TEST(EncryptedArchive, MemorySeekAndReadBounds)
{
    Bytes data;
    auto writer = Memory(data);
    writer->WriteInt(1);
    writer->WriteInt(2);
    ASSERT_EQ(data.size(), 16u);

    auto ar = Memory(data);
    EXPECT_TRUE(ar->Seek(8));
    // The end itself is not a valid seek target, although a read may leave the position there, as
    // happens below. A refused seek keeps the old position.
    EXPECT_FALSE(ar->Seek(16));
    EXPECT_FALSE(ar->Seek(-1));
    EXPECT_EQ(ar->Tell(), 8);
    std::int32_t value = 0;
    ar->ReadInt(value);
    EXPECT_EQ(value, 2);
    // Reading a 4-byte integer moves the position by its whole block, from 8 to 16.
    EXPECT_EQ(ar->Tell(), 16);
    EXPECT_EQ(ThrownText([&] { ar->ReadInt(value); }), kArchiveReadingError);
    EXPECT_EQ(ar->Tell(), 16);
}

TEST(EncryptedArchive, LengthsNearFourGigabytesAreRefusedUpFront)
{
    // A small buffer: an archive that trusted the length would run far past it.
    unsigned char small[16] = {};
    Bytes data(64, 0);
    auto memory = Memory(data);
    // Rounding the first two up to a multiple of 8 wraps to 0 in 32 bits (0xFFFFFFF9 + 7 =
    // 0x100000000), and 0x80000000 is negative as a signed int. The check must therefore come
    // before any rounding.
    for (unsigned length : {0xFFFFFFFFu, 0xFFFFFFF9u, 0x80000000u}) {
        SCOPED_TRACE(length);
        EXPECT_EQ(ThrownText([&] { memory->DeviceRead(small, length); }), kArchiveReadingError);
        EXPECT_EQ(ThrownText([&] { memory->DeviceWrite(small, length); }), kArchiveWritingError);
        // Size and position are unchanged, so the refusal happens before the device is touched.
        EXPECT_EQ(data.size(), 64u);
        EXPECT_EQ(memory->Tell(), 0);
    }

    const TempFile temp("quen-enc");
    ASSERT_TRUE(temp.Made());
    {
        CTgxEncryptedArchive file(temp.Wide(), false, kDefaultKey.data(), 8);
        // The file device needs the same check; both lengths used here are ones whose rounding
        // wraps to 0.
        EXPECT_EQ(ThrownText([&] { file.DeviceRead(small, 0xFFFFFFF9u); }), kArchiveReadingError);
        EXPECT_EQ(ThrownText([&] { file.DeviceWrite(small, 0xFFFFFFFFu); }), kArchiveWritingError);
    }
}

TEST(EncryptedArchive, LongRawBlocksReadLikeAlignedSlices)
{
    Bytes payload(3001);
    // The pattern repeats only after 256 bytes, so blocks that are swapped with near neighbours
    // show up in the comparison.
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<unsigned char>(i * 31 + 7);
    // Written as one call: 3001 bytes occupy 3008, one ECB run.
    Bytes data;
    Memory(data)->WriteRaw(payload.data(), unsigned(payload.size()));
    ASSERT_EQ(data.size(), 3008u);

    Bytes whole(payload.size());
    auto ar = Memory(data);
    ar->ReadRaw(whole.data(), unsigned(whole.size()));
    EXPECT_EQ(whole, payload);

    ASSERT_TRUE(ar->Seek(0));
    Bytes slices(payload.size());
    unsigned done = 0;
    // The slices add up to 3001. All but the last are multiples of 8, because each read starts on
    // a new block: a slice of 5 in the middle would drop the other 3 bytes of its block.
    for (unsigned slice : {1024u, 8u, 1000u, 968u, 1u}) {
        ar->ReadRaw(slices.data() + done, slice);
        done += slice;
    }
    EXPECT_EQ(slices, payload);
}

TEST(EncryptedArchive, FileAndMemoryDevicesStoreTheSameBytes)
{
    const TempFile file("quen-enc");
    ASSERT_TRUE(file.Made());
    const std::wstring path = file.Wide();
    Bytes payload(2500, 0x5A);
    // Takes the base class so that both devices receive identical calls. The split into calls must
    // match too, since it determines the padding.
    auto writeAll = [&](CTgxArchive& ar) {
        ar.WriteString("Vendrik Crypt");
        ar.WriteDouble(0.125);
        ar.WriteRaw(payload.data(), unsigned(payload.size()));
        ar.WriteBool(true);
    };
    {
        // This inner name hides the temporary file of the same name. The scope ends the archive
        // before the file's contents are compared.
        std::unique_ptr<CTgxEncryptedArchive> file(CreateEncryptedFileArchive(path, true));
        writeAll(*file);
        // 8 for the string's count, a block for each of its 13 characters, 8 for the double, 2500
        // rounded up to 2504, and 8 for the bool: 2632 in all.
        EXPECT_EQ(file->Tell(), 8 + 13 * 8 + 8 + 2504 + 8);
    }
    Bytes memoryBytes;
    {
        KeyVariable none(nullptr);
        std::unique_ptr<CArrayEncryptedArchive> memory(CreateEncryptedMemoryArchive(&memoryBytes, true));
        writeAll(*memory);
    }
    EXPECT_EQ(file.Contents(), memoryBytes);

    std::unique_ptr<CTgxEncryptedArchive> in(CreateEncryptedFileArchive(path, false));
    std::string text;
    double d = 0;
    Bytes back(payload.size());
    bool flag = false;
    in->ReadString(text);
    in->ReadDouble(d);
    in->ReadRaw(back.data(), unsigned(back.size()));
    in->ReadBool(flag);
    EXPECT_EQ(text, "Vendrik Crypt");
    EXPECT_EQ(d, 0.125);
    EXPECT_EQ(back, payload);
    EXPECT_TRUE(flag);
    EXPECT_EQ(ThrownText([&] { in->ReadBool(flag); }), kArchiveReadingError);
    in.reset();

    // The factory returns an owning raw pointer, so the lambda deletes the result in case nothing
    // is thrown.
    EXPECT_EQ(
        ThrownText([] { delete CreateEncryptedFileArchive(L"/nonexistent-folder/package.env", false); }),
        kArchiveError);
}

TEST(ArchiveKey, ParsesHexDigitsOnly)
{
    struct Case {
        std::string text;
        bool ok;
        Bytes key;
    };
    // Two digits of either case make a byte, and 112 digits give 56 bytes, the longest key
    // accepted. The last text needs its explicit length, because without it the string would end
    // at the NUL and become the valid "00". Its literal is split so that the NUL and the following
    // 0 are not read as one octal escape.
    const Case cases[] = {
        {"3c91e40b77d25a18", true, kDefaultKey},
        {"3C91E40B77D25A18", true, kDefaultKey},
        {"00", true, {0}},
        {std::string(112, 'f'), true, Bytes(56, 0xFF)},
        {std::string(114, 'f'), false, {}},
        {"", false, {}},
        {"abc", false, {}},
        {"3c91e40b77d25a1g", false, {}},
        {"3c91 e40b", false, {}},
        {std::string("00\0"
                     "0",
                     4),
         false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A refused text must leave this marker in place, and an accepted one must replace it, not
        // append to it.
        Bytes key = {7};
        EXPECT_EQ(ParseArchiveKey(c.text, key), c.ok);
        EXPECT_EQ(key, c.ok ? c.key : Bytes{7});
    }
}

TEST(ArchiveKey, EnvironmentOverridesTheBuildKey)
{
    Bytes defaultKey, buildKey;
    ASSERT_TRUE(ParseArchiveKey(kDefaultArchiveKeyText, defaultKey));
    EXPECT_EQ(defaultKey, kDefaultKey);
    // Parsed separately from the default, so the checks below hold for whatever key text the build
    // supplies.
    ASSERT_TRUE(ParseArchiveKey(BuildArchiveKeyText(), buildKey));
    {
        KeyVariable none(nullptr);
        EXPECT_EQ(ArchiveKey(), buildKey);
    }
    {
        // A malformed variable is ignored, not half used.
        KeyVariable bad("not a key");
        EXPECT_EQ(ArchiveKey(), buildKey);
    }
    // Declared outside both scopes so that data written under one key can be read again under
    // another.
    Bytes withOverride;
    {
        KeyVariable key("0011223344556677");
        EXPECT_EQ(ArchiveKey(), (Bytes{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}));
        std::unique_ptr<CArrayEncryptedArchive> ar(CreateEncryptedMemoryArchive(&withOverride, true));
        ar->WriteInt(1234);
        ASSERT_TRUE(ar->Seek(0));
        std::int32_t value = 0;
        ar->ReadInt(value);
        EXPECT_EQ(value, 1234);
    }
    {
        KeyVariable none(nullptr);
        std::unique_ptr<CArrayEncryptedArchive> ar(CreateEncryptedMemoryArchive(&withOverride, false));
        std::int32_t value = 0;
        // Reading with another key raises no error; the value alone shows the difference.
        ar->ReadInt(value);
        EXPECT_NE(value, 1234);  // another key reads meaningless values
    }
}
