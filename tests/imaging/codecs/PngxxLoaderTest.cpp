/*
 * Checks the pngxx PNG reader on files encoded in memory: conversion to 8-bit samples,
 * interlacing, physical size, call order and failures. Most tests go through PngDecode, which
 * reads a whole file into details and a packed raster. The call-order and source-exception tests
 * drive pngxx::loader step by step, with read_header before details and read_raster. Rgb8 and
 * Palette4 supply the images that several tests share.
 */
#include "imaging/codecs/PngxxLoader.h"

#include "CodecTestSupport.h"

#include <gtest/gtest.h>

#include <iterator>

using namespace OrvalisSDK;
using namespace CodecTest;

namespace {

struct PngDecoded {
    imagexx::raster_details details;
    Bytes raster;
};

PngDecoded PngDecode(const Bytes& file)
{
    PngDecoded out;
    // The raster grows by appending, so it starts empty. Exceptions from the reader pass through
    // to the caller, which the failure tests depend on.
    out.details = pngxx::ReadPngImage(file.begin(), file.end(), std::back_inserter(out.raster));
    return out;
}

// Leaves colour type and bit depth at the fixture's defaults, which decode as 8-bit RGB.
PngFixture Rgb8(uint32_t width, uint32_t height)
{
    PngFixture fixture;
    fixture.width = width;
    fixture.height = height;
    fixture.rows = Gradient(width, height, 3);
    return fixture;
}

// 4-bit palette of 3 entries with a transparency chunk; pixels cycle 0, 1, 2.
PngFixture Palette4(uint32_t width, uint32_t height)
{
    PngFixture fixture;
    fixture.width = width;
    fixture.height = height;
    fixture.colourType = PNG_COLOR_TYPE_PALETTE;
    fixture.bitDepth = 4;
    fixture.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    // Two alpha values for three entries: index 0 is transparent, index 1 half transparent, and
    // index 2 has none and so comes out as 255.
    fixture.paletteAlpha = {0, 128};
    // PngRowBytes works from the fixture itself, so width, colour type and depth have to be set
    // before this. The bytes must start at zero because the loop ORs the indices in.
    fixture.rows.assign(PngRowBytes(fixture) * height, 0);
    // Two pixels share a byte, the left one in the high four bits. A 5 x 1 image has indices 0, 1,
    // 2, 0, 1 and becomes 0x01, 0x20, 0x10, with the last low half unused.
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            fixture.rows[y * PngRowBytes(fixture) + x / 2] |= uint8_t(((x + y) % 3) << (x % 2 ? 0 : 4));
    return fixture;
}

}  // namespace

// Every colour type and depth comes out as 8-bit samples; transparency becomes alpha.
TEST(PngxxLoader, PixelFormatsBecomeEightBitSamples)
{
    struct Case {
        const char* name;
        PngFixture fixture;
        int format;
        Bytes expected;
    };
    // Samples are stored high byte first and reduced by keeping the high byte: 0x1234 gives 0x12.
    // 0x00FF shows that there is no rounding, since the nearest 8-bit value would be 1 and the
    // expected one is 0.
    PngFixture rgb16;
    rgb16.width = 2;
    rgb16.bitDepth = 16;
    rgb16.rows = {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0x00, 0x00, 0xFF, 0x80, 0x01, 0x7F, 0xFE};
    PngFixture grey1;
    grey1.width = 10;
    grey1.colourType = PNG_COLOR_TYPE_GRAY;
    grey1.bitDepth = 1;
    // 0xA5 0x40 is 1010 0101 01 followed by six padding bits. The ten pixels become 255 or 0, and
    // the padding must not appear in the raster.
    grey1.rows = {0xA5, 0x40};
    PngFixture grey2;
    grey2.width = 4;
    grey2.colourType = PNG_COLOR_TYPE_GRAY;
    grey2.bitDepth = 2;
    // 0x1B holds the four values 0, 1, 2, 3. Each is scaled by 85, so that the largest reaches
    // 255.
    grey2.rows = {0x1B};
    PngFixture greyAlpha;
    greyAlpha.width = 2;
    greyAlpha.colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
    greyAlpha.rows = {10, 20, 30, 40};
    PngFixture greyKey;
    greyKey.width = 3;
    greyKey.colourType = PNG_COLOR_TYPE_GRAY;
    greyKey.rows = {5, 6, 5};
    // A colour key makes matching pixels transparent, which adds an alpha channel: grey 5 becomes
    // 5, 0 and grey 6 becomes 6, 255. The grey value itself is kept.
    greyKey.colourKey = true;
    greyKey.key.gray = 5;
    PngFixture rgba16;
    rgba16.width = 1;
    rgba16.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    rgba16.bitDepth = 16;
    rgba16.rows = {1, 0, 2, 0, 3, 0, 4, 0};
    PngFixture palette = Palette4(5, 1);
    PngFixture paletteOpaque = Palette4(3, 1);
    // Without the transparency chunk the same kind of palette image expands to three channels
    // instead of four.
    paletteOpaque.paletteAlpha.clear();

    const Case cases[] = {
        {"16-bit RGB", rgb16, imagexx::raster_details::rgb, {0x12, 0xAB, 0xFF, 0x00, 0x80, 0x7F}},
        {"1-bit grey", grey1, imagexx::raster_details::grey, {255, 0, 255, 0, 0, 255, 0, 255, 0, 255}},
        {"2-bit grey", grey2, imagexx::raster_details::grey, {0, 85, 170, 255}},
        {"grey with alpha", greyAlpha, imagexx::raster_details::grey_alpha, {10, 20, 30, 40}},
        {"grey with colour key", greyKey, imagexx::raster_details::grey_alpha, {5, 0, 6, 255, 5, 0}},
        {"16-bit RGBA", rgba16, imagexx::raster_details::rgba, {1, 2, 3, 4}},
        {"4-bit palette with transparency",
         palette,
         imagexx::raster_details::rgba,
         {255, 0, 0, 0, 0, 255, 0, 128, 0, 0, 255, 255, 255, 0, 0, 0, 0, 255, 0, 128}},
        {"4-bit palette, opaque",
         paletteOpaque,
         imagexx::raster_details::rgb,
         {255, 0, 0, 0, 255, 0, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PngDecoded d = PngDecode(EncodePng(c.fixture));
        EXPECT_EQ(d.details.format, c.format);
        EXPECT_EQ(d.details.width, c.fixture.width);
        EXPECT_EQ(d.details.height, c.fixture.height);
        EXPECT_EQ(d.raster, c.expected);
    }
}

TEST(PngxxLoader, InterlacedEqualsNonInterlaced)
{
    PngFixture grey1;
    grey1.width = 13;
    grey1.height = 11;
    grey1.colourType = PNG_COLOR_TYPE_GRAY;
    grey1.bitDepth = 1;
    grey1.rows.assign(PngRowBytes(grey1) * grey1.height, 0);
    // Fills the rows with a varied bit pattern; the cast wraps values above 255. At 13 pixels per
    // row the last three bits of each second byte are padding.
    for (size_t i = 0; i < grey1.rows.size(); ++i)
        grey1.rows[i] = uint8_t(i * 37 + 11);
    // The odd sizes are no multiples of the 8 x 8 interlace pattern, so some passes have
    // incomplete rows and columns. RGB, packed palette and 1-bit pixels each need their passes
    // merged differently.
    for (PngFixture fixture : {Rgb8(13, 11), Palette4(9, 7), grey1}) {
        fixture.interlaced = false;
        const PngDecoded plain = PngDecode(EncodePng(fixture));
        fixture.interlaced = true;
        const PngDecoded interlaced = PngDecode(EncodePng(fixture));
        EXPECT_EQ(interlaced.raster, plain.raster);
        // Guards against two rasters that agree but are both short. The 13 x 11 RGB image, for
        // instance, has to give 429 bytes.
        EXPECT_EQ(interlaced.raster.size(),
                  size_t(fixture.width) * fixture.height * plain.details.channels());
    }
}

TEST(PngxxLoader, PhysicalSizeFromMetricDensity)
{
    PngFixture fixture = Rgb8(2835, 2);
    // Size in millimetres is pixels / pixels per metre * 1000: 2835 / 2835 * 1000 = 1000 across
    // and 2 / 1000 * 1000 = 2 down. Different densities show up swapped axes.
    fixture.pixelsPerMetreX = 2835;
    fixture.pixelsPerMetreY = 1000;
    const PngDecoded withDensity = PngDecode(EncodePng(fixture));
    EXPECT_DOUBLE_EQ(withDensity.details.physical_width, 1000.0);
    EXPECT_DOUBLE_EQ(withDensity.details.physical_height, 2.0);

    const PngDecoded without = PngDecode(EncodePng(Rgb8(2835, 2)));
    // Without a density in the file the physical size is exactly zero, meaning unknown.
    EXPECT_EQ(without.details.physical_width, 0.0);
    EXPECT_EQ(without.details.physical_height, 0.0);
}

TEST(PngxxLoader, CallsOutOfOrderThrowLoadOrderErrorButHeaderMayRepeat)
{
    const Bytes file = EncodePng(Rgb8(6, 4));
    const Bytes other = EncodePng(Palette4(3, 5));
    pngxx::loader loader;
    Bytes raster;
    auto position = file.cbegin();
    imagexx::iterator_source src(position, file.cend());
    EXPECT_THROW(loader.details(), imagexx::load_order_error);
    // The refused read must leave the source where it was, as read_header takes the header from
    // the same source next.
    EXPECT_THROW(loader.read_raster(src, std::back_inserter(raster)), imagexx::load_order_error);

    loader.read_header(src);
    EXPECT_EQ(loader.details().width, 6u);
    // A second header starts over with the new image.
    auto otherPosition = other.cbegin();
    imagexx::iterator_source otherSrc(otherPosition, other.cend());
    loader.read_header(otherSrc);
    EXPECT_EQ(loader.details().width, 3u);
    EXPECT_EQ(loader.details().format, imagexx::raster_details::rgba);
    loader.read_raster(otherSrc, std::back_inserter(raster));
    // Equality with a separate decode shows that nothing of the first image, whose raster was
    // never read, reaches the output.
    EXPECT_EQ(raster, PngDecode(other).raster);

    EXPECT_THROW(loader.details(), imagexx::load_order_error);
    EXPECT_THROW(loader.read_raster(otherSrc, std::back_inserter(raster)), imagexx::load_order_error);
}

TEST(PngxxLoader, BrokenDataGivesTheCodecsFailures)
{
    const Bytes file = EncodePng(Rgb8(64, 48));
    Bytes badCrc = file;
    // Offset 29: the 8-byte signature, 8 bytes of chunk length and type, and 13 bytes of header
    // data come first.
    badCrc[8 + 8 + 13] ^= 0xFF;  // the IHDR checksum
    Bytes badData = file;
    // Begins at offset 43, after the signature, the 25-byte IHDR chunk, the IDAT length and type
    // and the two-byte zlib header, so the stream still opens normally and goes wrong further on.
    for (size_t i = 8 + 25 + 8 + 2; i < 8 + 25 + 8 + 40; ++i)
        badData[i] ^= 0x5A;  // inside the first IDAT's compressed data
    struct Case {
        const char* name;
        Bytes bytes;
        bool depleted;  // else a decompression failure
    };
    const Case cases[] = {
        {"empty", Bytes(), true},
        {"cut in the signature", Cut(file, 5), true},
        {"cut in the header", Cut(file, 20), true},
        {"cut in the image data", Cut(file, file.size() / 2), true},
        {"garbage", Bytes(300, 0x37), false},
        {"bad header checksum", badCrc, false},
        {"corrupt image data", badData, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            PngDecode(c.bytes);
            ADD_FAILURE() << "decoded";
        } catch (const imagexx::iterator_range_depleted& e) {
            EXPECT_TRUE(c.depleted);
            EXPECT_STREQ(e.what(), "The input data range ended prematurely");
        } catch (const pngxx::decompression_failure& e) {
            EXPECT_FALSE(c.depleted) << e.details();
            EXPECT_FALSE(e.details().empty());
        }
    }
}

// Headers whose raster no canvas could hold are refused before anything is allocated for it.
TEST(PngxxLoader, OversizedHeadersAreRefused)
{
    // 70000 x 70000 is 4.9 billion pixels, which would wrap to 605,032,704 in 32 bits. The 300000
    // x 1 pair needs little memory, so it tests the limit on a single side, and 30000 x 30000
    // tests the total with sides that are far shorter.
    const uint32_t sizes[][2] = {{70000, 70000}, {300000, 1}, {1, 300000}, {30000, 30000}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size[0] << " x " << size[1]);
        Bytes file = PngHeaderClaiming(size[0], size[1]);
        AppendChunk(file, "IDAT", Bytes(16, 0));
        EXPECT_THROW(PngDecode(file), pngxx::decompression_failure);
    }
}

TEST(PngxxLoader, SourceExceptionsComeBackOut)
{
    const Bytes file = EncodePng(Rgb8(16, 16));
    // Reads are counted from zero: read 0 fetches the signature, 1 and 2 fall in the header and 6
    // comes with the image data. Standard exceptions keep their type and text, while the thrown
    // int becomes a decompression_failure.
    struct Case {
        const char* name;
        int throwOnRead;
        std::function<void()> thrower;
    };
    const Case cases[] = {
        {"bad_alloc at the signature", 0, [] { throw std::bad_alloc(); }},
        {"bad_alloc in the image data", 6, [] { throw std::bad_alloc(); }},
        {"out_of_range in the header", 2, [] { throw std::out_of_range("src"); }},
        {"foreign type in the header", 1, [] { throw 7; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pngxx::loader loader;
        ThrowingSource src(file, c.throwOnRead, c.thrower);
        Bytes raster;
        try {
            loader.read_header(src);
            loader.read_raster(src, std::back_inserter(raster));
            ADD_FAILURE() << "decoded";
        } catch (const std::bad_alloc& e) {
            EXPECT_STREQ(e.what(), "bad allocation");
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "src");
        } catch (const pngxx::decompression_failure& e) {
            EXPECT_EQ(e.details(), "An unknown decompression error occurred");
            EXPECT_EQ(c.throwOnRead, 1);
        }
        // Holds for each case, including the one that throws in the image data: whatever the
        // header had set up is gone after the exception.
        EXPECT_THROW(loader.details(), imagexx::load_order_error) << "a failure releases the state";
    }
}
