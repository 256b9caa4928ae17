// The JPEG loader on whole files, unbounded, under small decode bounds (decoded smaller) and
// within a load of little decoding work (stopped part way).
#include "FuzzSupport.h"

#include "imaging/CodecTestSupport.h"
#include "imaging/codecs/JpegLoader.h"

using namespace OrvalisSDK;
using namespace OrvalisSDK::FuzzSupport;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    JpegLoader loader;
    LoadWholeAndBounded(loader, data, size);
    return 0;
}

void QuenFuzzSeeds(SeedSet& seeds)
{
    for (int components : {1, 3})
        for (bool progressive : {false, true}) {
            CodecTest::JpegFixture image;
            image.width = 19;
            image.height = 11;
            image.components = components;
            image.inSpace = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
            image.progressive = progressive;
            for (uint32_t i = 0; i < image.width * image.height * uint32_t(components); ++i)
                image.pixels.push_back(static_cast<uint8_t>(i * 37));
            seeds.Add(std::string(components == 1 ? "grey" : "rgb") + (progressive ? "-progressive" : ""),
                      CodecTest::EncodeJpeg(image));
        }
    // Past the small bounds: decoded at 1/4.
    CodecTest::JpegFixture large;
    large.width = large.height = 200;
    large.pixels = CodecTest::Gradient(200, 200, 3);
    seeds.Add("rgb-200", CodecTest::EncodeJpeg(large));
    // Colour at full resolution, progressive: coefficients twice the raster while it decodes.
    large.progressive = true;
    large.fullChroma = true;
    seeds.Add("rgb-200-progressive-444", CodecTest::EncodeJpeg(large));
    // Hundreds of scans of a few bytes each, every one a pass over all the blocks: past the
    // decoding work of the small load, in Huffman and in arithmetic coding.
    seeds.Add("grey-253-scans", CodecTest::ManyScanJpeg(64, 4));
    seeds.Add("grey-253-scans-arithmetic", CodecTest::ManyScanJpeg(64, 4, true));
}
