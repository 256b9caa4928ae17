// The PNG loader on whole files, unbounded and under small decode bounds.
#include "FuzzSupport.h"

#include "imaging/CodecTestSupport.h"
#include "imaging/codecs/PNGLoader.h"

using namespace OrvalisSDK;
using namespace OrvalisSDK::FuzzSupport;

// Hands the raw input to PNGLoader through LoadWholeAndBounded and always returns 0, so the
// decoded result is not judged here. The seeds are real PNG files built by EncodePng, covering
// several colour types, bit depths, both interlace settings and palettes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    PNGLoader loader;
    LoadWholeAndBounded(loader, data, size);
    return 0;
}

void QuenFuzzSeeds(SeedSet& seeds)
{
    struct Kind {
        const char* name;
        int colourType;
        int bitDepth;
    };
    const Kind kinds[] = {{"rgb8", PNG_COLOR_TYPE_RGB, 8},
                          {"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16},
                          {"grey1", PNG_COLOR_TYPE_GRAY, 1},
                          {"grey-alpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8}};
    for (const Kind& kind : kinds)
        for (bool interlaced : {false, true}) {
            CodecTest::PngFixture image;
            image.width = 9;
            image.height = 7;
            image.colourType = kind.colourType;
            image.bitDepth = kind.bitDepth;
            image.interlaced = interlaced;
            // The rows lie back to back in one buffer, so its size follows from the colour type,
            // depth and width set above; set those first.
            image.rows.resize(CodecTest::PngRowBytes(image) * image.height);
            // The cast wraps the ramp at 256: byte 8 is 232, byte 9 is 261 - 256 = 5.
            for (std::size_t i = 0; i < image.rows.size(); ++i)
                image.rows[i] = static_cast<uint8_t>(i * 29);
            seeds.Add(std::string(kind.name) + (interlaced ? "-interlaced" : ""),
                      CodecTest::EncodePng(image));
        }
    CodecTest::PngFixture palette;
    palette.width = 5;
    palette.height = 4;
    palette.colourType = PNG_COLOR_TYPE_PALETTE;
    palette.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    // In PNG, palette entries past the end of the alpha list are opaque, so only index 0 is half
    // transparent.
    palette.paletteAlpha = {128};
    palette.rows = Bytes(5 * 4, 1);
    seeds.Add("palette", CodecTest::EncodePng(palette));
    // A header of 4096 x 4096 that decodes to 48 MB from a few kilobytes of 1-bit indices.
    CodecTest::PngFixture large;
    large.width = large.height = 4096;
    large.colourType = PNG_COLOR_TYPE_PALETTE;
    large.bitDepth = 1;
    large.palette = {{200, 40, 10}, {0, 0, 0}};
    // Eight indices share a byte, so a row takes 4096 / 8 = 512 bytes.
    large.rows = Bytes(std::size_t(4096) * 512, 0);
    seeds.Add("palette-1bit-large", CodecTest::EncodePng(large));
}
