// The decoded bytes of one load's images: the canvases count until the load ends, a decoder's
// coefficient buffer only while it decodes.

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

// A share that holds the canvas is enough for a progressive image: its coefficients are checked
// against all the budget has left, and given back when the decode ends, so the next image has
// the whole of what is left again; only the canvases stay counted.
TEST(ImageBudget, CoefficientsAreHeldOnlyWhileTheImageDecodes)
{
    constexpr std::uint64_t raster = 64 * 64 * 3, coefficients = 3 * 64 * 128;
    const Bytes jpeg = ProgressiveFullChroma(64);
    JpegLoader loader;
    CImageBudget budget(0, 2 * raster + coefficients, "one load", "load");
    ImageLoader::Failure failure = ImageLoader::Failure::none;
    for (int image = 0; image < 2; ++image) {
        SCOPED_TRACE(image);
        const CPtr<CCanvasU8> decoded = budget.Decode(loader, jpeg, failure, raster);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(64u, decoded->Width());
        EXPECT_EQ(2 * raster + coefficients - (image + 1) * raster, budget.Left());
    }
    // What is left holds the coefficients but not the canvas beside them: an eighth would not fit
    // either, and the failure names the bound.
    EXPECT_FALSE(budget.Decode(loader, jpeg, failure));
    EXPECT_EQ(ImageLoader::Failure::beyond_bytes, failure);
    EXPECT_NE(std::string::npos,
              budget.FailureText(failure, "JPEG").find("safety limit on the images of one load"));
    EXPECT_EQ(coefficients, budget.Left());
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
