// The decoded bytes of one load's images: the canvases count until the load ends, a decoder's
// coefficient buffer only while it decodes, bounded apart.

#include <gtest/gtest.h>

#include "imaging/CodecTestSupport.h"
#include "imaging/codecs/JpegLoader.h"
#include "sceneio/materials/CImageBudget.h"

using namespace OrvalisSDK;
using namespace CodecTest;

namespace {

// A progressive 4:4:4 colour JPEG of side x side: side x side x 3 bytes decoded, and as many
// again twice over in coefficients while it decodes.
Bytes ProgressiveFullChroma(std::uint32_t side)
{
    JpegFixture fixture;
    fixture.width = fixture.height = side;
    fixture.pixels = Gradient(side, side, 3);
    fixture.progressive = true;
    fixture.fullChroma = true;
    return EncodeJpeg(fixture);
}

}  // namespace

// A share that holds the canvas is enough for a progressive image: its coefficients are bounded
// by the budget's bytes alone, whatever the canvases hold, and given back when the decode ends;
// only the canvases stay counted. A buffer past the whole budget is refused at every scale.
TEST(ImageBudget, CoefficientsAreHeldOnlyWhileTheImageDecodes)
{
    constexpr std::uint64_t raster = 64 * 64 * 3, coefficients = 3 * 64 * 128;  // twice the raster
    const Bytes jpeg = ProgressiveFullChroma(64);
    JpegLoader loader;
    CImageBudget budget(0, raster + coefficients, "one load", "load");
    ImageLoader::Failure failure = ImageLoader::Failure::none;
    for (int image = 0; image < 3; ++image) {
        SCOPED_TRACE(image);
        const CPtr<CCanvasU8> decoded = budget.Decode(loader, jpeg, failure, raster);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(64u, decoded->Width());
        EXPECT_EQ(raster + coefficients - (image + 1) * raster, budget.Left());
    }
    EXPECT_FALSE(budget.Decode(loader, jpeg, failure));
    EXPECT_EQ(ImageLoader::Failure::beyond_bytes, failure);

    CImageBudget small(0, coefficients - 1, "one load", "load");
    EXPECT_FALSE(small.Decode(loader, jpeg, failure));
    EXPECT_EQ(ImageLoader::Failure::beyond_bytes, failure);
    EXPECT_NE(std::string::npos,
              small.FailureText(failure, "JPEG").find("safety limit on the images of one load"));
    EXPECT_EQ(coefficients - 1, small.Left());
}

// Every failure reads as a clause the importers and the environment loader put after a name.
TEST(ImageBudget, FailuresSayWhy)
{
    const CImageBudget budget(512, std::uint64_t(3) << 20, "one environment package", "package");
    using Failure = ImageLoader::Failure;
    const struct {
        Failure failure;
        const char* starts;
    } cases[] = {
        {Failure::none, ""},
        {Failure::not_decodable, "it is not a PNG image that can be decoded"},
        {Failure::too_large, "the image is too large"},
        {Failure::out_of_memory, "there is not enough memory to decode it"},
        {Failure::beyond_side, "it is larger than the 512 pixels a side the graphics take"},
        {Failure::beyond_bytes,
         "decoding it would pass the 3 MB safety limit on the images of one environment "
         "package; raise it with the render tool's --image-limits package=MB"},
        {Failure::beyond_work, "decoding it would take more work than one load may spend; raise it with the "
                               "render tool's --load-limits decode=MB"},
    };
    for (const auto& c : cases) {
        const std::string text = budget.FailureText(c.failure, "PNG");
        EXPECT_EQ(0u, text.rfind(c.starts, 0)) << text;
        EXPECT_EQ(c.failure == Failure::none, text.empty()) << text;
    }
}
