// The crypt file collection: its directory, then every member extracted.
#include "FuzzSupport.h"

#include "core/archive/CFileCollection.h"
#include "core/memory/CompressedBlock.h"
#include "core/text/Strings.h"

using namespace OrvalisSDK;
using namespace OrvalisSDK::FuzzSupport;

// Opens a collection over the input and extracts its members by name, taking a thrown const char*
// as a refusal. The collection receives the archive through release and ends with the try block,
// before the stored bytes the archive may read from. The seeds come from WriteCollection, which
// lays out a directory with offsets computed in advance, then the contents in the same order.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bytes stored;
    std::unique_ptr<CTgxBinaryArchive> archive = OpenInput(data, size, stored);
    if (!archive)
        return 0;
    try {
        CFileCollection collection(archive.release());
        std::vector<unsigned char> member;
        for (const CFileCollectionEntry& entry : collection.Entries()) {
            // An inner try per member lets the loop go on to later members after one fails to
            // extract.
            try {
                collection.Extract(entry.name, member);
            } catch (const char*) {}
        }
    } catch (const char*) {}
    return 0;
}

namespace {

struct Member {
    std::string name;
    std::string text;
    bool compressed;
};

// A collection of the given members (version 2 entries).
void WriteCollection(CTgxBinaryArchive& archive, const std::vector<Member>& members)
{
    // Contents are prepared before anything is written, because the directory records each stored
    // size, known only after compression.
    std::vector<Bytes> contents;
    for (const Member& member : members) {
        Bytes bytes(member.text.begin(), member.text.end());
        if (member.compressed) {
            Bytes block;
            CompressBlock(bytes, block);
            bytes = block;
        }
        contents.push_back(bytes);
    }
    // Contents follow the directory, whose stored length is known in advance: every typed
    // value is one device call, a string one for its count and one per byte.
    auto span = [&](unsigned length) { return static_cast<uint32_t>(archive.DeviceSpan(length)); };
    auto stringSpan = [&](const std::string& text) { return span(4) + uint32_t(text.size()) * span(1); };
    const std::string signature = WideToUtf8(kCryptSignature);
    uint32_t offset = uint32_t(archive.Tell()) + stringSpan(signature) + 2 * span(4);
    // These sums mirror the writes below and must change with them. An entry is its name, one bool
    // and four 4-byte values; where spans equal lengths, "sky.hdr" takes 4 + 7 + 1 + 16 = 28
    // bytes.
    for (const Member& member : members)
        offset += stringSpan(member.name) + span(1) + 4 * span(4);

    archive.WriteString(signature);
    archive.WriteInt(2);
    archive.WriteInt(static_cast<int32_t>(members.size()));
    for (std::size_t i = 0; i < members.size(); ++i) {
        archive.WriteInt(2);
        archive.WriteString(members[i].name);
        archive.WriteBool(members[i].compressed);
        archive.WriteUInt(static_cast<uint32_t>(members[i].text.size()));
        archive.WriteUInt(offset);
        archive.WriteUInt(static_cast<uint32_t>(contents[i].size()));
        // The next member starts after this one's stored bytes, counted as a single call because
        // WriteRaw below writes them in one. With plain spans, the 35 bytes of "scene.zae" put
        // "sky.hdr" 35 further on.
        offset += span(static_cast<unsigned>(contents[i].size()));
    }
    for (const Bytes& bytes : contents)
        archive.WriteRaw(bytes.data(), static_cast<unsigned>(bytes.size()));
}

}  // namespace

void QuenFuzzSeeds(SeedSet& seeds)
{
    const std::vector<Member> members = {
        {"scene.zae", "model bytes model bytes model bytes", false},
        {"sky.hdr", "radiance radiance radiance radiance radiance", true},
        {"empty", "", false},
    };
    for (Device device : {Device::Plain, Device::Enciphered}) {
        const std::string prefix = device == Device::Plain ? "plain-" : "enciphered-";
        // The collection is written anew for each device, since its offsets depend on that
        // device's spans.
        seeds.Add(prefix + "three",
                  MakeInput(device, [&](CTgxBinaryArchive& archive) { WriteCollection(archive, members); }));
    }
}
