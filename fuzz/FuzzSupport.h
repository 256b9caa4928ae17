#pragma once
// What every fuzz target shares: a plain archive over a byte vector, the enciphered archive
// over the same bytes, and the seed set a target fills when its seed writer runs.
//
// A target file defines LLVMFuzzerTestOneInput and QuenFuzzSeeds; the build makes from it
// both the fuzzer and a seed writer (the same file with SeedMain.cpp).

#include "core/archive/CTgxBinaryArchive.h"
#include "threedio/io/C3DStringBufferSource.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace OrvalisSDK {

class CSceneNode;
class ImageLoader;

namespace FuzzSupport {

// This process's private folders: one model files are written to, one importers unpack into
// (also the process's TMPDIR, so what a load leaves behind shows there); removed at exit.
// The model folder sits inside a folder of bait files named as the targets name their files;
// a load that opens any file there, or directly inside the unpack folder, has let a name
// escape its folder (watched through inotify).
struct ModelFolders {
    std::string base;
    std::string models;
    std::string temp;
    int watch = -1;
    // True when a file outside the folders a load may read was opened since the last call.
    bool EscapeSeen() const;
    ModelFolders();
    ~ModelFolders();
    ModelFolders(const ModelFolders&) = delete;
    ModelFolders& operator=(const ModelFolders&) = delete;
};

// Whether the folder holds nothing but the bait files ModelFolders puts there.
bool HoldsOnlyBait(const std::string& folder);

using Bytes = std::vector<unsigned char>;

// Spellings of "../" that decode to it (seeds of the model file targets name their files
// through them; the bait beside the model folder makes a successful escape a finding).
inline const std::vector<std::string>& EscapingPrefixes()
{
    static const std::vector<std::string> prefixes = {"%2e%2e%2f", "%2e%2e/", ".%2e/", "%2E%2E%2F",
                                                      "file:%2e%2e/"};
    return prefixes;
}

// A plain binary archive whose device is a byte vector: written to the end, read from the
// start, and always able to tell its size.
class MemoryArchive : public CTgxBinaryArchive {
public:
    MemoryArchive() = default;
    MemoryArchive(const std::uint8_t* data, std::size_t size) : m_bytes(data, data + size) {}

    int Tell() override { return static_cast<int>(m_read); }
    bool Seek(int position) override;
    void DeviceWrite(const void* data, unsigned length) override;
    void DeviceRead(void* buffer, unsigned length) override;
    std::int64_t DeviceSize() override { return static_cast<std::int64_t>(m_bytes.size()); }

    const Bytes& Contents() const { return m_bytes; }

private:
    Bytes m_bytes;
    std::size_t m_read = 0;
};

// Which device a record target reads through: the first input byte chooses, the rest is the
// device's content (stored bytes: ciphertext for the enciphered device).
enum class Device : unsigned char { Plain = 0, Enciphered = 1 };

// The archive for an input whose first byte names the device; null for an empty input.
// stored receives the bytes the enciphered device reads (it must outlive the archive).
std::unique_ptr<CTgxBinaryArchive> OpenInput(const std::uint8_t* data, std::size_t size, Bytes& stored);

// Writes a record through the chosen device and returns it as a target input (device byte
// first). write receives the archive to write to.
template <class Write>
Bytes MakeInput(Device device, Write write);

// The seeds one target offers: named byte files.
class SeedSet {
public:
    void Add(const std::string& name, const Bytes& bytes) { m_seeds.push_back({name, bytes}); }
    void Add(const std::string& name, const std::string& text) { Add(name, Bytes(text.begin(), text.end())); }
    // Writes every seed under folder; false when a file cannot be written.
    bool WriteTo(const std::string& folder) const;

private:
    struct Seed {
        std::string name;
        Bytes bytes;
    };
    std::vector<Seed> m_seeds;
};

// Bytes of an enciphered record made by write (an archive keyed as the engine reads them).
Bytes EncipherRecord(void (*write)(CTgxBinaryArchive&, void*), void* context);

template <class Write>
Bytes MakeInput(Device device, Write write)
{
    Bytes input;
    if (device == Device::Plain) {
        MemoryArchive archive;
        write(static_cast<CTgxBinaryArchive&>(archive));
        input = archive.Contents();
    } else {
        input = EncipherRecord(
            [](CTgxBinaryArchive& archive, void* context) { (*static_cast<Write*>(context))(archive); },
            &write);
    }
    input.insert(input.begin(), static_cast<unsigned char>(device));
    return input;
}

// A text source whose named files are all one other text.
class TwoFileSource : public C3DStringBufferSource {
public:
    TwoFileSource(const std::string& text, const std::string& named)
        : C3DStringBufferSource(text.data(), text.size()), m_named(named)
    {}
    C3DDataSource* OpenRelative(const char*) override
    {
        return new C3DStringBufferSource(m_named.data(), m_named.size());
    }

private:
    std::string m_named;
};

// The parts of an input cut at its zero bytes: at most count parts, the last keeping the rest
// (zeros included); fewer when the input has fewer zeros.
std::vector<std::string> SplitInput(const std::uint8_t* data, std::size_t size, std::size_t count);

// Walks the scene as a frame gathers its models and aborts when a model holds a corner outside
// its vertex list.
void GatherAndCheckModels(CSceneNode& scene);

// The bytes of a zip file holding the entries (name, bytes), deflated; empty when it cannot be made.
std::string ZipBytes(const std::vector<std::pair<std::string, std::string>>& entries);

// One model load as the render tool makes it: the files (name, bytes) are written into a private
// folder of this process, the first is loaded through the scene importer (its textures decoded
// as images, its packages unpacked into the importer's own temporary folder), and the scene is
// walked as a frame gathers it (GatherAndCheckModels). Aborts when the load leaves a file
// behind; the folder is emptied afterwards.
void LoadModelFiles(const std::vector<std::pair<std::string, std::string>>& files);

// Decodes the bytes whole, then again under small bounds, and once more within a load of little
// decoding work, so the paths that decode smaller, refuse at the header or stop part way see
// every input too.
void LoadWholeAndBounded(ImageLoader& loader, const std::uint8_t* data, std::size_t size);

}  // namespace FuzzSupport
}  // namespace OrvalisSDK

// Each target's seeds; called by the seed writer only.
void QuenFuzzSeeds(OrvalisSDK::FuzzSupport::SeedSet& seeds);
