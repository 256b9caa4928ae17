// The JPEG loader on whole files, unbounded and under small decode bounds (decoded smaller).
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
}
