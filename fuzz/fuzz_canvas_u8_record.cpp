// The 8-bit canvas record, read through the plain or the enciphered device.
#include "FuzzSupport.h"

#include "imaging/canvas/CCanvasU8.h"

using namespace OrvalisSDK;
using namespace OrvalisSDK::FuzzSupport;

// Loads a canvas from each input and takes a thrown const char* as a refusal, so a crash or
// another kind of exception is what stands out. Seeds come in two ways: canvases written by Save,
// and records that WriteRawRecord spells out field by field. MakeInput wraps both, so each starts
// with its device byte.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bytes stored;
    std::unique_ptr<CTgxBinaryArchive> archive = OpenInput(data, size, stored);
    if (!archive)
        return 0;
    CCanvasU8 canvas;
    try {
        canvas.Load(*archive);
    } catch (const char*) {
        // Reading errors and damaged blocks are the record's own failures.
    }
    return 0;
}

namespace {

// The casts keep the low eight bits, so red would wrap to 0 at column 16; the 5 by 3 seeds reach
// only 64 in red and green.
CCanvasU8 Gradient(uint32_t width, uint32_t height, uint32_t channels)
{
    CCanvasU8 canvas(width, height, channels, 0);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            canvas.SetPixel(x, y,
                            CCanvasColour::FromBytes(uint8_t(x * 16), uint8_t(y * 32), uint8_t(x ^ y), 200));
    return canvas;
}

// A record by an older method, written field by field: version, method, header, then rows.
void WriteRawRecord(CTgxBinaryArchive& archive, uint32_t version)
{
    const uint32_t width = 3, height = 2, channels = 2;
    archive.WriteUInt(version);
    archive.WriteUInt(0);  // raw rows
    archive.WriteUInt(8);
    archive.WriteUInt(channels);
    archive.WriteUInt(width);
    archive.WriteUInt(height);
    archive.WriteUInt(width * channels);
    // The optional fields follow the version: 0 adds none, 2 adds two zeros, 5 adds a one and two
    // floats; 3 would add the zeros and the one.
    if (version == 2 || version == 3) {
        archive.WriteUInt(0);
        archive.WriteUInt(0);
    }
    if (version >= 3)
        archive.WriteUInt(1);
    if (version >= 5) {
        archive.WriteFloat(1.0f);
        archive.WriteFloat(1.0f);
    }
    // Twelve bytes are exactly 2 rows of 3 pixels by 2 channels. Row 1 starts at byte 6, so a
    // larger size needs a longer array.
    const unsigned char rows[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    for (uint32_t y = 0; y < height; ++y)
        archive.WriteRaw(rows + y * width * channels, width * channels);
}

}  // namespace

void QuenFuzzSeeds(SeedSet& seeds)
{
    for (Device device : {Device::Plain, Device::Enciphered}) {
        const std::string prefix = device == Device::Plain ? "plain-" : "enciphered-";
        for (uint32_t channels = 1; channels <= 4; ++channels) {
            CCanvasU8 canvas = Gradient(5, 3, channels);
            seeds.Add(prefix + "delta-" + std::to_string(channels),
                      MakeInput(device, [&](CTgxBinaryArchive& archive) { canvas.Save(archive); }));
        }
        CCanvasU8 empty;
        seeds.Add(prefix + "empty",
                  MakeInput(device, [&](CTgxBinaryArchive& archive) { empty.Save(archive); }));
        for (uint32_t version : {0u, 2u, 5u})
            seeds.Add(
                prefix + "raw-v" + std::to_string(version),
                MakeInput(device, [&](CTgxBinaryArchive& archive) { WriteRawRecord(archive, version); }));
    }
}
