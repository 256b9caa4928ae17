/*
 * Builds small packages and checks what a collection reads back or which error it throws.
 * WriteCollection writes a directory followed by the members' data, and Member can override the
 * recorded sizes and offset to make the directory lie. Package keeps the result in memory,
 * enciphered, and opens it as a collection; one test uses a temporary file instead. Errors in the
 * header and directory appear on opening, while a member's false sizes and offsets appear when it
 * is extracted. Several tests fill the output beforehand to show that a failed call leaves it
 * alone.
 */
#include "core/archive/CFileCollection.h"

#include "core/archive/CArrayEncryptedArchive.h"
#include "core/archive/CTgxEncryptedArchive.h"
#include "core/archive/EncryptedArchiveFactory.h"
#include "core/memory/CompressedBlock.h"

#include "ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace OrvalisSDK;
using namespace ArchiveTest;

namespace {

// The entry version decides which fields are written: below 1 nothing follows it, 1 has name,
// offset and stored size, and from 2 on the compressed flag and unpacked size are added.
struct Member {
    std::int32_t version = 2;
    std::string name;
    bool compressed = false;
    Bytes data;
    std::optional<std::uint32_t> size, offset, storedSize;  // overrides of the honest values
};

// Writes a collection the way a package producer does: directory, then the members' data;
// the directory is written twice, the second time with the offsets the first pass found.
void WriteCollection(CTgxBinaryArchive& ar, const std::string& signature, std::int32_t version,
                     const std::vector<Member>& members)
{
    // These are the bytes as they lie in the package: the recorded stored size comes from here,
    // while the unpacked size comes from the member's data.
    std::vector<Bytes> stored;
    for (const Member& m : members) {
        Bytes s = m.data;
        if (m.compressed)
            CompressBlock(m.data, s);
        stored.push_back(s);
    }
    // The first pass writes zero offsets to find out where the data lands. This relies on an
    // offset taking the same room whatever its value, or the second directory would shift against
    // the data.
    std::vector<std::uint32_t> offsets(members.size(), 0);
    for (int pass = 0; pass < 2; ++pass) {
        // A failed assertion returns from this function alone; the calling test runs on.
        ASSERT_TRUE(pass == 0 || ar.Seek(0));
        ar.WriteString(signature);
        ar.WriteInt(version);
        ar.WriteInt(std::int32_t(members.size()));
        for (std::size_t i = 0; i < members.size(); ++i) {
            const Member& m = members[i];
            ar.WriteInt(m.version);
            if (m.version < 1)
                continue;
            ar.WriteString(m.name);
            if (m.version >= 2) {
                ar.WriteBool(m.compressed);
                ar.WriteUInt(m.size.value_or(std::uint32_t(m.data.size())));
            }
            ar.WriteUInt(m.offset.value_or(offsets[i]));
            ar.WriteUInt(m.storedSize.value_or(std::uint32_t(stored[i].size())));
        }
        // The data is written once. The second pass stops after the directory and leaves the data
        // behind it as it was.
        if (pass == 0) {
            for (std::size_t i = 0; i < members.size(); ++i) {
                offsets[i] = std::uint32_t(ar.Tell());
                ar.WriteRaw(stored[i].data(), unsigned(stored[i].size()));
            }
        }
    }
}

// A package in memory: the bytes outlive the collection that reads them.
struct Package {
    Bytes bytes;

    Package(const std::string& signature, std::int32_t version, const std::vector<Member>& members)
    {
        // The writer is destroyed when the constructor ends, so it is finished with the bytes
        // before Open reads them.
        std::unique_ptr<CArrayEncryptedArchive> ar(CreateEncryptedMemoryArchive(&bytes, true));
        WriteCollection(*ar, signature, version, members);
    }
    // The collection reads its directory while it is constructed, so a bad header throws from this
    // call.
    std::unique_ptr<CFileCollection> Open()
    {
        return std::make_unique<CFileCollection>(CreateEncryptedMemoryArchive(&bytes, false));
    }
};

Member Plain(const std::string& name, const std::string& text, std::int32_t version = 2)
{
    Member m;
    m.version = version;
    m.name = name;
    m.data.assign(text.begin(), text.end());
    return m;
}

// The data is given unpacked; WriteCollection compresses it.
Member Packed(const std::string& name, const Bytes& data)
{
    Member m;
    m.name = name;
    m.compressed = true;
    m.data = data;
    return m;
}

Bytes Text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

}  // namespace

TEST(FileCollection, HeaderVersionsAndSignatures)
{
    struct Case {
        const char* signature;
        std::int32_t version;
        const char* error;  // "" = opens
    };
    // Versions up to 2 open, zero and negative ones included. The signature must match as a whole:
    // a longer, shorter or differently cased one is refused, and bytes that are not valid UTF-8
    // give the same error rather than one about text.
    const Case cases[] = {
        {"Vendrik Crypt", 2, ""},
        {"Vendrik Crypt", 0, ""},
        {"Vendrik Crypt", -1, ""},
        {"Vendrik Crypt", 3, kCryptInvalidVersion},
        {"Vendrik Crypt!", 2, kCryptNotACryptFile},
        {"vendrik crypt", 2, kCryptNotACryptFile},
        {"Vendrik", 2, kCryptNotACryptFile},
        {"\xC3\x28 not text", 2, kCryptNotACryptFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.signature << " v" << c.version);
        Package package(c.signature, c.version, {});
        std::unique_ptr<CFileCollection> collection;
        EXPECT_EQ(ThrownText([&] { collection = package.Open(); }), c.error);
        if (collection) {
            // The byte already in the output shows that a failed lookup does not clear it.
            Bytes out = {1};
            EXPECT_FALSE(collection->Extract(L"anything", out));
            EXPECT_EQ(out, Bytes{1});
        }
    }
}

TEST(FileCollection, EntryVersionsDecideTheFields)
{
    // An entry version above 2 is accepted and read with the fields of version 2, unlike a package
    // version above 2.
    Member v3 = Packed("three.txt", Text("read like version two"));
    v3.version = 3;
    Package package("Vendrik Crypt", 2,
                    {Plain("one.txt", "first version", 1), Plain("two.txt", "plain"), v3,
                     Packed("sky/face+x.png", Bytes(5000, 0x42))});
    auto collection = package.Open();
    const auto& entries = collection->Entries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].name, L"one.txt");
    EXPECT_FALSE(entries[0].compressed);
    // A version 1 entry records no unpacked size, so the stored size has to serve for both.
    EXPECT_EQ(entries[0].size, entries[0].storedSize);
    EXPECT_TRUE(entries[2].compressed);

    Bytes out;
    ASSERT_TRUE(collection->Extract(L"one.txt", out));
    EXPECT_EQ(out, Text("first version"));
    ASSERT_TRUE(collection->Extract(L"two.txt", out));
    EXPECT_EQ(out, Text("plain"));
    ASSERT_TRUE(collection->Extract(L"three.txt", out));
    EXPECT_EQ(out, Text("read like version two"));
    ASSERT_TRUE(collection->Extract(L"sky/face+x.png", out));
    EXPECT_EQ(out, Bytes(5000, 0x42));

    // One entry of version 0 makes the whole package fail to open, although a good entry comes
    // before it.
    Package broken("Vendrik Crypt", 2, {Plain("ok.txt", "x"), Plain("bad", "", 0)});
    EXPECT_EQ(ThrownText([&] { broken.Open(); }), kCryptHeaderError);
}

TEST(FileCollection, NamesMatchExactlyAndTheFirstWins)
{
    Package package("Vendrik Crypt", 2, {Plain("Light.txt", "first"), Plain("Light.txt", "second")});
    auto collection = package.Open();
    Bytes out;
    ASSERT_TRUE(collection->Extract(L"Light.txt", out));
    EXPECT_EQ(out, Text("first"));
    // Neither another case nor a shortened name matches, and the output still holds the text of
    // the last successful call.
    EXPECT_FALSE(collection->Extract(L"light.txt", out));
    EXPECT_FALSE(collection->Extract(L"Light.tx", out));
    EXPECT_EQ(out, Text("first"));
}

TEST(FileCollection, EmptyMembers)
{
    Member emptyPacked;
    emptyPacked.name = "packed";
    emptyPacked.compressed = true;
    // The directory then claims no stored bytes at all. For a plain member that is a valid empty
    // file, but a compressed one lacks even its block header, hence the different outcomes.
    emptyPacked.storedSize = 0;
    Package package("Vendrik Crypt", 2, {Plain("empty", ""), emptyPacked});
    auto collection = package.Open();
    Bytes out = {1, 2};
    EXPECT_TRUE(collection->Extract(L"empty", out));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(ThrownText([&] { collection->Extract(L"packed", out); }), kBlockBadHeader);
}

TEST(FileCollection, MembersCutShortThrowTheReadingErrorBeforeReading)
{
    Member pastEnd = Plain("past-end", "abc");
    // 1 << 20 is 1,048,576, far beyond the end of this small package.
    pastEnd.offset = 1u << 20;
    Member huge = Plain("huge", "abc");
    huge.storedSize = 0xFFFFFFF0u;  // would be a 4 GB allocation if trusted
    Member hugePacked = Packed("huge-packed", Text("abc"));
    // This still fits a signed 32-bit integer, so a test for negative sizes alone would not catch
    // it.
    hugePacked.storedSize = 0x7FFFFFF0u;
    Member farOffset = Plain("far", "abc");
    farOffset.offset = 0x90000000u;  // beyond any seekable position
    // Written last, so that 64 bytes from its valid offset leave the package; an earlier member
    // would run into its neighbour's data instead.
    Member overlong = Plain("overlong", "abcdefgh");
    overlong.storedSize = 64;  // runs past the end of the package
    Package package("Vendrik Crypt", 2, {pastEnd, huge, hugePacked, farOffset, overlong});
    // Opening succeeds, since false offsets and sizes are not noticed until a member is extracted.
    auto collection = package.Open();
    for (const wchar_t* name : {L"past-end", L"huge", L"huge-packed", L"far", L"overlong"}) {
        SCOPED_TRACE(std::string(name, name + std::wcslen(name)));
        Bytes out = {7};
        EXPECT_EQ(ThrownText([&] { collection->Extract(name, out); }), kArchiveReadingError);
        EXPECT_EQ(out, Bytes{7});
    }
}

TEST(FileCollection, CompressedMemberIsBoundedByItsRecordedSize)
{
    Member understated = Packed("liar", Bytes(10000, 1));
    // The member unpacks to 10000 bytes but the directory says 100. Extraction must fail rather
    // than grow the output past the recorded size.
    understated.size = 100;
    Package package("Vendrik Crypt", 2, {understated});
    auto collection = package.Open();
    Bytes out;
    EXPECT_EQ(ThrownText([&] { collection->Extract(L"liar", out); }), kBlockDecompressionFailed);
    EXPECT_LE(out.size(), 100u);
}

TEST(FileCollection, GarbageAndWrongKeysFailOnTheHeader)
{
    Bytes garbage(4096);
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<unsigned char>(i * 151 + 13);
    const unsigned char otherKey[] = {1, 2, 3, 4, 5, 6, 7, 8};
    Package package("Vendrik Crypt", 2, {Plain("a", "b")});
    // Both buffers are read with a key they were not written with. The deciphered start is noise,
    // so either the signature differs or a senseless length runs past the data; both errors are
    // accepted.
    for (Bytes* bytes : {&garbage, &package.bytes}) {
        const std::string error =
            ThrownText([&] { CFileCollection c(new CArrayEncryptedArchive(bytes, false, otherKey, 8)); });
        EXPECT_TRUE(error == kCryptNotACryptFile || error == kArchiveReadingError) << error;
    }
    EXPECT_EQ(ThrownText([&] {
                  package.bytes.clear();
                  package.Open();
              }),
              kArchiveReadingError);
}

TEST(FileCollection, ExtractsFromAnEncipheredFile)
{
    const TempFile file("quen-collection");
    ASSERT_TRUE(file.Made());
    const std::wstring path = file.Wide();
    // The file is kept larger than 64 KB, so the member is far longer than those of the in-memory
    // tests.
    Bytes image(70000);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<unsigned char>((i * i) >> 7);
    {
        // The inner scope destroys the writer before the same path is opened for reading below.
        std::unique_ptr<CTgxEncryptedArchive> out(CreateEncryptedFileArchive(path, true));
        WriteCollection(*out, "Vendrik Crypt", 2,
                        {Packed("irradiance/0.png", image), Plain("lights.txt", "1 2 3")});
    }
    CFileCollection collection(CreateEncryptedFileArchive(path, false));
    Bytes out;
    ASSERT_TRUE(collection.Extract(L"irradiance/0.png", out));
    EXPECT_EQ(out, image);
    ASSERT_TRUE(collection.Extract(L"lights.txt", out));
    EXPECT_EQ(out, Text("1 2 3"));
}

TEST(FileCollection, NullSourceExtractsNothing)
{
    // A null source is accepted and behaves like a package without members, so nothing throws.
    CFileCollection collection(nullptr);
    Bytes out;
    EXPECT_FALSE(collection.Extract(L"x", out));
    EXPECT_TRUE(collection.Entries().empty());
}
