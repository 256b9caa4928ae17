// The float canvas record (with its embedded 8-bit records), through either device.
#include "FuzzSupport.h"

#include "imaging/canvas/CCanvasF32.h"

using namespace OrvalisSDK;
using namespace OrvalisSDK::FuzzSupport;

// Loads a canvas from the input through the device its first byte picks, and takes a thrown const
// char* as a normal refusal; any other exception escapes and ends the run. The seeds go the
// opposite way: canvases are saved through MakeInput into inputs of the same form.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bytes stored;
    std::unique_ptr<CTgxBinaryArchive> archive = OpenInput(data, size, stored);
    if (!archive)
        return 0;
    CCanvasF32 canvas;
    try {
        canvas.Load(*archive);
    } catch (const char*) {}
    return 0;
}

void QuenFuzzSeeds(SeedSet& seeds)
{
    for (Device device : {Device::Plain, Device::Enciphered}) {
        const std::string prefix = device == Device::Plain ? "plain-" : "enciphered-";
        // Unit-range channels travel as embedded 8-bit records, others as float blocks.
        for (float scale : {1.0f, 4.0f}) {
            // At scale 1 red reaches 0.75 and green about 0.67; at scale 4 they reach 3 and about
            // 2.67 while blue stays 0.5, so the wide seed mixes both kinds of channel.
            CCanvasF32 canvas(4, 3, 3);
            for (uint32_t y = 0; y < 3; ++y)
                for (uint32_t x = 0; x < 4; ++x)
                    canvas.SetPixel(x, y, CCanvasColour(scale * x / 4.0f, scale * y / 3.0f, 0.5f, 1.0f));
            seeds.Add(prefix + (scale == 1.0f ? "unit" : "wide"),
                      MakeInput(device, [&](CTgxBinaryArchive& archive) { canvas.Save(archive); }));
        }
        CCanvasF32 empty;
        seeds.Add(prefix + "empty",
                  MakeInput(device, [&](CTgxBinaryArchive& archive) { empty.Save(archive); }));
    }
}
