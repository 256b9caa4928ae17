// Colour profiles: the signature table, opening from memory, buffers and files, the
// archive record, the profile sources and the built-in CMYK printing profile.

#include "imaging/colour/CColourProfile.h"

#include "core/archive/CTgxBinaryArchive.h"
#include "imaging/colour/EmbeddedCMYKProfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>

using namespace OrvalisSDK;

namespace {

// A bare header and an empty tag table: readable, but no use to a transform.
std::vector<uint8_t> HeaderOnlyProfile(const char* space)
{
    // The fixed 128-byte ICC header plus a four-byte tag count that stays zero. Byte 3 is the low
    // byte of the big-endian size field, so the profile states its true length of 132.
    std::vector<uint8_t> bytes(132, 0);
    bytes[3] = 132;
    bytes[8] = 0x02;
    bytes[9] = 0x10;
    // The signatures are four characters without a terminator, so space must point to at least
    // four readable characters, padded with blanks if need be.
    std::memcpy(&bytes[12], "prtr", 4);
    std::memcpy(&bytes[16], space, 4);
    std::memcpy(&bytes[20], "Lab ", 4);
    std::memcpy(&bytes[36], "acsp", 4);
    return bytes;
}

// Profiles store numbers most significant byte first, so 00 00 00 84 reads as 132. There is no
// bounds check: at + 4 must not exceed the size.
uint32_t BigEndian32(const std::vector<uint8_t>& bytes, size_t at)
{
    return (uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) | (uint32_t(bytes[at + 2]) << 8) |
           uint32_t(bytes[at + 3]);
}

// Takes four raw bytes, trailing blanks included. The caller must ensure that they lie inside the
// buffer.
std::string Signature(const std::vector<uint8_t>& bytes, size_t at)
{
    return std::string(bytes.begin() + at, bytes.begin() + at + 4);
}

// A file in the test's temporary folder, removed afterwards.
class TempFile {
public:
    explicit TempFile(const std::string& stem)
    {
        // The process id keeps parallel test processes apart, and the counter keeps apart the
        // files made within one process.
        static int counter = 0;
        m_path =
            ::testing::TempDir() + stem + "_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    }
    ~TempFile() { std::remove(m_path.c_str()); }
    const std::string& Path() const { return m_path; }
    // Each byte becomes one wide character, which holds for ASCII paths.
    std::wstring Wide() const { return std::wstring(m_path.begin(), m_path.end()); }
    void Write(const std::vector<uint8_t>& bytes) const
    {
        // The stream is a temporary, so the file is flushed and closed when the statement ends and
        // can be read straight afterwards.
        std::ofstream(m_path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    // Writes through a binary archive.
    void Archive(const std::function<void(CTgxBinaryArchive&)>& writer) const
    {
        // The archive lives only for this call. Its destructor has run before the caller opens the
        // file for reading.
        CTgxBinaryArchive archive(Wide(), true);
        writer(archive);
    }

private:
    std::string m_path;
};

}  // namespace

TEST(ColourProfile, SpaceSignatureTable)
{
    struct Case {
        const wchar_t* name;
        int space;
        int channels;
    };
    // Names match exactly, by case and by length: "RGB " is known, while "rgb " and the
    // three-character "RGB" are not. In the accepted CLR names the digit gives the channel count
    // and the space is 100 for each of them; 1 and 9 are out of range.
    const Case cases[] = {
        {L"XYZ ", 201, 3}, {L"Lab ", 200, 3}, {L"Yxy ", 202, 3}, {L"RGB ", 2, 3},   {L"GRAY", 1, 1},
        {L"CMYK", 3, 4},   {L"2CLR", 100, 2}, {L"5CLR", 100, 5}, {L"8CLR", 100, 8}, {L"9CLR", 0, 0},
        {L"1CLR", 0, 0},   {L"NONE", 0, 0},   {L"rgb ", 0, 0},   {L"RGB", 0, 0},    {L"", 0, 0},
    };
    for (const Case& c : cases) {
        // Starting from -1 shows that the count is written for a refused name as well, which must
        // set it to 0.
        int channels = -1;
        EXPECT_EQ(ColourSpaceFromName(c.name, channels), c.space) << std::wstring(c.name).size();
        EXPECT_EQ(channels, c.channels);
    }
}

TEST(ColourProfile, OpenReadsTheHeaderEvenOfAnUnusableProfile)
{
    struct Case {
        const char* signature;
        int space;
        int channels;
    };
    // The first two signatures are known, so their space and channel count survive the failed
    // Open. The third is well formed but not in the table and gives 0 and 0. A false result
    // therefore does not mean that the fields are empty.
    for (const Case& c : {Case{"CMYK", 3, 4}, Case{"5CLR", 100, 5}, Case{"YCbr", 0, 0}}) {
        const std::vector<uint8_t> bytes = HeaderOnlyProfile(c.signature);
        CColourProfile profile;
        EXPECT_FALSE(profile.Open(bytes.data(), bytes.size())) << c.signature;
        EXPECT_EQ(profile.ColourSpace(), c.space) << c.signature;
        EXPECT_EQ(profile.Channels(), c.channels) << c.signature;
        // The validated opener refuses it outright.
        EXPECT_EQ(OpenProfileFromMemory(bytes.data(), bytes.size()), nullptr);
    }

    // Starting from an opened profile gives the null Open below a handle and fields that it has to
    // clear.
    CColourProfile profile(OpenSRGBProfile());
    // Taken before the profile is dropped, since the later calls reopen the object from these
    // bytes.
    const std::vector<uint8_t> srgb = profile.Bytes();
    EXPECT_FALSE(profile.Open(nullptr, 0));
    EXPECT_EQ(profile.Handle(), nullptr);
    EXPECT_EQ(profile.ColourSpace(), 0);
    EXPECT_TRUE(profile.Description().empty());
    EXPECT_FALSE(profile.Open(srgb.data(), 100));  // shorter than a header
    // Earlier failures do not spoil the object: it can be opened again.
    EXPECT_TRUE(profile.Open(srgb.data(), srgb.size()));
    EXPECT_EQ(profile.ColourSpace(), 2);
}

TEST(ColourProfile, CopiesAndReopenedBytesCompareEqual)
{
    const std::unique_ptr<CColourProfile> srgb = NewSRGBProfile();
    ASSERT_TRUE(srgb->IsValid());
    EXPECT_FALSE(srgb->Description().empty());

    const CColourProfile copy(*srgb);
    // The copy holds a handle of its own, so that each object can close its own one. Equality must
    // then rest on the content, not on the handle.
    EXPECT_NE(copy.Handle(), srgb->Handle());
    EXPECT_TRUE(copy.IsValid());
    EXPECT_TRUE(copy == *srgb);

    const std::vector<uint8_t> bytes = srgb->Bytes();
    CColourProfile reopened;
    EXPECT_TRUE(reopened.Open(bytes.data(), bytes.size()));
    EXPECT_TRUE(reopened == *srgb);
    // Guards against a comparison that would accept just any two valid profiles.
    EXPECT_FALSE(*NewEmbeddedCMYKProfile() == *srgb);

    // The braces keep this a variable; with round brackets the line would declare a function.
    const CColourProfile emptyCopy{CColourProfile()};
    EXPECT_EQ(emptyCopy.Handle(), nullptr);
}

TEST(ColourProfile, BufferSizeFieldMustFitTheBuffer)
{
    const std::vector<uint8_t> bytes = NewSRGBProfile()->Bytes();
    // The cases below rest on this: the size field equals the length exactly, so a buffer one byte
    // shorter is already too small for it.
    ASSERT_EQ(BigEndian32(bytes, 0), bytes.size());
    ColourProfileHandle handle = OpenProfileFromBuffer(bytes.data(), bytes.size());
    EXPECT_NE(handle, nullptr);
    CColourProfile owner(handle);  // closes it

    // The size field claims more than the buffer holds.
    EXPECT_EQ(OpenProfileFromBuffer(bytes.data(), bytes.size() - 1), nullptr);
    // Three bytes cannot even hold the four-byte size field.
    EXPECT_EQ(OpenProfileFromBuffer(bytes.data(), 3), nullptr);
    EXPECT_EQ(OpenProfileFromBuffer(nullptr, 1000), nullptr);
}

TEST(ColourProfile, SystemProfilesFromFiles)
{
    TempFile good("profile_good");
    good.Write(NewSRGBProfile()->Bytes());
    CColourProfile fromFile(OpenSystemProfile(good.Wide()));
    EXPECT_TRUE(fromFile.IsValid());
    EXPECT_TRUE(fromFile == *NewSRGBProfile());

    TempFile huge("profile_huge");
    // The large file begins with a good profile, so the refusal is down to its length, one byte
    // over the limit.
    std::filesystem::copy_file(good.Path(), huge.Path(), std::filesystem::copy_options::overwrite_existing);
    std::filesystem::resize_file(huge.Path(), kMaxColourProfileBytes + 1);  // sparse: refused unread
    EXPECT_EQ(OpenSystemProfile(huge.Wide()), nullptr);
    EXPECT_EQ(OpenSystemProfile(L"/no/such/folder/profile.icc"), nullptr);
    EXPECT_EQ(OpenSystemProfile(L"no such profile.icm"), nullptr);
    EXPECT_EQ(OpenSystemProfile(L""), nullptr);
}

TEST(ColourProfile, RecordRoundTripAndLayout)
{
    const std::unique_ptr<CColourProfile> cmyk = NewEmbeddedCMYKProfile();
    TempFile file("profile_record");
    // Two records go into one file, a filled one and then an empty one. The loads below must
    // follow the same order.
    file.Archive([&](CTgxBinaryArchive& archive) {
        cmyk->Save(archive);
        CColourProfile().Save(archive);
    });

    std::ifstream in(file.Path(), std::ios::binary);
    // The extra brackets around the first argument keep this from being parsed as a function
    // declaration.
    const std::vector<uint8_t> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<uint8_t> bytes = cmyk->Bytes();
    // Each record is an eight-byte head followed by the profile's bytes, of which the empty one
    // has none. The comparisons below index into stored and rely on this size.
    ASSERT_EQ(stored.size(), 8 + bytes.size() + 8);
    // The head is two 32-bit values, least significant byte first: version 1, then the length. A
    // length of 0x1234 is stored as 34 12 00 00, unlike the big-endian fields inside the profile
    // itself.
    const uint8_t head[8] = {1,
                             0,
                             0,
                             0,
                             uint8_t(bytes.size()),
                             uint8_t(bytes.size() >> 8),
                             uint8_t(bytes.size() >> 16),
                             uint8_t(bytes.size() >> 24)};
    EXPECT_EQ(std::memcmp(stored.data(), head, 8), 0);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), stored.begin() + 8));
    const uint8_t emptyRecord[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(stored.data() + 8 + bytes.size(), emptyRecord, 8), 0);

    CTgxBinaryArchive archive(file.Wide(), false);
    CColourProfile loaded;
    // The first load must consume exactly its head and its bytes, or the second would not start at
    // the empty record.
    EXPECT_TRUE(loaded.Load(archive));
    EXPECT_TRUE(loaded == *cmyk);
    EXPECT_EQ(loaded.ColourSpace(), 3);
    // An empty record reports false, yet it still replaces the profile loaded before, leaving a
    // null handle.
    EXPECT_FALSE(loaded.Load(archive));  // the empty record
    EXPECT_EQ(loaded.Handle(), nullptr);
}

TEST(ColourProfile, ForgedRecordsAreRefusedBeforeTheyAllocate)
{
    struct Case {
        const char* what;
        uint32_t length;
        std::vector<uint8_t> body;
    };
    // At 300 bytes this is longer than a header and its tag count, so the content is what gets it
    // refused, not the length.
    const std::vector<uint8_t> garbage(300, 0x5A);
    const Case cases[] = {
        {"length beyond the file", 100000, std::vector<uint8_t>(16, 0)},
        {"length beyond any profile", uint32_t(kMaxColourProfileBytes + 1), {}},
        {"bytes that are no profile", uint32_t(garbage.size()), garbage},
    };
    for (const Case& c : cases) {
        TempFile file("profile_forged");
        file.Archive([&](CTgxBinaryArchive& archive) {
            // Save writes version 1. Since other versions are read too, the 7 cannot be the reason
            // for a refusal.
            archive.WriteUInt(7);  // any version is read
            archive.WriteUInt(c.length);
            if (!c.body.empty())
                archive.WriteRaw(c.body.data(), unsigned(c.body.size()));
        });
        CTgxBinaryArchive archive(file.Wide(), false);
        CColourProfile profile;
        EXPECT_FALSE(profile.Load(archive)) << c.what;
        EXPECT_EQ(profile.ColourSpace(), 0) << c.what;
    }
}

TEST(ColourProfile, MonitorProfileIsSRGBWithoutADisplayProfile)
{
    // This changes the environment of the whole process, so tests that run later find no display
    // either.
    unsetenv("DISPLAY");  // no X server: nothing publishes a profile
    const std::unique_ptr<CColourProfile> monitor = NewMonitorProfile();
    EXPECT_TRUE(monitor->IsValid());
    EXPECT_TRUE(*monitor == *NewSRGBProfile());
}

TEST(ColourProfile, EmbeddedCMYKProfileHasItsFormAndNeverChanges)
{
    // Two separate builds must agree byte for byte, and the copy must match them, so nothing that
    // varies between calls may enter the profile.
    const std::vector<uint8_t> first = BuildEmbeddedCMYKProfile();
    const std::vector<uint8_t> second = BuildEmbeddedCMYKProfile();
    EXPECT_EQ(first, second);
    EXPECT_EQ(CopyEmbeddedCMYKProfile(), first);

    // The reads below index the header and the tag count at offset 128 directly, so a shorter
    // result has to stop the test here.
    ASSERT_GT(first.size(), 132u);
    EXPECT_EQ(BigEndian32(first, 0), first.size());
    EXPECT_EQ(BigEndian32(first, 8), 0x02200000u);
    EXPECT_EQ(Signature(first, 12), "prtr");
    EXPECT_EQ(Signature(first, 16), "CMYK");
    EXPECT_EQ(Signature(first, 20), "Lab ");
    EXPECT_EQ(Signature(first, 36), "acsp");

    // The tag table: one table serves all three intents in each direction.
    std::map<std::string, uint32_t> offsets;
    // The tag count follows the header, and the entries start at 132 with twelve bytes each:
    // signature, offset and size. Entry 2 thus starts at 156.
    const uint32_t tags = BigEndian32(first, 128);
    for (uint32_t i = 0; i < tags; ++i) {
        const size_t entry = 132 + 12 * i;
        ASSERT_LE(BigEndian32(first, entry + 4) + BigEndian32(first, entry + 8), first.size());
        offsets[Signature(first, entry)] = BigEndian32(first, entry + 4);
    }
    // Presence is checked before the offsets are compared, because the square brackets below
    // insert a missing tag with offset 0, and two missing tags would then look shared.
    for (const char* tag :
         {"desc", "cprt", "wtpt", "A2B0", "A2B1", "A2B2", "B2A0", "B2A1", "B2A2", "gamt", "dscm"})
        EXPECT_EQ(offsets.count(tag), 1u) << tag;
    // Equal offsets mean that the entries point at the same data, which is stored once.
    EXPECT_EQ(offsets["A2B1"], offsets["A2B0"]);
    EXPECT_EQ(offsets["A2B2"], offsets["A2B0"]);
    EXPECT_EQ(offsets["B2A2"], offsets["B2A0"]);

    const std::unique_ptr<CColourProfile> profile = NewEmbeddedCMYKProfile();
    EXPECT_TRUE(profile->IsValid());
    EXPECT_EQ(profile->Description(), L"Basic CMYK");
    EXPECT_EQ(profile->ColourSpace(), 3);
    EXPECT_EQ(profile->Channels(), 4);
}
