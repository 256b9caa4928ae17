#include "imaging/codecs/ImageLoader.h"
#include "imaging/codecs/JpegLoader.h"
#include "imaging/codecs/JpegxxLoader.h"
#include "imaging/codecs/PNGLoader.h"

#include "CodecTestSupport.h"

#include <gtest/gtest.h>

using namespace OrvalisSDK;
using namespace CodecTest;

namespace {

using Failure = ImageLoader::Failure;

// A 1-bit palette PNG of side x side, all index 0: a few hundred bytes that decode to
// side x side x 3 (x 4 with a transparent entry).
Bytes BoundsPalettePng(uint32_t side, bool transparent, bool interlaced = false)
{
    PngFixture fixture;
    fixture.width = side;
    fixture.height = side;
    fixture.colourType = PNG_COLOR_TYPE_PALETTE;
    fixture.bitDepth = 1;
    fixture.interlaced = interlaced;
    fixture.palette = {{200, 40, 10}, {0, 0, 0}};
    if (transparent)
        fixture.paletteAlpha = {128};
    fixture.rows.assign(std::size_t(side) * ((side + 7) / 8), 0);
    return EncodePng(fixture);
}

Bytes BoundsJpeg(uint32_t width, uint32_t height, bool progressive = false)
{
    JpegFixture fixture;
    fixture.width = width;
    fixture.height = height;
    fixture.pixels = Gradient(width, height, 3);
    fixture.progressive = progressive;
    return EncodeJpeg(fixture);
}

imagexx::decode_bounds DecodeBoundsOf(std::size_t side, std::uint64_t bytes)
{
    imagexx::decode_bounds bounds;
    bounds.max_side = side;
    bounds.max_bytes = bytes;
    return bounds;
}

}  // namespace

// A PNG counts at the size it decodes to: palette and 1-bit samples widen to 8-bit RGB(A), and an
// interlaced file holds a second whole raster while it decodes. Past a bound it is refused, and
// the failure names the bound.
TEST(DecodeBounds, PngsPastABoundAreRefusedAtTheirDecodedSize)
{
    const Bytes opaque = BoundsPalettePng(512, false);           // decodes to 786 432 bytes
    const Bytes clear = BoundsPalettePng(512, true);             // 1 048 576 bytes
    const Bytes interlaced = BoundsPalettePng(64, false, true);  // 12 288, held twice
    ASSERT_LT(opaque.size(), 2000u);
    const struct {
        const Bytes* png;
        imagexx::decode_bounds bounds;
        Failure failure;
    } cases[] = {
        {&opaque, DecodeBoundsOf(0, 0), Failure::none},
        {&opaque, DecodeBoundsOf(512, 786432), Failure::none},
        {&opaque, DecodeBoundsOf(511, 0), Failure::beyond_side},
        {&opaque, DecodeBoundsOf(0, 786431), Failure::beyond_bytes},
        {&clear, DecodeBoundsOf(0, 786432), Failure::beyond_bytes},
        {&clear, DecodeBoundsOf(0, 1048576), Failure::none},
        {&interlaced, DecodeBoundsOf(0, 2 * 12288), Failure::none},
        {&interlaced, DecodeBoundsOf(0, 2 * 12288 - 1), Failure::beyond_bytes},
    };
    PNGLoader loader;
    for (const auto& c : cases) {
        Failure failure = Failure::none;
        const CPtr<CCanvasU8> image = loader.Load(*c.png, c.bounds, failure);
        EXPECT_EQ(c.failure, failure) << c.bounds.max_side << " " << c.bounds.max_bytes;
        EXPECT_EQ(c.failure == Failure::none, bool(image));
    }
}

// A JPEG past a bound is decoded at the largest of 1/2, 1/4, 1/8 of its size within it, its
// physical size unchanged; beyond 1/8 it is refused.
TEST(DecodeBounds, JpegsPastABoundAreDecodedSmaller)
{
    const Bytes jpeg = BoundsJpeg(200, 120);
    const struct {
        imagexx::decode_bounds bounds;
        uint32_t width, height;  // 0: refused
        Failure failure;
    } cases[] = {
        {DecodeBoundsOf(200, 200 * 120 * 3), 200, 120, Failure::none},
        {DecodeBoundsOf(199, 0), 100, 60, Failure::none},
        {DecodeBoundsOf(0, 200 * 120 * 3 - 1), 100, 60, Failure::none},
        {DecodeBoundsOf(60, 0), 50, 30, Failure::none},
        {DecodeBoundsOf(0, 50 * 30 * 3 - 1), 25, 15, Failure::none},
        {DecodeBoundsOf(24, 0), 0, 0, Failure::beyond_side},
        {DecodeBoundsOf(0, 25 * 15 * 3 - 1), 0, 0, Failure::beyond_bytes},
    };
    JpegLoader loader;
    for (const auto& c : cases) {
        Failure failure = Failure::none;
        const CPtr<CCanvasU8> image = loader.Load(jpeg, c.bounds, failure);
        EXPECT_EQ(c.failure, failure) << c.bounds.max_side << " " << c.bounds.max_bytes;
        ASSERT_EQ(c.width != 0, bool(image));
        if (image) {
            EXPECT_EQ(c.width, image->Width());
            EXPECT_EQ(c.height, image->Height());
        }
    }

    JpegFixture dense;
    dense.width = 160;
    dense.height = 80;
    dense.pixels = Gradient(160, 80, 3);
    dense.densityUnit = 1;  // 80 dots per inch: 50.8 x 25.4 mm whatever the decoded size
    dense.xDensity = dense.yDensity = 80;
    const Bytes bytes = EncodeJpeg(dense);
    jpegxx::loader decoder(4096);
    decoder.set_bounds(DecodeBoundsOf(40, 0));
    imagexx::iterator_source::iterator position = bytes.begin();
    imagexx::iterator_source source(position, bytes.end());
    decoder.read_header(source);
    EXPECT_EQ(40u, decoder.details().width);
    EXPECT_NEAR(50.8, decoder.details().physical_width, 1e-9);
    EXPECT_NEAR(25.4, decoder.details().physical_height, 1e-9);
}

// A progressive file is decoded through a coefficient buffer of its whole stored size, which no
// scale makes smaller: it counts against the bytes.
TEST(DecodeBounds, ProgressiveJpegsCountTheirCoefficients)
{
    const Bytes progressive = BoundsJpeg(128, 128, true);
    const Bytes baseline = BoundsJpeg(128, 128, false);
    JpegLoader loader;
    Failure failure = Failure::none;
    EXPECT_TRUE(loader.Load(baseline, DecodeBoundsOf(0, 128 * 128 * 3), failure));
    EXPECT_FALSE(loader.Load(progressive, DecodeBoundsOf(0, 128 * 128 * 3), failure));
    EXPECT_EQ(Failure::beyond_bytes, failure);
    // Coefficients of 4:2:0 colour: 1.5 blocks of 64 two-byte values per 8 x 8 pixels.
    EXPECT_TRUE(loader.Load(progressive, DecodeBoundsOf(0, 128 * 128 * 3 + 128 * 128 * 3), failure));
}

// With a bound of its own on the codec's buffer, the raster counts against max_bytes and the
// coefficients against max_buffer_bytes: a progressive file whose raster fits is decoded at full
// size as long as its coefficients fit their bound, which no scale makes smaller.
TEST(DecodeBounds, ProgressiveCoefficientsMayBeBoundedApart)
{
    JpegFixture fixture;  // 4:4:4 at 128 x 128: 768 blocks of coefficients, 98 304 bytes
    fixture.width = fixture.height = 128;
    fixture.pixels = Gradient(128, 128, 3);
    fixture.progressive = true;
    fixture.fullChroma = true;
    const Bytes jpeg = EncodeJpeg(fixture);
    constexpr std::uint64_t raster = 128 * 128 * 3, coefficients = 768 * 128;
    const auto bounds = [](std::uint64_t bytes, std::uint64_t buffer) {
        imagexx::decode_bounds b = DecodeBoundsOf(0, bytes);
        b.max_buffer_bytes = buffer;
        return b;
    };
    const struct {
        imagexx::decode_bounds bounds;
        uint32_t side;  // 0: refused
    } cases[] = {
        {bounds(raster, coefficients), 128},
        {bounds(raster, 0), 0},  // no bound apart: the raster's bound holds both
        {bounds(raster + coefficients, 0), 128},
        {bounds(raster, coefficients - 1), 0},
        {bounds(raster - 1, coefficients), 64},
        {bounds(0, coefficients), 128},
    };
    JpegLoader loader;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.bounds.max_bytes << " " << c.bounds.max_buffer_bytes);
        Failure failure = Failure::none;
        const CPtr<CCanvasU8> image = loader.Load(jpeg, c.bounds, failure);
        ASSERT_EQ(c.side != 0, bool(image));
        EXPECT_EQ(c.side ? Failure::none : Failure::beyond_bytes, failure);
        if (image) {
            EXPECT_EQ(c.side, image->Width());
        }
    }
}
